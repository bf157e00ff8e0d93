// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The shipped files the game cannot run without, checked once before the game starts: a
// damaged scene file would otherwise leave a screen empty and the game ending with nothing
// said. Main thread, after the resource root is set.

#include <string>
#include <vector>

namespace host {

// Resource names, relative to the resource root.
const std::vector<std::string>& requiredSceneFiles();

// True when every required scene file is there and parses, and the fonts load (checkFonts).
// Otherwise `error` names the first bad file (its path under the resource root) and what is
// wrong with it.
bool checkRequiredResources(std::string& error);
// The text and display fonts are readable font files; a dangling link (a copy made with cp -r
// of an installed game, whose fonts link to the system's) says how to copy instead.
bool checkFonts(std::string& error);

// True when the tables, once loaded, give the first level something to play: an empty or
// damaged music or level table would otherwise leave every level bouncing back to the map,
// and an autoplay run waiting for ever. Otherwise `error` says which level and table.
bool checkPlayableLevel(std::string& error);

}  // namespace host
