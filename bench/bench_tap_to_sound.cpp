// Tap-to-sound latency of our note mixer against SDL2_mixer, both opened at the same rate and
// period, on SDL's dummy driver and on outputs whose clock runs at exactly the nominal rate.
//
//   bench_tap_to_sound [PLAYS [TAPS]]  (default 60 plays per contender and setting, 40 taps
//                                       end to end; 0 plays or 0 taps leaves that part out)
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
#include <functional>
#include <mutex>
#include <thread>

#include "BenchSupport.h"
#include "ExactClockOutput.h"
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
#include "desktop/GameWiring.h"
#include "desktop/Host.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/platform/AssetManager.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"

// peer_tap_note.cpp
int peerRun(const char* notePath, int period);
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

    template <typename Sample>
    void see(const Sample* samples, int frames) {
        const double now = bench::nowMs();
        lastHandedMs.store(now, std::memory_order_relaxed);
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

void report(const Contender& c, int period);
void report(const Contender& c, int period) {
    std::vector<double> v = c.latencies;
    std::sort(v.begin(), v.end());
    if (v.empty()) {
        std::printf("RESULT %s period=%d rate=%d median_ms=nan p99_ms=nan max_ms=nan n=0\n", c.name, period,
                    kRate);
        return;
    }
    const double median = v[v.size() / 2];
    const double p99 = v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * 0.99))];
    std::printf("RESULT %s period=%d rate=%d median_ms=%.2f p99_ms=%.2f max_ms=%.2f n=%zu\n", c.name, period,
                kRate, median, p99, v.back(), v.size());
    std::fflush(stdout);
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
    std::string path;  // main thread; read once the host loop has ended
    std::atomic<double> frameMs{0};   // the start of the last frame update before it (diagnostic)
    bool mixerPlay(const std::string& p) override {
        if (armed.exchange(false)) {
            playMs.store(bench::nowMs());
            frameMs.store(frameUpdateMs.load());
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
            case kCooldown:  // the note sounds 1.2 s; the next tap starts from silence
                if (waited > 1500) {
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
                if (waited > 600) logic()->TouchLevel(1), go(kWaitBattle);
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
    host::installGameHooks(options);
    host::AppHooks hooks = host::appHooks();
    auto gameLaunched = hooks.launched;
    hooks.launched = [gameLaunched, &driver] {
        const bool ok = gameLaunched();
        eng::MainThread::post([&driver] { driver.step(); });
        return ok;
    };
    host::setAppHooks(hooks);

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
    const int peerStatus = peerRun(wav.string().c_str(), KSdlAudioDevice::kGamePeriod);
    peerTapper.join();
    peerFrameStarted = nullptr;
    peerNotePlayed = nullptr;
    if (!toMixer.empty() && !theirToFrame.empty())
        std::fprintf(stderr,
                     "  end to end: from the tap to the play call, median %.2f ms (game, as the touch is dispatched) "
                     "and %.2f ms (peer, in its next frame)\n",
                     bench::stats(toMixer).median, bench::stats(theirToFrame).median);
    e2eStats("end_to_end", ours);
    e2eStats("peer_end_to_end", theirs);
    std::error_code ec;
    bench::fs::remove_all(home, ec);
    return peerStatus;
}

}  // namespace

int main(int argc, char** argv) {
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
