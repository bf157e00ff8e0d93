// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Tap-to-sound latency of our note mixer against SDL2_mixer, both opened at the same rate and
// period, on SDL's dummy driver and on outputs whose clock runs at exactly the nominal rate.
//
//   bench_tap_to_sound [PLAYS [TAPS]]  (default 60 plays per contender and setting, 40 taps
//                                       end to end; 0 plays or 0 taps leaves that part out)
//   bench_tap_to_sound --server [TAPS] [--load] [--reopen]
//       what a player hears: through a private PulseAudio, the game against two minimal peers,
//       TAPS (default 200) taps each, interleaved; --load runs a CPU hog on every core; with
//       --reopen the game stays on the level select long enough for its sound device to close,
//       so each tap is the first note of a battle on a device opened again (see "Through the
//       sound server" below). Lines server_end_to_end, server_peer_end_to_end (the peer that
//       waits on events), server_poll_peer_end_to_end: median_ms p95_ms [p99_ms] max_ms n.
//   bench_tap_to_sound --server-idle [SECONDS]
//       the game's audio threads' share of a core on the level select and in a paused battle.
//
// One play: a thread of ours calls the play function at a chosen phase of the output's period
// (phases spread evenly over the period, the same ones for every contender) and records the
// time t0 just before the call; the output's thread looks at every period it hands over
// and, in the first one that holds a non-silent sample, records the time t1 and that sample's
// frame index i. The latency is t1 - t0 + i / rate: when that first audible frame is due at the
// device, counting the period it sits in as starting when it is handed over. docs/AUDIO.md has
// the definitions and the figures.
//
// Prints one line per figure:
//   RESULT <name> period=<frames> rate=<hz> median_ms=<x> p99_ms=<y> max_ms=<z> n=<plays>
// names: mixer, sdl_mixer (SDL's dummy driver, measured one after the other, since that driver
// opens one device at a time) and mixer_virtual, sdl_mixer_virtual (exact clocks, interleaved
// play by play).
//
// End to end (128 frames, SDL's dummy audio and video drivers unless SDL_VIDEODRIVER says
// otherwise): the real host loop runs the game; once a battle waits for its first tap, a thread
// of ours pushes a left-button press on the first tile into SDL's event queue at a chosen phase
// of the loop's frame (the phases spread evenly over the frame, the same for both sides) and
// times it as above, up to the first audible frame of the note that the touch dispatch and the
// judgement make the mixer play; then the level is started again.
// The peer (peer_tap_note.cpp, built in) gets a key-down pushed the same way and plays the same
// note, taken from the game's mixer, with Mix_PlayChannel at the same period. Names end_to_end
// and peer_end_to_end.

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <mutex>
#include <thread>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "ExactClockOutput.h"
#include "PulseServer.h"
#include "Game/Core/model/BattleField.h"
#include "Game/Logic/BattleTypes.h"
#include "Game/Core/model/RowNode.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/music/CMusicManager.h"
#include "Game/Core/music/KNoteOutput.h"
#include "Game/Core/music/KSdlAudioDevice.h"
#include "Game/Core/music/KVirtualAudioDevice.h"
#include "Game/Core/music/KWavFile.h"
#include "Game/Core/music/SimpleAudioMixEngine.h"
#include "Game/Core/view/BattleLayer.h"
#include "Game/Core/view/BattleMainLayer.h"
#include "Game/Core/view/BattleRowLayer.h"
#include "Game/Core/view/BattleTableLayer.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
#include "Game/UI/UIPause.h"
#include "desktop/GameWiring.h"
#include "desktop/Host.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/platform/AssetManager.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

// peer_tap_note.cpp
int peerRun(const char* notePath, int period, bool waitEvents);
extern void (*peerFrameStarted)();
extern void (*peerNotePlayed)();

namespace {

constexpr int kRate = 48000;
const std::string kNote = "res/music/bench.mp3";

// Watches the periods one output hands over for the first audible frame after a play.
struct Onset {
    std::atomic<bool> armed{false};
    std::atomic<double> handedMs{0};
    std::atomic<int> frameIndex{0};

    std::atomic<double> lastHandedMs{0};  // when the last period was handed over

    // Diagnostic: when set, every hand-over is also timed from its period's deadline.
    std::function<double()> deadlineMs;
    std::mutex handoverLock;
    std::vector<double> handoverMs;

    // Diagnostic: the spacing of hand-overs, the output's real period (SDL's dummy driver
    // sleeps whole milliseconds, so its periods are not the nominal length).
    std::vector<double> spacingMs;
    double previousMs = 0;   // output's thread only

