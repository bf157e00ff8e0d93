// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <vector>

#include "Game/Core/music/KSoundBufferEx.h"
#include "Game/Core/music/KWavFile.h"
#include "MixerRig.h"

namespace {

// Sound frame k is (1000 + k, -(1000 + k)), so every frame of a mix tells where it came from.
std::unique_ptr<KWavFile> rampSound(int frames) {
    auto* data = new int16_t[static_cast<size_t>(frames) * 2];
    for (int k = 0; k < frames; ++k) {
        data[2 * k] = static_cast<int16_t>(1000 + k);
        data[2 * k + 1] = static_cast<int16_t>(-(1000 + k));
    }
    auto wav = std::make_unique<KWavFile>();
    wav->Init(data, frames * 4, 48000, "ramp");
    return wav;
}

// What the timeline says the left channel holds at `clock`.
int32_t expectedLeft(int64_t clock, int64_t start, int delay, int length, int fade, float gain, int soundFrames) {
    const int64_t k = clock - start - delay;
    if (k < 0 || k >= length + fade || k >= soundFrames) return 0;
    const int32_t scaled = static_cast<int32_t>(static_cast<float>(1000 + k) * gain);
    if (k < length) return scaled;
    const int64_t j = k - length;
    return static_cast<int32_t>(scaled * (fade - j) / fade);
}

struct TimelineCase {
    int delay, length, fade;
    float gain;
    int soundFrames;
    int piece;   // frames per FillBuffer call
};

TEST(SoundBuffer, TimelineDelayLengthFadeAtAnySpanSize) {
    const TimelineCase cases[] = {
        {10, 50, 20, 0.5f, 200, 200},   // one span covers the whole sound
        {10, 50, 20, 0.5f, 200, 7},     // odd pieces cut through delay, body and fade
        {0, 64, 0, 1.0f, 200, 16},      // no delay, no fade
        {3, 40, 30, 0.3f, 55, 9},       // the fade runs past the sound's end: silence there
        {0, 0, 25, 0.8f, 100, 4},       // fade only
    };
    for (const auto& c : cases) {
        auto sound = rampSound(c.soundFrames);
        KSoundBufferEx buffer;
        buffer.init(sound.get(), c.gain, c.delay, c.length, c.fade);
        const int64_t start = 1000;
        buffer.OnAdd(start, start);
        const int span = 200;
        std::vector<int32_t> left(span, 0), right(span, 0);
        for (int at = 0; at < span; at += c.piece) {
            const int n = std::min(c.piece, span - at);
            buffer.FillBuffer(start - 20 + at, n, left.data() + at, right.data() + at);
        }
        for (int i = 0; i < span; ++i) {
            const int32_t want = expectedLeft(start - 20 + i, start, c.delay, c.length, c.fade, c.gain, c.soundFrames);
            ASSERT_EQ(left[static_cast<size_t>(i)], want) << "case delay " << c.delay << " piece " << c.piece << " i " << i;
            ASSERT_EQ(right[static_cast<size_t>(i)], -want) << i;
        }
    }
}

TEST(SoundBuffer, LastFadeFrameIsScaledByOneOverFade) {
    auto sound = rampSound(100);
    KSoundBufferEx buffer;
    buffer.init(sound.get(), 1.0f, 0, 10, 4);
    buffer.OnAdd(0, 0);
    std::vector<int32_t> left(20, 0), right(20, 0);
    buffer.FillBuffer(0, 20, left.data(), right.data());
    EXPECT_EQ(left[10], 1010);           // first fade frame: (4 - 0) / 4
    EXPECT_EQ(left[13], 1013 * 1 / 4);   // last fade frame: 1 / 4, never 0
    EXPECT_EQ(left[14], 0);
}

TEST(SoundBuffer, EndClockAndSpansAroundTheStart) {
    auto sound = rampSound(100);
    KSoundBufferEx buffer;
    buffer.init(sound.get(), 1.0f, 5, 20, 10);
    buffer.OnAdd(100, 100);
    EXPECT_FALSE(buffer.BufferEnd(100 + 5 + 20 + 10));
    EXPECT_TRUE(buffer.BufferEnd(100 + 5 + 20 + 10 + 1));

    std::vector<int32_t> left(8, 0), right(8, 0);
    EXPECT_FALSE(buffer.FillBuffer(90, 8, left.data(), right.data()));   // ends before the sound begins
    buffer.FillBuffer(97, 8, left.data(), right.data());                 // ends exactly at start + delay
    EXPECT_EQ(left, std::vector<int32_t>(8, 0));
    buffer.FillBuffer(105, 8, left.data(), right.data());
    EXPECT_EQ(left[0], 1000);                                            // the next span starts with frame 0
    EXPECT_FALSE(buffer.FillBuffer(136, 8, left.data(), right.data()));  // ended
}

TEST(SoundBuffer, WarnsWhenAskedForMoreThanTheSoundHolds) {
    mixer_test::LogCapture log;
    auto sound = rampSound(10);
    KSoundBufferEx buffer;
    buffer.init(sound.get(), 1.0f, 0, 8, 4);
    EXPECT_TRUE(log.contains("warning: want len large than sound data"));
}

}  // namespace
