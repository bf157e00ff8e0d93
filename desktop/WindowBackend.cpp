// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The SDL window backend: a portrait, resizable window showing the design area whole
// (letter-boxed by the renderer), F11 and Alt+Enter for full screen, the mouse and every touch
// finger as engine touches, Escape as the back key, every other key and the game controllers'
// buttons as named keys (SdlInput.h), and minimising or losing focus as going to the background.
//
// The first window fits the display (WindowGeometry.h); its windowed size and place are kept
// in the settings store for the next run. Full screen is entered and left on request, but the
// picture is laid out again only when the window's size-changed event says the size really
// changed.
//
// Pacing: with vsync on a 60 Hz display the present waits for the display; otherwise frames
// are paced by a deadline clock (FrameClock.h) on the performance counter. Either way input is
// taken the moment it arrives: the wait for the next frame blocks on SDL's event queue and
// dispatches each event at once, between frames, rather than leaving it queued for the next
// frame to pick up.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <map>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "desktop/FrameClock.h"
#include "desktop/Host.h"
#include "desktop/HostBackend.h"
#include "desktop/RendererSetup.h"
#include "desktop/SdlInput.h"
#include "desktop/WindowGeometry.h"
#include "Game/Logic/PlayerPrefs.h"
#include "engine/render/Renderer.h"
#include "engine/base/FrameTrace.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/ThreadPriority.h"
#include "engine/scene/Director.h"
#include "engine/scene/Event.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/storage/Settings.h"

namespace host {

namespace {

// The game loop's time slice: shorter than the ~1 ms a short sleep of the frame wait may be
// late by; 1 ms slices still let it wake late in more frames under load.
constexpr int kLoopSliceUs = 300;

// The last windowed geometry, in the settings store.
constexpr const char* kWindowXKey = "windowX";
constexpr const char* kWindowYKey = "windowY";
constexpr const char* kWindowWKey = "windowW";
constexpr const char* kWindowHKey = "windowH";

// The battle clock moves one step per drawn frame, so a frame woken late by the scheduler is a
// stutter the player sees. Under other work (a browser, a build) a thread of normal priority
// was woken up to 3 ms after its deadline: the kernel lets a running task finish its time
// slice before a woken one runs. The loop therefore asks for a short slice (on kernels whose
// scheduler honours one; others ignore it, and no privilege is needed) and for SDL's high
// priority (a nice of -10, granted directly or through the desktop's real-time kit); it spends
// most of each frame asleep anyway. Threads started from here on inherit both. Without them
// the game runs as before.
void raiseLoopPriority() {
    if (SDL_SetThreadPriority(SDL_THREAD_PRIORITY_HIGH) == 0)
        eng::logInfo("window: the game loop runs at high priority");
    else
        eng::logInfo("window: the game loop runs at normal priority (%s)", SDL_GetError());
    if (!eng::requestShortSlice(kLoopSliceUs))
        eng::logInfo("window: no short time slice for the game loop (%s)", std::strerror(errno));
}

class WindowBackend : public HostBackend {
public:
    bool init(const HostOptions& options) override;
    void pollEvents(eng::EventDispatcher& queue) override;
    void handleEvent(const SDL_Event& e, eng::EventDispatcher& queue) override;
    double waitForNextFrame(eng::EventDispatcher& queue, double interval) override;
    void waitForInput(eng::EventDispatcher& queue) override;
    void presentFrame() override;
    void setBackground(bool background) override;
    void shutdown() override;
    bool wantsQuit() const override { return quit_; }
    bool paced() const override { return true; }
    eng::Vec2 designToWindow(const eng::Vec2& design) const override { return input_.toWindow(design); }
    eng::Size windowSize() const override {
        return {static_cast<float>(input_.windowWidth()), static_cast<float>(input_.windowHeight())};
    }
    Uint32 windowId() const override { return window_ ? SDL_GetWindowID(window_) : 0; }

private:
    void updateFrameSize();
    void setFullScreen(bool on);
    void rememberWindow();
    bool chooseVsync();
    void checkVsync(Uint64 now);