    template <typename Sample>
    void see(const Sample* samples, int frames) {
        const double now = bench::nowMs();
        lastHandedMs.store(now, std::memory_order_relaxed);
        if (previousMs > 0 && spacingMs.size() < spacingMs.capacity()) spacingMs.push_back(now - previousMs);
        previousMs = now;
        if (armed.load(std::memory_order_acquire))
            for (int i = 0; i < 2 * frames; ++i)
                if (samples[i] != 0) {
                    handedMs.store(now);
                    frameIndex.store(i / 2);
                    armed.store(false, std::memory_order_release);
                    break;
                }
        if (deadlineMs) {
            std::lock_guard<std::mutex> guard(handoverLock);
            if (handoverMs.size() < 1000000) handoverMs.push_back(now - deadlineMs());
        }
    }
    void measurePeriods(size_t most) {
        spacingMs.clear();
        spacingMs.reserve(most);
        previousMs = 0;
    }
    // The mean spacing of hand-overs (the output's own thread has stopped when this is read).
    double meanPeriodMs() const {
        if (spacingMs.empty()) return NAN;
        double sum = 0;
        for (double v : spacingMs) sum += v;
        return sum / static_cast<double>(spacingMs.size());
    }
    double medianHandoverMs() {
        std::lock_guard<std::mutex> guard(handoverLock);
        return handoverMs.empty() ? NAN : bench::stats(handoverMs).median;
    }
    void arm() {
        handedMs.store(0);
        armed.store(true, std::memory_order_release);
    }
    // Latency in ms of the play armed at t0, or a negative number when nothing sounded.
    double wait(double t0, double timeoutMs = 1000) {
        while (armed.load(std::memory_order_acquire) && bench::nowMs() - t0 < timeoutMs)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (armed.exchange(false)) return -1;
        return handedMs.load() - t0 + 1000.0 * frameIndex.load() / kRate;
    }
};

struct Contender {
    const char* name;
    Onset* onset;
    std::function<bool()> play;
    std::vector<double> latencies;
    // Where the output's periods begin (ms of bench::nowMs), when its clock can say; otherwise
    // the hand-overs stand for it.
    std::function<double()> periodStartMs = {};
};

// The phase of play or tap i inside its period or frame, as a fraction: a golden-ratio sequence
// from one half, so any first n spread evenly and every contender gets the same ones.
double evenPhase(int i) { return std::fmod(0.5 + i * 0.6180339887498949, 1.0); }

// The nearest-rank percentile: the smallest value with at least q of the values at or below
// it. With fewer than 1 / (1 - q) values that is the maximum, so p99 is printed only from 200
// values on.
double percentile(const std::vector<double>& sorted, double q) {
    const auto rank = static_cast<size_t>(std::ceil(q * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

void reportLatencies(const char* name, std::vector<double> v, const char* extra = "") {
    std::sort(v.begin(), v.end());
    if (v.empty()) {
        std::printf("RESULT %s%s median_ms=nan p95_ms=nan max_ms=nan n=0\n", name, extra);
        return;
    }
    char p99[48] = "";
    if (v.size() >= 200) std::snprintf(p99, sizeof p99, " p99_ms=%.2f", percentile(v, 0.99));
    std::printf("RESULT %s%s median_ms=%.2f p95_ms=%.2f%s max_ms=%.2f n=%zu\n", name, extra, percentile(v, 0.5),
                percentile(v, 0.95), p99, v.back(), v.size());
    std::fflush(stdout);
}

void report(const Contender& c, int period) {
    char extra[64];
    std::snprintf(extra, sizeof extra, " period=%d rate=%d", period, kRate);
    reportLatencies(c.name, c.latencies, extra);
}

// Plays `plays` times per contender, alternating between them play by play; each play waits
// for its note (and for the note to end) before the next. Play i lands at the same phase of its
// own output's period for every contender, the phases spread evenly over the period (a golden-
// ratio sequence), so neither side draws luckier moments than the other.
void run(std::vector<Contender*> contenders, int plays, int period) {
    const double periodMs = 1000.0 * period / kRate;
    for (int i = 0; i < plays; ++i) {
        const double phase = evenPhase(i) * periodMs;
        for (Contender* c : contenders) {
            // The tone lasts 100 ms; let it end, then play `phase` after a period was handed over.
            const double earliest = bench::nowMs() + 130;
            const double last = c->periodStartMs ? c->periodStartMs() : c->onset->lastHandedMs.load();
            const double at = last + std::ceil((earliest - last - phase) / periodMs) * periodMs + phase;
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(at - bench::nowMs()));
            c->onset->arm();
            const double t0 = bench::nowMs();
            if (!c->play()) {
                c->onset->armed.store(false);
                continue;
            }
            const double ms = c->onset->wait(t0);
            if (ms >= 0) c->latencies.push_back(ms);
        }
    }
}

// Diagnostic: the same plays compared one by one (play i of each side sits at the same phase).
void comparePlays(const Contender& a, const Contender& b, int period) {
    const double periodMs = 1000.0 * period / kRate;
    std::vector<double> d;
    int aLater = 0, bLater = 0;
    for (size_t i = 0; i < a.latencies.size() && i < b.latencies.size(); ++i) {
        d.push_back(a.latencies[i] - b.latencies[i]);
        if (d.back() > periodMs / 2) ++aLater;
        if (d.back() < -periodMs / 2) ++bLater;
    }
    if (d.empty()) return;
    std::fprintf(stderr, "  exact clocks, %d frames: play by play, %s minus %s median %+.3f ms; a period later than the "
                 "other: %d (%s), %d (%s)\n", period, a.name, b.name, bench::stats(d).median, aLater, a.name, bLater,
                 b.name);
}

// Our mixer on `device`, the note in its WAV cache at the output rate.
struct OurMixer {
    bench::fs::path dir;
    KWaveMixEngine mixer;
    bool start(std::shared_ptr<KAudioDevice> device) {
        dir = bench::scratchDir("tap");
        bench::useOpenPolicy((dir / "files").string());
        KAudioDevice::setCurrent(std::move(device));
        if (!mixer.Init(&eng::AssetManager::instance())) return false;
        bench::writeWav(mixer.GetCacheFileName(kNote), bench::toneFrames(kRate, 0.1, 440), kRate);
        if (!mixer.preload(kNote)) return false;
        for (int i = 0; i < 5000 && !mixer.IsReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!mixer.IsReady()) return false;
        const auto t = mixer.GetTiming();
        std::fprintf(stderr, "  mixer: gap %d, lead %d, fill gap %d\n", t.gap, t.posAhead, t.fillGap);
        return true;
    }
    bool play() { return mixer.Play(kNote, 0.5f, 0, 0.1f, 0); }
    ~OurMixer() {
        mixer.Uninit();
        KAudioDevice::setCurrent(nullptr);
        bench::fs::remove_all(dir);
    }
};

Onset gSdlOnset;
void postMix(void*, Uint8* stream, int len) {
    gSdlOnset.see(reinterpret_cast<const int16_t*>(stream), len / 4);
}

// SDL2_mixer opened at exactly this rate and period, playing the same tone.
struct SdlMixer {
    Mix_Chunk* chunk = nullptr;
    bench::fs::path wav;
    bool start(int period) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, period) != 0) return false;
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        if (rate != kRate || channels != 2) return false;
        Mix_AllocateChannels(32);
        wav = bench::scratchDir("tap_sdl") / "tone.wav";
        bench::writeWav(wav.string(), bench::toneFrames(kRate, 0.1, 440), kRate);
        chunk = Mix_LoadWAV(wav.string().c_str());
        if (!chunk) return false;
        Mix_SetPostMix(&postMix, nullptr);
        return true;
    }
    bool play() { return Mix_PlayChannel(-1, chunk, 0) >= 0; }
    ~SdlMixer() {
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltChannel(-1);
        if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        bench::fs::remove_all(wav.parent_path());
    }
};

// ---------------------------------------------------------------------------------------------
// End to end

