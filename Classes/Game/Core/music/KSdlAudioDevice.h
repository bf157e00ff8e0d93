// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The desktop's sound card through SDL2: opened on first use with a small period (a few
// milliseconds), it plays every track from its buffer in the audio callback and advances each
// track's position by the period it played.
//
// Thread contract: SDL's audio thread runs the callback; everything else may be called from any
// thread. The mix buffer is sized when the device opens; the callback allocates nothing.

#include <SDL2/SDL.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Game/Core/music/KAudioDevice.h"

struct KAudioTrackRegistry;

class KSdlAudioDevice : public KAudioDevice {
public:
    // Sees every period handed to SDL, on the audio thread (benchmarks time the first audible
    // frame with it). Must not block or allocate.
    using PeriodObserver = std::function<void(const int16_t* frames, int count)>;

    // What the game opens: 128 frames at 48 kHz (2.7 ms), woken by the device each period.
    static constexpr int kGameRate = 48000;
    static constexpr int kGamePeriod = 128;
    // The lead the sound card declares, in periods, for a mixing thread with real-time
    // priority. The callback takes a period only once the mixer has filled for it (waiting at
    // most half a period), and a note queued between periods is rendered at once from the
    // first period not yet taken (Play wakes the mixer), so a lead costs no latency; a lead of
    // 0 let a few late periods a minute through the glitch check in bench/ under full CPU load.
    static constexpr int kLeadPeriods = 1;

    // The period is rounded up to a power of two. leadPeriods < 0: the 10 ms rule.
    explicit KSdlAudioDevice(int wantedRate = kGameRate, int wantedPeriod = kGamePeriod,
                             int leadPeriods = kLeadPeriods);
    ~KSdlAudioDevice() override;

    int outputSampleRate() override;
    int outputFrameCount() override;
    std::unique_ptr<KAudioTrack> createTrack() override;
    int minimumLead() override;
    bool signalsPeriods() override { return true; }
    uint64_t waitForPeriod(uint64_t seen, int timeoutUs) override;
    uint64_t periodCount() override;
    void acknowledge(uint64_t period) override;
    void setAcknowledging(bool on) override;
    void setIdle(bool idle) override;
    bool owesWakeAnswer() override;
    bool holdWaitingPeriod() override;
    bool waitsForFill() override { return true; }
    // Closes the SDL device (its audio thread ends, so an idle game costs no audio time) and
    // opens it again with the same rate and period. A device that cannot reopen stays closed
    // and says so in the log; its tracks then stand still.
    void setActive(bool active) override;
    bool isActive();
    void wake() override;

    void setPeriodObserver(PeriodObserver observer);
    // Closes the sound card now, although tracks may still exist (they stop moving), so another
    // program part can open it; SDL's dummy driver opens one device at a time.
    void close();
    // See KAudioTrackRegistry::takeObserver.
    void setTakeObserver(std::function<void(uint64_t from, int frames)> observer);

private:
    bool open();
    bool openDevice(bool first);   // REQUIRES: openLock_ held
    static void callback(void* self, Uint8* stream, int len);

    std::mutex openLock_;
    bool tried_ = false;
    SDL_AudioDeviceID id_ = 0;
    bool suspended_ = false;   // under openLock_: closed by setActive(false), reopened by setActive(true)
    int wantedRate_;
    int wantedPeriod_;
    int leadPeriods_;
    int rate_ = 0;
    int period_ = 0;
    std::shared_ptr<KAudioTrackRegistry> registry_;
    std::vector<int32_t> mix_;
    PeriodObserver observer_;
};
