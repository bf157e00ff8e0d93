// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz-tool render-song: performs one song of the music table as a flawless player would
// and writes what the note mixer made of it to a WAV file, or plays it on the sound card
// (--live), so that a song author can hear a song without playing it.
//
// The notes take the product's road: the block hand-offs of the touch judgement, the note
// player advanced at the battle's fixed 1/60 s, the stepped play styles on a scheduler, the
// mixer facade and, when the mixer refuses, the fallback thread and the engine's sound
// facility. Offline, the mixer writes into a virtual device stepped by this command one game
// frame per period, each period waiting until the mixer has filled it (the device's handshake),
// so the render runs several times faster than real time and gives the same frames every run.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "Game/Core/music/CMusicDeduce.h"
#include "Game/Core/music/IMixPolicy.h"
#include "Game/Core/music/KAudioDevice.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/KMusicPlayer.h"
#include "Game/Core/music/KNoteOutput.h"
#include "Game/Core/music/KVirtualAudioDevice.h"
#include "Game/Core/music/KWavFile.h"
#include "Game/Core/music/KWaveMixEngine.h"
#include "Game/Core/music/SimpleAudioMixEngine.h"
#include "Game/DB/CSV/CDataManager.h"
#include "engine/audio/SimpleAudio.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/StaticMethods.h"
#include "engine/scene/Scheduler.h"
#include "tools/tool/MusicJson.h"
#include "tools/tool/ToolCommand.h"
#include "tools/tool/ToolInput.h"
#include "tools/tool/ToolOptionParsers.h"

namespace tool {
namespace {

constexpr int kFramesPerSecond = 60;
constexpr double kFrame = 1.0 / kFramesPerSecond;
// A note is played for 1.2 s; a little more so the last one is heard to its end.
constexpr double kRelease = 1.25;
constexpr const char* kUsage =
    "usage: noteblitz-tool render-song [--res DIR] [--rate HZ] NUMBER OUT.wav\n"
    "       noteblitz-tool render-song [--res DIR] --live [--fallback] NUMBER\n";

struct Options {
    std::string res = defaultResourceRoot();
    int rate = 48000;
    bool live = false;
    bool fallback = false;
    int song = -1;
    std::string out;
};

bool parseNumber(const std::string& text, int* out) {
    if (text.empty() || text.size() > 7) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *out = std::atoi(text.c_str());
    return true;
}

bool parseArgs(const std::vector<std::string>& args, Options* o) {
    std::vector<std::string> plain;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--res" && i + 1 < args.size()) {
            o->res = args[++i];
        } else if (a == "--rate" && i + 1 < args.size()) {
            // The mixer's notes are decoded at the output rate; keep to rates a sound card has.
            if (!parseNumber(args[++i], &o->rate) || o->rate < 8000 || o->rate > 192000) return false;
        } else if (a == "--live") {
            o->live = true;
        } else if (a == "--fallback") {
            o->fallback = true;
        } else if (a.rfind("--", 0) == 0) {
            return false;
        } else {
            plain.push_back(a);
        }
    }
    if (o->fallback && !o->live) return false;  // the engine's facility cannot be recorded
    if (plain.size() != (o->live ? 1u : 2u) || !parseNumber(plain[0], &o->song)) return false;
    if (!o->live) o->out = plain[1];
    return true;
}

int fail(const std::string& message, int song) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("ok");
    w.Bool(false);
    w.Key("song");
    w.Int(song);
    w.Key("error");
    w.String(message.c_str(), static_cast<rapidjson::SizeType>(message.size()));
    w.EndObject();
    printJson(buffer);
    return 1;
}

