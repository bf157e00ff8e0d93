// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// SDL's pointer and key events turned into engine input, shared by the window and the headless
// backend so that an event pushed into SDL's queue (the autoplay bot, a benchmark, a script's
// key press) takes exactly the path of a player's. Main thread only.
//
//   mouse (left button)      touch id 0, while the button is down
//   finger n                 touch ids from 1 up, in the order the fingers went down
//   Backspace, AC Back       the phone's back key (pressed on key down, released on key up);
//                            Escape is a named key of its own (it pauses a battle)
//   any other key            a named key (engine/scene/KeyNames.h) by SDL's key name ("D",
//                            "Left", "Space"); key repeats are dropped
//   controller buttons       named keys "Pad A", "Pad B", "Pad X", "Pad Y", "Pad Start"; the
//                            pad as "Left" "Down" "Up" "Right"; Back as the back key
//
// Positions in events are window points (fingers: fractions of the window), converted to
// design points through the director's geometry.

#include <SDL.h>

#include <map>

#include "engine/base/Geometry.h"

namespace eng {
class EventDispatcher;
}

namespace host {

class SdlInput {
public:
    // The window's size in points and its drawable size in pixels; both equal headless.
    void setWindowGeometry(int widthPt, int heightPt, int widthPx, int heightPx);
    // Queues the engine input `e` stands for; false when `e` is not input this class handles.
    bool handle(const SDL_Event& e, eng::EventDispatcher& queue);
    // The window lost the input (background): the mouse touch is cancelled, fingers forgotten.
    void cancelAll(eng::EventDispatcher& queue);
    // The app goes to the background or comes back: a change only, so a repeated focus event
    // does not stop or restart the game twice. Going out cancels this input's touches first.
    void setBackground(bool background);

    // Window points <-> design points.
    eng::Vec2 toDesign(float windowX, float windowY) const;
    eng::Vec2 toWindow(const eng::Vec2& design) const;
    int windowWidth() const { return widthPt_; }
    int windowHeight() const { return heightPt_; }

    static constexpr int kMouseTouchId = 0;   // fingers get ids from 1 up

private:
    int fingerId(SDL_FingerID finger, bool create);

    int widthPt_ = 1, heightPt_ = 1, widthPx_ = 1, heightPx_ = 1;
    bool mouseDown_ = false;
    std::map<SDL_FingerID, int> fingers_;
    int nextFinger_ = 1;
    bool background_ = false;
};

}  // namespace host
