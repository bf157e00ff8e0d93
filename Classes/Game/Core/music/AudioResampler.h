// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Sample-rate converters in fixed point: the phase is a 2.30 fraction of an input frame,
// volumes are 4.12 (4096 is unity), and the output is accumulated as 32-bit left/right pairs
// that the caller scales back (>> 12 at unity volume). Only the first-order (linear) quality
// over stereo input is built; every quality asked for gets it, and a mono converter adds nothing.

#include <cstddef>
#include <cstdint>

#include "Game/Core/music/AudioBufferProvider.h"

namespace android {

class AudioResampler {
public:
    enum src_quality { DEFAULT_QUALITY = 0, LOW_QUALITY = 1, MED_QUALITY = 2, HIGH_QUALITY = 3 };
    static constexpr int kNumPhaseBits = 30;
    static constexpr uint32_t kPhaseMask = (1u << kNumPhaseBits) - 1;

    static AudioResampler* create(int bitDepth, int inChannelCount, int32_t sampleRate,
                                  src_quality quality = DEFAULT_QUALITY);

    virtual ~AudioResampler() = default;
    virtual void init() = 0;
    virtual void setSampleRate(int32_t inSampleRate);
    virtual void setVolume(int16_t left, int16_t right);
    virtual void setLocalTimeFreq(uint64_t freq) { localTimeFreq_ = freq; }
    virtual void setPTS(int64_t pts) { pts_ = pts; }
    // Adds outFrameCount converted frames into `out` (2 x int32 per frame). Stops early, leaving
    // the rest of `out` untouched, when the provider runs dry.
    virtual void resample(int32_t* out, size_t outFrameCount, AudioBufferProvider* provider) = 0;
    virtual void reset();
    virtual int getUnreleasedFrames() const { return static_cast<int>(buffer_.frameCount - inputIndex_); }

    uint32_t getPhaseIncrement() const { return phaseIncrement_; }

protected:
    AudioResampler(int bitDepth, int inChannelCount, int32_t sampleRate);
    int64_t calculateOutputPTS(int outputFrameIndex) const;

    int bitDepth_;
    int channelCount_;
    int32_t sampleRate_;
    int32_t inSampleRate_;
    AudioBufferProvider::Buffer buffer_;
    int16_t volume_[2] = {0, 0};
    size_t inputIndex_ = 0;
    uint32_t phaseFraction_ = 0;
    uint32_t phaseIncrement_ = 0;
    uint64_t localTimeFreq_ = 0;
    int64_t pts_ = 0;
};

class AudioResamplerOrder1 : public AudioResampler {
public:
    AudioResamplerOrder1(int bitDepth, int inChannelCount, int32_t sampleRate)
        : AudioResampler(bitDepth, inChannelCount, sampleRate) {}
    void init() override;
    void resample(int32_t* out, size_t outFrameCount, AudioBufferProvider* provider) override;

    static int32_t Interp(int32_t a, int32_t b, uint32_t fraction) {
        return a + ((static_cast<int32_t>(fraction >> 15) * (b - a)) >> 15);
    }

private:
    // Stereo output from kChannels input channels (1 or 2); with one, the interpolated value
    // goes to both outputs, each with its volume.
    template <int kChannels>
    void resample16(int32_t* out, size_t outFrameCount, AudioBufferProvider* provider);
    void advance(size_t* index, uint32_t* fraction) const {
        *fraction += phaseIncrement_;
        *index += *fraction >> kNumPhaseBits;
        *fraction &= kPhaseMask;
    }

    int32_t x0L_ = 0;
    int32_t x0R_ = 0;
};

}  // namespace android
