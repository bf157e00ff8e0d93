// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The track both desktop devices play: a caller-owned frame buffer, a loop, a position and a
// play state. The device's own thread calls playInto once per period; the track's owner calls
// the control operations.
//
// Thread contract: playInto and the control calls serialise on a short lock of the track
// (held for one period's copy at most); getPosition reads an atomic and never blocks.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Game/Core/music/KAudioDevice.h"
#include "Game/Core/music/PiLock.h"

class KAudioTrackState;

// The tracks of one device, shared with the tracks so that either may go first.
struct KAudioTrackRegistry {
    std::mutex lock;
    std::vector<KAudioTrackState*> tracks;
    // getPosition calls on playing tracks; lets a stepped device wait until its reader has
    // seen a period.
    std::atomic<uint64_t> positionReads{0};

    // Sees every period a playing track is about to take: `from` counts the frames the track
    // has taken since it was started from frame 0 (unwrapped), `frames` the period. Called on
    // the device's thread under `lock`; must not block or allocate (the glitch check uses it).
    std::function<void(uint64_t from, int frames)> takeObserver;

    // Plays one period of every track into `mix` (2 x int32 per frame, zeroed here).
    // Returns how many tracks played.
    int playPeriod(std::vector<int32_t>& mix, int frames);
    bool anyPlaying();

    // The device's side of the period signal: called once per period taken, after the tracks
    // have moved. Takes the signal lock for a counter increment only.
    void signalPeriod();
    // Returns once the count is past `seen`, or poke was called, or after `timeoutUs`; the
    // count then.
    uint64_t waitForPeriod(uint64_t seen, int timeoutUs);
    // Wakes a waitForPeriod early (the mixer has a note to render before the next period).
    void poke();
    uint64_t periodCount();

    // Pull mode, for an output that wakes the mixer as each period is due rather than after it
    // is taken. Each period then goes: beginPeriod (every playing track's position moves to the
    // first frame of the period about to be taken, and whether the period waits for a fill is
    // decided in that same step, under the signal lock), awaitFill, then playPeriod/playInto (copies
    // the period; the position stays at its start until the next beginPeriod), then
    // finishPeriod. A mixer writing a lead of whole periods ahead has filled a period before
    // it is due, so the device copies at once and wakes the mixer after the copy; it waits
    // (at most timeoutUs) only for a fill it is owed: the mixer has not yet filled for this
    // period (a lead of 0, or a late mixer), or was woken by Play and has not yet rendered
    // the new note (which then sounds in this very period). awaitFill is false when the wait
    // ran out.
    bool positionAtPeriodStart = false;   // set once, before any track plays
    void beginPeriod();
    bool awaitFill(int timeoutUs);
    void finishPeriod();
    // The mixer's side: it has filled every frame the device takes up to period `period`,
    // and has rendered what the pokes it saw at its last waitForPeriod asked for.
    void acknowledge(uint64_t period);
    // While off (no mixer loop, or a paused one), the device never waits.
    void setAcknowledging(bool on);
    // While idle the mixer sleeps until Play wakes it: no period is owed a fill, but a poke
    // still is (the mixer is on its way to render the new note into the next period).
    void setIdle(bool idle);
    // A poke ended (or came before) the last waitForPeriod and no acknowledge has answered it.
    bool owesWakeAnswer();
    // True when the device has begun a period that waits for an answer (from beginPeriod until
    // awaitFill has it); it then takes that period only after the next acknowledge (or two
    // periods at most), so the mixer may write it again. The track positions stand still while
    // it holds, at the first frame of the held period.
    bool holdWaitingPeriod();
    // Tests that step a device by hand: returns once the mixer has answered every period taken
    // so far (or sleeps idle, or is not mixing), false after timeoutUs.
    bool waitForMixer(int timeoutUs);

private:
    PiMutex signalLock_;
    PiCondition signal_;
    PiCondition acked_;
    uint64_t periods_ = 0;          // guarded by signalLock_
    uint64_t acks_ = 0;             // guarded by signalLock_
    bool acknowledging_ = false;    // guarded by signalLock_
    bool idle_ = false;             // guarded by signalLock_
    bool poked_ = false;            // guarded by signalLock_
    uint64_t pokes_ = 0;            // guarded by signalLock_: poke calls so far
    uint64_t wakePokes_ = 0;        // guarded by signalLock_: pokes_ when waitForPeriod returned
    uint64_t ackedPokes_ = 0;       // guarded by signalLock_
    bool signalOwed_ = false;       // guarded by signalLock_: awaitFill left the count to finishPeriod
    bool waiting_ = false;          // guarded by signalLock_: the begun period waits for its fill
    bool held_ = false;             // guarded by signalLock_: holdWaitingPeriod until acknowledge
    uint64_t lastSeen_ = 0;         // guarded by signalLock_: periods_ when waitForPeriod last returned
    uint64_t answered_ = 0;         // guarded by signalLock_: lastSeen_ at the last acknowledge
    bool fillReady(uint64_t period) const;
};

class KAudioTrackState : public KAudioTrack {
public:
    explicit KAudioTrackState(std::shared_ptr<KAudioTrackRegistry> registry);
    ~KAudioTrackState() override;

    int set(int sampleRate, uint32_t* frames, int frameCount) override;
    void start() override;
    void pause() override;
    void stop() override;
    void setLoop(uint32_t start, uint32_t end, int count) override;
    void setPosition(uint32_t frame) override;
    uint32_t getPosition() override;

    // Device side: adds the next `frames` frames into `mix` and advances the position. False
    // when the track is not playing.
    bool playInto(int32_t* mix, int frames);
    bool isPlaying() const { return state_.load() == kPlaying; }
    // Pull mode (KAudioTrackRegistry::positionAtPeriodStart): the position moves to the start
    // of the period about to be taken.
    void beginPeriod();

private:
    enum { kStopped, kPlaying, kPaused };
    std::shared_ptr<KAudioTrackRegistry> registry_;
    std::mutex lock_;
    uint32_t* frames_ = nullptr;
    uint32_t frameCount_ = 0;
    uint32_t loopStart_ = 0;
    uint32_t loopEnd_ = 0;
    bool looping_ = false;
    std::atomic<uint32_t> position_{0};
    uint32_t next_ = 0;    // where the next period starts; device thread, under lock_
    uint64_t taken_ = 0;   // frames taken since start from frame 0; device thread, under lock_
    std::atomic<int> state_{kStopped};
};