    SDL_Window* window_ = nullptr;
    bool quit_ = false;
    SdlInput input_;
    bool vsync_ = false;            // the present paces frames (a 60 Hz display)
    FrameClock clock_{1, 1.0 / 60}; // paces frames without vsync; set up in init
    Uint64 lastFrame_ = 0;          // counter value at the start of the last frame
    Uint64 vsyncSince_ = 0;         // start of the vsync check window
    int vsyncFrames_ = 0;           // frames presented in it
    WindowRect windowed_;           // the size and place to come back to from full screen
    std::map<SDL_JoystickID, SDL_GameController*> controllers_;
    std::vector<double> wakeUs_;    // how long after its deadline each waited-for frame began
    long overran_ = 0;              // frames whose work ran past their deadline (no wait)
    bool presented_ = false;        // a frame was presented since the last wait
    Uint32 wakeEvent_ = 0;          // the event a worker's post pushes to end an idle wait
};

// True while the loop sleeps in waitForInput: only then does a worker's post push an event
// to wake it (a busy loop takes posted tasks on its next frame anyway).
std::atomic<bool> g_idleWaiting{false};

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
    raiseLoopPriority();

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
    const bool wantVsync = chooseVsync();
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, wantVsync ? "1" : "0");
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
    if (wantVsync) {
        SDL_RendererInfo info;
        vsync_ = SDL_GetRendererInfo(SDL_GetRenderer(window_), &info) == 0 &&
                 (info.flags & SDL_RENDERER_PRESENTVSYNC) && !(info.flags & SDL_RENDERER_SOFTWARE);
    }
    eng::logInfo("window: frames paced by %s", vsync_ ? "vsync (60 Hz display)" : "a deadline clock");
    clock_ = FrameClock(SDL_GetPerformanceFrequency(), eng::Director::getInstance()->getAnimationInterval());
    lastFrame_ = vsyncSince_ = SDL_GetPerformanceCounter();
    clock_.start(lastFrame_);
    wakeEvent_ = SDL_RegisterEvents(1);
    if (wakeEvent_ != static_cast<Uint32>(-1)) {
        const Uint32 type = wakeEvent_;
        eng::MainThread::setWakeHook([type] {
            if (!g_idleWaiting.exchange(false)) return;
            SDL_Event e{};
            e.type = type;
            SDL_PushEvent(&e);
        });
    }
    return true;
}

// Vsync only where it gives 60 frames a second: a display at another rate (or one that does
// not say) gets the deadline clock, and so does SDL's software renderer, whose "vsync" is a
// coarse sleep.
bool WindowBackend::chooseVsync() {
    const char* software = SDL_getenv("NOTEBLITZ_SOFTWARE_RENDERER");
    if (software && *software == '1') return false;
    SDL_DisplayMode mode;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return false;
    return mode.refresh_rate == 60;
}

// A display that claims 60 Hz but whose presents do not wait (a compositor, a driver setting)
// or wait for another rate: after two seconds measured the clock takes over.
void WindowBackend::checkVsync(Uint64 now) {
    if (!vsync_) return;
    ++vsyncFrames_;
    const double seconds = static_cast<double>(now - vsyncSince_) / static_cast<double>(SDL_GetPerformanceFrequency());
    if (seconds < 2.0) return;
    const double fps = vsyncFrames_ / seconds;
    if (std::fabs(fps - 60.0) > 0.3) {
        eng::logInfo("window: vsync gave %.2f frames a second; pacing by a deadline clock instead", fps);
        SDL_RenderSetVSync(SDL_GetRenderer(window_), 0);
        vsync_ = false;
        clock_.start(now);
    }
    vsyncSince_ = now;
    vsyncFrames_ = 0;
}

void WindowBackend::updateFrameSize() {
    int w = 0, h = 0, ww = 0, wh = 0;
    SDL_GetRendererOutputSize(SDL_GetRenderer(window_), &w, &h);
    SDL_GetWindowSize(window_, &ww, &wh);
    input_.setWindowGeometry(ww, wh, w, h);
    if (w > 0 && h > 0) eng::Director::getInstance()->setFrameSize(static_cast<float>(w), static_cast<float>(h));
}

void WindowBackend::setBackground(bool background) { input_.setBackground(background); }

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

void WindowBackend::pollEvents(eng::EventDispatcher& queue) {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e, queue);
}

void WindowBackend::handleEvent(const SDL_Event& e, eng::EventDispatcher& queue) {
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
        case SDL_WINDOWEVENT_EXPOSED:
            // Uncovered: the last frame is shown again even on a screen that stands still.
            eng::Director::getInstance()->requestRedraw();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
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
            if (!e.key.repeat) {
                const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                PlayerPrefs::setFullscreen(!full);
            }
            break;
        }
        input_.handle(e, queue);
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
    default:
        input_.handle(e, queue);
        break;
    }
}

