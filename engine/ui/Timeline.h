// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A scene file's timeline, run on the node built from that file (node->runAction(timeline)).
// Key frames address nodes of the tree by name ("" is the node the timeline runs on). Time
// moves in whole frames at 60 per second (times the speed): each frame of time shows the next
// frame, so a key frame is reached on exactly its frame. Values between key frames follow the
// key frame's ease.
//
// A play covers a range of frames, looping or once; a play-once stops on its last frame, which
// it shows, and from then on isPlaying() is false. The timeline stays on its node when it
// stops, so it can be played again; it never ends by itself.
// Main thread only.
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Action.h"
#include "engine/ui/SceneFile.h"

namespace eng {

class Timeline : public Action {
public:
    static Timeline* create(std::shared_ptr<const TimelineDesc> desc);   // autoreleased
    Timeline* clone() const override;

    void startWithTarget(Node* target) override;
    bool isDone() const override { return false; }
    bool isResting() const override { return !playing_; }
    void step(float dt) override;
    // Shows the frame at progress t of the whole timeline (0 the first, 1 the last frame).
    void update(float t) override;

    void gotoFrameAndPlay(int startFrame, bool loop = true);   // to the last frame
    void gotoFrameAndPlay(int startFrame, int endFrame, bool loop);
    void gotoFrameAndPause(int frame);
    // Plays a named range of the file; false (nothing changes) for an unknown name.
    bool play(const std::string& animationName, bool loop);
    void pause() { playing_ = false; }
    void resume();
    bool isPlaying() const { return playing_; }

    int getCurrentFrame() const { return current_; }
    int getStartFrame() const { return start_; }
    int getEndFrame() const { return end_; }
    int getDuration() const { return desc_->duration; }
    void setTimeSpeed(float speed) { speed_ = speed > 0 ? speed : speed_; }
    float getTimeSpeed() const { return speed_; }
    bool isLooping() const { return loop_; }

    // Called each time the last frame of the range is shown (every pass when looping).
    void setLastFrameCallFunc(std::function<void()> callback) { lastFrame_ = std::move(callback); }

private:
    explicit Timeline(std::shared_ptr<const TimelineDesc> desc);
    void showFrame(int frame);
    void reachedFrame();

    std::shared_ptr<const TimelineDesc> desc_;
    int start_ = 0;
    int end_ = 0;
    int current_ = 0;
    bool loop_ = false;
    bool playing_ = false;
    float speed_ = 1;
    double owed_ = 0;   // frames of time not yet shown
    std::function<void()> lastFrame_;
};

// The node named `name` in the tree under `root`: the root itself, else depth first in
// children order; null when none.
Node* findNodeByName(Node* root, const std::string& name);

}  // namespace eng
