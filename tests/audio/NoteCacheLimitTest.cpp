// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// A decoded-note cache file longer than a note can be is no cache of ours: the note is decoded
// again rather than a runaway file read whole.
#include <gtest/gtest.h>

#include "Game/Core/music/KWavFile.h"
#include "MixerRig.h"

namespace {

TEST(MixerCacheLimit, CachedNoteLongerThanTwoSecondsIsDecodedAgain) {
    const auto files = mixer_test::makeTempDir("cache-limit");
    mixer_test::PolicySettings settings;
    settings.filesDir = files.string();
    settings.version = "v1";
    mixer_test::MixerRig rig({}, settings);
    ASSERT_TRUE(rig.init());
    const std::string note = "res/music/mixer_a.mp3";
    const int rate = rig.mixer->GetOutputSampleRate();
    ASSERT_GT(rate, 0);
    struct Case {
        const char* name;
        int frames;
        bool decoded;
    } cases[] = {{"2 s: a note's full length", rate * 2, false}, {"3 s", rate * 3, true}};
    for (const Case& c : cases) {
        KWavFile cached;
        ASSERT_TRUE(cached.Init(new int16_t[static_cast<size_t>(c.frames) * 2](), c.frames * 4, rate, note));
        ASSERT_TRUE(cached.Save(rig.mixer->GetCacheFileName(note))) << c.name;
        EXPECT_TRUE(rig.mixer->TryLoadFromCacheFile(note) != c.decoded) << c.name;
    }
    std::filesystem::remove_all(files);
}

}  // namespace
