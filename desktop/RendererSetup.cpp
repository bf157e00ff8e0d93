// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/RendererSetup.h"

#include <cstdlib>
#include <memory>

#include "desktop/Host.h"
#include "engine/base/Log.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"

namespace host {

namespace {

std::unique_ptr<eng::Renderer> g_renderer;

bool install(std::unique_ptr<eng::Renderer> renderer) {
    if (!renderer) return false;
    // The old renderer goes first, because its teardown would otherwise clear the pointer and hook
    // set below.
    detachRenderer();
    g_renderer = std::move(renderer);
    eng::Director::getInstance()->setRenderer(g_renderer.get());
    setScreenshotHook([](const std::string& path) {
        eng::Image frame;
        return g_renderer && g_renderer->readPixels(frame) && eng::savePng(frame, path);
    });
    return true;
}

}  // namespace

bool attachOffscreenRenderer() {
    // Headless runs have no sound device either: the simple sound facility plays into SDL's
    // dummy driver unless the caller chose another.
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
    const eng::Size frame = eng::Director::getInstance()->getFrameSize();
    return install(eng::Renderer::createOffscreen(static_cast<int>(frame.width), static_cast<int>(frame.height)));
}

bool attachWindowRenderer(SDL_Window* window) {
    const char* software = std::getenv("NOTEBLITZ_SOFTWARE_RENDERER");
    return install(eng::Renderer::createForWindow(window, software && *software == '1'));
}

void detachRenderer() {
    if (!g_renderer) return;
    // The director is given a plain pointer, so it is cleared before the renderer is destroyed.
    eng::Director::getInstance()->setRenderer(nullptr);
    setScreenshotHook(nullptr);
    g_renderer.reset();
}

eng::Renderer* attachedRenderer() { return g_renderer.get(); }

}  // namespace host
