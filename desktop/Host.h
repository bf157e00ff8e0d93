// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The desktop host: parses the host's options, brings up the engine layer (window or headless
// surface), calls the start-up hook and drives frames until the game ends or --frames is
// reached. Main thread only.

#include <functional>
#include <memory>
#include <string>

#include "desktop/HostOptions.h"

namespace host {

// The game's application hooks. `launched` runs once before the first frame (the start-up
// hook: design resolution, first scene, ...); false makes the host exit with 1.
// `enterBackground` / `enterForeground` are called by the window backend when the window is
// minimised or loses focus, and when it comes back. `exiting` runs once after the last frame,
// before the engine goes down, so the game can stop its worker threads while what they use
// still exists.
struct AppHooks {
    std::function<bool()> launched;
    std::function<void()> enterBackground;
    std::function<void()> enterForeground;
    std::function<void()> exiting;
};
// Without hooks the host shows a placeholder scene.
void setAppHooks(AppHooks hooks);
const AppHooks& appHooks();

// Saves the last drawn frame as a PNG at `path`; set by the renderer. The host calls it after
// drawing each frame named by --screenshot.
using ScreenshotHook = std::function<bool(const std::string& path)>;
void setScreenshotHook(ScreenshotHook hook);

// Called once for every frame --stats counts, with its frame time in seconds (FrameStats.h
// says what a frame's time is), right as the next frame begins; benchmarks read frames
// through it. The time the hook takes is counted in no frame. Null: none.
using FrameHook = std::function<void(long frame, double seconds)>;
void setFrameHook(FrameHook hook);

// Called by backends on background/foreground changes. Active touches are cancelled on the way
// out. With app hooks set, the hooks decide (the game stops and restarts the animation loop
// itself); without them the host stops and restarts it.
void enterBackground();
void enterForeground();

class HostBackend;
using BackendFactory = std::function<std::unique_ptr<HostBackend>(const HostOptions&)>;
// The headless backend or the SDL window, as --headless says.
std::unique_ptr<HostBackend> createDesktopBackend(const HostOptions& options);

// One run of the game, a frame at a time: start, then runFrame and waitForNextFrame in turn
// until runFrame says the run is over, then finish. The desktop loops over them; the browser
// calls runFrame from its display callback, where the wait is the browser's. Main thread only.
class HostLoop {
public:
    static constexpr int kRunning = -1;
    HostLoop();
    ~HostLoop();   // finishes a started run that was not finished
    HostLoop(const HostLoop&) = delete;
    HostLoop& operator=(const HostLoop&) = delete;

    // Everything before the first frame: paths, the home lock, the backend, the start-up hook.
    // Returns kRunning, or the exit status when the run ends here (--help, a bad option, ...).
    int start(const HostOptions& options, const BackendFactory& makeBackend);
    // One frame: input, step, draw, present, the bot. False (and nothing done) once the run is
    // over: --frames reached, the window closed, the game or the bot finished.
    bool runFrame();
    // Waits for the next frame as the backend paces it, taking input meanwhile.
    void waitForNextFrame();
    // After the last frame: statistics, the exit hook, the backend down, and (unless told
    // otherwise) the settings written on the way out waited for. Returns the status. The
    // browser waits for the writes elsewhere: they need its main thread, the caller's.
    int finish(bool waitForWrites = true);

private:
    struct State;
    std::unique_ptr<State> state_;
};

int runHost(int argc, char** argv);
// The loop itself, for tools that run the game headless with options they parsed.
int runWithOptions(const HostOptions& options);

}  // namespace host
