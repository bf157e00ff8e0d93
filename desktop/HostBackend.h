// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// What the host loop needs of a platform backend: the headless one (HeadlessBackend.cpp) or the
// SDL window (WindowBackend.cpp). Main thread only.
//
// The loop, per frame (Host.cpp):
//   pollEvents + dispatch        input that came while the last frame was drawn and shown
//   script input of the frame    queued for the frame's own dispatch (Director step 5)
//   Director::drawFrame(dt)      (only while animating)
//   presentFrame
//   waitForNextFrame             paces the window; input is dispatched the moment it arrives
//   (or waitForInput             when nothing on screen moves: sleeps until input)
// It ends when wantsQuit() or the director has ended.
//
// Both backends read SDL's event queue, so an event pushed into it from anywhere (the autoplay
// bot, a benchmark's thread) is handled exactly like a player's.

#include <SDL.h>

#include <memory>

#include "desktop/HostOptions.h"
#include "engine/base/Geometry.h"

namespace eng {
class EventDispatcher;
}

namespace host {

class HostBackend {
public:
    virtual ~HostBackend() = default;
    // Sets up the surface and tells the director its frame size. False: the host exits with 1
    // (the backend has logged why).
    virtual bool init(const HostOptions& options) = 0;
    // Queues the input waiting in SDL's queue now (design coordinates; see
    // EventDispatcher::queueTouch and Director::convertWindowToDesign). Does not dispatch.
    virtual void pollEvents(eng::EventDispatcher& queue) = 0;
    // Handles one event as if it had come from SDL's queue (scripts).
    virtual void handleEvent(const SDL_Event& event, eng::EventDispatcher& queue) = 0;
    // Returns when the next frame is due, and the frame time to step it by. While waiting,
    // each input event is queued and dispatched as it arrives, between frames. The headless
    // backend does not wait: it dispatches what is queued and returns `interval` (a software
    // clock); the window keeps 60 frames a second (FrameClock.h).
    virtual double waitForNextFrame(eng::EventDispatcher& queue, double interval) = 0;
    // Nothing on screen moves (Director::needsNextFrame is false) or the app is in the
    // background: sleeps until an event arrives or a worker posts to the main thread,
    // dispatches what came, and starts the frame schedule afresh from then. Only a paced
    // backend is asked to; the default just takes what is queued.
    virtual void waitForInput(eng::EventDispatcher& queue);
    // Shows the frame just drawn (no-op headless).
    virtual void presentFrame() = 0;
    // The app goes to the background or comes back (the window's focus, a script).
    virtual void setBackground(bool background) = 0;
    virtual void shutdown() = 0;
    // The user closed the window.
    virtual bool wantsQuit() const = 0;
    // True when frames are paced to real time (the window), false when unthrottled.
    virtual bool paced() const = 0;
    // Where a design point is in the coordinates SDL's events carry (window points), and the
    // window's size in points (finger events carry fractions of it).
    virtual eng::Vec2 designToWindow(const eng::Vec2& design) const = 0;
    virtual eng::Size windowSize() const = 0;
    // The SDL window id events name (0 headless).
    virtual Uint32 windowId() const = 0;
};

std::unique_ptr<HostBackend> createHeadlessBackend();
// Defined in WindowBackend.cpp; returns null when this build has no window support.
std::unique_ptr<HostBackend> createWindowBackend();

// The backend the running host loop uses, or null outside it (the autoplay bot and
// benchmarks reach the window geometry through it).
HostBackend* activeBackend();

}  // namespace host
