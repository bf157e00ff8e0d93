// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/Host.h"

#include <SDL.h>

#include <cstdio>
#include <memory>

#include "Game/Logic/CPlayerManger.h"
#include "desktop/AlsaQuiet.h"
#include "desktop/Autoplay.h"
#include "desktop/FatalMessage.h"
#include "desktop/FrameStats.h"
#include "desktop/GameWiring.h"
#include "desktop/HomeLock.h"
#include "desktop/HostBackend.h"
#include "desktop/InputScript.h"
#include "desktop/ScenePreview.h"
#include "engine/base/Allocator.h"
#include "engine/base/FrameTrace.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/storage/Settings.h"

namespace host {

namespace {

AppHooks g_hooks;
ScreenshotHook g_screenshot;
HostBackend* g_backend = nullptr;
FrameHook g_frameHook;

#ifndef NB_VERSION_TEXT
#define NB_VERSION_TEXT "0"
#endif

// Until the game registers its start-up hook: a scene with one tinted full-screen layer, so the
// loop, input and drawing have something to work on.
void showPlaceholderScene() {
    eng::logInfo("noteblitz: no start-up hook registered; showing a placeholder scene");
    eng::Director* director = eng::Director::getInstance();
    eng::Scene* scene = eng::Scene::create();
    eng::Layer* layer = eng::Layer::create();
    layer->setColor(eng::Color3B(40, 44, 52));
    scene->addChild(layer);
    director->runWithScene(scene);
}

// NOTEBLITZ_FRAME_TRACE: one line on stderr for each frame whose work (all but the wait for
// the next deadline) took at least the given milliseconds, or that was late, naming what ran.
struct FrameTracer {
    bool on = eng::frametrace::enabled();
    double thresholdMs = eng::frametrace::thresholdMs();
    double lateMs = 0;

    void report(long frame, double seconds, double waitMs) {
        const std::string notes = eng::frametrace::endFrame();
        const double ms = seconds * 1000.0, workMs = ms - waitMs;
        if (!on || (workMs < thresholdMs && ms <= lateMs)) return;
        std::fprintf(stderr, "frame-trace: frame %ld: %.2f ms (work %.2f, wait %.2f)%s: %s\n", frame, ms, workMs,
                     waitMs, ms > lateMs ? " LATE" : "", notes.c_str());
    }
};

}  // namespace

HostBackend* activeBackend() { return g_backend; }

void HostBackend::waitForInput(eng::EventDispatcher& queue) {
    pollEvents(queue);
    queue.dispatchQueued();
}

void setAppHooks(AppHooks hooks) { g_hooks = std::move(hooks); }
const AppHooks& appHooks() { return g_hooks; }
void setScreenshotHook(ScreenshotHook hook) { g_screenshot = std::move(hook); }
void setFrameHook(FrameHook hook) { g_frameHook = std::move(hook); }

void enterBackground() {
    // What the game shows on the way out (the pause overlay) is drawn even on a still screen.
    eng::Director::getInstance()->requestRedraw();
    eng::Director::getInstance()->getEventDispatcher()->cancelAllTouches();
    if (g_hooks.enterBackground) {
        g_hooks.enterBackground();
    } else {
        eng::Director::getInstance()->stopAnimation();
    }
}

void enterForeground() {
    eng::Director::getInstance()->requestRedraw();
    if (g_hooks.enterForeground) {
        g_hooks.enterForeground();
    } else {
        eng::Director::getInstance()->startAnimation();
    }
}

// --- the frame loop, one step at a time ----------------------------------------------------
// The desktop runs the steps in a blocking loop; the browser calls runFrame from its display
// callback. Both go through the same steps in the same order.

struct HostLoop::State {
    const HostOptions options;   // a copy: the browser's caller returns before the run ends
    std::unique_ptr<HomeLock> homeLock;
    std::unique_ptr<HostBackend> backend;
    InputScriptPlayer player;
    std::unique_ptr<Autoplay> bot;
    double interval = 1.0 / 60;
    FrameStats stats;
    double frequency = 0;
    Uint64 frameStart = 0;   // start of the last recorded frame's iteration; 0 before one
    long startedFrame = -1;  // its number
    double waitMs = 0;       // how long it waited for the next deadline
    FrameTracer tracer;
    int status = 0;
    size_t shotsTaken = 0;
    double dt = 1.0 / 60;
    long frame = 0;
    bool finished = false;
    bool mayIdle = false;    // the loop may sleep until input while nothing moves

    State(const HostOptions& o, std::vector<ScriptEvent> script, double frameInterval, bool paced)
        : options(o), player(std::move(script)), interval(frameInterval), stats(frameInterval, paced ? 0.001 : 0.0),
          dt(frameInterval) {}

