// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The shipped piano notes sound at the pitch of their place in the note table: position i is
// MIDI note 21 + i. A sample rendered an octave or a semitone off would make every song wrong.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "Game/Core/music/KMusicNoteTable.h"
#include "Game/Core/music/KTrackAudioWrapper.h"

namespace {

const std::string kNotes = std::string(NB_TEST_DATA_DIR) + "/../../../assets/res/music/";

std::vector<float> decodeMono(const std::string& path) {
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return {};
    struct stat st {};
    fstat(fd, &st);
    const int room = 44100 * 2;
    std::vector<int16_t> pcm(static_cast<size_t>(room) * 2, 0);
    int frames = 0, channels = 0, format = 0;
    const bool ok = KTrackAudioWrapper::decodeMusic(fd, 0, st.st_size, 44100, room, pcm.data(), room, 44100, &frames,
                                                    &channels, &format);
    close(fd);
    if (!ok) return {};
    std::vector<float> mono(static_cast<size_t>(frames));
    for (size_t k = 0; k < mono.size(); ++k) mono[k] = 0.5f * (pcm[2 * k] + pcm[2 * k + 1]);
    return mono;
}

// The fundamental by autocorrelation over a stretch after the attack: the shortest lag whose
// correlation comes within 10 % of the best one, so a note an octave too high is not taken for
// its expected pitch (it correlates at the expected lag too).
double fundamental(const std::vector<float>& x, double lowHz, double highHz) {
    const size_t begin = 44100 / 20, length = 44100 / 4;
    if (x.size() < begin + length + 44100 / 10) return 0;
    const size_t minLag = static_cast<size_t>(44100 / highHz), maxLag = static_cast<size_t>(44100 / lowHz);
    std::vector<double> r(maxLag + 2, 0.0);
    double best = 0;
    for (size_t lag = minLag; lag <= maxLag + 1; ++lag) {
        double s = 0, e0 = 0, e1 = 0;
        for (size_t k = begin; k < begin + length; ++k) {
            s += x[k] * x[k + lag];
            e0 += x[k] * x[k];
            e1 += x[k + lag] * x[k + lag];
        }
        r[lag] = (e0 > 0 && e1 > 0) ? s / std::sqrt(e0 * e1) : 0;
        best = std::max(best, r[lag]);
    }
    for (size_t lag = minLag + 1; lag <= maxLag; ++lag) {
        if (r[lag] < 0.9 * best || r[lag] < r[lag - 1] || r[lag] < r[lag + 1]) continue;
        // Parabolic refinement of the peak.
        const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
        const double shift = (a - 2 * b + c) != 0 ? 0.5 * (a - c) / (a - 2 * b + c) : 0;
        return 44100.0 / (static_cast<double>(lag) + shift);
    }
    return 0;
}

TEST(ShippedNotes, EachSoundsAtThePitchOfItsTablePlace) {
    for (int midi : {33, 45, 57, 60, 64, 69, 72, 76, 84, 96}) {
        const int position = midi - 21;
        const std::string name = KMusicNoteTable::GetName(position);
        const double expected = 440.0 * std::pow(2.0, (midi - 69) / 12.0);
        const std::vector<float> x = decodeMono(kNotes + name + ".mp3");
        ASSERT_FALSE(x.empty()) << name;
        const double f = fundamental(x, expected / 2.5, expected * 2.5);
        ASSERT_GT(f, 0) << name << ": no pitch found";
        EXPECT_NEAR(12.0 * std::log2(f / expected), 0.0, 0.3)
            << name << " (MIDI " << midi << ") sounds at " << f << " Hz, expected " << expected << " Hz";
    }
}

}  // namespace
