// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/SdlInput.h"

#include <algorithm>
#include <cstdlib>

#include "desktop/Host.h"
#include "engine/scene/Director.h"
#include "engine/scene/Event.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/KeyNames.h"

namespace host {

namespace {

// Controller buttons as keys: the face buttons by their letters, the pad as the arrows (so menus
// and columns work alike), Start for pause; Back is the back key.
const char* controllerKeyName(Uint8 button) {
    switch (button) {
        case SDL_CONTROLLER_BUTTON_A: return "Pad A";
        case SDL_CONTROLLER_BUTTON_B: return "Pad B";
        case SDL_CONTROLLER_BUTTON_X: return "Pad X";
        case SDL_CONTROLLER_BUTTON_Y: return "Pad Y";
        case SDL_CONTROLLER_BUTTON_START: return "Pad Start";
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return "Left";
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return "Down";
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return "Up";
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return "Right";
        // Buttons without a name here, such as the shoulders, give nullptr, which queueNamedKey
        // drops. The Back button does not get this far, because handle treats it first.
        default: return nullptr;
    }
}

// Accepts a null or empty name as "no key", so callers can pass on the result of a name lookup
// unchecked.
void queueNamedKey(eng::EventDispatcher& queue, const char* name, bool pressed) {
    if (name && *name) queue.queueKey(eng::keyCodeForName(name), pressed);
}

}  // namespace

// Each pair is taken only when both of its values are positive; otherwise the last good size
// stays. With the initial 1s this keeps the divisions in toDesign and toWindow away from zero.
void SdlInput::setWindowGeometry(int widthPt, int heightPt, int widthPx, int heightPx) {
    if (widthPt > 0 && heightPt > 0) widthPt_ = widthPt, heightPt_ = heightPt;
    if (widthPx > 0 && heightPx > 0) widthPx_ = widthPx, heightPx_ = heightPx;
}

// Goes from points to pixels, then lets the director map pixels to the design area. In a window
// 800 points and 1600 pixels wide the factor is 2, so x = 100 becomes pixel 200.
eng::Vec2 SdlInput::toDesign(float windowX, float windowY) const {
    const float sx = static_cast<float>(widthPx_) / static_cast<float>(widthPt_);
    const float sy = static_cast<float>(heightPx_) / static_cast<float>(heightPt_);
    return eng::Director::getInstance()->convertWindowToDesign(eng::Vec2(windowX * sx, windowY * sy));
}

// Reverses toDesign. Design y grows upward and window y downward, hence the subtraction from the
// design height: with height 480, scale 2 and a viewport origin of 0, design y 100 gives pixel
// (480 - 100) * 2 = 760, which is point 380 at two pixels per point.
eng::Vec2 SdlInput::toWindow(const eng::Vec2& design) const {
    eng::Director* director = eng::Director::getInstance();
    const eng::Rect vp = director->getViewportInPixels();
    const float scale = director->getContentScale();
    const float px = vp.origin.x + design.x * scale;
    const float py = vp.origin.y + (director->getDesignResolutionSize().height - design.y) * scale;
    return {px * static_cast<float>(widthPt_) / static_cast<float>(widthPx_),
            py * static_cast<float>(heightPt_) / static_cast<float>(heightPx_)};
}

// Maps SDL's finger id to the small touch id used by the engine. Without `create` an unknown
// finger gives -1, which tells handle to drop the event.
int SdlInput::fingerId(SDL_FingerID finger, bool create) {
    auto it = fingers_.find(finger);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    const int id = nextFinger_++;
    // Wraps to 1 and not 0, because 0 is the mouse's touch id; the ids handed out run from 1 to
    // 1000000.
    if (nextFinger_ > 1000000) nextFinger_ = 1;
    fingers_[finger] = id;
    return id;
}

void SdlInput::setBackground(bool background) {
    if (background == background_) return;
    background_ = background;
    if (background) {
        cancelAll(*eng::Director::getInstance()->getEventDispatcher());
        enterBackground();
    } else {
        enterForeground();
    }
}

void SdlInput::cancelAll(eng::EventDispatcher& queue) {
    if (mouseDown_) queue.queueTouch(eng::TouchPhase::Cancelled, kMouseTouchId, eng::Vec2());
    // With the flag down, further motion and the button's release are swallowed until the next
    // press, so a cancelled touch does not also get an Ended.
    mouseDown_ = false;
    // A finger still on the glass has no id after this; its later motion and lift are dropped
    // until it goes down again.
    fingers_.clear();
}

// True means the event was recognised, even if nothing was queued for it, as with a key repeat or
// a right click. Only event types without a case return false.
bool SdlInput::handle(const SDL_Event& e, eng::EventDispatcher& queue) {
    switch (e.type) {
    case SDL_KEYDOWN:
        if (e.key.keysym.sym == SDLK_BACKSPACE || e.key.keysym.sym == SDLK_AC_BACK) {
            // Returns even for a repeat, so that a held Backspace does not fall through to the
            // named keys below.
            if (!e.key.repeat) queue.queueKey(eng::kKeyBack, true);
            return true;
        }
        // A held key repeats; a column key must not tap again.
        if (!e.key.repeat) queueNamedKey(queue, SDL_GetKeyName(e.key.keysym.sym), true);
        return true;
    case SDL_KEYUP:
        if (e.key.keysym.sym == SDLK_BACKSPACE || e.key.keysym.sym == SDLK_AC_BACK) {
            queue.queueKey(eng::kKeyBack, false);
            return true;
        }
        queueNamedKey(queue, SDL_GetKeyName(e.key.keysym.sym), false);
        return true;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const bool pressed = e.type == SDL_CONTROLLERBUTTONDOWN;
        if (e.cbutton.button == SDL_CONTROLLER_BUTTON_BACK) {
            queue.queueKey(eng::kKeyBack, pressed);
        } else {
            queueNamedKey(queue, controllerKeyName(e.cbutton.button), pressed);
        }
        return true;
    }
    case SDL_MOUSEBUTTONDOWN:
        // SDL also synthesises mouse events from touches, marked SDL_TOUCH_MOUSEID. Taking them
        // would report one finger twice, as the mouse and as itself.
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return true;
        mouseDown_ = true;
        queue.queueTouch(eng::TouchPhase::Began, kMouseTouchId,
                         toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        return true;
    case SDL_MOUSEMOTION:
        // Movement without the button held is no touch, so hovering queues nothing.
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return true;
        queue.queueTouch(eng::TouchPhase::Moved, kMouseTouchId,
                         toDesign(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        return true;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) return true;
        mouseDown_ = false;
        queue.queueTouch(eng::TouchPhase::Ended, kMouseTouchId,
                         toDesign(static_cast<float>(e.button.x), static_cast<float>(e.button.y)));
        return true;
    case SDL_MOUSEWHEEL: {
        // A notch of the wheel is a key of its own: the screens that scroll by steps (the level
        // select, the shelf) take it like Up and Down, and nothing else hears of it.
        const int y = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        // A purely sideways scroll has y = 0 and is used up without a key.
        if (y == 0) return true;
        const char* name = y > 0 ? "Wheel Up" : "Wheel Down";
        // SDL sends no release for a wheel, so each notch queues its own press and release. At
        // most five are queued per event: y = -8 gives five "Wheel Down" pairs.
        for (int notch = 0; notch < std::min(std::abs(y), 5); ++notch) {
            queueNamedKey(queue, name, true);
            queueNamedKey(queue, name, false);
        }
        return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        // Only a finger going down may create an id, so a motion or lift without a known start is
        // ignored.
        const int id = fingerId(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (id < 0) return true;
        // Finger positions are fractions of the window, so they are scaled to points first: 0.5 in
        // an 800 point window is 400.
        const eng::Vec2 at = toDesign(e.tfinger.x * static_cast<float>(widthPt_), e.tfinger.y * static_cast<float>(heightPt_));
        const eng::TouchPhase phase = e.type == SDL_FINGERDOWN   ? eng::TouchPhase::Began
                                      : e.type == SDL_FINGERUP ? eng::TouchPhase::Ended
                                                               : eng::TouchPhase::Moved;
        queue.queueTouch(phase, id, at);
        // Forgotten only after its Ended is queued; if SDL uses the same finger id again, the next
        // press gets a new touch id.
        if (e.type == SDL_FINGERUP) fingers_.erase(e.tfinger.fingerId);
        return true;
    }
    default:
        return false;
    }
}

}  // namespace host
