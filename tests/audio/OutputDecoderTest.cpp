// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "Game/Core/music/KTrackAudioWrapper.h"
#include "MixerRig.h"

namespace {

struct Decoded {
    bool ok = false;
    int frames = 0, channels = 0, format = 0;
    std::vector<int16_t> pcm;
};

Decoded decode(const std::string& file, int outputRate, int room = 96000) {
    const std::string path = std::string(NB_TEST_DATA_DIR) + "/" + file;
    const int fd = open(path.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0) << path;
    struct stat st {};
    fstat(fd, &st);
    Decoded d;
    d.pcm.assign(static_cast<size_t>(room) * 2, 0);
    d.ok = KTrackAudioWrapper::decodeMusic(fd, 0, st.st_size, 44100, 88200, d.pcm.data(), room, outputRate, &d.frames,
                                           &d.channels, &d.format);
    close(fd);
    return d;
}

TEST(OutputDecoder, DecodesTheDescriptorRangeAndReportsItsFormat) {
    const Decoded native = decode("mixer_a.mp3", 44100);
    ASSERT_TRUE(native.ok);
    EXPECT_EQ(native.channels, 2);
    EXPECT_EQ(native.format, KTrackAudioWrapper::kFormatPcm16);
    EXPECT_NEAR(native.frames, 22050, 1200);   // 0.5 s, give or take the encoder's framing

    // The test tone's left channel is twice its right.
    int loud = 0;
    for (int k = 0; k < native.frames; ++k) loud = std::max(loud, std::abs(native.pcm[2 * static_cast<size_t>(k)]));
    EXPECT_GT(loud, 6000);

    // Converted: padded to whole 20 ms blocks plus at least a frame, then 48000 / 44100 as long.
    const Decoded up = decode("mixer_a.mp3", 48000);
    ASSERT_TRUE(up.ok);
    const int padded = (native.frames / 882 + 1) * 882;
    EXPECT_EQ(up.frames, static_cast<int>(static_cast<int64_t>(48000) * padded / 44100));

    // Never more than the room it is given.
    const Decoded cut = decode("mixer_a.mp3", 48000, 1000);
    ASSERT_TRUE(cut.ok);
    EXPECT_EQ(cut.frames, 1000);
    for (int k = 0; k < 1000; ++k) ASSERT_EQ(cut.pcm[2 * static_cast<size_t>(k)], up.pcm[2 * static_cast<size_t>(k)]);
}

TEST(OutputDecoder, RefusesOtherRatesAndMono) {
    mixer_test::LogCapture log;
    EXPECT_FALSE(decode("mixer_48k.mp3", 48000).ok);
    EXPECT_TRUE(log.contains("decode music error rate: 48000, want rate: 44100"));
    const Decoded mono = decode("mixer_mono.mp3", 48000);
    EXPECT_FALSE(mono.ok);
    EXPECT_EQ(mono.channels, 1);
}

TEST(OutputDecoder, ResamplingMatchesTheSpecifiedLengthForTenThousandFrames) {
    // 10000 frames at 44100 Hz pad to 10584 and convert to 11520 at 48000 Hz.
    std::vector<int16_t> source(10584 * 2, 0);
    for (int k = 0; k < 10000; ++k) source[2 * static_cast<size_t>(k)] = static_cast<int16_t>(k % 2000);
    const int converted = static_cast<int>(static_cast<int64_t>(48000) * 10584 / 44100);
    EXPECT_EQ(converted, 11520);
    std::vector<int16_t> out(static_cast<size_t>(converted) * 2, 0);
    ASSERT_TRUE(KTrackAudioWrapper::resampleMusic(source.data(), 44100, 10584, out.data(), 48000, converted));
    // The padding carries the tail: the last frames are silence, the body is not.
    EXPECT_EQ(out[2 * static_cast<size_t>(converted - 1)], 0);
    EXPECT_NE(out[2 * 5000], 0);
}

}  // namespace
