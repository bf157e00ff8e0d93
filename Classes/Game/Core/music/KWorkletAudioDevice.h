// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The browser's audio output on an AudioWorklet, for a page that is cross-origin isolated (the
// wasm heap is then a SharedArrayBuffer that the worklet can read). The worklet processor
// (web/noteblitz-output-processor.js) plays every track straight from its buffer in the heap,
// one 128-frame render quantum at a time, publishes the play position and the period count in
// a block of shared words, and wakes the mixing thread with Atomics.notify on a futex word it
// waits on. So the mixer's looped buffer is the output's only buffer, as on the sound card.
//
// The worklet takes each quantum as the sound card takes a period (KAudioTrackRegistry's pull
// mode): the track's position moves to the quantum's first frame; a quantum the mixer has
// filled (it writes a lead of whole quanta ahead) is copied at once and the mixer woken after
// the copy; otherwise (the wait is announced before the position moves, so that a mixer that
// sees the new position finds the quantum held) the worklet wakes the mixer first and spins,
// for at most kFillWaitUs,
// for the fill it is owed (the audio thread may not block), so a note that Play queued between
// two quanta sounds in the next one. It counts the quanta it took before the mixer had filled
// them (stale) and those beyond any fill's reach (underrun); the page reads the counters.
// Browsers render several quanta back to back; while no mixing loop fills (the mixer's gap
// measurement), each quantum waits (at most 20 ms) until the position has been read since the
// last one, so that the measurement finds the quantum and not the burst.
//
// Thread contract: create on the browser's main thread (it makes the AudioContext). Track
// control and the period calls come from the mixing thread, wake from any thread. A track's
// start blocks its caller until the context has rendered once (the page's first touch or key),
// so the gap measurement sees a moving position. While the mixer has the device off (paused:
// the game went to the background, a hidden page) the context is suspended.

#ifdef __EMSCRIPTEN__

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "Game/Core/music/KAudioDevice.h"

// The words shared with the worklet, at fixed offsets (the processor script indexes them as
// 32-bit words from the block's address). Each word has one writer, named below.
struct KWorkletShared {
    static constexpr int kMaxTracks = 4;
    enum WaitState : uint32_t { kNotWaiting = 0, kWaiting = 1, kHeld = 2 };
    enum TrackState : uint32_t { kStopped = 0, kPlaying = 1, kPaused = 2 };
    struct Track {
        uint32_t used;         // C++: the slot belongs to a live track
        uint32_t frames;       // C++: heap address of the first frame (0: not bound)
        uint32_t frameCount;   // C++
        uint32_t loopStart;    // C++
        uint32_t loopEnd;      // C++
        uint32_t looping;      // C++
        uint32_t state;        // C++: TrackState
        uint32_t seekSeq;      // C++: bumped after seekPos is set; the worklet then plays from seekPos
        uint32_t seekPos;      // C++
        uint32_t position;     // worklet (C++ too when it seeks): first frame of the quantum being played
        uint32_t pad[6];
    };
    uint32_t signal;          // both: +1 per period and per poke; the futex word the mixer waits on
    uint32_t periods;         // worklet: periods begun (waiting for a fill) or taken
    uint32_t acks;            // mixer: every frame up to this period is filled
    uint32_t acknowledging;   // mixer: a mixing loop is there to fill (off while paused)
    uint32_t idle;            // mixer: nothing sounds, no period is owed a fill
    uint32_t pokes;           // Play's thread: wakes asked for
    uint32_t ackedPokes;      // mixer: wakes answered by a fill
    uint32_t waitState;       // worklet sets/clears kWaiting, the mixer turns it to kHeld and back
    uint32_t stale;           // worklet: quanta taken before the mixer had filled them
    uint32_t underruns;       // worklet: quanta beyond the reach of every fill
    uint32_t checked;         // worklet: quanta taken while the mixer was owed fills
    uint32_t rendered;        // worklet: quanta rendered in all (0 until the context first runs)
    uint32_t reach;           // C++: periods past the acknowledged one that the last fill wrote
    uint32_t fillWaitUs;      // C++: how long the worklet waits for a fill it is owed
    uint32_t lateFills;       // worklet: waits that ran out
    uint32_t failed;          // page: the worklet could not be started
    uint32_t reads;           // C++: play-position reads (the worklet paces the gap measurement by them)
    uint32_t beginning;       // worklet: 1 from announcing a wait until the positions have moved
    uint32_t pad[14];
    Track tracks[kMaxTracks];
};
static_assert(sizeof(KWorkletShared::Track) == 64, "the processor script's track stride");
static_assert(offsetof(KWorkletShared, tracks) == 128, "the processor script's track table");

