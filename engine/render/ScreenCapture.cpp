// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/render/ScreenCapture.h"

#include <SDL.h>

#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/Renderer.h"

namespace eng {

// A relative name lands under the writable path; an absolute one is used as it is. With no
// renderer the completion still hears of the failure, through MainThread::post instead of a direct
// call.
void captureScreen(std::function<void(bool, const std::string&)> completion, const std::string& fileName) {
    const std::string path =
        FileUtil::isAbsolutePath(fileName) ? fileName : FileUtil::instance().getWritablePath() + fileName;
    Renderer* renderer = Renderer::current();
    if (!renderer) {
        logError("capture: no renderer for %s", path.c_str());
        // An empty std::function throws when called, hence the test.
        if (completion) MainThread::post([completion, path] { completion(false, path); });
        return;
    }
    renderer->requestCapture(path, std::move(completion));
}

// SDL's box blocks until it is dismissed. Without a renderer or window, or when SDL reports an
// error, the text goes to the log instead.
void showMessageBox(const std::string& text, const std::string& title) {
    Renderer* renderer = Renderer::current();
    if (renderer && renderer->window() &&
        SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), renderer->window()) == 0) {
        return;
    }
    logInfo("message box: %s: %s", title.c_str(), text.c_str());
}

}  // namespace eng
