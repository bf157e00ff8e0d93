// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The shipped note samples: one per key under the score's note names, in the format the mixer
// decodes (44100 Hz stereo), at most two seconds long, and sounding from the first frames.

#include <gtest/gtest.h>

#include <mpg123.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "Game/Core/music/KMusicNoteTable.h"

namespace {

struct Decoded {
    bool ok = false;
    long rate = 0;
    int channels = 0;
    std::vector<int16_t> samples;  // interleaved
};

Decoded decode(const std::string& path) {
    Decoded d;
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h) return d;
    if (mpg123_open(h, path.c_str()) == MPG123_OK) {
        int encoding = 0;
        if (mpg123_getformat(h, &d.rate, &d.channels, &encoding) == MPG123_OK && encoding == MPG123_ENC_SIGNED_16) {
            std::vector<unsigned char> buffer(16384);
            size_t done = 0;
            int rc;
            while ((rc = mpg123_read(h, buffer.data(), buffer.size(), &done)) == MPG123_OK || done > 0) {
                const auto* s = reinterpret_cast<const int16_t*>(buffer.data());
                d.samples.insert(d.samples.end(), s, s + done / 2);
                if (rc != MPG123_OK) break;
            }
            d.ok = rc == MPG123_DONE;
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return d;
}

TEST(PlaybackSamples, EveryKeyHasASampleTheMixerCanUse) {
    const std::string root = NB_DEFAULT_ASSETS_DIR;
    for (int i = 0; i < KMusicNoteTable::kNoteCount; ++i) {
        std::string name = KMusicNoteTable::GetName(i);
        Decoded d = decode(root + "/res/music/" + name + ".mp3");
        ASSERT_TRUE(d.ok) << name;
        EXPECT_EQ(d.rate, 44100) << name;
        ASSERT_EQ(d.channels, 2) << name;
        size_t frames = d.samples.size() / 2;
        EXPECT_LE(frames, 88200u) << name << ": longer than 2 s";
        EXPECT_GE(frames, 52920u) << name << ": shorter than the 1.2 s a note is played for";
        // Sounding within the first 10 ms (tap-to-sound latency), loud but not clipped, and
        // decayed to near silence by the end.
        auto peakOf = [&](size_t from, size_t to) {
            int peak = 0;
            for (size_t k = from; k < to && k < d.samples.size(); ++k) peak = std::max(peak, std::abs(int(d.samples[k])));
            return peak;
        };
        int whole = peakOf(0, d.samples.size());
        EXPECT_GT(peakOf(0, 2 * 441), whole / 8) << name << ": slow onset";
        EXPECT_GT(whole, 8000) << name;
        EXPECT_LT(whole, 32767) << name;
        EXPECT_LT(peakOf(d.samples.size() - 2 * 441, d.samples.size()), whole / 20) << name << ": cut off";
    }
}

}  // namespace
