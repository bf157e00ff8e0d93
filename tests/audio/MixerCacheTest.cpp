// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "Game/Core/music/KWavFile.h"
#include "MixerRig.h"

namespace {

namespace fs = std::filesystem;
using mixer_test::LogCapture;
using mixer_test::MixerRig;
using mixer_test::PolicySettings;

// Both notes share the folder res/music, so their cache files land in the same version folder and
// one clean-up has to spare or drop both together.
const std::string kNoteA = "res/music/mixer_a.mp3";
const std::string kNoteB = "res/music/mixer_b.mp3";

// Sets just the two values that decide where cache files go; every other policy setting keeps its
// default, so these rigs start normally.
PolicySettings cacheSettings(const fs::path& files, const std::string& version) {
    PolicySettings s;
    s.filesDir = files.string();
    s.version = version;
    return s;
}

TEST(MixerCache, NameJoinsFilesDirNoteFolderVersionAndFile) {
    // The name is pure string work on the settings, so this folder need not exist.
    MixerRig rig({}, cacheSettings("/data/files", "V7"));
    ASSERT_TRUE(rig.init());
    EXPECT_EQ(rig.mixer->GetCacheFileName("res/music/c1.mp3"), "/data/files/res/music/V7/c1.mp3.wav");
    // A note without a folder puts the version directly under the files dir.
    EXPECT_EQ(rig.mixer->GetCacheFileName("x.mp3"), "/data/files/V7/x.mp3.wav");
    // A files dir that already ends in a slash must give the same name, without a doubled slash.
    MixerRig slash({}, cacheSettings("/data/files/", "V7"));
    ASSERT_TRUE(slash.init());
    EXPECT_EQ(slash.mixer->GetCacheFileName("res/music/c1.mp3"), "/data/files/res/music/V7/c1.mp3.wav");
}

TEST(MixerCache, FirstRunWritesTheCacheLaterRunsLoadItAndNewVersionsReplaceIt) {
    const fs::path files = mixer_test::makeTempDir("cache");
    const fs::path music = files / "res/music";
    // Left by an older asset version: a folder and a stray file.
    fs::create_directories(music / "v0/deep");
    // The unnamed stream closes at the end of the statement, so the file is complete on disk
    // before the mixer starts.
    std::ofstream(music / "v0/deep/old.wav") << "x";
    std::ofstream(music / "stray.tmp") << "x";

    // Lives outside the block because the first rig, and the mixer holding the decoded note, are
    // gone before the warm run compares against it.
    std::vector<int16_t> decodedA;
    {
        LogCapture log;
        MixerRig rig({}, cacheSettings(files, "v1"));
        ASSERT_TRUE(rig.init());
        ASSERT_TRUE(rig.mixer->preload(kNoteA));
        ASSERT_TRUE(rig.mixer->preload(kNoteB));
        EXPECT_TRUE(log.contains("decode res/music/mixer_a.mp3 success"));
        // Saving and clean-up follow the end of preloading. The checks below look at the disk, so
        // the save has to be waited for first.
        rig.mixer->OnPreloadFinish();
        rig.mixer->WaitForSave();
        const KWavFile* a = rig.mixer->FindSound(kNoteA);
        // GetSampleLen counts stereo frames, so the copy takes two interleaved samples for each.
        decodedA.assign(a->GetData(), a->GetData() + 2 * a->GetSampleLen());
    }
    EXPECT_FALSE(fs::exists(music / "v0"));
    EXPECT_FALSE(fs::exists(music / "stray.tmp"));
    EXPECT_TRUE(fs::exists(music / "v1/mixer_a.mp3.wav"));
    EXPECT_TRUE(fs::exists(music / "v1/mixer_b.mp3.wav"));

    {   // warm: nothing is decoded, the frames are the same, and nothing is written again
        LogCapture log;
        MixerRig rig({}, cacheSettings(files, "v1"));
        ASSERT_TRUE(rig.init());
        // Read before anything is preloaded, so a rewrite at any later point of this run would
        // change it.
        const auto writtenAt = fs::last_write_time(music / "v1/mixer_a.mp3.wav");
        ASSERT_TRUE(rig.mixer->preload(kNoteA));
        EXPECT_FALSE(log.contains("decode res/music/mixer_a.mp3 success"));
        const KWavFile* a = rig.mixer->FindSound(kNoteA);
        // The lengths must agree before memcmp runs, or it could read past the shorter buffer. It
        // takes bytes, hence two per 16-bit sample.
        ASSERT_EQ(a->GetSampleLen() * 2, static_cast<int>(decodedA.size()));
        EXPECT_EQ(std::memcmp(a->GetData(), decodedA.data(), decodedA.size() * 2), 0);
        rig.mixer->OnPreloadFinish();
        rig.mixer->WaitForSave();
        EXPECT_EQ(fs::last_write_time(music / "v1/mixer_a.mp3.wav"), writtenAt);
    }

    {   // a new asset version decodes again and drops the old folder
        LogCapture log;
        MixerRig rig({}, cacheSettings(files, "v2"));
        ASSERT_TRUE(rig.init());
        ASSERT_TRUE(rig.mixer->preload(kNoteA));
        EXPECT_TRUE(log.contains("decode res/music/mixer_a.mp3 success"));
        rig.mixer->OnPreloadFinish();
        rig.mixer->WaitForSave();
    }
    // v1 was the valid folder until this run, which shows that clean-up goes by the current
    // version and not by age.
    EXPECT_FALSE(fs::exists(music / "v1"));
    EXPECT_TRUE(fs::exists(music / "v2/mixer_a.mp3.wav"));
    fs::remove_all(files);
}

TEST(MixerCache, BrokenOrForeignRateCacheIsDecodedAgainAndRewritten) {
    const fs::path files = mixer_test::makeTempDir("cache2");
    fs::create_directories(files / "res/music/v1");
    // Starts with the right four letters but has no usable header after them, so checking that the
    // file exists or begins with RIFF would not be enough.
    std::ofstream(files / "res/music/v1/mixer_a.mp3.wav") << "RIFF garbage";
    // A cache written while the output ran at 44100 Hz; the rig's output runs at 48000 Hz.
    auto* frames = new int16_t[2 * 100]();
    KWavFile foreign;
    // The size is in bytes: 100 frames of 2 channels at 2 bytes each make 400. This file is well
    // formed, so its rate is the sole reason to reject it.
    foreign.Init(frames, 400, 44100, kNoteB);
    const fs::path foreignPath = files / "res/music/v1/mixer_b.mp3.wav";
    ASSERT_TRUE(foreign.Save(foreignPath.string()));

    {
        LogCapture log;
        MixerRig rig({}, cacheSettings(files, "v1"));
        ASSERT_TRUE(rig.init());
        for (const std::string& note : {kNoteA, kNoteB}) {
            ASSERT_TRUE(rig.mixer->preload(note)) << note;
            EXPECT_TRUE(log.contains("decode " + note + " success")) << note;
            EXPECT_EQ(rig.mixer->FindSound(note)->GetSampleRate(), 48000) << note;
        }
        // Play refuses every note until the gap is measured, so without this the two checks below
        // would fail whatever the cache held.
        ASSERT_TRUE(rig.stepUntilReady());
        EXPECT_TRUE(rig.mixer->Play(kNoteB, 1, 0, 1.2f, 0));
        EXPECT_TRUE(rig.mixer->Play(kNoteA, 1, 0, 1.2f, 0));
        // A note kept at 44100 Hz would show up here, when it is played, rather than at preload.
        EXPECT_FALSE(log.contains("sample rate not match"));
        rig.mixer->OnPreloadFinish();
        rig.mixer->WaitForSave();
    }
    // Both files now hold the notes at the output rate, so the next start loads them.
    for (const char* file : {"mixer_a.mp3.wav", "mixer_b.mp3.wav"}) {
        KWavFile saved;
        // Reads the files without a mixer, so a decode cannot hide a bad rewrite.
        ASSERT_TRUE(saved.LoadWav((files / "res/music/v1" / file).string(), file)) << file;
        EXPECT_EQ(saved.GetSampleRate(), 48000) << file;
    }
    LogCapture log;
    MixerRig rig({}, cacheSettings(files, "v1"));
    ASSERT_TRUE(rig.init());
    ASSERT_TRUE(rig.mixer->preload(kNoteB));
    EXPECT_FALSE(log.contains("decode " + kNoteB + " success"));
    fs::remove_all(files);
}

}  // namespace
