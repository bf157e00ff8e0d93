// The SDL window backend: a portrait, resizable window showing the design area whole
// (letter-boxed by the renderer), F11 and Alt+Enter for full screen, the mouse and every touch
// finger as engine touches, Escape as the back key, every other key and the game controllers'
// buttons as named keys (engine/scene/KeyNames.h), and minimising or losing focus as going to
// the background.
//
// The first window fits the display (WindowGeometry.h); its windowed size and place are kept
// in the settings store for the next run. Full screen is entered and left on request, but the
// picture is laid out again only when the window's size-changed event says the size really
// changed: without a window manager the switch may take effect later or not at all.
#include <SDL.h>

#include <algorithm>
#include <map>

#include "desktop/Host.h"
#include "desktop/HostBackend.h"
#include "desktop/RendererSetup.h"
#include "desktop/WindowGeometry.h"
#include "Game/Logic/PlayerPrefs.h"
#include "engine/render/Renderer.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/Event.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/KeyNames.h"
#include "engine/storage/Settings.h"

namespace host {

namespace {

constexpr int kMouseTouchId = 0;       // fingers get ids from 1 up

// The last windowed geometry, in the settings store.
constexpr const char* kWindowXKey = "windowX";
constexpr const char* kWindowYKey = "windowY";
constexpr const char* kWindowWKey = "windowW";
constexpr const char* kWindowHKey = "windowH";

// Controller buttons as keys: the face buttons by their letters, the pad as the arrows (so menus
// and columns work alike), Start for pause.
const char* controllerKeyName(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return "Pad A";
        case SDL_CONTROLLER_BUTTON_B: return "Pad B";
        case SDL_CONTROLLER_BUTTON_X: return "Pad X";
        case SDL_CONTROLLER_BUTTON_Y: return "Pad Y";
        case SDL_CONTROLLER_BUTTON_START: return "Pad Start";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "Left";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "Down";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "Up";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "Right";
        default: return nullptr;
    }
}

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
    void setFullScreen(bool on);
    void rememberWindow();
    void queueNamedKey(eng::EventDispatcher& queue, const char* name, bool pressed);
    int fingerId(SDL_FingerID finger, bool create);

    SDL_Window* window_ = nullptr;
    bool quit_ = false;
    bool background_ = false;
    bool mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
    Uint64 lastFrame_ = 0;
    WindowRect windowed_;   // the size and place to come back to from full screen
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
};

bool WindowBackend::init(const HostOptions& options) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        eng::logError("window: cannot start SDL video (%s)", SDL_GetError());
        return false;
    }
    // Without controllers the game still plays: their subsystem is optional.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        eng::log(eng::LogLevel::Info, "window: no game controller support (%s)", SDL_GetError());
    // Touches and the mouse are told apart by the backend itself.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");

    SDL_Rect area{0, 0, 1280, 720};
    if (SDL_GetDisplayUsableBounds(0, &area) != 0) SDL_GetDisplayBounds(0, &area);
    const WindowRect usable{area.x, area.y, area.w, area.h};
    if (options.windowWidth > 0) {
        windowed_ = centreWindow(options.windowWidth, options.windowHeight, usable);
    } else {
        eng::Settings& settings = eng::Settings::instance();
        const WindowRect stored{settings.getInt(kWindowXKey, 0), settings.getInt(kWindowYKey, 0),
                                settings.getInt(kWindowWKey, 0), settings.getInt(kWindowHKey, 0)};
        windowed_ = chooseWindow(stored, usable);
    }
    window_ = SDL_CreateWindow("NoteBlitz", windowed_.x, windowed_.y, windowed_.w, windowed_.h,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
        eng::logError("window: cannot open a window (%s)", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        return false;
    }
    SDL_SetWindowMinimumSize(window_, 180, 270);
    if (!attachWindowRenderer(window_)) {
        SDL_DestroyWindow(window_);
        window_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
        return false;
    }
    updateFrameSize();
    // --window asks for a window; otherwise --fullscreen or the player's stored choice.
    const bool full = options.fullscreen || (options.windowWidth == 0 && PlayerPrefs::current().fullscreen);
    PlayerPrefs::setFullscreenHook([this](bool on) { setFullScreen(on); });
    if (full) setFullScreen(true);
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

void WindowBackend::setFullScreen(bool on) {
    if (!window_) return;
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (on == full) return;
    if (on) {
        rememberWindow();
        // Without a window manager the full-screen request changes only SDL's idea of the
        // size, not the window: cover the display first ourselves, so both agree either way.
        SDL_Rect display{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0 && display.w > 0) {
            SDL_SetWindowBordered(window_, SDL_FALSE);
            SDL_SetWindowPosition(window_, display.x, display.y);
            SDL_SetWindowSize(window_, display.w, display.h);
        }
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window_, 0);
        // Nor does anything put the window back then.
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
        SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
    }
    // No re-layout here: the size-changed event brings the size the window really has.
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    eng::logDebug("window: full screen %s asked; the window is %d x %d", on ? "on" : "off", w, h);
}

