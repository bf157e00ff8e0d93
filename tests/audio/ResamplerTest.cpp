// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Game/Core/music/AudioBufferProvider.h"
#include "Game/Core/music/AudioResampler.h"
#include "Game/Core/music/KTrackAudioWrapper.h"

namespace {

using android::AudioBufferProvider;
using android::AudioResampler;

// Feeds a linear-interpolating resampler and its buffer providers small integer signals whose
// results can be worked out by hand. A resampler is created for an output rate, told the input
// rate and the volumes, and then pulls frames from a provider while adding its results to a 32-bit
// buffer. Volume 4096 is unity, so a result shifted right by 12 is back on the scale of the input
// samples. Output starts from a silent previous frame, which is why the expected values run one
// input frame late.
std::unique_ptr<AudioResampler> makeResampler(int inRate, int outRate) {
    std::unique_ptr<AudioResampler> r(AudioResampler::create(16, 2, outRate));
    r->setSampleRate(inRate);
    r->setVolume(4096, 4096);
    return r;
}

// Left rises by 50 per frame and right is its negative, so a swapped channel or a shifted frame
// changes the value. The first frame is 50 rather than 0, which keeps it distinct from the leading
// silence. Above 655 frames the values no longer fit in int16_t.
std::vector<int16_t> ramp(int frames) {
    std::vector<int16_t> v(static_cast<size_t>(frames) * 2);
    for (int k = 0; k < frames; ++k) {
        v[2 * static_cast<size_t>(k)] = static_cast<int16_t>(50 * (k + 1));
        v[2 * static_cast<size_t>(k) + 1] = static_cast<int16_t>(-50 * (k + 1));
    }
    return v;
}

TEST(Resampler, PhaseIncrementIsInputOverOutputIn2Dot30) {
    struct Case {
        int in, out;
        uint32_t increment;
    } cases[] = {{44100, 48000, 986500300u}, {48000, 48000, 1u << 30}, {22050, 44100, 1u << 29}, {48000, 44100, 1168698583u}};
    // The expected value is 2^30 * in / out with the fraction dropped: 44100 / 48000 is 0.91875,
    // giving 986500300.8 and so 986500300.
    for (const auto& c : cases) EXPECT_EQ(makeResampler(c.in, c.out)->getPhaseIncrement(), c.increment) << c.in;
}

TEST(Resampler, SameRateDelaysByOneFrameAcrossPieces) {
    auto input = ramp(50);
    // The provider takes its length in bytes: 100 samples of 2 bytes are 200 bytes, or 50 stereo
    // frames.
    AudioBufferProvider provider(input.data(), input.size() * 2);
    auto r = makeResampler(48000, 48000);
    std::vector<int32_t> out(100, 0);
    // Three calls, so the previous-frame memory is carried between buffers.
    r->resample(out.data(), 17, &provider);
    // Offsets count samples, two per frame: 17 frames end at 34, and 20 more end at 74.
    r->resample(out.data() + 34, 20, &provider);
    r->resample(out.data() + 74, 13, &provider);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 0);
    for (int i = 1; i < 50; ++i) {
        // Frame 17, the first of the second call, must be input frame 16 (left 850), which the
        // first call had to remember.
        ASSERT_EQ(out[2 * static_cast<size_t>(i)] >> 12, input[2 * static_cast<size_t>(i - 1)]) << i;
        ASSERT_EQ(out[2 * static_cast<size_t>(i) + 1] >> 12, input[2 * static_cast<size_t>(i - 1) + 1]) << i;
    }
}

TEST(Resampler, LinearInterpolationAndVolume) {
    // Half-rate input: every other output frame falls halfway between two input frames.
    std::vector<int16_t> input = {1000, -1000, 2000, -2000, 3000, -3000, 4000, -4000};
    AudioBufferProvider provider(input.data(), input.size() * 2);
    std::unique_ptr<AudioResampler> r(AudioResampler::create(16, 2, 48000));
    r->setSampleRate(24000);
    r->setVolume(4096, 2048);   // right at half volume
    std::vector<int32_t> out(12, 0);
    r->resample(out.data(), 6, &provider);
    // At 24000 to 48000 the position moves half an input frame per output: 0, then halfway from
    // silence to 1000, then 1000 itself.
    const int32_t left[] = {0, 500, 1000, 1500, 2000, 2500};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(out[2 * static_cast<size_t>(i)] >> 12, left[i]) << i;
        EXPECT_EQ(out[2 * static_cast<size_t>(i) + 1] >> 12, -left[i] / 2) << i;
    }
}

