// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// render-song end to end on a fixture song whose notes are the shipped c1 and g1 samples:
//  song 7: section 701 at 120 bpm plays c1 for one beat, then three beats of rest (2 s);
//          section 702 at 60 bpm is one long tile ("6<" over two one-beat rests) whose
//          accompaniment g1 starts half a beat into the second rest, i.e. 1.5 s into the
//          tile and 3.5 s into the song; the song lasts 4 s.
//  song 8 needs a note the fixture does not have; song 9 is half a second of c1 and g1.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ToolRunner.h"

namespace {

namespace fs = std::filesystem;
using tooltest::runTool;
using tooltest::ToolRun;

const std::string kRes = std::string(NB_TEST_DATA_DIR) + "/render";

struct Wav {
    bool ok = false;
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<int16_t> samples;  // interleaved left, right
    size_t frames() const { return samples.size() / 2; }
};

uint32_t le32(const std::string& s, size_t at) {
    uint32_t v = 0;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}
uint16_t le16(const std::string& s, size_t at) {
    uint16_t v = 0;
    std::memcpy(&v, s.data() + at, 2);
    return v;
}

// Walks the chunks rather than assuming a 44-byte header, and insists that the sizes agree
// with the file.
Wav readWav(const fs::path& path) {
    Wav w;
    const std::string bytes = tooltest::slurpFile(path);
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return w;
    if (le32(bytes, 4) + 8 != bytes.size()) return w;
    bool haveFormat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        const uint32_t size = le32(bytes, at + 4);
        if (at + 8 + size > bytes.size()) return w;
        if (id == "fmt " && size >= 16) {
            w.format = le16(bytes, at + 8);
            w.channels = le16(bytes, at + 10);
            w.rate = le32(bytes, at + 12);
            w.bits = le16(bytes, at + 22);
            haveFormat = true;
        } else if (id == "data") {
            w.samples.resize(size / 2);
            std::memcpy(w.samples.data(), bytes.data() + at + 8, size);
            w.ok = haveFormat;
        }
        at += 8 + size + (size & 1);
    }
    return w;
}

rapidjson::Document parseJson(const ToolRun& run) {
    rapidjson::Document doc;
    doc.Parse(run.out.c_str());
    EXPECT_FALSE(doc.HasParseError()) << run.out << run.err;
    EXPECT_TRUE(doc.IsObject()) << run.out;
    return doc;
}

bool loud(const Wav& w, size_t frame) {
    return std::abs(w.samples[2 * frame]) > 100 || std::abs(w.samples[2 * frame + 1]) > 100;
}
// The first frame in [from, to) where either channel is clearly sounding; `to` when none.
size_t firstLoud(const Wav& w, size_t from, size_t to) {
    for (size_t f = from; f < to && f < w.frames(); ++f)
        if (loud(w, f)) return f;
    return to;
}

struct ScratchFile {
    fs::path path;
    explicit ScratchFile(const std::string& name)
        : path(fs::temp_directory_path() / ("nb_render_" + std::to_string(::getpid()) + "_" + name)) {}
    ~ScratchFile() {
        std::error_code ec;
        fs::remove(path, ec);
    }
};

