// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/AudioResampler.h"

#include <algorithm>

#include "Base/CLog.h"

namespace android {

// Converts 16-bit audio to the output rate by linear interpolation and adds the volume-scaled
// result to the caller's 32-bit stereo buffer. The caller owns the converter returned here and
// sets the input rate and volume before use; the volume starts at zero, which adds silence.
// Converting pulls buffers from a provider and walks an input index plus a fraction through them.
// Index, fraction, last frame and any half-used buffer stay in the object between calls, so a
// stream continues seamlessly only with the same provider.
AudioResampler* AudioResampler::create(int bitDepth, int inChannelCount, int32_t sampleRate, src_quality quality) {
    // Only the linear converter exists; notes are converted once at preload, where its quality
    // is plenty.
    (void)quality;
    AudioResampler* resampler = new AudioResamplerOrder1(bitDepth, inChannelCount, sampleRate);
    resampler->init();
    return resampler;
}

AudioResampler::AudioResampler(int bitDepth, int inChannelCount, int32_t sampleRate)
    : bitDepth_(bitDepth), channelCount_(inChannelCount), sampleRate_(sampleRate), inSampleRate_(sampleRate) {
    // Only logged: construction goes on, and with another channel count resample leaves the output
    // untouched.
    if (bitDepth != 16 || inChannelCount < 1 || inChannelCount > 2)
        CLog::log("Unsupported sample format, %d bits, %d channels", bitDepth, inChannelCount);
    buffer_.raw = nullptr;
    buffer_.frameCount = 0;
    setSampleRate(sampleRate);
}

void AudioResampler::setSampleRate(int32_t inSampleRate) {
    inSampleRate_ = inSampleRate;
    // The step per output frame in units of 2^-30 input frames: 22050 Hz into 44100 Hz gives 0.5,
    // or 536870912. The 32 bits hold ratios below 4.
    phaseIncrement_ = static_cast<uint32_t>(static_cast<double>(inSampleRate) * (1u << kNumPhaseBits) /
                                            static_cast<double>(sampleRate_));
}

void AudioResampler::setVolume(int16_t left, int16_t right) {
    volume_[0] = left;
    volume_[1] = right;
}

void AudioResampler::reset() {
    // Rate and volume survive a reset, and so does the last frame in x0L_ and x0R_, which init
    // clears.
    inputIndex_ = 0;
    phaseFraction_ = 0;
    buffer_.raw = nullptr;
    buffer_.frameCount = 0;
}

int64_t AudioResampler::calculateOutputPTS(int outputFrameIndex) const {
    if (pts_ == 0 || localTimeFreq_ == 0 || sampleRate_ == 0) return 0;
    return pts_ + static_cast<int64_t>(static_cast<uint64_t>(outputFrameIndex) * localTimeFreq_ /
                                       static_cast<uint64_t>(sampleRate_));
}

void AudioResamplerOrder1::init() {
    x0L_ = 0;
    x0R_ = 0;
}

void AudioResamplerOrder1::resample(int32_t* out, size_t outFrameCount, AudioBufferProvider* provider) {
    if (channelCount_ == 2)
        resample16<2>(out, outFrameCount, provider);
    else if (channelCount_ == 1)
        resample16<1>(out, outFrameCount, provider);
}

// The first output frame interpolates from the previous buffer's last frame (silence at
// creation) to input frame 0, so the output trails the input by one input frame.
template <int kChannels>
void AudioResamplerOrder1::resample16(int32_t* out, size_t outFrameCount, AudioBufferProvider* provider) {
    constexpr size_t C = kChannels;
    constexpr size_t R = kChannels - 1;   // the right channel's sample within a frame
    const int32_t vl = volume_[0];
    const int32_t vr = volume_[1];
    size_t inputIndex = inputIndex_;
    uint32_t phaseFraction = phaseFraction_;
    size_t outputIndex = 0;
    const size_t outputSampleCount = outFrameCount * 2;
    // The input frames this call needs by the rate ratio, at least 1 so that a request is never
    // empty: 441 output frames at half rate ask for 220.
    const size_t inFrameCount = std::max<size_t>(
        1, static_cast<size_t>(static_cast<uint64_t>(outFrameCount) * static_cast<uint64_t>(inSampleRate_) /
                               static_cast<uint64_t>(sampleRate_)));
    const auto keepLast = [this](const int16_t* in, size_t frames) {
        x0L_ = in[frames * C - C];
        x0R_ = in[frames * C - C + R];
    };

    while (outputIndex < outputSampleCount) {
        while (buffer_.frameCount == 0) {
            // Set again on each pass because getNextBuffer replaces the requested count with the
            // count delivered.
            buffer_.frameCount = inFrameCount;
            provider->getNextBuffer(&buffer_, calculateOutputPTS(static_cast<int>(outputIndex / 2)));
            if (buffer_.raw == nullptr) goto done;
            if (buffer_.frameCount > inputIndex) break;
            // The step has jumped over this whole buffer. It is consumed unread, but its last
            // frame is kept as the left neighbour of the next buffer's frame 0.
            inputIndex -= buffer_.frameCount;
            keepLast(buffer_.i16, buffer_.frameCount);
            provider->releaseBuffer(&buffer_);
        }
        {
            const int16_t* in = buffer_.i16;
            // Frame 0 has no predecessor in this buffer, so the saved last frame stands in. When
            // the input rate is lower, several outputs can fall here: at a step of 0.5, fractions
            // 0 and 0.5.
            while (inputIndex == 0 && outputIndex < outputSampleCount) {
                out[outputIndex++] += vl * Interp(x0L_, in[0], phaseFraction);
                out[outputIndex++] += vr * Interp(x0R_, in[R], phaseFraction);
                advance(&inputIndex, &phaseFraction);
            }
            while (outputIndex < outputSampleCount && inputIndex < buffer_.frameCount) {
                const size_t k = inputIndex * C;
                out[outputIndex++] += vl * Interp(in[k - C], in[k], phaseFraction);
                out[outputIndex++] += vr * Interp(in[k - C + R], in[k + R], phaseFraction);
                advance(&inputIndex, &phaseFraction);
            }
            if (inputIndex >= buffer_.frameCount) {
                // The index carries over into the next buffer: 5 in a buffer of 4 becomes 1. This
                // and keepLast must come before releaseBuffer, which sets the frame count to zero.
                inputIndex -= buffer_.frameCount;
                keepLast(in, buffer_.frameCount);
                provider->releaseBuffer(&buffer_);
            }
        }
    }
done:
    // Also reached when the provider runs dry, so a later call resumes at the same input position.
    inputIndex_ = inputIndex;
    phaseFraction_ = phaseFraction;
}

}  // namespace android