double e2eStats(const char* name, std::vector<double> v) {
    Contender c{name, nullptr, {}, std::move(v)};
    report(c, KSdlAudioDevice::kGamePeriod);
    return 0;
}

// When the running frame's update began (the driver's step runs first in it).
std::atomic<double> frameUpdateMs{0};
// The peer's frame start (its event poll) and its last Mix_PlayChannel for a key.
std::atomic<double> gPeerFrameMs{0}, gPeerPlayMs{0};

// Sees the first note the game hands to the mixer after a push (main thread).
class RecordingOutput : public KNoteOutput {
public:
    std::atomic<bool> armed{false};
    std::atomic<double> playMs{0};
    std::mutex pathLock;
    std::string path;  // under pathLock
    std::atomic<double> frameMs{0};   // the start of the last frame update before it (diagnostic)
    std::string notePath() {
        std::lock_guard<std::mutex> guard(pathLock);
        return path;
    }
    bool mixerPlay(const std::string& p) override {
        if (armed.exchange(false)) {
            playMs.store(bench::nowMs());
            frameMs.store(frameUpdateMs.load());
            std::lock_guard<std::mutex> guard(pathLock);
            path = p;
        }
        return KNoteOutput::mixerPlay(p);
    }
};

struct TapTarget {
    std::atomic<bool> ready{false};  // a battle waits for its first tap at (x, y), window points
    std::atomic<int> x{0}, y{0};
    std::atomic<bool> done{false};
    std::atomic<bool> failed{false};
};

BattleMainLayer* findBattle(eng::Node* node) {
    if (!node) return nullptr;
    if (auto* b = dynamic_cast<BattleMainLayer*>(node)) return b;
    for (size_t i = 0; i < node->getChildren().size(); ++i)
        if (BattleMainLayer* b = findBattle(node->getChildren().at(i))) return b;
    return nullptr;
}

// Runs on the main thread once a frame (it posts itself again): brings a battle up, shows the
// tapping thread where its first tile is, and after each tap starts the level again.
struct Driver {
    enum State { kBoot, kWaitBattle, kSettle, kTapping, kCooldown, kHome, kDone } state = kBoot;
    TapTarget* target = nullptr;
    int taps = 0;
    int wanted = 0;
    double cooldownMs = 1500;   // the note sounds 1.2 s; the next tap starts from silence
    double homeMs = 600;        // on the level select between two battles
    bool sawOutputOff = false;  // the sound device was closed during this stay on the level select
    int tapsAfterOutputOff = 0; // battles entered with the sound device closed
    double since = bench::nowMs();

    static CLogic* logic() { return CSingleton<GameClient>::GetInstance()->GetGameLogic(); }
    void go(State s) {
        state = s;
        since = bench::nowMs();
    }
    void step() {
        frameUpdateMs.store(bench::nowMs());
        const double waited = bench::nowMs() - since;
        eng::Director* director = eng::Director::getInstance();
        switch (state) {
            case kBoot:
                if (waited > 3000 && CMusicManager::GetPreloadState() == CMusicManager::kPreloadFinished) {
                    KWaveMixEngine* mixer = SimpleAudioMixEngine::getInstance()->getMixer();
                    if (!mixer || !mixer->IsReady()) {
                        std::fprintf(stderr, "end to end: the game's mixer is not ready\n");
                        target->failed.store(true);
                        director->end();
                        go(kDone);
                        break;
                    }
                    logic()->TouchLevel(1);
                    go(kWaitBattle);
                }
                break;
            case kWaitBattle:
                if (findBattle(director->getRunningScene()) &&
                    BattleField::getInstance()->getPhase() == PHASE_PREPARED)
                    go(kSettle);
                else if (waited > 10000) {
                    std::fprintf(stderr, "end to end: no battle came up\n");
                    target->failed.store(true);
                    director->end();
                    go(kDone);
                }
                break;
            case kSettle:
                if (waited > 500) publish(director, true), go(kTapping);
                break;
            case kTapping:
                // Once the battle runs the rows scroll: the tapper reads the latest position.
                publish(director, false);
                if (target->done.exchange(false)) {
                    ++taps;
                    go(kCooldown);
                }
                break;
            case kCooldown:
                if (waited > cooldownMs) {
                    if (std::getenv("NB_BENCH_DEBUG"))
                        std::fprintf(stderr, "  after the tap: phase %d\n",
                                     BattleField::getInstance()->getPhase());
                    if (taps >= wanted) {
                        director->end();
                        go(kDone);
                    } else {
                        logic()->TouchHome();
                        go(kHome);
                    }
                }
                break;
            case kHome:
                if (KWaveMixEngine* mixer = SimpleAudioMixEngine::getInstance()->getMixer())
                    sawOutputOff = sawOutputOff || mixer->IsOutputOff();
                if (waited > homeMs) {
                    if (sawOutputOff) ++tapsAfterOutputOff;
                    sawOutputOff = false;
                    logic()->TouchLevel(1), go(kWaitBattle);
                }
                break;
            case kDone:
                return;
        }
        eng::MainThread::post([this] { step(); });
    }
    // The middle of the lowest untouched row's tile, in window points.
    void publish(eng::Director* director, bool announce) {
        BattleMainLayer* battle = findBattle(director->getRunningScene());
        auto* table = static_cast<TableNode*>(BattleField::getInstance()->getNode("tableNode"));
        for (int i = 0; battle && table && i < table->getSize(); ++i) {
            RowNode* row = table->getChildByIndex(i);
            if (row->getIsTouched()) continue;
            int column = -1;
            for (int k = 0; k < 4 && column < 0; ++k)
                if (row->getLattice() & (1u << k)) column = k;
            if (column < 0) continue;
            BattleRowLayer* view = battle->getTableLayer()->getRows()[static_cast<size_t>(i)];
            const eng::Vec2 design = view->convertToWorldSpace(
                eng::Vec2((static_cast<float>(column) + 0.5f) * BattleLayer::columnWidth(),
                          BattleLayer::rowHeight() / 2));
            // The window maps to the design area by scale and offset on each axis.
            const eng::Vec2 o = director->convertWindowToDesign(eng::Vec2(0, 0));
            const eng::Vec2 u = director->convertWindowToDesign(eng::Vec2(100, 100));
            target->x.store(static_cast<int>((design.x - o.x) * 100 / (u.x - o.x)));
            target->y.store(static_cast<int>((design.y - o.y) * 100 / (u.y - o.y)));
            if (std::getenv("NB_BENCH_DEBUG") && state != kTapping)
                std::fprintf(stderr, "  tile at design (%.0f, %.0f), window (%d, %d), row %d column %d\n",
                             design.x, design.y, target->x.load(), target->y.load(), i, column);
            if (announce) target->ready.store(true);
            return;
        }
        if (!announce) return;  // the battle ended under the tapper; it will not hear a note
        std::fprintf(stderr, "end to end: no tile to tap\n");
        target->failed.store(true);
        director->end();
    }
};