// One sample per frame, handed out in pieces of at most `piece` frames.
class MonoProvider : public AudioBufferProvider {
public:
    MonoProvider(std::vector<int16_t> samples, size_t piece)
        : AudioBufferProvider(nullptr, 0), samples_(std::move(samples)), piece_(piece) {}
    int getNextBuffer(Buffer* b, int64_t) override {
        const size_t left = samples_.size() - offset_;
        // frameCount is the request on entry and the grant on return. With 6 samples and pieces of
        // 2, a request for 6 gets 2.
        b->frameCount = std::min({b->frameCount, left, piece_});
        b->i16 = b->frameCount ? samples_.data() + offset_ : nullptr;
        return b->frameCount ? 0 : kNoMoreData;
    }
    void releaseBuffer(Buffer* b) override {
        // The position moves here and not in getNextBuffer, by whatever frameCount the caller
        // leaves, so it must be read before it is cleared below.
        offset_ += b->frameCount;
        b->raw = nullptr;
        b->frameCount = 0;
    }

private:
    std::vector<int16_t> samples_;
    size_t piece_;
    size_t offset_ = 0;
};

TEST(Resampler, MonoInputFeedsBothChannelsWithTheirVolumes) {
    struct Case {
        int inRate;
        std::vector<int32_t> left;   // expected left outputs (>> 12); right is half of it
    } cases[] = {
        {48000, {0, 1000, 2000, 3000, 4000, 5000}},   // one frame late, as in stereo
        {24000, {0, 500, 1000, 1500, 2000, 2500}},    // halfway frames interpolate
    };
    for (const Case& c : cases) {
        MonoProvider provider({1000, 2000, 3000, 4000, 5000, 6000}, 2);   // pieces carry the last sample over
        std::unique_ptr<AudioResampler> r(AudioResampler::create(16, 1, 48000));
        r->setSampleRate(c.inRate);
        r->setVolume(4096, 2048);
        std::vector<int32_t> out(12, 0);
        r->resample(out.data(), 6, &provider);
        for (size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(out[2 * i] >> 12, c.left[i]) << c.inRate << " frame " << i;
            // One mono sample goes to both sides with the same sign; 1500 on the left gives 750 on
            // the right.
            EXPECT_EQ(out[2 * i + 1] >> 12, c.left[i] / 2) << c.inRate << " frame " << i;
        }
    }
}

TEST(Resampler, DryProviderLeavesTheRestUntouched) {
    auto input = ramp(10);
    AudioBufferProvider provider(input.data(), input.size() * 2);
    auto r = makeResampler(48000, 48000);
    // The 7 is a marker: it must survive in frames that are not produced, and it shows up in the
    // sum where resample adds to the buffer.
    std::vector<int32_t> out(60, 7);
    r->resample(out.data(), 30, &provider);
    // 10 input frames give 10 output frames, one frame late, so the last input frame is not
    // heard; then the provider is dry.
    EXPECT_EQ(out[2 * 9], 7 + (input[2 * 8] << 12));
    for (size_t i = 2 * 10; i < out.size(); ++i) ASSERT_EQ(out[i], 7) << i;
}

TEST(Resampler, ProviderNeverHandsOutPastItsEnd) {
    auto input = ramp(3);
    AudioBufferProvider provider(input.data(), input.size() * 2);
    AudioBufferProvider::Buffer b;
    b.frameCount = 10;
    EXPECT_EQ(provider.getNextBuffer(&b, 0), 0);
    EXPECT_EQ(b.frameCount, 3u);
    EXPECT_EQ(b.i16, input.data());
    b.frameCount = 2;   // consume part of it
    provider.releaseBuffer(&b);
    EXPECT_EQ(b.raw, nullptr);
    b.frameCount = 10;
    EXPECT_EQ(provider.getNextBuffer(&b, 0), 0);
    EXPECT_EQ(b.frameCount, 1u);
    // Two consumed frames of two samples put the next one at index 4.
    EXPECT_EQ(b.i16, input.data() + 4);
    provider.releaseBuffer(&b);
    b.frameCount = 10;
    EXPECT_EQ(provider.getNextBuffer(&b, 0), AudioBufferProvider::kNoMoreData);
    EXPECT_EQ(b.raw, nullptr);
    EXPECT_EQ(b.frameCount, 0u);
}

TEST(Resampler, ResampleMusicLengthsAndUnityScaling) {
    auto input = ramp(441);
    // Filled with 1 so that the zeros expected at the start must have been written by the call.
    std::vector<int16_t> out(480 * 2, 1);
    ASSERT_TRUE(KTrackAudioWrapper::resampleMusic(input.data(), 44100, 441, out.data(), 48000, 480));
    EXPECT_EQ(out[0], 0);   // from silence
    EXPECT_EQ(out[1], 0);
    // Monotonic ramp in, monotonic ramp out, within the input's range.
    for (size_t i = 2; i < out.size(); i += 2) {
        ASSERT_GE(out[i], out[i - 2]) << i;
        ASSERT_LE(out[i], input[input.size() - 2]);
        // A left value of 45.9 becomes 45 while its mirror -45.9 becomes -46, so the pair may sum
        // to -1.
        ASSERT_LE(std::abs(out[i + 1] + out[i]), 1) << i;   // arithmetic shifts round down
    }
}

}  // namespace
