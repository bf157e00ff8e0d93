// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The director: one per process. It owns the scheduler, the action manager and the event
// dispatcher, keeps the running scene and the screen geometry, and runs one frame at a time.
//
// One frame, drawFrame(dt), in this order:
//   1. a scene passed to replaceScene since the last frame becomes the running scene (the old
//      one exits, is cleaned up and released);
//   2. MainThread::runPending (work handed over by worker threads);
//   3. the scheduler: per-frame updates, then timers;
//   4. the action manager;
//   5. dispatch of the input queued since the last frame;
//   6. drawing, if a renderer is set: renderer.beginFrame(), the running scene's visit,
//      renderer.endFrame();
//   7. the autorelease pool is drained;
//   8. after end(): the running scene exits and is released, and isEnded() turns true.
// The host calls drawFrame with real elapsed time (or fixed 1/60 s steps when headless); tests
// call it with an explicit dt.
//
// Screen geometry: the design resolution is shown whole ("show all"): scale =
// min(frameW / designW, frameH / designH), the design area centred in the window with bars on
// the other axis. The visible size is then the design size and the visible origin (0, 0).
//
// Main thread only.

#include <cstddef>
#include <memory>

#include "engine/base/Geometry.h"

namespace eng {

class ActionManager;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

class Director {
public:
    static Director* getInstance();

    Scheduler* getScheduler() const { return scheduler_.get(); }
    ActionManager* getActionManager() const { return actionManager_.get(); }
    EventDispatcher* getEventDispatcher() const { return eventDispatcher_.get(); }

    // --- geometry ---------------------------------------------------------------------------
    void setDesignResolutionSize(float width, float height);
    Size getDesignResolutionSize() const { return designSize_; }
    // The window's drawable size in pixels (default 640 x 960).
    void setFrameSize(float widthPx, float heightPx);
    Size getFrameSize() const { return frameSize_; }
    Size getWinSize() const { return designSize_; }
    Size getVisibleSize() const { return designSize_; }
    Vec2 getVisibleOrigin() const { return {0.f, 0.f}; }
    // Pixels per design point.
    float getContentScale() const { return scale_; }
    // Where the design area lands in the window, in pixels (origin top left, y down).
    Rect getViewportInPixels() const;
    // A window point (pixels, origin top left) to design points (origin lower left).
    Vec2 convertWindowToDesign(const Vec2& pixel) const;

    // --- loop -------------------------------------------------------------------------------
    void setAnimationInterval(double seconds);   // default 1/60
    double getAnimationInterval() const { return animationInterval_; }
    void setDisplayStats(bool show) { displayStats_ = show; }
    bool isDisplayStats() const { return displayStats_; }
    // The host stops calling drawFrame while the animation is stopped (the app in the background).
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    void drawFrame(float dt);
    uint64_t getTotalFrames() const { return totalFrames_; }

    // --- drawing only what changed ----------------------------------------------------------
    // With draw-on-change on (a window), drawFrame still steps everything but draws only when
    // the frame may look different from the last one drawn: a scene change, a posted task, a
    // timer that fired or a per-frame update that is not quiet, an action stepped, an event
    // delivered (in the frame or since the last one), or requestRedraw. A static screen then
    // costs no drawing, and when needsNextFrame() is false the host may sleep until input
    // arrives or a worker posts (MainThread::setWakeHook). Off (the default: headless runs,
    // tests), every frame is drawn.
    void setDrawOnChange(bool on) { drawOnChange_ = on; }
    bool isDrawOnChange() const { return drawOnChange_; }
    // The next frame is drawn whatever changed: the window was resized or exposed, a capture
    // waits for a frame.
    void requestRedraw() { redraw_ = true; }
    // Whether the last drawFrame drew (and the host has a frame to show).
    bool lastFrameDrawn() const { return lastDrawn_; }
    // Whether anything will move without new input: a running action, a per-frame update that
    // is not quiet or a timer (of targets not paused), a task posted, a scene or redraw
    // pending. Always true with draw-on-change off.
    bool needsNextFrame() const;
    float getDeltaTime() const { return lastDt_; }

    // --- scenes -----------------------------------------------------------------------------
    // The first scene: becomes the running scene at once (it enters now).
    void runWithScene(Scene* scene);
    // Takes effect at the start of the next frame; calling it again before then replaces the
    // pending scene. Without a running scene it acts like runWithScene.
    void replaceScene(Scene* scene);
    Scene* getRunningScene() const { return runningScene_; }

    // Ends the application at the end of the current frame (or the next one, if called
    // between frames).
    void end() { endRequested_ = true; }
    bool isEndRequested() const { return endRequested_; }
    bool isEnded() const { return ended_; }

    // The drawing layer (engine/render) builds on this library, so this library cannot see its
    // types: setRenderer is a template so that the frame bracket (renderer.beginFrame() /
    // renderer.endFrame()) is compiled at the caller, where the renderer's type is complete. Not owned; pass nullptr
    // before destroying the renderer.
    template <typename R>
    void setRenderer(R* renderer) {
        renderer_ = renderer;
        beginFrame_ = [](Renderer& r) { static_cast<R&>(r).beginFrame(); };
        endFrame_ = [](Renderer& r) { static_cast<R&>(r).endFrame(); };
    }
    void setRenderer(std::nullptr_t) {
        renderer_ = nullptr;
        beginFrame_ = endFrame_ = nullptr;
    }
    Renderer* getRenderer() const { return renderer_; }

    // Back to the state of a fresh process (tests): the scene exits and is released, timers,
    // actions, listeners and queued input are dropped, geometry and flags return to defaults,
    // and the autorelease pool is drained.
    void reset();

private:
    Director();
    ~Director();
    void setNextScene();
    void purgeScene();
    void updateScale();

    std::unique_ptr<Scheduler> scheduler_;
    std::unique_ptr<ActionManager> actionManager_;
    std::unique_ptr<EventDispatcher> eventDispatcher_;
    Scene* runningScene_ = nullptr;   // retained
    Scene* nextScene_ = nullptr;      // retained
    Renderer* renderer_ = nullptr;    // not owned
    void (*beginFrame_)(Renderer&) = nullptr;
    void (*endFrame_)(Renderer&) = nullptr;

    Size designSize_{640.f, 960.f};
    Size frameSize_{640.f, 960.f};
    float scale_ = 1.f;
    double animationInterval_ = 1.0 / 60.0;
    bool displayStats_ = false;
    bool animating_ = true;
    bool endRequested_ = false;
    bool ended_ = false;
    bool drawOnChange_ = false;
    bool redraw_ = true;      // the first frame is always drawn
    bool lastDrawn_ = false;
    uint64_t totalFrames_ = 0;
    float lastDt_ = 0.f;
};

}  // namespace eng
