// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The browser backend: the page's canvas in place of a window. The canvas fills the page (the
// page's style sizes it), its pixels are its CSS size times the device pixel ratio so the picture
// is sharp on dense screens, and a resize or an orientation change lays the picture out again.
// Pointer input takes the desktop's path (SdlInput.h): every finger is a touch, the mouse is
// touch 0. The page going hidden (another tab, the phone's home button) is going to the
// background, handled the moment the browser says so: a hidden page gets no more frames, so a
// pause left for the next frame would only come when the player is back.
//
// Pacing: the browser calls the frame from its display callback; there is nothing to wait for
// here, so waitForNextFrame only takes the input that came and measures the frame time.
#include <SDL.h>
#include <emscripten/html5.h>

#include <algorithm>

#include "desktop/Host.h"
#include "desktop/HostBackend.h"
#include "desktop/RendererSetup.h"
#include "desktop/SdlInput.h"
#include "engine/base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "web/WebBackend.h"

namespace host {

namespace {

class WebBackend : public HostBackend {
public:
    bool init(const HostOptions& options) override;
    void pollEvents(eng::EventDispatcher& queue) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handleEvent(e, queue);
    }
    void handleEvent(const SDL_Event& e, eng::EventDispatcher& queue) override;
    double waitForNextFrame(eng::EventDispatcher& queue, double interval) override;
    void presentFrame() override {
        if (eng::Renderer* renderer = attachedRenderer()) renderer->present();
    }
    void setBackground(bool background) override { input_.setBackground(background); }
    void shutdown() override;
    bool wantsQuit() const override { return false; }   // a page is closed, not quit
    bool paced() const override { return true; }
    eng::Vec2 designToWindow(const eng::Vec2& design) const override { return input_.toWindow(design); }
    eng::Size windowSize() const override {
        return {static_cast<float>(input_.windowWidth()), static_cast<float>(input_.windowHeight())};
    }
    Uint32 windowId() const override { return window_ ? SDL_GetWindowID(window_) : 0; }

private:
    void updateFrameSize();
    static int watchVisibility(void* self, SDL_Event* e);

    SDL_Window* window_ = nullptr;
    SdlInput input_;
    Uint64 lastFrame_ = 0;
};

bool WebBackend::init(const HostOptions&) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        eng::logError("web: cannot start SDL video (%s)", SDL_GetError());
        return false;
    }
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Keys reach the page too (the arrows, Space), so the browser must not scroll with them.
    SDL_SetHint(SDL_HINT_EMSCRIPTEN_KEYBOARD_ELEMENT, "#canvas");
    double cssW = 0, cssH = 0;
    emscripten_get_element_css_size("#canvas", &cssW, &cssH);
    const int w = std::max(1, static_cast<int>(cssW)), h = std::max(1, static_cast<int>(cssH));
    // Resizable: SDL then follows the canvas's CSS size, times the device pixel ratio.
    window_ = SDL_CreateWindow("NoteBlitz", 0, 0, w, h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        eng::logError("web: cannot use the canvas (%s)", SDL_GetError());
        return false;
    }
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "1");
    if (!attachWindowRenderer(window_)) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        return false;
    }
    updateFrameSize();
    SDL_AddEventWatch(&WebBackend::watchVisibility, this);
    lastFrame_ = SDL_GetPerformanceCounter();
    eng::logInfo("web: canvas %d x %d CSS px at %.2f device px each", w, h, emscripten_get_device_pixel_ratio());
    return true;
}

// Called by SDL as the browser's event is turned into SDL's, outside any frame.
int WebBackend::watchVisibility(void* self, SDL_Event* e) {
    if (e->type != SDL_WINDOWEVENT) return 1;
    auto* backend = static_cast<WebBackend*>(self);
    if (e->window.event == SDL_WINDOWEVENT_HIDDEN) backend->setBackground(true);
    if (e->window.event == SDL_WINDOWEVENT_SHOWN) backend->setBackground(false);
    return 1;
}

void WebBackend::updateFrameSize() {
    int w = 0, h = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(SDL_GetRenderer(window_), &w, &h);
    SDL_GetWindowSize(window_, &ww, &wh);
    input_.setWindowGeometry(ww, wh, w, h);
    if (w > 0 && h > 0) eng::Director::getInstance()->setFrameSize(static_cast<float>(w), static_cast<float>(h));
}

void WebBackend::handleEvent(const SDL_Event& e, eng::EventDispatcher& queue) {
    if (e.type == SDL_WINDOWEVENT) {
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            eng::logDebug("web: canvas resized to %d x %d", e.window.data1, e.window.data2);
            updateFrameSize();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            setBackground(true);
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            setBackground(false);
            break;
        default:
            break;   // hidden and shown are taken by the watch as they happen
        }
        return;
    }
    input_.handle(e, queue);
}

double WebBackend::waitForNextFrame(eng::EventDispatcher& queue, double) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        handleEvent(e, queue);
        queue.dispatchQueued();
    }
    const Uint64 now = SDL_GetPerformanceCounter();
    const double elapsed = static_cast<double>(now - lastFrame_) / static_cast<double>(SDL_GetPerformanceFrequency());
    lastFrame_ = now;
    // A page that was hidden gets its next frame late: not one giant step.
    return std::min(elapsed, 0.25);
}

void WebBackend::shutdown() {
    SDL_DelEventWatch(&WebBackend::watchVisibility, this);
    detachRenderer();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

}  // namespace

std::unique_ptr<HostBackend> createWebBackend(const HostOptions& options) {
    if (options.headless) return createHeadlessBackend();
    return std::make_unique<WebBackend>();
}

}  // namespace host