std::string makeTempDir() {
    std::error_code ec;
    std::string pattern = (std::filesystem::temp_directory_path(ec) / "noteblitz-render-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// No device rules and no crash marker: this is a tool on a known machine, and its decoded-note
// cache lives in the scratch directory so that it never mixes with the game's.
class RenderPolicy : public IMixPolicy {
public:
    explicit RenderPolicy(std::string filesDir) : filesDir_(std::move(filesDir)) {}
    bool init(eng::AssetManager*) override { return true; }
    bool supportDetect() override { return true; }
    bool detectLastCrash() override { return false; }
    void startDetectCrashThisTime() override {}
    void onNoCrash() override {}
    void onError(int code, int detail) override { eng::logError("render-song: mixer start-up error %d (%d)", code, detail); }
    void onSuccess(int, int, int, int) override {}
    int getInterfaceProto(int id) override { return id; }
    std::string getFilesDir() override { return filesDir_; }
    std::string getMusicVersion() override { return "render"; }

private:
    std::string filesDir_;
};

// The product's note output, counted. Offline, notes the mixer refused cannot reach the
// recording, so they are only counted (and reported) instead of going to the sound card.
class CountingOutput : public KNoteOutput {
public:
    explicit CountingOutput(bool forwardEngine) : forwardEngine_(forwardEngine) {}
    bool mixerPlay(const std::string& path) override {
        const bool ok = KNoteOutput::mixerPlay(path);
        (ok ? mixed : refused).fetch_add(1);
        return ok;
    }
    bool enginePreload(const std::string& path) override {
        return forwardEngine_ ? KNoteOutput::enginePreload(path) : false;
    }
    void enginePlay(const std::string& path, float gain) override {
        fallback.fetch_add(1);
        if (forwardEngine_) KNoteOutput::enginePlay(path, gain);
    }

    std::atomic<int> mixed{0};
    std::atomic<int> refused{0};
    std::atomic<int> fallback{0};

private:
    bool forwardEngine_;
};

// One tile of the song, handed over at `time` seconds from the song's start.
struct Hand {
    double time = 0;
    size_t section = 0;
    KMusicBlock* block = nullptr;
    // Moved accompaniment: ticks from the block's start, in the block's accompaniment order.
    std::vector<int> accompanyOffsets;
};

struct Performance {
    std::vector<Hand> hands;  // in time order
    double seconds = 0;       // the song's written length
    std::set<std::string> notes;
};

void collectNotes(const KMusicCell* cell, std::set<std::string>* out) {
    for (const auto& symbol : cell->GetSymbols())
        if (!symbol->IsRest()) out->insert(symbol->GetPath());
    for (const KMusicCell* low : cell->GetSccompanys()) collectNotes(low, out);
}

// Sections follow one another, each at its own tempo; a block starts where the previous one of
// its section ended. Moved accompaniment keeps only its offset from its own touch cell, which
// for a long tile over several cells is not the block's start, so offsets are taken from the
// cell's place in the section's accompaniment part instead.
Performance plan(const std::vector<KMusicBlockBuilder*>& builders) {
    Performance p;
    double sectionStart = 0;
    for (size_t s = 0; s < builders.size(); ++s) {
        const KMusicBlockBuilder* b = builders[s];
        const double secondsPerTick = b->getBPM() > 0 ? 60.0 / (32.0 * b->getBPM()) : 0.0;
        std::unordered_map<const KMusicCell*, int> accompanyStart;
        int a = 0;
        for (const KMusicCell* cell : b->GetAccompanyCells()) {
            accompanyStart[cell] = a;
            a += cell->GetTime();
        }
        for (const KMusicCell* cell : b->GetTouchCells()) collectNotes(cell, &p.notes);
        int ticks = 0;
        for (KMusicBlock* block : b->GetBlocks()) {
            Hand h;
            h.time = sectionStart + ticks * secondsPerTick;
            h.section = s;
            h.block = block;
            for (const KMusicCell* low : block->GetAccompanyCells()) {
                collectNotes(low, &p.notes);
                auto it = accompanyStart.find(low);
                h.accompanyOffsets.push_back(it != accompanyStart.end() ? it->second - ticks : low->GetDelayTime());
            }
            p.hands.push_back(std::move(h));
            ticks += block->GetBlockTime();
        }
        sectionStart += ticks * secondsPerTick;
    }
    p.seconds = sectionStart;
    return p;
}

// The battle's side of the performance: one note player per section (each keeps its
// section's tempo), advanced by whole game frames, with the stepped styles on `scheduler`.
class Performer {
public:
    Performer(const std::vector<KMusicBlockBuilder*>& builders, const Performance& perf, eng::Scheduler* scheduler)
        : perf_(perf), scheduler_(scheduler) {
        for (const KMusicBlockBuilder* b : builders) {
            players_.push_back(std::make_unique<KMusicPlayer>());
            players_.back()->SetBpm(b->getBPM());
        }
    }

    // Game frame `frame`: time moves on by one frame, then the tiles due by now are tapped.
    // Tapped cells get an update of 0 at once, as a tap in the battle is heard in its frame.
    void runFrame(long frame) {
        if (frame > 0) {
            scheduler_->update(static_cast<float>(kFrame));
            for (auto& player : players_) player->UpdateTime(static_cast<float>(kFrame));
        }
        const double now = frame * kFrame + 1e-9;
        std::vector<bool> touched(players_.size(), false);
        for (; next_ < perf_.hands.size() && perf_.hands[next_].time <= now; ++next_) {
            const Hand& h = perf_.hands[next_];
            KMusicPlayer* player = players_[h.section].get();
            KMusicBlock* block = h.block;
            block->Play(player, -1);
            const std::vector<KMusicCell*> accompany = block->GetAccompanyCells();
            for (size_t k = 0; k < accompany.size(); ++k) {
                KMusicCell* cell = accompany[k];
                cell->Reset();
                cell->SetStartTime(std::max(0, h.accompanyOffsets[k]));
                player->AddCell(cell);
            }
            touched[h.section] = true;
        }
        for (size_t s = 0; s < players_.size(); ++s)
            if (touched[s]) players_[s]->UpdateTime(0.0f);
        // The scheduler lets go of finished step timers' cells through the pool, which the
        // director drains at the end of every frame.
        eng::AutoreleasePool::current().drain();
    }

private:
    const Performance& perf_;
    eng::Scheduler* scheduler_;
    std::vector<std::unique_ptr<KMusicPlayer>> players_;
    size_t next_ = 0;
};

void registerAssetManager() {
    // The desktop's stand-in for the app's asset manager object: its presence lets the facade
    // start the mixer on the engine's own asset manager.
    eng::StaticMethods::instance().registerMethod(
        "com/brelom/util/NativeUtil", "getAssetManager", "()Landroid/content/res/AssetManager;",
        [](const std::vector<eng::StaticArg>&) -> eng::StaticResult { return 1; });
}

// Preloads the song's notes the way the music manager preloads all of them: mixer first, the
// engine's facility for any the mixer would not take. Returns the number the mixer took.
int preloadNotes(const std::set<std::string>& notes, KNoteOutput* output, std::vector<std::string>* missing) {
    int loaded = 0;
    for (const std::string& path : notes) {
        if (output->mixerPreload(path)) {
            ++loaded;
        } else {
            missing->push_back(path);
            output->enginePreload(path);
        }
    }
    return loaded;
}

void writeSummary(JsonWriter& w, const Options& o, const std::string& name, const Performance& perf,
                  const CountingOutput& output) {
    w.Key("ok");
    w.Bool(true);
    w.Key("song");
    w.Int(o.song);
    w.Key("name");
    w.String(name.c_str(), static_cast<rapidjson::SizeType>(name.size()));
    w.Key("song_seconds");
    w.Double(perf.seconds);
    w.Key("blocks");
    w.Int(static_cast<int>(perf.hands.size()));
    w.Key("notes_mixed");
    w.Int(output.mixed.load());
    w.Key("notes_refused");
    w.Int(output.refused.load());
}

struct SongData {
    std::unique_ptr<CMusicDeduce> deduce;
    std::vector<KMusicBlockBuilder*> builders;
};

// Errors go to stdout as JSON; returns an exit status, 0 when the song is ready to play.
int loadSong(const Options& o, const std::string& scratch, SongData* song) {
    eng::FileUtil& files = eng::FileUtil::instance();
    files.setResourceRoot(o.res);
    files.addSearchPath("res");
    files.setWritablePath(scratch);
    CDataManager* data = CDataManager::GetInstance();
    if (!data->LoadData(DB_MUSIC, "music.csv"))
        return fail("music table not found: " + eng::joinPath(o.res, "res/DB/music.csv"), o.song);
    song->deduce = std::make_unique<CMusicDeduce>();
    song->deduce->ParseMusic(o.song);
    eng::AutoreleasePool::current().drain();
    song->builders = song->deduce->GetMusicBuilders();
    if (song->builders.empty()) return fail("no sections for song " + std::to_string(o.song), o.song);
    for (const KMusicBlockBuilder* b : song->builders)
        if (!b->GetParseError().empty())
            return fail("section " + std::to_string(b->getID()) + ": " + b->GetParseError(), o.song);
    return 0;
}

int renderOffline(const Options& o, const SongData& song, const Performance& perf, const std::string& scratch) {
    // One period per game frame: each step of the device is one frame of the battle, and the
    // period (about 17 ms) is long enough that the mixer writes right at the play position.
    KVirtualAudioDevice::Options dev;
    dev.sampleRate = o.rate;
    dev.periodFrames = (o.rate + kFramesPerSecond / 2) / kFramesPerSecond;
    dev.clock = KVirtualAudioDevice::Clock::Manual;
    dev.handshake = true;
    dev.handshakeTimeoutMs = 2000;
    auto device = std::make_shared<KVirtualAudioDevice>(dev);
    KAudioDevice::setCurrent(device);
    const std::string filesDir = eng::joinPath(scratch, "files");
    eng::FileUtil::createDirectory(filesDir);
    KWaveMixEngine::SetPolicyFactory([filesDir] { return std::make_unique<RenderPolicy>(filesDir); });
    registerAssetManager();

    CountingOutput output(false);
    KNoteOutput::setCurrent(&output);
    KWaveMixEngine* mixer = SimpleAudioMixEngine::getInstance()->getMixer();
    auto finish = [&](int status) {
        if (mixer) mixer->Uninit();
        KNoteOutput::setCurrent(nullptr);
        KWaveMixEngine::SetPolicyFactory({});
        KAudioDevice::setCurrent(nullptr);
        return status;
    };
    if (mixer == nullptr || !mixer->IsRunning()) return finish(fail("the mixer did not start", o.song));

    std::vector<std::string> missing;
    preloadNotes(perf.notes, &output, &missing);
    if (!missing.empty()) return finish(fail("note not found or not decodable: " + missing.front(), o.song));

    // The gap is measured on the device's own periods, so step it until the mixer is ready.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!(mixer->IsReady() && device->waitForPlaying(true, 0)) && std::chrono::steady_clock::now() < deadline) {
        device->step(1);
        if (!device->waitForPlaying(true, 0)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (!mixer->IsReady() || !device->waitForPlaying(true, 2000))
        return finish(fail("the mixer did not become ready", o.song));

    eng::Scheduler scheduler;
    KNoteOutput::setScheduler(&scheduler);
    const long lastFrame = static_cast<long>(std::ceil((perf.seconds + kRelease) * kFramesPerSecond));
    device->startRecording();
    {
        Performer performer(song.builders, perf, &scheduler);
        for (long frame = 0; frame <= lastFrame; ++frame) {
            performer.runFrame(frame);
            device->step(1);
        }
    }
    device->stopRecording();
    scheduler.unscheduleAll();
    eng::AutoreleasePool::current().drain();
    KNoteOutput::setScheduler(nullptr);
    const KWaveMixEngine::Timing timing = mixer->GetTiming();

    std::vector<int16_t> samples = device->recording();
    const size_t frames = samples.size() / 2;
    auto* copy = new int16_t[samples.size() > 0 ? samples.size() : 1];
    std::copy(samples.begin(), samples.end(), copy);
    KWavFile wav;
    wav.Init(copy, static_cast<int>(samples.size() * sizeof(int16_t)), o.rate, o.out);
    if (!wav.Save(o.out)) return finish(fail("cannot write " + o.out, o.song));

    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    writeSummary(w, o, song.deduce->GetMusicName(), perf, output);
    w.Key("out");
    w.String(o.out.c_str(), static_cast<rapidjson::SizeType>(o.out.size()));
    w.Key("rate");
    w.Int(o.rate);
    w.Key("frames");
    w.Int64(static_cast<int64_t>(frames));
    w.Key("period");
    w.Int(dev.periodFrames);
    // Where the song's time 0 lies in the file: a note sounds one period after it is played
    // plus the mixer's own lead.
    w.Key("lead_frames");
    w.Int(dev.periodFrames + timing.posAhead);
    w.EndObject();
    printJson(buffer);
    return finish(0);
}

int playLive(const Options& o, const SongData& song, const Performance& perf, const std::string& scratch) {
    const std::string filesDir = eng::joinPath(scratch, "files");
    eng::FileUtil::createDirectory(filesDir);
    KWaveMixEngine::SetPolicyFactory([filesDir] { return std::make_unique<RenderPolicy>(filesDir); });
    // Without the asset manager the facade stays without a mixer and every note falls back.
    if (!o.fallback) registerAssetManager();

    CountingOutput output(true);
    KNoteOutput::setCurrent(&output);
    KWaveMixEngine* mixer = SimpleAudioMixEngine::getInstance()->getMixer();
    std::vector<std::string> missing;
    preloadNotes(perf.notes, &output, &missing);
    if (mixer && mixer->IsRunning()) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!mixer->IsReady() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const bool viaMixer = mixer && mixer->IsReady();
    if (!viaMixer && !eng::SimpleAudio::instance().init()) {
        if (mixer) mixer->Uninit();
        KNoteOutput::setCurrent(nullptr);
        KWaveMixEngine::SetPolicyFactory({});
        return fail("no sound device could be opened", o.song);
    }
    std::fprintf(stderr, "render-song: playing %s (%.1f s) through %s\n", song.deduce->GetMusicName().c_str(),
                 perf.seconds, viaMixer ? "the mixer" : "the engine's sound facility");

    eng::Scheduler scheduler;
    KNoteOutput::setScheduler(&scheduler);
    const long lastFrame = static_cast<long>(std::ceil((perf.seconds + kRelease) * kFramesPerSecond));
    {
        Performer performer(song.builders, perf, &scheduler);
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        for (long frame = 0; frame <= lastFrame; ++frame) {
            std::this_thread::sleep_until(start + std::chrono::duration_cast<Clock::duration>(
                                                      std::chrono::duration<double>(frame * kFrame)));
            performer.runFrame(frame);
        }
    }
    scheduler.unscheduleAll();
    eng::AutoreleasePool::current().drain();
    KNoteOutput::setScheduler(nullptr);

    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    writeSummary(w, o, song.deduce->GetMusicName(), perf, output);
    w.Key("notes_fallback");
    w.Int(output.fallback.load());
    w.Key("output");
    w.String(viaMixer ? "mixer" : "fallback");
    w.EndObject();
    printJson(buffer);

    if (mixer) mixer->Uninit();
    KNoteOutput::setCurrent(nullptr);
    KWaveMixEngine::SetPolicyFactory({});
    eng::SimpleAudio::instance().end();
    return 0;
}

int runRenderSong(const std::vector<std::string>& args) {
    Options o;
    if (!parseArgs(args, &o)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The result is in the JSON; table, decoder and mixer chatter would only bury it.
    eng::setLogLevel(eng::LogLevel::Warn);
    if (!o.live) {
        // Found out before the song is played, and never by making folders nobody asked for.
        const std::filesystem::path parent = std::filesystem::path(o.out).parent_path();
        std::error_code ec;
        if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
            return fail("the folder of " + o.out + " does not exist", o.song);
    }

    const std::string scratch = makeTempDir();
    if (scratch.empty()) return fail("cannot create a scratch directory", o.song);
    int status = 0;
    {
        SongData song;
        status = loadSong(o, scratch, &song);
        if (status == 0) {
            const Performance perf = plan(song.builders);
            status = o.live ? playLive(o, song, perf, scratch) : renderOffline(o, song, perf, scratch);
        }
    }
    CDataManager::GetInstance()->UnloadData(DB_MUSIC);
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return status;
}

const ToolCommandRegistrar registrar(
    {"render-song", "render-song [--res DIR] [--rate HZ] NUMBER OUT.wav | --live [--fallback] NUMBER",
     "perform a song flawlessly through the note mixer into a WAV file, or live on the sound card", runRenderSong});

}  // namespace

bool parseRenderSongOptions(const std::vector<std::string>& args) {
    Options o;
    return parseArgs(args, &o);
}

}  // namespace tool
