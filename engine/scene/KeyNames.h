// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Keys of a desktop keyboard or game controller, which have no platform key code of their own.
// The host names each key (the names the SDL key tables use: "D", "Left", "Space", and
// "Pad A" ... for controller buttons) and delivers it with a code from keyCodeForName; the game
// matches keys by name, so a binding stored as text survives any renumbering.
//
// Codes from kKeyNamedBase up are handed out in the order names are first seen; the platform's
// own codes (kKeyBack, ...) stay below it. Thread contract: any thread (one lock).

#include <string>

#include "engine/scene/Event.h"

namespace eng {

constexpr KeyCode kKeyNamedBase = 1000;

// The code for `name` (created on first use). Names are compared exactly; an empty name has
// no code and gives -1.
KeyCode keyCodeForName(const std::string& name);
// The name behind a code from keyCodeForName; empty for any other code.
std::string keyNameOf(KeyCode code);

}  // namespace eng
