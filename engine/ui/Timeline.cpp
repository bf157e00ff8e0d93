// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/ui/Timeline.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/Node.h"

namespace eng {

namespace {

// Plays key-framed changes of position, scale, rotation, opacity, colour and visibility on a tree
// of named nodes. step turns elapsed time into whole frames at 60 per second, and showFrame writes
// each track's value for a frame to its node. The goto methods set the range and playing state
// that step works with, and reachedFrame ends or continues playback and calls the last-frame
// callback. The parsed description is shared and never changed; each Timeline keeps its own
// playback state.
constexpr double kFrameEpsilon = 1e-4;   // float frame times that should land on a frame do

float eased(Ease ease, float t) {
    switch (ease) {
    case Ease::Step: return 0.f;
    case Ease::In: return t * t;
    case Ease::Out: return 1.f - (1.f - t) * (1.f - t);
    case Ease::InOut: return t < 0.5f ? 2.f * t * t : 1.f - 2.f * (1.f - t) * (1.f - t);
    case Ease::Linear: break;
    }
    return t;
}

// The track's values at `frame`: held before the first and after the last key frame.
void valueAt(const TimelineTrack& track, int frame, float out[3]) {
    const auto& keys = track.frames;
    // Finds the first key frame after `frame`, which works only while the list is sorted.
    auto next = std::upper_bound(keys.begin(), keys.end(), frame,
                                 [](int f, const KeyFrame& k) { return f < k.frame; });
    if (next == keys.begin()) {
        std::copy(next->value, next->value + 3, out);
        return;
    }
    const KeyFrame& from = *(next - 1);
    if (next == keys.end() || from.frame == frame) {
        std::copy(from.value, from.value + 3, out);
        return;
    }
    // The divisor is at least 1, since next lies after `frame` and from does not. Between 0 at
    // frame 10 and 100 at frame 20, frame 15 gives 50 with Linear and 25 with In.
    const float t = eased(from.ease, static_cast<float>(frame - from.frame) / static_cast<float>(next->frame - from.frame));
    for (int i = 0; i < 3; ++i) out[i] = from.value[i] + (next->value[i] - from.value[i]) * t;
}

uint8_t toByte(float v) { return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)); }

}  // namespace

// Searches depth first, a node before its children, so the first of several nodes with the same
// name is the one found.
Node* findNodeByName(Node* root, const std::string& name) {
    if (!root) return nullptr;
    if (root->getName() == name) return root;
    for (Node* child : root->getChildren()) {
        if (Node* found = findNodeByName(child, name)) return found;
    }
    return nullptr;
}

Timeline* Timeline::create(std::shared_ptr<const TimelineDesc> desc) {
    if (!desc) return nullptr;
    auto* timeline = new Timeline(std::move(desc));
    timeline->autorelease();
    return timeline;
}

// Members are initialised in the order of their declaration, so desc_ has to be declared ahead of
// end_ and speed_, which read it.
Timeline::Timeline(std::shared_ptr<const TimelineDesc> desc) : desc_(std::move(desc)), end_(desc_->duration), speed_(desc_->speed) {}

// Shares the description only; the range, loop flag, current frame and callback start afresh.
Timeline* Timeline::clone() const { return create(desc_); }

void Timeline::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    // A frame chosen before the action had a target was only remembered in current_; it is shown
    // now.
    showFrame(current_);
}

void Timeline::gotoFrameAndPlay(int startFrame, bool loop) { gotoFrameAndPlay(startFrame, desc_->duration, loop); }

void Timeline::gotoFrameAndPlay(int startFrame, int endFrame, bool loop) {
    // The end is clamped first because it limits the start: with a duration of 60, a request for
    // 50 to 90 plays 50 to 60, and 50 to 40 becomes the single frame 40.
    end_ = std::clamp(endFrame, 0, desc_->duration);
    start_ = std::clamp(startFrame, 0, end_);
    loop_ = loop;
    owed_ = 0;
    playing_ = true;
    showFrame(start_);
    // A range of one frame has nothing left to play once it is shown.
    if (start_ == end_ && !loop_) reachedFrame();
}

void Timeline::gotoFrameAndPause(int frame) {
    // The range and loop flag stay as they were, so resume goes on towards the earlier end.
    playing_ = false;
    owed_ = 0;
    showFrame(std::clamp(frame, 0, desc_->duration));
}

bool Timeline::play(const std::string& animationName, bool loop) {
    for (const TimelineRange& range : desc_->animations) {
        if (range.name == animationName) {
            gotoFrameAndPlay(range.start, range.end, loop);
            return true;
        }
    }
    return false;
}

void Timeline::resume() {
    // A range that has played to its end without looping stays stopped.
    if (current_ < end_ || loop_) playing_ = true;
}

void Timeline::step(float dt) {
    if (!playing_) return;
    // Counts frames due, with the fraction carried over: 1/30 s at speed 1 owes two frames, at
    // speed 0.5 one.
    owed_ += static_cast<double>(dt) * 60.0 * speed_;
    // Keep a reference: a last-frame callback may remove the node and with it this action.
    RefPtr<Timeline> hold(this);
    // Frames are shown one by one even after a long dt, so the last frame and its callback aren't
    // skipped. playing_ is tested each time because the callback may stop playback.
    while (playing_ && owed_ >= 1.0 - kFrameEpsilon) {
        owed_ = std::max(0.0, owed_ - 1.0);
        int next = current_ + 1;
        // The wrap takes a frame of its own: a looping range 10 to 12 shows 10, 11, 12, 10.
        if (current_ >= end_) {
            if (!loop_) break;
            next = start_;
        }
        showFrame(next);
        if (current_ == end_) reachedFrame();
    }
}

void Timeline::reachedFrame() {
    // Cleared before the callback, so that a range started from inside it keeps playing.
    if (!loop_) playing_ = false;
    if (lastFrame_) {
        auto callback = lastFrame_;   // may replace itself
        callback();
    }
}

void Timeline::update(float t) {
    // Maps a share of the whole duration to a frame, ignoring the playing range: 0.5 of 60 shows
    // frame 30. The last-frame callback isn't called on this path.
    showFrame(static_cast<int>(std::lround(std::clamp(t, 0.f, 1.f) * static_cast<float>(desc_->duration))));
}

void Timeline::showFrame(int frame) {
    current_ = frame;
    Node* root = getTarget();
    if (!root) return;
    for (const TimelineTrack& track : desc_->tracks) {
        // Looked up by name for each frame, so nodes added, removed or renamed during playback are
        // taken into account, and a track without a matching node is skipped.
        Node* node = track.target.empty() ? root : findNodeByName(root, track.target);
        if (!node) continue;
        float v[3];
        valueAt(track, frame, v);
        switch (track.property) {
        case TimelineProperty::Position: node->setPosition(Vec2(v[0], v[1])); break;
        case TimelineProperty::Scale:
            node->setScaleX(v[0]);
            node->setScaleY(v[1]);
            break;
        case TimelineProperty::Rotation: node->setRotation(v[0]); break;
        case TimelineProperty::Opacity: node->setOpacity(toByte(v[0])); break;
        case TimelineProperty::Color: node->setColor(Color3B(toByte(v[0]), toByte(v[1]), toByte(v[2]))); break;
        case TimelineProperty::Visible: node->setVisible(v[0] >= 0.5f); break;
        }
    }
}

}  // namespace eng
