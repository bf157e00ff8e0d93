#pragma once
// What the host loop needs of a platform backend: the headless one (HeadlessBackend.cpp) or the
// SDL window (WindowBackend.cpp). Main thread only.
//
// The loop, per frame:  pollEvents -> (if animating) Director::drawFrame(dt) -> presentFrame,
// with dt from nextFrameDelta; it ends when wantsQuit() or the director has ended.

#include <memory>

#include "desktop/HostOptions.h"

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
    // Queues the input that arrived since the last call (design coordinates; see
    // EventDispatcher::queueTouch and Director::convertWindowToDesign).
    virtual void pollEvents(eng::EventDispatcher& queue) = 0;
    // Waits as long as the backend paces frames and returns the frame time to step by: the
    // headless backend returns `interval` at once (a software clock), a window measures real time.
    virtual double nextFrameDelta(double interval) = 0;
    // Shows the frame just drawn (no-op headless).
    virtual void presentFrame() = 0;
    virtual void shutdown() = 0;
    // The user closed the window (or the input ran out, headless with nothing else to do).
    virtual bool wantsQuit() const = 0;
};

std::unique_ptr<HostBackend> createHeadlessBackend();
// Defined in WindowBackend.cpp; returns null when this build has no window support.
std::unique_ptr<HostBackend> createWindowBackend();

}  // namespace host
