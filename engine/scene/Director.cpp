// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/scene/Director.h"

#include <algorithm>
#include <cassert>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/FrameTrace.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/scene/ActionManager.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Scheduler.h"

namespace eng {

// Steps the game one frame at a time and hands the screen from one scene to the next. A
// replacement scene waits in nextScene_ until drawFrame swaps it in, ahead of tasks, timers,
// actions and input, so those steps start with the new scene in place. The steps also report
// whether they did work, which decides whether the frame is drawn. The design and frame sizes feed
// one shared scale_ that both the viewport and the input conversion use, so it must be recomputed
// after either size changes.
Director* Director::getInstance() {
    // Never destroyed: nodes released during static destruction still reach the dispatcher.
    static Director* director = new Director();
    return director;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actionManager_(std::make_unique<ActionManager>()),
      eventDispatcher_(std::make_unique<EventDispatcher>()) {
    // The thread that creates the director counts as the main thread from here on, so the first
    // getInstance call belongs on that thread.
    if (!MainThread::isMainThread()) MainThread::markCurrent();
    updateScale();
}

Director::~Director() = default;

// --- geometry ------------------------------------------------------------------------------

void Director::setDesignResolutionSize(float width, float height) {
    assert(width > 0.f && height > 0.f);
    designSize_ = Size(width, height);
    updateScale();
}

void Director::setFrameSize(float widthPx, float heightPx) {
    // Clamping to one pixel keeps scale_ above zero for a 0 x 0 window; convertWindowToDesign
    // divides by it.
    frameSize_ = Size(std::max(1.f, widthPx), std::max(1.f, heightPx));
    updateScale();
    redraw_ = true;
}

void Director::updateScale() {
    // The smaller ratio lets the whole design area fit: 640 x 960 in a 1080 x 1920 window gives
    // min(1.6875, 2) = 1.6875.
    scale_ = std::min(frameSize_.width / designSize_.width, frameSize_.height / designSize_.height);
}

Rect Director::getViewportInPixels() const {
    const float w = designSize_.width * scale_;
    const float h = designSize_.height * scale_;
    // The leftover space is split evenly: in that 1080 x 1920 window the area is 1080 x 1620 at
    // (0, 150).
    return Rect((frameSize_.width - w) / 2.f, (frameSize_.height - h) / 2.f, w, h);
}

Vec2 Director::convertWindowToDesign(const Vec2& pixel) const {
    const Rect vp = getViewportInPixels();
    const float x = (pixel.x - vp.origin.x) / scale_;
    const float yDown = (pixel.y - vp.origin.y) / scale_;
    // Flips y from down to up. With the same sizes, pixel (540, 150) becomes (320, 960). A point
    // in the bars is not clamped and lands outside the design area.
    return {x, designSize_.height - yDown};
}

void Director::setAnimationInterval(double seconds) {
    if (seconds <= 0.0) {
        logError("Director: frame interval %g ignored (must be positive)", seconds);
        return;
    }
    animationInterval_ = seconds;
}

// --- scenes --------------------------------------------------------------------------------

void Director::runWithScene(Scene* scene) {
    assert(scene && "runWithScene of null");
    assert(!runningScene_ && "runWithScene with a scene already running: use replaceScene");
    // Where asserts are compiled out, a second call becomes an ordinary replacement at the next
    // frame.
    if (runningScene_) {
        replaceScene(scene);
        return;
    }
    scene->retain();
    runningScene_ = scene;
    scene->onEnter();
}

void Director::replaceScene(Scene* scene) {
    assert(scene && "replaceScene of null");
    if (!runningScene_) {
        runWithScene(scene);
        return;
    }
    // Retained before the old pending scene is released, so passing the same scene twice cannot
    // drop its last reference.
    scene->retain();
    if (nextScene_) nextScene_->release();
    nextScene_ = scene;
}

void Director::setNextScene() {
    if (!nextScene_) return;
    Scene* old = runningScene_;
    // The reference held by nextScene_ moves over with the pointer, so there is no retain here.
    // Both fields are set before the callbacks, so a replaceScene made from onExit or onEnter
    // waits for the next frame.
    runningScene_ = nextScene_;
    nextScene_ = nullptr;
    if (old) {
        old->onExit();
        old->cleanup();
        old->release();
    }
    runningScene_->onEnter();
}

void Director::purgeScene() {
    if (nextScene_) {
        nextScene_->release();
        nextScene_ = nullptr;
    }
    if (runningScene_) {
        Scene* old = runningScene_;
        runningScene_ = nullptr;
        old->onExit();
        old->cleanup();
        old->release();
    }
}

// --- the frame -----------------------------------------------------------------------------

void Director::drawFrame(float dt) {
    if (ended_) return;
    lastDt_ = dt;
    scheduler_->beginFrame();
    actionManager_->beginFrame();

    // Must be read before setNextScene clears nextScene_. Clearing redraw_ this early means a
    // requestRedraw made during the steps below survives to force the next frame.
    bool changed = redraw_ || nextScene_ != nullptr;
    redraw_ = false;
    {
        frametrace::Scope t("scene change");
        setNextScene();
    }
    {
        frametrace::Scope t("posted tasks");
        if (MainThread::runPending() > 0) changed = true;
    }
    {
        frametrace::Scope t("scheduler");
        scheduler_->update(dt);
    }
    {
        frametrace::Scope t("actions");
        actionManager_->update(dt);
    }
    {
        frametrace::Scope t("dispatch");
        eventDispatcher_->dispatchQueued();
    }
    // Read every frame, so activity is never carried over to a later frame.
    if (eventDispatcher_->takeActivity()) changed = true;
    if (scheduler_->didWork() || actionManager_->didWork()) changed = true;
    lastDrawn_ = changed || !drawOnChange_;
    if (renderer_ && beginFrame_ && lastDrawn_) {
        frametrace::Scope t("draw");
        beginFrame_(*renderer_);
        if (runningScene_) runningScene_->visit(*renderer_, AffineTransform::identity());
        endFrame_(*renderer_);
    }
    {
        frametrace::Scope t("release");
        // Drained after drawing, so objects autoreleased during the steps stay alive through the
        // visit.
        AutoreleasePool::current().drain();
    }
    ++totalFrames_;

    // Checked last, so an end() called from a handler still lets its frame finish. The second
    // drain frees what the scene's exit and cleanup autoreleased.
    if (endRequested_) {
        purgeScene();
        scheduler_->unscheduleAll();
        actionManager_->removeAllActions();
        AutoreleasePool::current().drain();
        ended_ = true;
    }
}

bool Director::needsNextFrame() const {
    return !drawOnChange_ || redraw_ || nextScene_ || endRequested_ || scheduler_->hasPendingWork() ||
           actionManager_->hasRunningActions() || MainThread::hasPending() || eventDispatcher_->queuedCount() > 0;
}

void Director::reset() {
    purgeScene();
    scheduler_->unscheduleAll();
    actionManager_->removeAllActions();
    // Runs before the listeners are removed so that fixed-priority ones still get the cancel.
    // Scene-graph listeners do not, because purgeScene has left no running scene to rank their
    // nodes.
    eventDispatcher_->cancelAllTouches();
    eventDispatcher_->removeAllEventListeners();
    AutoreleasePool::current().drain();
    renderer_ = nullptr;
    beginFrame_ = endFrame_ = nullptr;
    designSize_ = Size(640.f, 960.f);
    frameSize_ = Size(640.f, 960.f);
    updateScale();
    animationInterval_ = 1.0 / 60.0;
    displayStats_ = false;
    animating_ = true;
    endRequested_ = false;
    ended_ = false;
    drawOnChange_ = false;
    redraw_ = true;
    lastDrawn_ = false;
    totalFrames_ = 0;
    lastDt_ = 0.f;
}

}  // namespace eng
