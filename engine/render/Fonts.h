// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// TrueType text: which file a font name means, and text drawn into pictures.
//
// The game names its fonts by the files of its original art ("fonts/big_noodle_titling.ttf",
// "fonts/Dax-Medium.otf"); we ship free fonts instead and map those names onto them. Any other
// name is used as a file name; a name that resolves to nothing falls back to the text font.
//
// Thread contract: main thread only (SDL_ttf keeps shared state).
#include <string>

#include "engine/render/Image.h"

namespace eng {

constexpr const char* kDisplayFontFile = "fonts/BebasNeue-Regular.otf";
constexpr const char* kTextFontFile = "fonts/Lato-Medium.ttf";

// The resource name to open for `fontName` (before the file utility resolves it).
std::string fontFileFor(const std::string& fontName);
void addFontAlias(const std::string& fontName, const std::string& file);

struct TextMetrics {
    float width = 0;
    float height = 0;
};

// Size of `text` set in `fontName` at `size` points; lines are split at '\n'. Empty text
// measures 0 x 0. False when no font could be opened (logged once per font and size).
bool measureText(const std::string& fontName, float size, const std::string& text, TextMetrics& out);
// Draws `text` white on transparent (the drawing tints it). False for empty text or no font.
// align: 0 left, 1 centre, 2 right, for the lines of a multi-line text.
bool renderText(const std::string& fontName, float size, const std::string& text, Image& out, int align = 0);

// Closes every open font (the cache reopens on demand).
void closeFonts();

}  // namespace eng