double WindowBackend::waitForNextFrame(eng::EventDispatcher& queue, double interval) {
    const double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    auto take = [&](const SDL_Event& e) {
        eng::frametrace::Scope t("wait: input handled");
        handleEvent(e, queue);
        queue.dispatchQueued();
    };
    Uint64 now = SDL_GetPerformanceCounter();
    // Without a present to wait in (the background draws nothing), the clock paces.
    const bool presented = presented_;
    presented_ = false;
    if (vsync_ && presented) {
        // The present has waited for the display; what came meanwhile goes now.
        SDL_Event e;
        while (SDL_PollEvent(&e)) take(e);
        checkVsync(now);
    } else {
        const Uint64 deadline = clock_.nextDeadline();
        const bool waits = now < deadline;
        while (now < deadline && !quit_) {
            const double remainingMs = static_cast<double>(deadline - now) * 1000.0 / frequency;
            SDL_Event e;
            if (remainingMs > 2.0) {
                // Most of the way asleep in the event wait, which returns early for input; it
                // may oversleep by a millisecond, so it stops short.
                const int timeoutMs = static_cast<int>(remainingMs - 1.5);
                const double before = eng::frametrace::enabled() ? eng::frametrace::nowMs() : 0;
                const bool got = SDL_WaitEventTimeout(&e, timeoutMs);
                if (eng::frametrace::enabled()) {
                    const double slept = eng::frametrace::nowMs() - before;
                    eng::frametrace::note("wait: event wait", slept);
                    if (!got && slept > timeoutMs + 1.0) eng::frametrace::note("wait: event wait overslept", slept - timeoutMs);
                }
                if (got) take(e);
            } else {
                // The last stretch in short sleeps, taking input between them. (Yielding
                // instead of sleeping was tried: under load a spinning thread is put behind
                // others for milliseconds, where a sleeper is woken first.)
                while (SDL_PollEvent(&e)) take(e);
                const double sleepUs = std::min(remainingMs * 1000.0 - 50.0, 250.0);
                if (sleepUs > 0) {
                    const double before = eng::frametrace::enabled() ? eng::frametrace::nowMs() : 0;
                    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(sleepUs)));
                    if (eng::frametrace::enabled()) {
                        const double slept = eng::frametrace::nowMs() - before;
                        eng::frametrace::note("wait: short sleeps", slept);
                        if (slept > sleepUs / 1000.0 + 0.3)
                            eng::frametrace::note("wait: a short sleep overslept", slept - sleepUs / 1000.0);
                    }
                }
            }
            now = SDL_GetPerformanceCounter();
        }
        if (!waits) {
            ++overran_;
        } else if (now >= deadline && wakeUs_.size() < 1000000) {
            // A wait cut short by quitting ends before its deadline and says nothing of the clock.
            wakeUs_.push_back(static_cast<double>(now - deadline) * 1e6 / frequency);
            eng::frametrace::note("wait: woke after the deadline", static_cast<double>(now - deadline) * 1e3 / frequency);
        }
        clock_.frameStarted(now);
        SDL_Event e;
        while (SDL_PollEvent(&e)) take(e);
        now = SDL_GetPerformanceCounter();
    }
    const double elapsed = static_cast<double>(now - lastFrame_) / frequency;
    lastFrame_ = now;
    (void)interval;
    // A long stall (a dragged window, a debugger) must not turn into one giant step.
    return std::min(elapsed, 0.25);
}

void WindowBackend::waitForInput(eng::EventDispatcher& queue) {
    eng::frametrace::Scope t("wait: idle");
    SDL_Event e;
    // The flag first, then the check: a post that came before the flag was set is seen here,
    // one after it pushes the wake event.
    g_idleWaiting = true;
    if (!eng::MainThread::hasPending() && !quit_) {
        if (wakeEvent_ == static_cast<Uint32>(-1)) {
            // No wake event to be had: look for posted work now and then.
            if (SDL_WaitEventTimeout(&e, 100)) handleEvent(e, queue);
        } else if (SDL_WaitEvent(&e)) {
            handleEvent(e, queue);
        }
    }
    g_idleWaiting = false;
    while (SDL_PollEvent(&e)) handleEvent(e, queue);
    queue.dispatchQueued();
    // A fresh schedule from now: the frame that follows is not late for having slept.
    const Uint64 now = SDL_GetPerformanceCounter();
    clock_.start(now);
    lastFrame_ = vsyncSince_ = now;
    vsyncFrames_ = 0;
    presented_ = false;
}

void WindowBackend::presentFrame() {
    presented_ = true;
    if (eng::Renderer* renderer = attachedRenderer()) renderer->present();
}

void WindowBackend::shutdown() {
    PlayerPrefs::setFullscreenHook(nullptr);
    eng::MainThread::setWakeHook(nullptr);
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
    // How precisely the clock woke, apart from what the drawing cost: one line for the figures.
    if (!wakeUs_.empty() || overran_ > 0) {
        std::vector<double> w = wakeUs_;
        std::sort(w.begin(), w.end());
        auto at = [&](double q) { return w.empty() ? 0.0 : w[std::min(w.size() - 1, static_cast<size_t>(q * static_cast<double>(w.size())))]; };
        eng::logInfo("window: %zu frames waited for their deadline and began %.0f us (median), %.0f us (p99), %.0f us "
                     "(max) after it; %ld frames' work ran past their deadline",
                     w.size(), at(0.5), at(0.99), w.empty() ? 0.0 : w.back(), overran_);
    }
    detachRenderer();
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
}

}  // namespace

std::unique_ptr<HostBackend> createWindowBackend() { return std::make_unique<WindowBackend>(); }

}  // namespace host
