// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Pieces the desktop's own screens (the pause overlay, the settings screen) share: a dimmed
// backdrop that takes every touch, buttons drawn from the common pictures with a text of their
// own, the look of the button that has the keyboard's focus, and key-name tests.
//
// Thread contract: main thread only.

#include <functional>
#include <string>
#include <vector>

#include "engine/scene/Event.h"
#include "engine/ui/Widget.h"

namespace eng {
class Label;
class Node;
}  // namespace eng

namespace menukit {

constexpr const char* kTitleFont = "fonts/big_noodle_titling.ttf";

// A full-screen layer of black at `alpha` that swallows the touches it sees, so nothing under
// the screen reacts while it is up.
eng::Node* createBackdrop(uint8_t alpha);

// A button of `width` x `height` design points with `text` centred on it; `primary` picks the
// gold picture, otherwise blue. The click runs `onClick`.
eng::Button* createButton(const std::string& text, bool primary, float width, float height,
                          std::function<void()> onClick);
// The text label placed on a createButton button.
eng::Label* buttonLabel(eng::Button* button);

// Focused: full colour and a little larger; otherwise dimmed.
void showFocus(eng::Node* node, bool focused);

// On a screen that goes on with a tap anywhere (the title): Return, Space or the controller's A
// tap its middle, through the screen's own touch listener.
void tapOnKey(eng::Node* screen);

// Keys for a screen of buttons (the result screens): the arrows and Tab move the focus among
// `buttons` (null ones are left out; the first has it at the start, shown from the first key
// on), Return, Space or the
// controller's A press the focused one with a tap on it, through its own listener.
void attachButtonKeys(eng::Node* screen, std::vector<eng::Button*> buttons);

// True when `key` is the named key `name` (engine/scene/KeyNames.h).
bool isKey(eng::KeyCode key, const char* name);
// Return, keypad Enter or the controller's A: "do it".
bool isActivate(eng::KeyCode key);
// "Leave this screen": the back key (Backspace, the controller's Back, a phone's back key) or
// Escape. In a running battle Escape pauses instead (UIPause::attachTrigger).
bool isBack(eng::KeyCode key);

}  // namespace menukit
