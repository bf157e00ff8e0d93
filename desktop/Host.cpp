#include "desktop/Host.h"

#include <cstdio>
#include <memory>

#include "desktop/GameWiring.h"
#include "desktop/HostBackend.h"
#include "desktop/InputScript.h"
#include "desktop/ScenePreview.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"

namespace host {

namespace {

AppHooks g_hooks;
ScreenshotHook g_screenshot;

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

}  // namespace

void setAppHooks(AppHooks hooks) { g_hooks = std::move(hooks); }
const AppHooks& appHooks() { return g_hooks; }
void setScreenshotHook(ScreenshotHook hook) { g_screenshot = std::move(hook); }

void enterBackground() {
    eng::Director::getInstance()->getEventDispatcher()->cancelAllTouches();
    if (g_hooks.enterBackground) {
        g_hooks.enterBackground();
    } else {
        eng::Director::getInstance()->stopAnimation();
    }
}

void enterForeground() {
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
    int status = 0;
    size_t shotsTaken = 0;
    for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
        if (backend->wantsQuit() || director->isEnded()) break;
        backend->pollEvents(*dispatcher);
        const double dt = backend->nextFrameDelta(director->getAnimationInterval());
        player.queueFrame(frame, *dispatcher);
        // While the animation is stopped (in the background) the clock runs but nothing is
        // stepped or drawn.
        if (!director->isAnimating()) continue;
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
        backend->presentFrame();
    }
    if (shotsTaken < options.screenshots.size()) {
        eng::logError("noteblitz: %zu screenshot(s) named frames that were not drawn",
                      options.screenshots.size() - shotsTaken);
        status = 1;
    }
    if (g_hooks.exiting) g_hooks.exiting();
    backend->shutdown();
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
