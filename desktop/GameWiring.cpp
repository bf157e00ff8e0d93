#include "desktop/GameWiring.h"

#include <SDL.h>

#include "Game/Engine/GameAppHooks.h"
#include "desktop/Host.h"
#include "desktop/JavaSide.h"
#include "engine/base/Log.h"

namespace host {

void installGameHooks(const HostOptions& options) {
    if (appHooks().launched) return;
    const bool headless = options.headless;
    AppHooks hooks;
    hooks.launched = [headless] {
        JavaSideOptions java;
        if (!headless) {
            java.messageBox = [](const std::string& title, const std::string& text) {
                if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) != 0)
                    eng::logInfo("%s: %s", title.c_str(), text.c_str());
            };
        }
        registerJavaSide(java);
        return GameAppHooks::onLaunched();
    };
    hooks.enterBackground = [] { GameAppHooks::onEnterBackground(); };
    hooks.enterForeground = [] { GameAppHooks::onEnterForeground(); };
    setAppHooks(std::move(hooks));
}

void uninstallGameHooks() { unregisterJavaSide(); }

}  // namespace host