    void recordLastFrame() {
        if (frameStart == 0) return;
        const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / frequency;
        if (options.stats) stats.record(seconds);
        if (tracer.on) tracer.report(startedFrame, seconds, waitMs);
        if (g_frameHook) g_frameHook(startedFrame, seconds);
    }
};

HostLoop::HostLoop() = default;
HostLoop::~HostLoop() {
    if (state_ && !state_->finished) finish();
}

int HostLoop::start(const HostOptions& options, const BackendFactory& makeBackend) {
    if (options.help) {
        std::printf("usage: noteblitz [options]\n%s", hostOptionsHelp().c_str());
        return 0;
    }
    if (options.version) {
        std::printf("noteblitz %s\n", NB_VERSION_TEXT);
        return 0;
    }
    eng::returnLargeBlocksToTheSystem();
    std::string error;
    if (!applyPathOptions(options, error)) {
        std::fprintf(stderr, "noteblitz: %s\n", error.c_str());
        return 2;
    }
    std::vector<ScriptEvent> script;
    if (!options.inputFile.empty() && !loadInputScript(options.inputFile, script, error)) {
        std::fprintf(stderr, "noteblitz: %s\n", error.c_str());
        return 2;
    }

    // One game per home: held until this run ends.
    auto homeLock = std::make_unique<HomeLock>();
    std::string home = eng::FileUtil::instance().getWritablePath();
    if (home.size() > 1 && home.back() == '/') home.pop_back();
    switch (homeLock->acquire(home, error)) {
    case HomeLock::Result::Locked: break;
    case HomeLock::Result::HeldElsewhere:
        showFatalMessage(options.headless, "the game is already running with the home directory " + home +
                                               "; close it first, or start this one with another --home");
        return 1;
    case HomeLock::Result::Unavailable:
        // A home we cannot even lock cannot be saved to either; the game still runs, and the
        // player hears it once, at the start, not as a log line per failed write.
        std::fprintf(stderr,
                     "noteblitz: the home folder %s cannot be written (%s): nothing of this run will be saved, "
                     "and a second game on it is not kept out\n",
                     home.c_str(), error.c_str());
        break;
    }
    quietAlsaUnlessDebug();
    std::unique_ptr<HostBackend> backend = makeBackend(options);
    if (!backend) {
        std::fprintf(stderr,
                     "noteblitz: this build has no window backend; run headless instead: noteblitz --headless "
                     "--frames 600\n");
        return 1;
    }
    if (!backend->init(options)) return 1;

    eng::Director* director = eng::Director::getInstance();
    if (!options.sceneFile.empty()) {
        if (!showScenePreview(options.sceneFile)) {
            backend->shutdown();
            director->reset();
            return 1;
        }
    } else if (g_hooks.launched) {
        if (!g_hooks.launched()) {
            eng::logError("noteblitz: the start-up hook failed");
            backend->shutdown();
            director->reset();
            return 1;
        }
    } else {
        showPlaceholderScene();
    }

    state_ = std::make_unique<State>(options, std::move(script), director->getAnimationInterval(), backend->paced());
    State& s = *state_;
    s.homeLock = std::move(homeLock);
    s.backend = std::move(backend);
    if (options.autoplay != HostOptions::Autoplay::Off && options.sceneFile.empty())
        s.bot = std::make_unique<Autoplay>(options, createInjector(options.autoplay, *s.backend),
                                           s.backend.get());
    s.frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    s.tracer.lateMs = (s.interval + (s.backend->paced() ? 0.001 : 0.0)) * 1000.0;
    g_backend = s.backend.get();
    // A paced host draws only frames that change (Director.h), and the window sleeps while
    // nothing moves. A run that counts frames (--frames, a script still to play, the bot,
    // screenshots) keeps them coming, since its frame numbers must pass in real time.
    if (s.backend->paced()) director->setDrawOnChange(true);
    s.mayIdle = s.backend->paced() && options.frames < 0 && !s.bot && options.screenshots.empty();
    return kRunning;
}

bool HostLoop::runFrame() {
    State& s = *state_;
    eng::Director* director = eng::Director::getInstance();
    eng::EventDispatcher* dispatcher = director->getEventDispatcher();
    const char* over = (s.options.frames >= 0 && s.frame >= s.options.frames) ? "the frames asked for ran"
                       : s.backend->wantsQuit()                              ? "the window was closed"
                       : director->isEnded()                                 ? "the game ended"
                       : (s.bot && s.bot->finished())                        ? "the bot finished"
                                                                             : nullptr;
    if (over) {
        eng::logDebug("noteblitz: frame %ld: the run is over: %s", s.frame, over);
        return false;
    }
    const long frame = s.frame;
    s.recordLastFrame();
    if (s.frameStart == 0 && s.tracer.on) eng::frametrace::endFrame();   // frame 0 and the background are not accounted
    s.frameStart = 0;
    // Taken after the hook: what a hook does belongs to no frame.
    const Uint64 start = SDL_GetPerformanceCounter();
    // Input that came while the last frame was drawn and shown goes first, at once; the
    // script's input is queued for this frame's own dispatch, in line order.
    {
        eng::frametrace::Scope t("input");
        s.backend->pollEvents(*dispatcher);
        dispatcher->dispatchQueued();
        s.player.queueFrame(frame, *dispatcher, s.backend.get());
    }
    // While the animation is stopped (in the background) the clock runs but nothing is
    // stepped or drawn.
    if (director->isAnimating()) {
        director->drawFrame(static_cast<float>(s.dt));
        for (const ScreenshotRequest& shot : s.options.screenshots) {
            if (shot.frame != frame) continue;
            ++s.shotsTaken;
            if (!g_screenshot) {
                eng::logError("noteblitz: no renderer to capture frame %ld for %s", frame, shot.path.c_str());
                s.status = 1;
            } else if (!g_screenshot(shot.path)) {
                eng::logError("noteblitz: could not save the screenshot of frame %ld to %s", frame, shot.path.c_str());
                s.status = 1;
            }
        }
        if (director->lastFrameDrawn()) {
            eng::frametrace::Scope t("present");
            s.backend->presentFrame();
        }
        // Frame 0 builds the first screen; the frames after it are the ones a player sees.
        if (frame > 0) s.frameStart = start, s.startedFrame = frame;
        if (s.bot) {
            eng::frametrace::Scope t("autoplay");
            s.bot->afterFrame(frame);
        }
    }
    ++s.frame;
    return true;
}

void HostLoop::waitForNextFrame() {
    State& s = *state_;
    eng::Director* director = eng::Director::getInstance();
    if (s.mayIdle && s.player.finished() && !s.backend->wantsQuit() && !director->isEnded() &&
        (!director->isAnimating() || !director->needsNextFrame())) {
        s.backend->waitForInput(*director->getEventDispatcher());
        // A frame followed by a sleep of any length says nothing of the pacing: not counted.
        s.frameStart = 0;
        s.dt = s.interval;   // nothing moved meanwhile: what the input starts begins with one step
        return;
    }
    const double waitStart = s.tracer.on ? eng::frametrace::nowMs() : 0;
    s.dt = s.backend->waitForNextFrame(*eng::Director::getInstance()->getEventDispatcher(), s.interval);
    if (s.tracer.on) s.waitMs = eng::frametrace::nowMs() - waitStart;
}

int HostLoop::finish(bool waitForWrites) {
    State& s = *state_;
    s.finished = true;
    // The last frame's time runs to the end of its wait, as every other frame's does.
    s.recordLastFrame();
    if (s.options.stats) {
        std::printf("%s\n", s.stats.line().c_str());
        std::fflush(stdout);
    }
    int status = s.status;
    if (s.bot && s.bot->finished() && status == 0) status = s.bot->exitStatus();
    if (s.options.headless && CPlayerManger::UnsavedResults() > 0 && status == 0) {
        std::fprintf(stderr, "noteblitz: %d result(s) of this run could not be saved\n", CPlayerManger::UnsavedResults());
        status = 1;
    }
    if (s.bot && !s.bot->finished() && status == 0 && s.options.frames < 0) status = 1;   // the window closed first
    if (s.shotsTaken < s.options.screenshots.size()) {
        eng::logError("noteblitz: %zu screenshot(s) named frames that were not drawn",
                      s.options.screenshots.size() - s.shotsTaken);
        status = 1;
    }
    if (g_hooks.exiting) g_hooks.exiting();
    g_backend = nullptr;
    s.backend->shutdown();
    if (waitForWrites) eng::Settings::instance().waitForWrites();   // progress written on the way out is on disk
    eng::Director::getInstance()->reset();
    return status;
}

std::unique_ptr<HostBackend> createDesktopBackend(const HostOptions& options) {
    return options.headless ? createHeadlessBackend() : createWindowBackend();
}

int runWithOptions(const HostOptions& options) {
    HostLoop loop;
    const int started = loop.start(options, createDesktopBackend);
    if (started != HostLoop::kRunning) return started;
    while (loop.runFrame()) loop.waitForNextFrame();
    return loop.finish();
}

int runHost(int argc, char** argv) {
    HostOptions options;
    std::string error;
    if (!parseHostOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "noteblitz: %s\n", error.c_str());
        return 2;
    }
    applyLogOptions(options);
    installGameHooks(options);
    const int status = runWithOptions(options);
    uninstallGameHooks();
    return status;
}

}  // namespace host
