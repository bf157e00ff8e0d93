// The SDL window backend: a portrait, resizable window showing the design area whole
// (letter-boxed by the renderer), F11 and Alt+Enter for full screen, the mouse and every touch
// finger as engine touches, Escape as the back key, and minimising or losing focus as going to
// the background.
#include <SDL.h>

#include <algorithm>
#include <map>

#include "desktop/Host.h"
#include "desktop/HostBackend.h"
#include "desktop/RendererSetup.h"
#include "engine/render/Renderer.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Event.h"
#include "engine/scene/EventDispatcher.h"

namespace host {

namespace {

constexpr int kMouseTouchId = 0;       // fingers get ids from 1 up
constexpr int kDefaultWidth = 540;     // portrait, fits a 1080p desktop with room to spare
constexpr int kDefaultHeight = 960;

class WindowBackend : public HostBackend {
public:
    bool init(const HostOptions& options) override;
    void pollEvents(eng::EventDispatcher& queue) override;
    double nextFrameDelta(double interval) override;
    void presentFrame() override;
    void shutdown() override;
    bool wantsQuit() const override { return quit_; }

private:
    void updateFrameSize();
    eng::Vec2 toDesign(float windowX, float windowY) const;   // window points -> design points
    void setBackground(bool background);
    void toggleFullScreen();
    int fingerId(SDL_FingerID finger, bool create);

    SDL_Window* window_ = nullptr;
    bool quit_ = false;
    bool background_ = false;
    bool mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
    Uint64 lastFrame_ = 0;
};

bool WindowBackend::init(const HostOptions&) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        eng::logError("window: cannot start SDL video (%s)", SDL_GetError());
        return false;
    }
    // Touches and the mouse are told apart by the backend itself.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    window_ = SDL_CreateWindow("NoteBlitz", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kDefaultWidth, kDefaultHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        eng::logError("window: cannot open a window (%s)", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 180, 320);
    if (!attachWindowRenderer(window_)) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return false;
    }
    updateFrameSize();
    lastFrame_ = SDL_GetPerformanceCounter();
    return true;
}

void WindowBackend::updateFrameSize() {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(SDL_GetRenderer(window_), &w, &h);
    if (w > 0 && h > 0) eng::Director::getInstance()->setFrameSize(static_cast<float>(w), static_cast<float>(h));
}

eng::Vec2 WindowBackend::toDesign(float windowX, float windowY) const {
    int ww = 0, wh = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    SDL_GetRendererOutputSize(SDL_GetRenderer(window_), &pw, &ph);
    const float sx = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.f;
    const float sy = wh > 0 ? static_cast<float>(ph) / static_cast<float>(wh) : 1.f;
    return eng::Director::getInstance()->convertWindowToDesign(eng::Vec2(windowX * sx, windowY * sy));
}

void WindowBackend::setBackground(bool background) {
    if (background == background_) return;
    background_ = background;
    mouseDown_ = false;
    fingers_.clear();
    if (background) {
        enterBackground();
    } else {
        enterForeground();
    }
}

void WindowBackend::toggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    updateFrameSize();
}

int WindowBackend::fingerId(SDL_FingerID finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    const int id = nextFinger_++;
    if (nextFinger_ > 1000000) nextFinger_ = 1;
    fingers_[finger] = id;
    return id;
}

void WindowBackend::pollEvents(eng::EventDispatcher& queue) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
            quit_ = true;
            break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_SIZE_CHANGED:
                updateFrameSize();
                break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_FOCUS_LOST:
                if (mouseDown_) queue.queueTouch(eng::TouchPhase::Cancelled, kMouseTouchId, eng::Vec2());
                setBackground(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_FOCUS_GAINED:
                setBackground(false);
                break;
            default:
                break;
            }
            break;
        case SDL_KEYDOWN:
            if (e.key.keysym.sym == SDLK_F11 ||
                ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))) {
                if (!e.key.repeat) toggleFullScreen();
            } else if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                if (!e.key.repeat) queue.queueKey(eng::kKeyBack, true);
            }
            break;
        case SDL_KEYUP:
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) queue.queueKey(eng::kKeyBack, false);
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
            mouseDown_ = true;
            queue.queueTouch(eng::TouchPhase::Began, kMouseTouchId,
                             toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) break;
            queue.queueTouch(eng::TouchPhase::Moved, kMouseTouchId,
                             toDesign(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
            mouseDown_ = false;
            queue.queueTouch(eng::TouchPhase::Ended, kMouseTouchId,
                             toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
            if (id < 0) break;
            int ww = 0, wh = 0;
            SDL_GetWindowSize(window_, &ww, &wh);
            const eng::Vec2 at = toDesign(e.tfinger.x * static_cast<float>(ww), e.tfinger.y * static_cast<float>(wh));
            const eng::TouchPhase phase = e.type == SDL_FINGERDOWN   ? eng::TouchPhase::Began
                                          : e.type == SDL_FINGERUP ? eng::TouchPhase::Ended
                                                                   : eng::TouchPhase::Moved;
            queue.queueTouch(phase, id, at);
            if (e.type == SDL_FINGERUP) fingers_.erase(e.tfinger.fingerId);
            break;
        }
        default:
            break;
        }
    }
}

double WindowBackend::nextFrameDelta(double interval) {
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    double elapsed = static_cast<double>(SDL_GetPerformanceCounter() - lastFrame_) / frequency;
    if (elapsed < interval) {
        SDL_Delay(static_cast<Uint32>((interval - elapsed) * 1000.0));
        elapsed = static_cast<double>(SDL_GetPerformanceCounter() - lastFrame_) / frequency;
    }
    lastFrame_ = SDL_GetPerformanceCounter();
    // A long stall (a dragged window, a debugger) must not turn into one giant step.
    return std::min(elapsed, 0.25);
}

void WindowBackend::presentFrame() {
    if (eng::Renderer* renderer = attachedRenderer()) renderer->present();
}

void WindowBackend::shutdown() {
    detachRenderer();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

}  // namespace

std::unique_ptr<HostBackend> createWindowBackend() { return std::make_unique<WindowBackend>(); }

}  // namespace host