void WindowBackend::rememberWindow() {
    if (!window_ || (SDL_GetWindowFlags(window_) & (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MINIMIZED |
                                                    SDL_WINDOW_MAXIMIZED)) != 0)
        return;
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
}

void WindowBackend::queueNamedKey(eng::EventDispatcher& queue, const char* name, bool pressed) {
    if (name && *name) queue.queueKey(eng::keyCodeForName(name), pressed);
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
                eng::logDebug("window: size changed to %d x %d", e.window.data1, e.window.data2);
                updateFrameSize();
                rememberWindow();
                break;
            case SDL_WINDOWEVENT_MOVED:
                rememberWindow();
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
            eng::logDebug("window: key %s down%s", SDL_GetKeyName(e.key.keysym.sym), e.key.repeat ? " (repeat)" : "");
            if (e.key.keysym.sym == SDLK_F11 ||
                ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT))) {
                if (!e.key.repeat) {
                    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                    PlayerPrefs::setFullscreen(!full);
                }
            } else if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                if (!e.key.repeat) queue.queueKey(eng::kKeyBack, true);
            } else if (!e.key.repeat) {
                queueNamedKey(queue, SDL_GetKeyName(e.key.keysym.sym), true);
            }
            break;
        case SDL_KEYUP:
            if (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) {
                queue.queueKey(eng::kKeyBack, false);
            } else if (e.key.keysym.sym != SDLK_F11) {
                queueNamedKey(queue, SDL_GetKeyName(e.key.keysym.sym), false);
            }
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                controllers_[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
                eng::log(eng::LogLevel::Info, "window: game controller \"%s\"", SDL_GameControllerName(pad));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = controllers_.find(e.cdevice.which); it != controllers_.end()) {
                SDL_GameControllerClose(it->second);
                controllers_.erase(it);
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool pressed = e.type == SDL_CONTROLLERBUTTONDOWN;
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) {
                queue.queueKey(eng::kKeyBack, pressed);
            } else {
                queueNamedKey(queue, controllerKeyName(e.cbutton.button), pressed);
            }
            break;
        }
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
    PlayerPrefs::setFullscreenHook(nullptr);
    if (window_) {
        rememberWindow();
        eng::Settings& settings = eng::Settings::instance();
        settings.setInt(kWindowXKey, windowed_.x);
        settings.setInt(kWindowYKey, windowed_.y);
        settings.setInt(kWindowWKey, windowed_.w);
        settings.setInt(kWindowHKey, windowed_.h);
        settings.flush();
    }
    for (auto& [id, pad] : controllers_) SDL_GameControllerClose(pad);
    controllers_.clear();
    detachRenderer();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

}  // namespace

std::unique_ptr<HostBackend> createWindowBackend() { return std::make_unique<WindowBackend>(); }

}  // namespace host
