// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A short line of text over whatever is on screen, gone by itself after a few seconds: for
// outcomes the player should see but need not answer (a picture saved, or not). A new notice
// replaces the one showing. Main thread only.

#include <string>

namespace eng {

class Node;

constexpr const char* kNoticeName = "notice";   // the notice's node in the running scene

// Shows `text` near the bottom of the design area for `seconds`, then fades it out. Without a
// running scene the text goes to the log only.
void showNotice(const std::string& text, float seconds = 3.f);

// The text of the notice on screen, or "" (tests, and screens that want to know); a text too
// long for one line is shown broken after a '/' or a space, and read back as it was given.
std::string currentNotice();

}  // namespace eng