// The game's own start-up hooks, with the tap driver's first step posted once it has launched.
void installGameHooksStartingDriver(const host::HostOptions& options, Driver& driver) {
    host::installGameHooks(options);
    host::AppHooks hooks = host::appHooks();
    auto gameLaunched = hooks.launched;
    hooks.launched = [gameLaunched, &driver] {
        const bool ok = gameLaunched();
        eng::MainThread::post([&driver] { driver.step(); });
        return ok;
    };
    host::setAppHooks(hooks);
}

void pushButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

void pushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    SDL_PushEvent(&e);
}

// Sleeps until `phaseMs` after a start of the loop's frame, at least `settleMs` from now. The
// loop's frames are due at exactly 60 a second; `lastStartMs` reads when the loop last began
// one, and is read again shortly before the moment, so a frame started late cannot shift it.
void sleepToFramePhase(const std::function<double()>& lastStartMs, double phaseMs, double settleMs) {
    constexpr double kFrameMs = 1000.0 / 60;
    auto next = [&](double earliest) {
        const double last = lastStartMs();
        return last + std::ceil((earliest - last - phaseMs) / kFrameMs) * kFrameMs + phaseMs;
    };
    const double first = next(bench::nowMs() + settleMs);
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(first - 4 - bench::nowMs()));
    const double at = next(bench::nowMs() + 0.2);
    std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(at - bench::nowMs()));
}

int endToEnd(int taps) {
    const bench::fs::path home = bench::scratchDir("e2e_home");
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("NOTEBLITZ_SOFTWARE_RENDERER", "1", 0);
    eng::setLogLevel(std::getenv("NB_BENCH_DEBUG") ? eng::LogLevel::Info : eng::LogLevel::Error);
    KWaveMixEngine::SetPolicyFactory({});  // the game's own policy, crash marker and all
    auto device = std::make_shared<KSdlAudioDevice>();
    KAudioDevice::setCurrent(device);
    Onset onset;
    onset.measurePeriods(2000000);
    std::atomic<long> periodsSeen{0}, loudPeriods{0};
    device->setPeriodObserver([&](const int16_t* s, int n) {
        periodsSeen.fetch_add(1);
        for (int i = 0; i < 2 * n; ++i)
            if (s[i] != 0) {
                loudPeriods.fetch_add(1);
                break;
            }
        onset.see(s, n);
    });
    RecordingOutput notes;
    KNoteOutput::setCurrent(&notes);

    host::HostOptions options;
    options.homeDir = home.string();
    TapTarget target;
    Driver driver;
    driver.target = &target;
    driver.wanted = taps;
    installGameHooksStartingDriver(options, driver);

    std::vector<double> ours, toMixer;
    int beforeNextFrame = 0;   // notes handed to the mixer before a frame began after the push
    std::thread tapper([&] {
        for (int i = 0; i < taps; ++i) {
            while (!target.ready.load() && !target.failed.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (target.failed.load()) return;
            target.ready.store(false);
            // The first tile of a level may start the battle without a note of its own: then
            // the next tile is tapped, at once, as a player would.
            for (int attempt = 0; attempt < 3; ++attempt) {
                sleepToFramePhase([] { return frameUpdateMs.load(); }, evenPhase(i) * 1000.0 / 60,
                                  attempt == 0 ? 150 : 10);
                onset.arm();
                notes.armed.store(true);
                const double t0 = bench::nowMs();
                const int x = target.x.load(), y = target.y.load();
                pushButton(SDL_MOUSEBUTTONDOWN, x, y);
                const double ms = onset.wait(t0, 400);
                pushButton(SDL_MOUSEBUTTONUP, x, y);
                const bool played = !notes.armed.exchange(false);
                if (std::getenv("NB_BENCH_DEBUG"))
                    std::fprintf(stderr,
                                 "  push %d at (%d, %d): sound after %.2f ms, note %s after %.2f ms\n",
                                 attempt, x, y, ms, played ? "handed" : "not handed",
                                 played ? notes.playMs.load() - t0 : 0.0);
                if (ms < 0) continue;
                ours.push_back(ms);
                if (played) toMixer.push_back(notes.playMs.load() - t0);
                if (played && notes.frameMs.load() < t0) ++beforeNextFrame;
                break;
            }
            target.done.store(true);
        }
    });
    const double hostStart = bench::nowMs();
    const int status = host::runWithOptions(options);
    std::fprintf(stderr, "  end to end: host loop ran %.1f s, driver state %d; %ld periods, %ld audible\n",
                 (bench::nowMs() - hostStart) / 1000, static_cast<int>(driver.state), periodsSeen.load(),
                 loudPeriods.load());
    target.failed.store(true);  // releases the tapper if the loop ended early
    tapper.join();
    host::uninstallGameHooks();
    device->setPeriodObserver({});
    if (status != 0 || ours.empty()) {
        std::fprintf(stderr, "end to end: the host run failed (status %d, %zu taps)\n", status, ours.size());
        return 1;
    }
    if (!toMixer.empty())
        std::fprintf(stderr,
                     "  end to end: push to the note handed to the mixer, median %.2f ms (n=%zu, %d of them before "
                     "the next frame began); note %s\n",
                     bench::stats(toMixer).median, toMixer.size(), beforeNextFrame, notes.path.c_str());

    // The peer plays the very frames the game's mixer played: the note's first 1.2 s (a note
    // is played for 1.2 s; the decoded sample may be longer).
    const KWavFile* sound = SimpleAudioMixEngine::getInstance()->getMixer()->FindSound(notes.path);
    const bench::fs::path wav = home / "peer_note.wav";
    if (!sound) return 1;
    const int noteFrames =
        std::min(sound->GetSampleLen(), static_cast<int>(static_cast<float>(sound->GetSampleRate()) * 1.2f));
    bench::writeWav(wav.string(), std::vector<int16_t>(sound->GetData(), sound->GetData() + 2 * noteFrames),
                    sound->GetSampleRate());
    SimpleAudioMixEngine::shutdown();
    KNoteOutput::setCurrent(nullptr);
    device->close();  // the dummy driver opens one device at a time
    KAudioDevice::setCurrent(nullptr);

    std::vector<double> theirs, theirToFrame;
    peerFrameStarted = [] { gPeerFrameMs.store(bench::nowMs()); };
    peerNotePlayed = [] { gPeerPlayMs.store(bench::nowMs()); };
    std::thread peerTapper([&] {
        int rate = 0, channels = 0;
        Uint16 format = 0;
        while (Mix_QuerySpec(&rate, &format, &channels) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        Mix_SetPostMix(&postMix, nullptr);
        for (int i = 0; i < taps; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1400));  // the last note has ended
            sleepToFramePhase([] { return gPeerFrameMs.load(); }, evenPhase(i) * 1000.0 / 60, 150);
            gSdlOnset.arm();
            const double t0 = bench::nowMs();
            gPeerPlayMs.store(0);
            pushKey(SDL_KEYDOWN, SDLK_SPACE);
            const double ms = gSdlOnset.wait(t0);
            pushKey(SDL_KEYUP, SDLK_SPACE);
            if (ms >= 0) theirs.push_back(ms);
            if (ms >= 0 && gPeerPlayMs.load() > 0) theirToFrame.push_back(gPeerPlayMs.load() - t0);
        }
        Mix_SetPostMix(nullptr, nullptr);
        pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    });
    // The peer runs on this thread, which the game's window loop has given its priority and time
    // slice, so both loops are scheduled alike.
    const int peerStatus = peerRun(wav.string().c_str(), KSdlAudioDevice::kGamePeriod, false);
    peerTapper.join();
    peerFrameStarted = nullptr;
    peerNotePlayed = nullptr;
    if (!toMixer.empty() && !theirToFrame.empty())
        std::fprintf(stderr,
                     "  end to end: from the tap to the play call, median %.2f ms (game, as the touch is dispatched) "
                     "and %.2f ms (peer, in its next frame)\n",
                     bench::stats(toMixer).median, bench::stats(theirToFrame).median);
    e2eStats("end_to_end", ours);
    std::printf("RESULT dummy_period period=%d nominal_ms=%.3f measured_ms=%.3f periods=%zu (the game's end to end)\n",
                KSdlAudioDevice::kGamePeriod, 1000.0 * KSdlAudioDevice::kGamePeriod / kRate, onset.meanPeriodMs(),
                onset.spacingMs.size());
    e2eStats("peer_end_to_end", theirs);
    std::error_code ec;
    bench::fs::remove_all(home, ec);
    return peerStatus;
}


