#include "desktop/Host.h"

#include <SDL.h>

#include <cstdio>
#include <memory>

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

int runWithOptions(const HostOptions& options) {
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
    HomeLock homeLock;
    std::string home = eng::FileUtil::instance().getWritablePath();
    if (home.size() > 1 && home.back() == '/') home.pop_back();
    switch (homeLock.acquire(home, error)) {
    case HomeLock::Result::Locked: break;
    case HomeLock::Result::HeldElsewhere:
        showFatalMessage(options.headless, "the game is already running with the home directory " + home +
                                               "; close it first, or start this one with another --home");
        return 1;
    case HomeLock::Result::Unavailable:
        // A home we cannot even lock cannot be saved to either; the game still runs.
        eng::log(eng::LogLevel::Warn, "noteblitz: %s; running without the one-game lock", error.c_str());
        break;
    }
    quietAlsaUnlessDebug();
    std::unique_ptr<HostBackend> backend = options.headless ? createHeadlessBackend() : createWindowBackend();
    if (!backend) {
        std::fprintf(stderr,
                     "noteblitz: this build has no window backend; run headless instead: noteblitz --headless "
                     "--frames 600\n");
        return 1;
    }
    if (!backend->init(options)) return 1;

    eng::Director* director = eng::Director::getInstance();
    eng::EventDispatcher* dispatcher = director->getEventDispatcher();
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

    InputScriptPlayer player(std::move(script));
    std::unique_ptr<Autoplay> bot;
    if (options.autoplay != HostOptions::Autoplay::Off && options.sceneFile.empty())
        bot = std::make_unique<Autoplay>(options, createInjector(options.autoplay, *backend));
    const double interval = director->getAnimationInterval();
    FrameStats stats(interval, backend->paced() ? 0.001 : 0.0);
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    Uint64 frameStart = 0;   // start of the last recorded frame's iteration; 0 before one
    long startedFrame = -1;  // its number
    double waitMs = 0;       // how long it waited for the next deadline
    FrameTracer tracer;
    tracer.lateMs = (interval + (backend->paced() ? 0.001 : 0.0)) * 1000.0;
    g_backend = backend.get();

    // A window draws only frames that change and sleeps while nothing moves (Director.h). A
    // run that counts frames (--frames, a script still to play, the bot, screenshots) keeps
    // them coming, since its frame numbers must pass in real time.
    if (backend->paced()) director->setDrawOnChange(true);
    const bool mayIdle = backend->paced() && options.frames < 0 && !bot && options.screenshots.empty();

    int status = 0;
    size_t shotsTaken = 0;
    double dt = interval;
    for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        if (backend->wantsQuit() || director->isEnded() || (bot && bot->finished())) break;
        if (frameStart != 0) {
            const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / frequency;
            if (options.stats) stats.record(seconds);
            if (tracer.on) tracer.report(startedFrame, seconds, waitMs);
            if (g_frameHook) g_frameHook(startedFrame, seconds);
        } else if (tracer.on) {
            eng::frametrace::endFrame();   // frame 0 and the background are not accounted
        }
        frameStart = 0;
        // Taken after the hook: what a hook does belongs to no frame.
        const Uint64 start = SDL_GetPerformanceCounter();
        // Input that came while the last frame was drawn and shown goes first, at once; the
        // script's input is queued for this frame's own dispatch, in line order.
        {
            eng::frametrace::Scope t("input");
            backend->pollEvents(*dispatcher);
            dispatcher->dispatchQueued();
            player.queueFrame(frame, *dispatcher, backend.get());
        }
        // While the animation is stopped (in the background) the clock runs but nothing is
        // stepped or drawn.
        if (director->isAnimating()) {
            director->drawFrame(static_cast<float>(dt));
            for (const ScreenshotRequest& shot : options.screenshots) {
                if (shot.frame != frame) continue;
                ++shotsTaken;
                if (!g_screenshot) {
                    eng::logError("noteblitz: no renderer to capture frame %ld for %s", frame, shot.path.c_str());
                    status = 1;
                } else if (!g_screenshot(shot.path)) {
                    eng::logError("noteblitz: could not save the screenshot of frame %ld to %s", frame, shot.path.c_str());
                    status = 1;
                }
            }
            if (director->lastFrameDrawn()) {
                eng::frametrace::Scope t("present");
                backend->presentFrame();
            }
            // Frame 0 builds the first screen; the frames after it are the ones a player sees.
            if (frame > 0) frameStart = start, startedFrame = frame;
            if (bot) {
                eng::frametrace::Scope t("autoplay");
                bot->afterFrame(frame);
            }
        }
        if (mayIdle && player.finished() && !backend->wantsQuit() && !director->isEnded() &&
            (!director->isAnimating() || !director->needsNextFrame())) {
            // A frame followed by a sleep of any length says nothing of the pacing: not counted.
            backend->waitForInput(*dispatcher);
            frameStart = 0;
            dt = interval;   // nothing moved meanwhile: what the input starts begins with one step
            continue;
        }
        const double waitStart = tracer.on ? eng::frametrace::nowMs() : 0;
        dt = backend->waitForNextFrame(*dispatcher, interval);
        if (tracer.on) waitMs = eng::frametrace::nowMs() - waitStart;
    }
    // The last frame's time runs to the end of its wait, as every other frame's does.
    if (frameStart != 0) {
        const double seconds = static_cast<double>(SDL_GetPerformanceCounter() - frameStart) / frequency;
        if (options.stats) stats.record(seconds);
        if (tracer.on) tracer.report(startedFrame, seconds, waitMs);
        if (g_frameHook) g_frameHook(startedFrame, seconds);
    }
    if (options.stats) {
        std::printf("%s\n", stats.line().c_str());
        std::fflush(stdout);
    }
    if (bot && bot->finished() && status == 0) status = bot->exitStatus();
    if (bot && !bot->finished() && status == 0 && options.frames < 0) status = 1;   // the window closed first
    if (shotsTaken < options.screenshots.size()) {
        eng::logError("noteblitz: %zu screenshot(s) named frames that were not drawn",
                      options.screenshots.size() - shotsTaken);
        status = 1;
    }
    if (g_hooks.exiting) g_hooks.exiting();
    g_backend = nullptr;
    backend->shutdown();
    eng::Settings::instance().waitForWrites();   // progress written on the way out is on disk
    director->reset();
    return status;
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
