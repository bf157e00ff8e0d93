// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The mixer's audio output: one looping buffer in shared memory, played by a platform track,
// with a readable play position. The mixer writes frames straight into the buffer
// (getBuffer + storeFrame) a small distance ahead of the position.
//
// Thread contract: created during the mixer's start-up; afterwards driven by the mixing thread
// alone.

#include <cstdint>
#include <memory>

#include "Game/Core/music/KMemoryBaseWrapper.h"
#include "Game/Core/music/KTrackAudioWrapper.h"

class KNativeAudioTrackPlayer {
public:
    KNativeAudioTrackPlayer();
    ~KNativeAudioTrackPlayer();

    // A silent buffer of `size` bytes (size / 4 frames) and a track over it. False on failure.
    bool create(int size);
    uint32_t* getBuffer(int frame);
    int frameCount() const { return size_ / 4; }
    void setLoop(uint32_t start, uint32_t end);
    uint32_t getPosition();
    void setPosition(uint32_t frame);
    void start();
    void pause();
    void stop();
    // The output's declared lead in frames (KAudioDevice::kLeadByRule without a track), and
    // its period signal; see KTrackAudioWrapper.
    int minimumLead();
    bool signalsPeriods();
    uint64_t waitForPeriod(uint64_t seen, int timeoutUs);
    uint64_t periodCount();
    void acknowledge(uint64_t period);
    void setAcknowledging(bool on);
    void setIdle(bool idle);
    // See KAudioDevice::setActive.
    void setDeviceActive(bool active);
    bool owesWakeAnswer();
    bool holdWaitingPeriod();
    bool waitsForFill();
    void wake();   // any thread
    // This output's own rate and period (0 without a track).
    int outputSampleRate();
    int outputFrameCount();

    static int getOutputSampleRate();
    static int getOutputFrameCount();

private:
    std::unique_ptr<KMemoryBaseWrapper> memory_;
    std::unique_ptr<KTrackAudioWrapper> track_;
    int size_ = 0;
};
