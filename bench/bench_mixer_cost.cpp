// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Mixing cost for 0, 1, 8, 32 and 64 sounding notes at the game's rate and period (48000 Hz,
// 128 frames).
//
//   bench_mixer_cost            real time on an exact-clock virtual device that takes its
//                               periods as the sound card does (it wakes the mixer each period,
//                               lead 0): CPU time of the mixing thread per second of audio, as
//                               a share of one core. Prints RESULT mixer_idle core_pct=<x> and
//                               RESULT mixer_notes notes=<n> core_pct=<x>.
//   bench_mixer_cost --stepped  the same mixes stepped period by period (deterministic), for
//                               instruction counts under callgrind:
//     valgrind --tool=callgrind --toggle-collect='KWaveMixEngine::FillNextBuffer*'
//              bench_mixer_cost --stepped N      (one of 1, 8, 32, 64; one second of audio)

#include <pthread.h>
#include <time.h>

#include <cstdio>
#include <cstring>
#include <thread>

#include "BenchSupport.h"
#include "Game/Core/music/KSdlAudioDevice.h"
#include "Game/Core/music/KVirtualAudioDevice.h"
#include "engine/base/Log.h"
#include "engine/platform/AssetManager.h"

namespace {

constexpr int kRate = 48000;
constexpr int kPeriod = KSdlAudioDevice::kGamePeriod;

double threadCpuSeconds(pthread_t thread) {
    clockid_t clock;
    if (pthread_getcpuclockid(thread, &clock) != 0) return 0;
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Rig {
    bench::fs::path dir = bench::scratchDir("cost");
    std::shared_ptr<KVirtualAudioDevice> device;
    KWaveMixEngine mixer;
    std::vector<std::string> notes;

    explicit Rig(KVirtualAudioDevice::Clock clock) {
        KVirtualAudioDevice::Options o;
        o.sampleRate = kRate;
        o.periodFrames = kPeriod;
        o.clock = clock;
        o.pull = true;   // real time only
        o.minimumLead = KSdlAudioDevice::kLeadPeriods * kPeriod;
        device = std::make_shared<KVirtualAudioDevice>(o);
        KAudioDevice::setCurrent(device);
        bench::useOpenPolicy((dir / "files").string());
    }
    ~Rig() {
        mixer.Uninit();
        KAudioDevice::setCurrent(nullptr);
        bench::fs::remove_all(dir);
    }
    bool start(bool stepped) {
        // 64 different 2 s notes (the longest a cached note may be) in the WAV cache (as the game has them after its first run),
        // written before the mixer starts so that a slow machine cannot stall the gap
        // measurement, and loaded once it is ready.
        for (int i = 0; i < 64; ++i) {
            const std::string note = "n" + std::to_string(i) + ".mp3";
            const auto cache = dir / "files/res/music/bench" / (note + ".wav");
            bench::writeWav(cache.string(), bench::toneFrames(kRate, 2.0, 110.0 * (1 + i / 8.0), 400), kRate);
            notes.push_back("res/music/" + note);
        }
        if (!mixer.Init(&eng::AssetManager::instance())) return false;
        for (int i = 0; i < 20000 && !mixer.IsReady(); ++i) {
            if (stepped) device->step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        for (const auto& note : notes)
            if (!mixer.preload(note)) return false;
        return mixer.IsReady() && device->waitForPlaying(true, 2000);
    }
    void play(int count) {
        for (int i = 0; i < count; ++i) mixer.Play(notes[static_cast<size_t>(i)], 0.3f, 0, 1.95f, 0);
    }
};

int realTime() {
    Rig rig(KVirtualAudioDevice::Clock::RealTime);
    if (!rig.start(false)) return 1;
    const pthread_t mixThread = rig.mixer.GetMixThreadHandle();
    // Idle cost first: the thread still wakes once a period.
    std::printf("mixing thread CPU per second of audio at %d Hz (gap %d, fill size %d):\n", kRate,
                rig.mixer.GetTiming().gap, rig.mixer.GetTiming().fillSize);
    for (int count : {0, 1, 8, 32, 64}) {
        rig.play(count);
        // Every note has joined the mix; with none, the loop has been written silent whole
        // (0.42 s at this period) and the thread has settled into its idle sleep.
        std::this_thread::sleep_for(std::chrono::milliseconds(count == 0 ? 1000 : 100));
        const double cpu0 = threadCpuSeconds(mixThread);
        const int64_t clock0 = rig.mixer.GetMixClock();
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        const double cpu = threadCpuSeconds(mixThread) - cpu0;
        const double audio = static_cast<double>(rig.mixer.GetMixClock() - clock0) / kRate;
        std::printf("  %2d notes: %7.3f ms CPU per s of audio = %5.2f %% of one core (%.2f s measured)\n", count,
                    1000 * cpu / audio, 100 * cpu / audio, audio);
        if (count == 0)
            std::printf("RESULT mixer_idle core_pct=%.3f\n", 100 * cpu / audio);
        else
            std::printf("RESULT mixer_notes notes=%d core_pct=%.3f\n", count, 100 * cpu / audio);
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));   // let them end
    }
    return 0;
}

int stepped(int count) {
    Rig rig(KVirtualAudioDevice::Clock::Manual);
    if (!rig.start(true)) {
        std::fprintf(stderr, "mixer did not become ready\n");
        return 1;
    }
    rig.device->step(2);
    rig.play(count);
    const int periods = kRate / kPeriod;   // one second of audio
    rig.device->step(periods);
    std::printf("%d notes: %d periods stepped, mix clock %lld\n", count, periods,
                static_cast<long long>(rig.mixer.GetMixClock()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    eng::setLogLevel(eng::LogLevel::Warn);
    if (argc > 1 && std::strcmp(argv[1], "--stepped") == 0) return stepped(argc > 2 ? std::atoi(argv[2]) : 64);
    return realTime();
}
