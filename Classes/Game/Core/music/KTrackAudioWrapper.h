// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One platform audio track, plus the two decoder services the mixer needs at preload time:
// decodeMusic (a compressed note asset to 16-bit PCM, libmpg123 on desktop) and resampleMusic
// (linear sample-rate conversion).
//
// Thread contract: the track is driven by one thread at a time (the mixer's start-up, then its
// mixing thread). decodeMusic and resampleMusic are pure functions of their arguments and run on
// the preload thread.

#include <cstdint>
#include <memory>

#include "Game/Core/music/KAudioDevice.h"

class IMixPolicy;
class KMemoryBaseWrapper;

class KTrackAudioWrapper {
public:
    enum { kStreamMusic = 3, kFormatPcm16 = 1, kChannelStereo = 3, kOutputFlagFast = 4 };

    // Nothing to resolve on desktop; the current audio device stands for the platform track.
    static int initFunc(IMixPolicy* config);
    // Null when the current device cannot give a track.
    static std::unique_ptr<KTrackAudioWrapper> createObject();

    // Binds the track to the shared memory; the arguments mirror the platform call, and only
    // 16-bit stereo music on the shared memory is supported. 0 on success.
    int set(int streamType, int sampleRate, int format, int channelMask, int frameCount, int flags,
            void* callback, void* user, int notificationFrames, KMemoryBaseWrapper* sharedBuffer,
            bool threadCanCallJava, int sessionId);
    void start();
    void stop();
    void pause();
    void setLoop(uint32_t loopStart, uint32_t loopEnd, int loopCount);
    void setPosition(uint32_t position);
    void getPosition(uint32_t* position);

    // The device this track plays on: its declared lead (KAudioDevice::minimumLead) and its
    // period signal, which the mixing thread waits on instead of polling when it can.
    int minimumLead() { return device_->minimumLead(); }
    bool signalsPeriods() { return device_->signalsPeriods(); }
    uint64_t waitForPeriod(uint64_t seen, int timeoutUs) { return device_->waitForPeriod(seen, timeoutUs); }
    uint64_t periodCount() { return device_->periodCount(); }
    void acknowledge(uint64_t period) { device_->acknowledge(period); }
    void setAcknowledging(bool on) { device_->setAcknowledging(on); }
    void setIdle(bool idle) { device_->setIdle(idle); }
    bool owesWakeAnswer() { return device_->owesWakeAnswer(); }
    bool holdWaitingPeriod() { return device_->holdWaitingPeriod(); }
    bool waitsForFill() { return device_->waitsForFill(); }
    void wake() { device_->wake(); }
    void setDeviceActive(bool active) { device_->setActive(active); }
    // The facts of this track's own device (the current device may have changed since).
    int deviceFrameCount() { return device_->outputFrameCount(); }
    int deviceSampleRate() {
        const int rate = device_->outputSampleRate();
        return rate > 0 ? rate : 44100;
    }

    static int getFrameCount();
    // 44100 when the device does not say.
    static int getOutpuSampleRate();

    // Decodes the asset range [offset, offset + length) of `fd` whole to 16-bit PCM and, when
    // `outputRate` differs from the source rate, converts it. Fails unless the source is
    // `wantedRate` Hz, 2 channels, 16-bit; at most `sourceFrameLimit` source frames are used and
    // at most `destinationFrames` frames are written. `outFrames` gets the frames written.
    static bool decodeMusic(int fd, int64_t offset, int64_t length, int wantedRate, int sourceFrameLimit,
                            int16_t* destination, int destinationFrames, int outputRate, int* outFrames,
                            int* outChannels, int* outFormat);
    // Converts stereo 16-bit frames at sourceRate to outputFrames frames at outputRate.
    static bool resampleMusic(const int16_t* source, int sourceRate, int sourceFrames, int16_t* destination,
                              int outputRate, int outputFrames);

private:
    KTrackAudioWrapper(std::shared_ptr<KAudioDevice> device, std::unique_ptr<KAudioTrack> track)
        : device_(std::move(device)), track_(std::move(track)) {}
    std::shared_ptr<KAudioDevice> device_;
    std::unique_ptr<KAudioTrack> track_;
};