// ---------------------------------------------------------------------------------------------
// Through the sound server (--server)
//
// Each contender runs in a process of its own (this program again, with --server-child), all
// connected through SDL's pulse backend to one private PulseAudio server with a null sink at
// 48 kHz, each on a stream of its own at 128 frames. This process reads the sink's monitor and
// takes turns between the contenders tap by tap: it waits until the monitor is silent, arms the
// detector, asks the contender for a tap at the next phase of its frame; the contender's tapper
// thread takes t0 just before it pushes the event and reports it. The latency is the moment of
// the first non-silent frame on the monitor minus t0 (both on the machine's steady clock).

// One line of a pipe (blocking); empty at its end.
std::string readLine(int fd) {
    std::string line;
    char c = 0;
    while (::read(fd, &c, 1) == 1) {
        if (c == '\n') return line;
        line += c;
    }
    return line;
}
void writeLine(int fd, const std::string& line) {
    const std::string l = line + "\n";
    if (::write(fd, l.data(), l.size()) != static_cast<ssize_t>(l.size())) std::fprintf(stderr, "pipe write failed\n");
}

// The tapping side of a child: waits for "tap <phase>", lands the push at that phase of its
// frame, reports "t0 <ms>", waits for "heard <0|1>", releases, and reports "toplay <ms>" (from
// t0 to the call that played the note; -1 when not seen). "quit" ends it.
struct ChildTapper {
    int in = -1, out = -1;
    std::function<double()> frameStartMs;
    std::function<void(bool down)> push;
    std::function<double()> playMs;   // when the note was handed on, 0 when not yet
    std::function<void()> arm;
    // Taps one tile; false when the controller said quit (or the pipe closed).
    bool tapOnce(const std::function<bool()>& retryAllowed) {
        const std::string command = readLine(in);
        if (command.rfind("tap ", 0) != 0) return false;
        const double phase = std::atof(command.c_str() + 4);
        for (int attempt = 0; attempt < 3; ++attempt) {
            sleepToFramePhase(frameStartMs, phase * 1000.0 / 60, attempt == 0 ? 20 : 10);
            arm();
            const double t0 = bench::nowMs();
            char line[64];
            std::snprintf(line, sizeof line, "t0 %.4f", t0);
            writeLine(out, line);
            push(true);
            const std::string heard = readLine(in);
            push(false);
            if (heard == "heard 1" || !retryAllowed()) {
                const double played = playMs();
                std::snprintf(line, sizeof line, "toplay %.4f", played > 0 ? played - t0 : -1.0);
                writeLine(out, line);
                return true;
            }
            if (heard != "heard 0") return false;
        }
        writeLine(out, "toplay -1");
        return true;
    }
};

