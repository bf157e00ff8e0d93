// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A private PulseAudio sound server for the benchmarks that measure what a player hears: its
// own runtime directory and socket under a scratch folder, one null sink at 48 kHz as the
// default sink, started and stopped by the benchmark (never the user's or the system's server).
// Everything that connects after start() (SDL's pulse backend in this process and in children
// started with childEnvironment) reaches this server only.
//
// MonitorRecorder reads the sink's monitor on a thread of its own: the frames the server has
// mixed for the sink, as the sink plays them. A frame's moment is when its read returned, less
// the frames after it in that read at the sink's rate.
//
// The server logs at debug level to a file; underrunCount counts its lines that say a stream
// of a given name ran dry (the server's own count, which a client cannot flatter).

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace bench {

class PulseServer {
public:
    static constexpr const char* kSink = "nb_null";   // the default sink; others are nb_null1, ...
    static constexpr int kRate = 48000;
    // The name of sink i (0 is the default one).
    static std::string sinkName(int i) { return i == 0 ? kSink : kSink + std::to_string(i); }

    PulseServer() = default;
    ~PulseServer() { stop(); }
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Starts the server and points this process's PULSE_SERVER at it. False (with a message on
    // stderr) when pulseaudio is missing or does not come up within a few seconds.
    // `sinks` identical null sinks: contenders on sinks of their own can be timed tap by tap
    // without waiting for each other's notes to end.
    // Counting underruns needs the server's debug log, which costs it a good share of a core;
    // without `countUnderruns` it logs only notices.
    bool start(int sinks = 1, bool countUnderruns = true);
    void stop();
    const std::string& socketPath() const { return socket_; }
    const std::string& logPath() const { return log_; }
    // Underrun lines the server has logged so far for streams named `streamName` (-1 when not
    // counting).
    long underrunCount(const std::string& streamName) const;

private:
    std::string dir_, socket_, log_;
    pid_t pid_ = -1;
    bool counting_ = true;
};

class MonitorRecorder {
public:
    // Reads the monitor of `sink`, `periodFrames` at a time (the smallest fragment the server
    // is asked for).
    bool start(const std::string& sink, int periodFrames = 64);
    void stop();
    ~MonitorRecorder() { stop(); }

    // Arms the detector for a sound that starts after `t0Ms` (bench::nowMs).
    void arm(double t0Ms);
    // The moment (bench::nowMs) of the first non-silent frame after the arm, or a negative
    // number when none came within `timeoutMs`.
    double waitOnset(double t0Ms, double timeoutMs);
    // Waits until the monitor has been silent for `quietMs` (the last note has ended).
    bool waitQuiet(double quietMs, double timeoutMs);
    // Frames read so far, and their span in ms of this process's clock (the sink's real rate).
    long framesRead() const { return frames_.load(); }

private:
    void run(int periodFrames);
    std::thread thread_;
    std::atomic<bool> quit_{false};
    std::atomic<bool> ok_{false};
    std::atomic<bool> armed_{false};
    std::atomic<double> armedAt_{0};
    std::atomic<double> onset_{-1};
    std::atomic<double> lastSound_{0};
    std::atomic<long> frames_{0};
    void* simple_ = nullptr;   // pa_simple*
};

}  // namespace bench
