// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The headless backend: no window, no real time. Frames are stepped on a software clock, so a
// run with the same options and input script is the same run every time. SDL's event queue is
// still read (its events subsystem needs no display), so pushed events reach the game the way
// a player's reach the window; the frame is the window, one pixel a point.
#include "desktop/Host.h"
#include "desktop/HostBackend.h"
#include "desktop/RendererSetup.h"
#include "desktop/SdlInput.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"

namespace host {

namespace {

class HeadlessBackend : public HostBackend {
public:
    bool init(const HostOptions& options) override {
        eng::Director* director = eng::Director::getInstance();
        if (options.sizeWidth > 0)
            director->setFrameSize(static_cast<float>(options.sizeWidth),
                                   static_cast<float>(options.sizeHeight));
        const eng::Size frame = director->getFrameSize();
        width_ = static_cast<int>(frame.width);
        height_ = static_cast<int>(frame.height);
        input_.setWindowGeometry(width_, height_, width_, height_);
        if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
            eng::logError("headless: cannot start SDL events (%s)", SDL_GetError());
            return false;
        }
        events_ = true;
        return attachOffscreenRenderer();
    }
    void pollEvents(eng::EventDispatcher& queue) override {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handleEvent(e, queue);
    }
    void handleEvent(const SDL_Event& e, eng::EventDispatcher& queue) override {
        if (e.type == SDL_QUIT) quit_ = true;
        input_.handle(e, queue);
    }
    double waitForNextFrame(eng::EventDispatcher& queue, double interval) override {
        pollEvents(queue);
        queue.dispatchQueued();
        return interval;
    }
    void presentFrame() override {}
    void setBackground(bool background) override { input_.setBackground(background); }
    void shutdown() override {
        detachRenderer();
        if (events_) SDL_QuitSubSystem(SDL_INIT_EVENTS);
        events_ = false;
    }
    bool wantsQuit() const override { return quit_; }
    bool paced() const override { return false; }
    eng::Vec2 designToWindow(const eng::Vec2& design) const override { return input_.toWindow(design); }
    eng::Size windowSize() const override {
        return {static_cast<float>(width_), static_cast<float>(height_)};
    }
    Uint32 windowId() const override { return 0; }

private:
    SdlInput input_;
    int width_ = 640, height_ = 960;
    bool events_ = false;
    bool quit_ = false;
};

}  // namespace

std::unique_ptr<HostBackend> createHeadlessBackend() {
    return std::make_unique<HeadlessBackend>();
}

}  // namespace host