int serverChildGame(int in, int out, const std::string& noteOut, bool reopen) {
    const bench::fs::path home = bench::scratchDir("server_home");
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("NOTEBLITZ_SOFTWARE_RENDERER", "1", 0);
    eng::setLogLevel(std::getenv("NB_BENCH_DEBUG") ? eng::LogLevel::Info : eng::LogLevel::Error);
    KWaveMixEngine::SetPolicyFactory({});
    RecordingOutput notes;
    KNoteOutput::setCurrent(&notes);
    host::HostOptions options;
    options.homeDir = home.string();
    TapTarget target;
    Driver driver;
    driver.target = &target;
    driver.wanted = 1 << 30;
    driver.cooldownMs = 300;   // the controller waits for silence itself
    // Long enough on the level select for the note to end and the device to close there, so
    // each timed tap is a battle's first note on a device opened again as the battle began.
    if (reopen) driver.homeMs = 2500;
    installGameHooksStartingDriver(options, driver);
    std::thread tapper([&] {
        ChildTapper t;
        t.in = in;
        t.out = out;
        t.frameStartMs = [] { return frameUpdateMs.load(); };
        t.arm = [&] { notes.armed.store(true); };
        t.playMs = [&] { return notes.armed.load() ? 0.0 : notes.playMs.load(); };
        t.push = [&](bool down) {
            pushButton(down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP, target.x.load(), target.y.load());
        };
        bool noteWritten = false;
        for (;;) {
            while (!target.ready.load() && !target.failed.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (target.failed.load()) break;
            target.ready.store(false);
            // The first tile starts the battle and sounds no note of its own here: tapped
            // without timing, and the next tile is the one timed, at once, as a player would.
            t.push(true);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            t.push(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            writeLine(out, "ready");
            if (!t.tapOnce([] { return true; })) break;
            notes.armed.store(false);
            if (!noteWritten && !notes.notePath().empty()) {
                // The peers play the very frames the game's mixer played (its first 1.2 s).
                const KWavFile* sound = SimpleAudioMixEngine::getInstance()->getMixer()->FindSound(notes.notePath());
                if (sound) {
                    const int n = std::min(sound->GetSampleLen(), static_cast<int>(static_cast<float>(sound->GetSampleRate()) * 1.2f));
                    bench::writeWav(noteOut, std::vector<int16_t>(sound->GetData(), sound->GetData() + 2 * n),
                                    sound->GetSampleRate());
                    noteWritten = true;
                }
            }
            target.done.store(true);
        }
        target.failed.store(true);
        eng::MainThread::post([] { eng::Director::getInstance()->end(); });
    });
    const int status = host::runWithOptions(options);
    std::fprintf(stderr, "  game: %d battles entered with the sound device closed (%d taps)\n",
                 driver.tapsAfterOutputOff, driver.taps);
    target.failed.store(true);
    writeLine(out, "end");
    tapper.join();
    host::uninstallGameHooks();
    SimpleAudioMixEngine::shutdown();
    KNoteOutput::setCurrent(nullptr);
    std::error_code ec;
    bench::fs::remove_all(home, ec);
    return status;
}

// CPU time (clock ticks) of this process's audio threads: SDL's audio threads, libpulse's, and
// the mixing thread; and of the whole process.
struct CpuTicks {
    long audio = 0, process = 0;
};
CpuTicks readCpuTicks() {
    CpuTicks t;
    for (const auto& task : bench::fs::directory_iterator("/proc/self/task")) {
        std::ifstream commFile(task.path() / "comm");
        std::string comm;
        std::getline(commFile, comm);
        std::ifstream statFile(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        const size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(stat.substr(close + 2));
        std::string f;
        long utime = 0, stime = 0;
        for (int i = 3; i <= 15 && fields >> f; ++i) {
            if (i == 14) utime = std::atol(f.c_str());
            if (i == 15) stime = std::atol(f.c_str());
        }
        t.process += utime + stime;
        for (const char* prefix : {"SDLAudio", "nb-mixer", "PulseHotplug", "threaded-ml"})
            if (comm.rfind(prefix, 0) == 0) t.audio += utime + stime;
    }
    return t;
}

// Sits on the level select, then in a paused battle, `seconds` each, and prints the share of a
// core its audio threads used there (where no note can sound).
int serverChildIdle(double seconds) {
    const bench::fs::path home = bench::scratchDir("idle_home");
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("NOTEBLITZ_SOFTWARE_RENDERER", "1", 0);
    eng::setLogLevel(eng::LogLevel::Error);
    KWaveMixEngine::SetPolicyFactory({});
    host::HostOptions options;
    options.homeDir = home.string();
    host::installGameHooks(options);
    std::thread watcher([&] {
        const double hz = static_cast<double>(sysconf(_SC_CLK_TCK));
        auto measure = [&](const char* screen) {
            const CpuTicks a = readCpuTicks();
            const double t0 = bench::nowMs();
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
            const CpuTicks b = readCpuTicks();
            const double s = (bench::nowMs() - t0) / 1000;
            std::printf("RESULT server_idle_audio_cpu screen=%s percent=%.2f process_percent=%.2f seconds=%.1f\n",
                        screen, 100.0 * static_cast<double>(b.audio - a.audio) / hz / s,
                        100.0 * static_cast<double>(b.process - a.process) / hz / s, s);
            std::fflush(stdout);
        };
        // The preload, the cache save and the device's first idle pass are over well before.
        while (CMusicManager::GetPreloadState() != CMusicManager::kPreloadFinished)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::this_thread::sleep_for(std::chrono::seconds(4));
        measure("map");
        // For comparison: the same screen with the device kept open, as before it closed there.
        eng::MainThread::post([] { SimpleAudioMixEngine::setOutputWanted(true); });
        std::this_thread::sleep_for(std::chrono::seconds(1));
        measure("map_device_kept_open");
        eng::MainThread::post([] { SimpleAudioMixEngine::setOutputWanted(false); });
        std::this_thread::sleep_for(std::chrono::seconds(2));
        eng::MainThread::post([] { CSingleton<GameClient>::GetInstance()->GetGameLogic()->TouchLevel(1); });
        std::this_thread::sleep_for(std::chrono::seconds(2));
        eng::MainThread::post([] { UIPause::PauseBattle(); });
        std::this_thread::sleep_for(std::chrono::seconds(2));
        measure("pause");
        eng::MainThread::post([] { eng::Director::getInstance()->end(); });
    });
    const int status = host::runWithOptions(options);
    watcher.join();
    host::uninstallGameHooks();
    SimpleAudioMixEngine::shutdown();
    std::error_code ec;
    bench::fs::remove_all(home, ec);
    return status;
}

int serverChildPeer(int in, int out, const std::string& note, bool waitEvents) {
    peerFrameStarted = [] { gPeerFrameMs.store(bench::nowMs()); };
    peerNotePlayed = [] { gPeerPlayMs.store(bench::nowMs()); };
    std::thread tapper([&] {
        int rate = 0, channels = 0;
        Uint16 format = 0;
        while (Mix_QuerySpec(&rate, &format, &channels) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ChildTapper t;
        t.in = in;
        t.out = out;
        t.frameStartMs = [] { return gPeerFrameMs.load(); };
        t.arm = [] { gPeerPlayMs.store(0); };
        t.playMs = [] { return gPeerPlayMs.load(); };
        t.push = [](bool down) { pushKey(down ? SDL_KEYDOWN : SDL_KEYUP, SDLK_SPACE); };
        for (;;) {
            writeLine(out, "ready");
            if (!t.tapOnce([] { return false; })) break;
        }
        pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    });
    const int status = peerRun(note.c_str(), KSdlAudioDevice::kGamePeriod, waitEvents);
    writeLine(out, "end");
    tapper.join();
    return status;
}

struct Child {
    const char* name;         // the RESULT line's name
    const char* stream;       // the stream's name on the server
    std::string sink;         // the null sink it plays on, read by its own monitor
    bench::MonitorRecorder monitor;
    pid_t pid = -1;
    int in = -1, out = -1;    // we write to in, read from out
    std::vector<double> latencies, toPlay;
    int missed = 0;
    bool start(const std::vector<std::string>& args) {
        int down[2], up[2];
        if (pipe(down) != 0 || pipe(up) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            ::close(down[1]);
            ::close(up[0]);
            setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
            setenv("SDL_AUDIO_DEVICE_STREAM_NAME", stream, 1);
            setenv("PULSE_SINK", sink.c_str(), 1);
            std::vector<std::string> all = {"/proc/self/exe", "--server-child"};
            all.insert(all.end(), args.begin(), args.end());
            all.push_back(std::to_string(down[0]));
            all.push_back(std::to_string(up[1]));
            std::vector<char*> argv;
            for (auto& a : all) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv("/proc/self/exe", argv.data());
            _exit(127);
        }
        ::close(down[0]);
        ::close(up[1]);
        in = down[1];
        out = up[0];
        return true;
    }
    // Waits for "ready"; false when the child ended instead.
    bool waitReady() {
        for (;;) {
            const std::string line = readLine(out);
            if (line == "ready") return true;
            if (line.empty() || line == "end") return false;
        }
    }
    void finish() {
        if (pid < 0) return;
        writeLine(in, "quit");
        ::close(in);
        int status = 0;
        for (int i = 0; i < 500 && waitpid(pid, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(pid, &status, WNOHANG) == 0) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
        }
        ::close(out);
        pid = -1;
    }
};

// One tap of `c` at `phase` of its frame, timed on the monitor. False when the child is gone.
bool serverTap(Child& c, double phase) {
    bench::MonitorRecorder& monitor = c.monitor;
    if (!c.waitReady()) return false;
    if (!monitor.waitQuiet(150, 5000)) std::fprintf(stderr, "  %s: the monitor did not fall silent\n", c.name);
    char line[48];
    std::snprintf(line, sizeof line, "tap %.6f", phase);
    writeLine(c.in, line);
    for (;;) {
        const std::string reply = readLine(c.out);
        if (reply.rfind("t0 ", 0) == 0) {
            const double t0 = std::atof(reply.c_str() + 3);
            monitor.arm(t0);
            const double onset = monitor.waitOnset(t0, 400);
            writeLine(c.in, onset >= 0 ? "heard 1" : "heard 0");
            if (std::getenv("NB_BENCH_DEBUG"))
                std::fprintf(stderr, "  %s: tap at %.1f, onset after %.2f ms; monitor %ld frames\n", c.name, t0,
                             onset >= 0 ? onset - t0 : -1.0, monitor.framesRead());
            if (onset >= 0) c.latencies.push_back(onset - t0);
        } else if (reply.rfind("toplay ", 0) == 0) {
            const double ms = std::atof(reply.c_str() + 7);
            if (ms >= 0) c.toPlay.push_back(ms);
            return true;
        } else {
            return false;
        }
    }
}

int serverMode(int taps, bool load, bool reopen) {
    bench::PulseServer pulse;
    if (!pulse.start(3, false)) return 1;
    std::atomic<bool> stopHogs{false};
    std::vector<std::thread> hogs;
    const unsigned cores = load ? std::max(1u, std::thread::hardware_concurrency()) : 0;
    for (unsigned i = 0; i < cores; ++i)
        hogs.emplace_back([&] {
            volatile unsigned long x = 0;
            while (!stopHogs.load(std::memory_order_relaxed)) x = x * 1664525u + 1013904223u;
        });
    std::printf("sound server: PulseAudio, null sink at %d Hz, %d-frame streams; %d taps each; %s\n",
                bench::PulseServer::kRate, KSdlAudioDevice::kGamePeriod, taps,
                load ? "a CPU hog on every core" : "no extra load");
    const std::string note = (bench::scratchDir("server_note") / "note.wav").string();
    Child game{"server_end_to_end", "noteblitz", bench::PulseServer::sinkName(0)};
    Child waiting{"server_peer_end_to_end", "peer_wait", bench::PulseServer::sinkName(1)};
    Child polling{"server_poll_peer_end_to_end", "peer_poll", bench::PulseServer::sinkName(2)};
    for (Child* c : {&game, &waiting, &polling})
        if (!c->monitor.start(c->sink)) return 1;
    int status = 0;
    const double started = bench::nowMs();
    if (!game.start({reopen ? "game-reopen" : "game", note})) return 1;
    // The game's first tap gives the note the peers play; it is not counted.
    bool tapped = serverTap(game, 0.5);
    for (int i = 0; tapped && i < 500 && !bench::fs::exists(note); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (!tapped || !bench::fs::exists(note)) {
        std::fprintf(stderr, "sound server: the game did not sound a note\n");
        status = 1;
    }
    game.latencies.clear();
    game.toPlay.clear();
    if (status == 0 && (!waiting.start({"peer-wait", note}) || !polling.start({"peer-poll", note}))) status = 1;
    Child* order[] = {&game, &waiting, &polling};
    for (int i = 0; status == 0 && i < taps; ++i) {
        // Every contender gets the same phases; the order turns each round.
        for (int k = 0; k < 3 && status == 0; ++k) {
            Child* c = order[(i + k) % 3];
            if (!serverTap(*c, evenPhase(i))) {
                std::fprintf(stderr, "sound server: %s ended early\n", c->name);
                status = 1;
            }
        }
        if ((i + 1) % 50 == 0) std::fprintf(stderr, "  %d taps each, %.0f s\n", i + 1, (bench::nowMs() - started) / 1000);
    }
    game.finish();
    waiting.finish();
    polling.finish();
    stopHogs.store(true);
    for (auto& h : hogs) h.join();
    for (Child* c : order) c->monitor.stop();
    for (Child* c : order)
        if (!c->toPlay.empty())
            std::fprintf(stderr, "  %s: tap to the play call, median %.2f ms (n=%zu)\n", c->name,
                         bench::stats(c->toPlay).median, c->toPlay.size());
    for (Child* c : order) reportLatencies(c->name, c->latencies, load ? " load=hogs" : " load=quiet");
    std::error_code ec;
    bench::fs::remove_all(bench::fs::path(note).parent_path(), ec);
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--server-child") == 0) {
        // --server-child game|peer-wait|peer-poll NOTE IN_FD OUT_FD
        if (argc < 6) return 2;
        const int in = std::atoi(argv[4]), out = std::atoi(argv[5]);
        if (std::strcmp(argv[2], "game") == 0 || std::strcmp(argv[2], "game-reopen") == 0)
            return serverChildGame(in, out, argv[3], std::strcmp(argv[2], "game-reopen") == 0);
        return serverChildPeer(in, out, argv[3], std::strcmp(argv[2], "peer-wait") == 0);
    }
    if (argc > 1 && std::strcmp(argv[1], "--server-idle") == 0) {
        // The game alone on the sound server, on screens where no note can sound.
        bench::PulseServer pulse;
        if (!pulse.start(1, false)) return 1;
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        return serverChildIdle(argc > 2 ? std::atof(argv[2]) : 10);
    }
    if (argc > 1 && std::strcmp(argv[1], "--server") == 0) {
        bool load = false, reopen = false;
        int taps = 200;
        for (int i = 2; i < argc; ++i) {
            if (std::strcmp(argv[i], "--load") == 0) load = true;
            else if (std::strcmp(argv[i], "--reopen") == 0) reopen = true;
            else taps = std::atoi(argv[i]);
        }
        return serverMode(taps, load, reopen);
    }
    const int plays = argc > 1 ? std::atoi(argv[1]) : 60;
    const int taps = argc > 2 ? std::atoi(argv[2]) : 40;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    eng::setLogLevel(eng::LogLevel::Warn);
    std::printf("driver %s; %d plays per contender and setting\n", std::getenv("SDL_AUDIODRIVER"), plays);

    for (const int period : {64, 128, 256}) {
        if (plays <= 0) break;
        // SDL's dummy driver: one device at a time, so one contender after the other.
        {
            Onset onset;
            onset.measurePeriods(200000);
            auto device = std::make_shared<KSdlAudioDevice>(kRate, period);
            device->setPeriodObserver([&onset](const int16_t* s, int n) { onset.see(s, n); });
            OurMixer ours;
            if (!ours.start(device) || device->outputFrameCount() != period) {
                std::fprintf(stderr, "our mixer did not start at %d frames\n", period);
                return 1;
            }
            Contender c{"mixer", &onset, [&] { return ours.play(); }, {}};
            run({&c}, plays, period);
            device->setPeriodObserver({});
            report(c, period);
            // Every figure on this driver runs on its clock, not the nominal one.
            std::printf("RESULT dummy_period period=%d nominal_ms=%.3f measured_ms=%.3f periods=%zu\n", period,
                        1000.0 * period / kRate, onset.meanPeriodMs(), onset.spacingMs.size());
        }
        {
            SdlMixer theirs;
            if (!theirs.start(period)) {
                std::fprintf(stderr, "SDL2_mixer did not open at %d frames: %s\n", period, Mix_GetError());
                return 1;
            }
            Contender c{"sdl_mixer", &gSdlOnset, [&] { return theirs.play(); }, {}};
            run({&c}, plays, period);
            report(c, period);
        }
        // Exact clocks: both at once, interleaved play by play. Our output declares the lead the
        // sound card declares at this period.
        {
            KVirtualAudioDevice::Options o;
            o.sampleRate = kRate;
            o.periodFrames = period;
            o.clock = KVirtualAudioDevice::Clock::RealTime;
            o.minimumLead = KSdlAudioDevice::kLeadPeriods * period;
            o.pull = true;  // and takes its periods as the sound card does
            auto device = std::make_shared<KVirtualAudioDevice>(o);
            // Where each side's periods begin: its clock's deadlines.
            const std::function<double()> ourDeadlineMs = [&device] {
                return static_cast<double>(device->lastDeadlineNs()) / 1e6;
            };
            const std::function<double()> theirDeadlineMs = [] { return bench::exactClockLastDeadlineMs(); };
            Onset onset;
            onset.deadlineMs = ourDeadlineMs;
            gSdlOnset.handoverMs.clear();
            gSdlOnset.deadlineMs = theirDeadlineMs;
            device->setPeriodObserver([&onset](const int32_t* s, int n) { onset.see(s, n); });
            OurMixer ours;
            bench::setExactClockOutput(true);
            SdlMixer theirs;
            const bool sdlOk = theirs.start(period);
            if (!ours.start(device) || !sdlOk) {
                std::fprintf(stderr, "exact-clock outputs did not start at %d frames\n", period);
                return 1;
            }
            // On the exact clocks a play's phase counts from the period's deadline: a side whose
            // hand-over takes longer must not have its plays moved closer to the next deadline.
            Contender a{"mixer_virtual", &onset, [&] { return ours.play(); }, {}, ourDeadlineMs};
            Contender b{"sdl_mixer_virtual", &gSdlOnset, [&] { return theirs.play(); }, {}, theirDeadlineMs};
            run({&a, &b}, plays, period);
            device->setPeriodObserver({});
            std::fprintf(stderr, "  exact clocks, %d frames: hand-over after the deadline, median %.3f ms (ours) and %.3f ms "
                         "(SDL2_mixer)\n", period, onset.medianHandoverMs(), gSdlOnset.medianHandoverMs());
            comparePlays(a, b, period);
            report(a, period);
            report(b, period);
        }
        gSdlOnset.deadlineMs = {};
        bench::setExactClockOutput(false);
    }
    return taps > 0 ? endToEnd(taps) : 0;
}