TEST(RenderSongTool, PerformsTheSongIntoAWavAtEachRate) {
    for (int rate : {48000, 44100}) {
        SCOPED_TRACE(rate);
        ScratchFile out("song7_" + std::to_string(rate) + ".wav");
        ToolRun run = runTool({"render-song", "--res", kRes, "--rate", std::to_string(rate), "7", out.path.string()});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        auto doc = parseJson(run);
        ASSERT_TRUE(doc["ok"].GetBool());
        EXPECT_DOUBLE_EQ(doc["song_seconds"].GetDouble(), 4.0);
        EXPECT_EQ(doc["notes_mixed"].GetInt(), 2);
        EXPECT_EQ(doc["notes_refused"].GetInt(), 0);
        const size_t lead = static_cast<size_t>(doc["lead_frames"].GetInt());
        // A note can sound no earlier than the device period after it was played.
        EXPECT_GE(lead, static_cast<size_t>(rate / 60));
        EXPECT_LE(lead, static_cast<size_t>(rate / 30));

        const Wav w = readWav(out.path);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.format, 1);
        EXPECT_EQ(w.channels, 2);
        EXPECT_EQ(w.bits, 16);
        EXPECT_EQ(w.rate, static_cast<uint32_t>(rate));
        EXPECT_EQ(w.frames(), static_cast<size_t>(doc["frames"].GetInt64()));
        // The song plus the 1.2 s the last note rings, to within a few game frames.
        const double seconds = static_cast<double>(w.frames()) / rate;
        EXPECT_GE(seconds, 4.0 + 1.2);
        EXPECT_LE(seconds, 4.0 + 1.2 + 0.1);

        // Silence until song time 0 reaches the device, then c1 within a few milliseconds
        // (the sample's own attack).
        EXPECT_EQ(firstLoud(w, 0, lead), lead) << "sound before the first note";
        const size_t c1 = firstLoud(w, 0, w.frames());
        EXPECT_GE(c1, lead);
        EXPECT_LE(c1, lead + rate / 200);
        // c1 is played for 1.2 s and nothing else sounds until g1, whose place depends on the
        // second section's tempo and on the accompaniment's offset from its own touch cell
        // (a naive offset from the tile's start would put it at 2.5 s).
        const size_t g1Expected = lead + static_cast<size_t>(3.5 * rate);
        const size_t quietFrom = c1 + static_cast<size_t>(1.25 * rate);
        EXPECT_EQ(firstLoud(w, quietFrom, g1Expected), g1Expected) << "sound between the notes";
        const size_t g1 = firstLoud(w, quietFrom, w.frames());
        EXPECT_GE(g1, g1Expected);
        EXPECT_LE(g1, g1Expected + rate / 200);
    }
}

TEST(RenderSongTool, RefusesWhatItCannotPerform) {
    ScratchFile out("refused.wav");
    const std::string o = out.path.string();
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* error;  // null: a usage error, nothing on stdout
    } cases[] = {
        {{"render-song", "--res", kRes, "77", o}, 1, "no sections for song 77"},
        {{"render-song", "--res", kRes, "8", o}, 1, "res/music/a2.mp3"},
        {{"render-song", "--res", "/nonexistent", "7", o}, 1, "music table not found"},
        {{"render-song", "--res", kRes, "7"}, 2, nullptr},
        {{"render-song", "--res", kRes, "--fallback", "7", o}, 2, nullptr},
        {{"render-song", "--res", kRes, "--rate", "100", "7", o}, 2, nullptr},
        {{"render-song", "--res", kRes, "--live", "7", o}, 2, nullptr},
        {{"render-song", "--res", kRes, "7", "/nonexistent-nb-out/x.wav"}, 1, "does not exist"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[3] + " " + c.args.back());
        ToolRun run = runTool(c.args);
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        if (c.error) {
            auto doc = parseJson(run);
            ASSERT_TRUE(doc.HasMember("ok") && doc["ok"].IsBool());
            EXPECT_FALSE(doc["ok"].GetBool());
            EXPECT_NE(std::string(doc["error"].GetString()).find(c.error), std::string::npos) << run.out;
        } else {
            EXPECT_NE(run.err.find("usage:"), std::string::npos);
        }
        EXPECT_FALSE(fs::exists(out.path));
        EXPECT_FALSE(fs::exists("/nonexistent-nb-out")) << "no folder is made for the output";
    }
}

// On SDL's dummy driver: the real-time path through the mixer, and through the engine's sound
// facility when the mixer is kept from starting.
TEST(RenderSongTool, LiveGoesThroughTheMixerOrTheFallback) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    struct Case {
        bool fallback;
        const char* output;
        int mixed, fallbackNotes;
    } cases[] = {{false, "mixer", 2, 0}, {true, "fallback", 0, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        std::vector<std::string> args = {"render-song", "--res", kRes, "--live"};
        if (c.fallback) args.push_back("--fallback");
        args.push_back("9");
        ToolRun run = runTool(args);
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        auto doc = parseJson(run);
        ASSERT_TRUE(doc["ok"].GetBool());
        EXPECT_STREQ(doc["output"].GetString(), c.output);
        EXPECT_EQ(doc["notes_mixed"].GetInt(), c.mixed);
        EXPECT_EQ(doc["notes_fallback"].GetInt(), c.fallbackNotes);
    }
}

}  // namespace
