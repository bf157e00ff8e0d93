// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <future>
#include <fstream>
#include <string>
#include <vector>

#include "Game/Core/music/KWavFile.h"
#include "MixerRig.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks loading and saving of WAV data against byte images assembled here by hand, so the
// expected layout does not come from the class under test. Small helpers append little-endian
// numbers, wrap bodies in tagged chunks and put a RIFF header in front. The parsing test runs a
// table of well-formed and damaged images through the in-memory loader. The other tests work on
// real files or folders in a temporary directory, which they remove at the end.
void put32(Bytes& b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void put16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
// The size field counts the body alone, without the 8 bytes of tag and size. The tag must have at
// least four characters; its terminator is not copied.
void chunk(Bytes& b, const char* tag, const Bytes& body) {
    b.insert(b.end(), tag, tag + 4);
    put32(b, static_cast<uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
}
// Builds the 16-byte PCM format body. For 44100 Hz, stereo, 16 bits, the byte rate is 176400 and
// the frame size is 4.
Bytes fmtBody(uint32_t rate, uint16_t channels = 2, uint16_t bits = 16) {
    Bytes f;
    put16(f, 1);
    put16(f, channels);
    put32(f, rate);
    put32(f, rate * channels * bits / 8);
    put16(f, static_cast<uint16_t>(channels * bits / 8));
    put16(f, bits);
    return f;
}
Bytes frames(int n) {
    Bytes d;
    for (int k = 0; k < n; ++k) {
        put16(d, static_cast<uint16_t>(100 + k));
        // The cast keeps the two's complement bits: -100 is stored as 65436 and reads back as -100
        // through int16_t.
        put16(d, static_cast<uint16_t>(-(100 + k)));
    }
    return d;
}
// A RIFF image over `body` (everything after "WAVE"); riffDelta adjusts the RIFF size field.
Bytes riff(const Bytes& body, int riffDelta = 0) {
    Bytes b = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header but includes the 4 bytes of "WAVE". Six
    // frames give a 56-byte body, a size field of 60 and a 68-byte image.
    put32(b, static_cast<uint32_t>(4 + body.size() + riffDelta));
    b.insert(b.end(), {'W', 'A', 'V', 'E'});
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

struct ParseCase {
    const char* name;
    Bytes image;
    bool accepted;
    const char* message;   // expected in the log, or ""
};

TEST(WavFile, ChunkWalkAcceptsOnlyFilesThatEndWithData) {
    Bytes canonical, listBefore, listAfter, oddChunk, dataFirst, noData, mono;
    chunk(canonical, "fmt ", fmtBody(44100));
    chunk(canonical, "data", frames(6));
    chunk(listBefore, "fmt ", fmtBody(44100));
    chunk(listBefore, "LIST", Bytes(10, 'x'));
    chunk(listBefore, "data", frames(6));
    listAfter = canonical;
    chunk(listAfter, "LIST", Bytes(10, 'x'));
    chunk(oddChunk, "fmt ", fmtBody(44100));
    chunk(oddChunk, "junk", Bytes(3, 'j'));   // no pad byte: the frames land on an odd offset
    // The header takes 12 bytes, fmt 24 and junk 11, so after the 8-byte data header the samples
    // start at offset 55.
    chunk(oddChunk, "data", frames(6));
    chunk(dataFirst, "data", frames(6));
    chunk(dataFirst, "fmt ", fmtBody(44100));
    chunk(noData, "fmt ", fmtBody(44100));
    chunk(mono, "fmt ", fmtBody(44100, 1));
    // These are the same 24 data bytes as in the canonical image, so the channel count and the
    // fields derived from it are what differ.
    chunk(mono, "data", frames(6));

    Bytes badId = riff(canonical);
    badId[0] = 'X';
    Bytes truncated = riff(canonical);
    // The size field still promises 68 bytes while 64 remain.
    truncated.resize(truncated.size() - 4);

    std::vector<ParseCase> cases = {
        {"canonical", riff(canonical), true, ""},
        {"LIST between fmt and data", riff(listBefore), true, ""},
        {"LIST after data", riff(listAfter), false, ""},
        {"odd chunk before data", riff(oddChunk), true, ""},
        {"data before fmt", riff(dataFirst), false, ""},
        {"no data chunk", riff(noData), false, ""},
        {"RIFF size larger than the file", riff(canonical, 8), false, "fmt error size mismatch total:"},
        {"file cut short", truncated, false, "fmt error size mismatch total:"},
        {"not RIFF", badId, false, "fmt error: szRiffID:"},
        {"mono is not what the mixer reads", riff(mono), false, ""},
        {"shorter than a header", Bytes{'R', 'I', 'F', 'F'}, false, ""},
    };
    for (auto& c : cases) {
        // A new capture and a new KWavFile per case keep an earlier message or earlier samples
        // from satisfying a later check.
        mixer_test::LogCapture log;
        KWavFile wav;
        const bool ok = wav.LoadFromWaveBuffer(c.image.data(), static_cast<int>(c.image.size()), "n");
        EXPECT_EQ(ok, c.accepted) << c.name;
        if (*c.message) {
            EXPECT_TRUE(log.contains(c.message)) << c.name;
        }
        if (ok) {
            EXPECT_EQ(wav.GetSampleRate(), 44100) << c.name;
            // An ASSERT, because index 11 below exists only if all 6 stereo frames are there; that
            // last right sample is -(100 + 5).
            ASSERT_EQ(wav.GetSampleLen(), 6) << c.name;
            EXPECT_EQ(wav.GetData()[0], 100) << c.name;
            EXPECT_EQ(wav.GetData()[11], -105) << c.name;
            EXPECT_EQ(wav.GetName(), "n");
        }
    }
}

TEST(WavFile, SaveWritesTheCanonicalHeaderAndLoadsBack) {
    const auto dir = mixer_test::makeTempDir("wav");
    auto* data = new int16_t[8]{1, -1, 2, -2, 3, -3, 32767, -32768};
    KWavFile wav;
    // Init takes the length in bytes: 8 samples are 16 bytes, or 4 stereo frames. The array is
    // compared again after Save, so it has to stay valid and unchanged until then.
    wav.Init(data, 16, 48000, "res/music/x.mp3");
    // The folders below the temp dir do not exist yet.
    const std::string path = (dir / "a/b/c/x.wav").string();
    ASSERT_TRUE(wav.Save(path));

    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Bytes expected = {'R', 'I', 'F', 'F'};
    // The 36 is 4 bytes for "WAVE", 24 for the fmt chunk and 8 for the data chunk header.
    put32(expected, 16 + 36);
    expected.insert(expected.end(), {'W', 'A', 'V', 'E'});
    chunk(expected, "fmt ", fmtBody(48000));
    Bytes body(16);
    std::memcpy(body.data(), data, 16);
    chunk(expected, "data", body);
    EXPECT_EQ(file, expected);

    // A second object is used so that the samples must come from the file and not from what Init
    // stored.
    KWavFile back;
    ASSERT_TRUE(back.LoadWav(path, "res/music/x.mp3"));
    EXPECT_EQ(back.GetSampleRate(), 48000);
    EXPECT_EQ(back.GetSampleLen(), 4);
    EXPECT_EQ(std::memcmp(back.GetData(), data, 16), 0);
    std::filesystem::remove_all(dir);
}

// Whatever a home holds at a cache name (a link to a file of someone else's, a dangling link,
// a pipe) is replaced by the new note; nothing is written through it and the save never blocks.
TEST(WavFile, SaveReplacesLinksAndPipesAtTheNameWithoutWritingThroughThem) {
    const auto dir = mixer_test::makeTempDir("wavlink");
    const std::string victim = (dir / "victim").string();
    struct Case {
        const char* name;
        void (*plant)(const std::filesystem::path& dir, const std::string& at);
    };
    const Case cases[] = {
        {"link to a file", [](const std::filesystem::path& d, const std::string& at) {
             std::filesystem::create_symlink(d / "victim", at);
         }},
        {"dangling link", [](const std::filesystem::path& d, const std::string& at) {
             std::filesystem::create_symlink(d / "nowhere", at);
         }},
        {"pipe", [](const std::filesystem::path&, const std::string& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
    };
    for (const Case& c : cases) {
        // Rewritten for every case, so damage done in one round cannot carry over into the next.
        std::ofstream(victim) << "precious";
        const std::string at = (dir / "x.mp3.wav").string();
        // Clears the note saved by the previous round, since a link or pipe cannot be created at a
        // name in use. On a link, remove deletes the link and not its target; a missing name is no
        // error.
        std::filesystem::remove(at);
        c.plant(dir, at);
        auto* data = new int16_t[4]{1, -1, 2, -2};
        KWavFile wav;
        wav.Init(data, 8, 44100, "res/music/x.mp3");
        // Opening a pipe for writing blocks until a reader appears, so the save runs on its own
        // thread where the wait can time out. The lambda holds wav and at by reference, so both
        // must outlive the task.
        auto saved = std::async(std::launch::async, [&] { return wav.Save(at); });
        if (saved.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            // Unblock the writer so the test ends with a failure rather than a hang.
            const int fd = ::open(at.c_str(), O_RDONLY | O_NONBLOCK);
            // The read end stays open until the writer is done; a write to a pipe without a reader
            // would raise SIGPIPE.
            saved.wait();
            if (fd >= 0) ::close(fd);
            ADD_FAILURE() << c.name << ": the save blocked";
            continue;
        }
        EXPECT_TRUE(saved.get()) << c.name;
        // symlink_status looks at the name itself. Plain status would follow a link that was left
        // in place and report its target as a regular file.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(at))) << c.name;
        // Writing through the dangling link would have created its target.
        EXPECT_FALSE(std::filesystem::exists(dir / "nowhere")) << c.name;
        std::ifstream in(victim);
        std::string left((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(left, "precious") << c.name;
        KWavFile back;
        EXPECT_TRUE(back.LoadWav(at, "res/music/x.mp3")) << c.name;
    }
    std::filesystem::remove_all(dir);
}

TEST(WavFile, LoadWavFailsOnMissingEmptyOrBadFiles) {
    const auto dir = mixer_test::makeTempDir("wavbad");
    KWavFile wav;
    EXPECT_FALSE(wav.LoadWav((dir / "missing.wav").string(), "n"));
    std::ofstream((dir / "empty.wav").string()).close();
    EXPECT_FALSE(wav.LoadWav((dir / "empty.wav").string(), "n"));
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // LoadWav opens it.
    std::ofstream((dir / "text.wav").string()) << "not a wave file at all";
    EXPECT_FALSE(wav.LoadWav((dir / "text.wav").string(), "n"));
    std::filesystem::remove_all(dir);
}

TEST(WavFile, CreateFileDirsNeedsAnExistingAncestor) {
    const auto dir = mixer_test::makeTempDir("dirs");
    EXPECT_TRUE(KWavFile::CreateFileDirs((dir / "p/q/r/file.wav").string()));
    EXPECT_TRUE(KWavFile::IsDirExist((dir / "p/q/r").string()));
    // The last path component is taken as the file name, so no folder may be made from it.
    EXPECT_FALSE(KWavFile::IsDirExist((dir / "p/q/r/file.wav").string()));
    // A relative path whose first level is missing has no existing ancestor.
    EXPECT_FALSE(KWavFile::CreateFileDirs("nb-no-such-dir-x/y/file.wav"));
    // The failed call must not leave its first level behind. This relies on the working directory
    // having no entry of that name.
    EXPECT_FALSE(KWavFile::IsDirExist("nb-no-such-dir-x"));
    std::filesystem::remove_all(dir);
}

}  // namespace
