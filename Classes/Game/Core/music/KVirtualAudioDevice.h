// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// An audio device without a sound card, for tests, the headless host and offline rendering.
// It meets the same contract as the sound card: each period it plays one period of every
// playing track and advances their positions. Its clock is one of
//  - Manual: nothing moves until step() is called;
//  - RealTime: one period per period of real time, on a thread of its own;
//  - Fast: on its own thread, `speed` periods per real period (0: as fast as the reader keeps
//    up).
// With the handshake on (Manual and Fast), each period waits until the tracks' reader has read
// the position twice (bounded by a time-out): the mixer reads once to see the step and fill,
// and again on its next pass, so every period is rendered before the next is played and the
// output is the same on every run. It can record every frame it plays (the mix of its
// tracks, clamped to 16 bits) from startRecording on.
//
// Thread contract: step, the recording calls and the queries may be called from any thread;
// Manual stepping from one thread at a time.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "Game/Core/music/KAudioDevice.h"

struct KAudioTrackRegistry;

class KVirtualAudioDevice : public KAudioDevice {
public:
    enum class Clock { Manual, RealTime, Fast };
    struct Options {
        int sampleRate = 48000;
        int periodFrames = 240;
        Clock clock = Clock::Manual;
        double speed = 1.0;   // Fast only
        bool handshake = true;
        int handshakeTimeoutMs = 500;
        // The lead this device declares (KAudioDevice::minimumLead). The rule by default, as a
        // device standing in for a phone; a benchmark that compares it with the sound card
        // declares the card's lead.
        int minimumLead = KAudioDevice::kLeadByRule;
        // Take each period as the sound card does: wake the mixer as the period is due and
        // wait (at most fillWaitUs) for its fill (KAudioTrackRegistry's pull mode). Real-time
        // clock (comparing with the sound card on an exact clock) or Manual with the handshake
        // off (tests that step the card's protocol period by period).
        bool pull = false;
        // How long a pulled period waits for the fill it is owed; -1: half a period, as the
        // sound card. A test that must not depend on the scheduler waits for as long as it takes.
        int fillWaitUs = -1;
    };

    explicit KVirtualAudioDevice(const Options& options);
    ~KVirtualAudioDevice() override;

    int outputSampleRate() override { return options_.sampleRate; }
    int outputFrameCount() override { return options_.periodFrames; }
    std::unique_ptr<KAudioTrack> createTrack() override;
    int minimumLead() override { return options_.minimumLead; }
    // A handshaking clock waits for the mixer's position reads, so the mixer must keep polling;
    // every other clock wakes it each period.
    bool signalsPeriods() override { return options_.clock == Clock::RealTime || !options_.handshake; }
    uint64_t waitForPeriod(uint64_t seen, int timeoutUs) override;
    // Off, it takes no periods (its clock runs on, as a closed sound card's would not matter):
    // tracks stand still until it is on again.
    void setActive(bool active) override { active_.store(active); }
    bool isActive() const { return active_.load(); }
    uint64_t periodCount() override;
    void acknowledge(uint64_t period) override;
    void setAcknowledging(bool on) override;
    void setIdle(bool idle) override;
    bool owesWakeAnswer() override;
    bool holdWaitingPeriod() override;
    bool waitsForFill() override { return options_.pull; }
    void wake() override;
    // Sees the mix of every period as it is played (2 x int32 per frame), on the clock's
    // thread; must not block or allocate. Benchmarks time the first audible frame with it.
    using PeriodObserver = std::function<void(const int32_t* mix, int frames)>;
    void setPeriodObserver(PeriodObserver observer);
    // See KAudioTrackRegistry::takeObserver.
    void setTakeObserver(std::function<void(uint64_t from, int frames)> observer);

    // Manual clock: plays `periods` periods now.
    void step(int periods = 1);
    // Waits until some track plays (playing) or none does (!playing); false after the time-out.
    bool waitForPlaying(bool playing, int timeoutMs);
    int64_t periodsPlayed() const { return periods_.load(); }   // periods taken while on
    // Pull mode, stepped by hand: steps one period at a time and after each waits until the
    // mixer has answered it (as a mixing thread that keeps up with a real card does), at most
    // timeoutMs a period. False when a wait ran out.
    bool stepWithMixer(int periods, int timeoutMs = 20000);
    // Play-position reads on playing tracks so far (how often the mixer looked).
    uint64_t positionReads() const;
    // The deadline of the last period the clock thread played (steady clock, nanoseconds since
    // its epoch; 0 before the first): where a period really begins, whatever its work costs.
    int64_t lastDeadlineNs() const { return lastDeadlineNs_.load(std::memory_order_acquire); }

    void startRecording();
    void stopRecording();
    // Interleaved left/right samples recorded so far; recording goes on.
    std::vector<int16_t> recording() const;

private:
    std::atomic<bool> active_{true};
    void playOnePeriod();
    void run();

    Options options_;
    std::shared_ptr<KAudioTrackRegistry> registry_;
    std::vector<int32_t> mix_;
    std::mutex observerLock_;
    PeriodObserver observer_;   // guarded by observerLock_
    std::atomic<int64_t> periods_{0};
    std::atomic<bool> quit_{false};
    std::atomic<int64_t> lastDeadlineNs_{0};
    std::thread clock_;
    mutable std::mutex recordLock_;
    bool recording_ = false;
    std::vector<int16_t> record_;
};
