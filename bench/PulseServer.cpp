// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "PulseServer.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"

namespace bench {

bool PulseServer::start(int sinks, bool countUnderruns) {
    counting_ = countUnderruns;
    dir_ = scratchDir("pulse").string();
    socket_ = dir_ + "/native";
    log_ = dir_ + "/server.log";
    const std::string script = dir_ + "/server.pa";
    {
        std::ofstream pa(script);
        pa << "load-module module-native-protocol-unix socket=" << socket_ << " auth-anonymous=1\n";
        for (int i = 0; i < sinks; ++i)
            pa << "load-module module-null-sink sink_name=" << sinkName(i) << " rate=" << kRate
               << " channels=2 format=s16le\n";
        pa << "set-default-sink " << kSink << "\n";
    }
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);   // never outlives the benchmark
        // The server's state, cookie and runtime files stay in the scratch folder.
        setenv("HOME", dir_.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
        setenv("PULSE_RUNTIME_PATH", (dir_ + "/runtime").c_str(), 1);
        setenv("PULSE_STATE_PATH", (dir_ + "/state").c_str(), 1);
        const std::string logTarget = "--log-target=file:" + log_;
        execlp("pulseaudio", "pulseaudio", "-n", "-F", script.c_str(), "--daemonize=no", "--exit-idle-time=-1",
               "--use-pid-file=no", "--no-cpu-limit", "--system=no",
               countUnderruns ? "--log-level=debug" : "--log-level=notice", logTarget.c_str(),
               static_cast<char*>(nullptr));
        std::fprintf(stderr, "pulse: cannot run pulseaudio (install it with scripts/setup.sh)\n");
        _exit(127);
    }
    setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
    // Wait until a client can connect.
    pa_sample_spec spec{PA_SAMPLE_S16LE, kRate, 2};
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            std::fprintf(stderr, "pulse: the server exited; see %s\n", log_.c_str());
            return false;
        }
        int error = 0;
        pa_simple* probe = pa_simple_new(nullptr, "nb-probe", PA_STREAM_PLAYBACK, nullptr, "probe", &spec, nullptr,
                                         nullptr, &error);
        if (probe) {
            pa_simple_free(probe);
            return true;
        }
    }
    std::fprintf(stderr, "pulse: the server did not come up; see %s\n", log_.c_str());
    stop();
    return false;
}

void PulseServer::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        for (int i = 0; i < 100 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    if (!dir_.empty() && !std::getenv("NB_BENCH_KEEP_PULSE")) {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    dir_.clear();
}

long PulseServer::underrunCount(const std::string& streamName) const {
    if (!counting_) return -1;
    // protocol-native logs "Actual underrun of '<media name>'" (and "Implicit underrun of ..."
    // for one seen while rewinding) each time a playback stream's queue runs dry while the sink
    // wants data; it logs once per run dry, not once per period without data.
    std::ifstream in(log_);
    std::string line;
    long n = 0;
    const std::string tail = "underrun of '" + streamName + "'";
    while (std::getline(in, line))
        if (line.find(tail) != std::string::npos) ++n;
    return n;
}

bool MonitorRecorder::start(const std::string& sink, int periodFrames) {
    pa_sample_spec spec{PA_SAMPLE_S16LE, PulseServer::kRate, 2};
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(periodFrames * 4);
    int error = 0;
    const std::string monitor = sink + ".monitor";
    auto* s = pa_simple_new(nullptr, "nb-monitor", PA_STREAM_RECORD, monitor.c_str(), "monitor", &spec, nullptr, &attr,
                            &error);
    if (!s) {
        std::fprintf(stderr, "pulse: cannot record %s: %s\n", monitor.c_str(), pa_strerror(error));
        return false;
    }
    simple_ = s;
    quit_.store(false);
    thread_ = std::thread([this, periodFrames] { run(periodFrames); });
    return true;
}

void MonitorRecorder::stop() {
    quit_.store(true);
    if (thread_.joinable()) thread_.join();
    if (simple_) pa_simple_free(static_cast<pa_simple*>(simple_));
    simple_ = nullptr;
}

void MonitorRecorder::run(int periodFrames) {
    std::vector<int16_t> buffer(static_cast<size_t>(periodFrames) * 2);
    auto* s = static_cast<pa_simple*>(simple_);
    while (!quit_.load()) {
        int error = 0;
        if (pa_simple_read(s, buffer.data(), buffer.size() * 2, &error) < 0) {
            std::fprintf(stderr, "pulse: monitor read failed: %s\n", pa_strerror(error));
            return;
        }
        const double now = nowMs();
        frames_.fetch_add(periodFrames);
        int first = -1;
        for (int i = 0; i < 2 * periodFrames; ++i)
            if (buffer[static_cast<size_t>(i)] != 0) {
                first = i / 2;
                break;
            }
        if (first < 0) continue;
        const double at = now - 1000.0 * (periodFrames - first) / PulseServer::kRate;
        int last = first;
        for (int i = 2 * periodFrames - 1; i >= 0; --i)
            if (buffer[static_cast<size_t>(i)] != 0) {
                last = i / 2;
                break;
            }
        lastSound_.store(now - 1000.0 * (periodFrames - last - 1) / PulseServer::kRate);
        if (armed_.load(std::memory_order_acquire)) {
            onset_.store(at);
            armed_.store(false, std::memory_order_release);
        }
    }
}

void MonitorRecorder::arm(double t0Ms) {
    onset_.store(-1);
    armedAt_.store(t0Ms);
    armed_.store(true, std::memory_order_release);
}

double MonitorRecorder::waitOnset(double t0Ms, double timeoutMs) {
    while (armed_.load(std::memory_order_acquire) && nowMs() - t0Ms < timeoutMs)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    armed_.store(false);
    return onset_.load();
}

bool MonitorRecorder::waitQuiet(double quietMs, double timeoutMs) {
    const double start = nowMs();
    while (nowMs() - start < timeoutMs) {
        if (nowMs() - lastSound_.load() >= quietMs) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace bench
