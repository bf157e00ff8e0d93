// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The notice that the game plays without sound, shown at the foot of the title screen and the
// level select when the machine has no sound device. The host finds that out once at start-up
// and says so here.
//
// Thread contract: main thread only.

namespace eng {
class Node;
}

namespace SoundNotice {

constexpr const char* kText = "No sound device \u2014 playing without sound";

void setNoSoundDevice(bool none);
bool noSoundDevice();
// Adds the notice to `screen` when there is no sound device; its node, or null.
eng::Node* attach(eng::Node* screen, float y = 104.f);   // the band's lower edge

}  // namespace SoundNotice