class KWorkletAudioDevice : public KAudioDevice {
public:
    static constexpr int kQuantum = 128;   // the Web Audio render quantum
    // The lead the worklet declares, in quanta. Browsers render several quanta back to back
    // (desktop Chromium: 10 ms, 3 or 4 quanta, per call of the system's audio callback), and the
    // mixing thread is a plain worker that sees such a burst only after it and may wake late
    // on a busy machine; so the lead covers a burst and such a wake-up. Grown until the stale
    // and underrun counters held 0 for a minute under load (docs/WEB.md, "Audio"). It costs no
    // latency: a new note starts at the first quantum not yet taken, whatever the lead.
    static constexpr int kLeadQuanta = 24;
    // At most this long (well under a quantum, 2.7-2.9 ms) the worklet spins for a fill owed.
    static constexpr int kFillWaitUs = 1000;

    // True when this page can carry the worklet output: cross-origin isolated (shared memory)
    // with AudioWorklet support. Main thread.
    static bool available();

    // Makes the AudioContext (suspended until the page's first touch or key) and starts
    // loading the processor from `processorUrl`, relative to the page. leadQuanta < 0: the
    // 10 ms rule. pull false: the worklet never waits for a fill (the mixer then writes a
    // lead ahead and a new note starts a lead after Play).
    explicit KWorkletAudioDevice(const char* processorUrl = "noteblitz-output-processor.js",
                                 int leadQuanta = kLeadQuanta, bool pull = true);
    ~KWorkletAudioDevice() override;

    int outputSampleRate() override { return rate_; }
    int outputFrameCount() override { return kQuantum; }
    std::unique_ptr<KAudioTrack> createTrack() override;
    int minimumLead() override { return leadQuanta_ < 0 ? kLeadByRule : leadQuanta_ * kQuantum; }
    bool signalsPeriods() override { return true; }
    uint64_t waitForPeriod(uint64_t seen, int timeoutUs) override;
    uint64_t periodCount() override;
    void acknowledge(uint64_t period) override;
    void setAcknowledging(bool on) override;
    void setIdle(bool idle) override;
    bool owesWakeAnswer() override;
    bool holdWaitingPeriod() override;
    bool waitsForFill() override { return pull_; }
    void wake() override;
    // Off suspends the context (the mixer switches the device off while paused, the game being
    // in the background, and while idle where no note can sound); on starts it again.
    void setActive(bool active) override;

    // The context has rendered at least once; false until the first touch or key. Any thread.
    bool running() const;
    // The worklet could not be started (the page logged why). Any thread.
    bool failed() const;
    KWorkletShared* shared() { return shared_; }

    // Blocks until the context renders, the worklet failed or the device closes; false unless
    // it renders. Called by a track's start, on the mixing thread.
    bool waitUntilRunning();

private:
    KWorkletShared* shared_ = nullptr;
    int rate_ = 0;
    int leadQuanta_;
    bool pull_;
    std::atomic<bool> closing_{false};
    std::atomic<bool> poked_{false};
    std::atomic<bool> contextOff_{false};
    uint32_t wakePokes_ = 0;   // mixing thread: pokes seen when waitForPeriod last returned
};

#endif
