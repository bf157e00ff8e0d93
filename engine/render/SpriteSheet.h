// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Sprite sheets in the property-list format that sprite packers export: a "frames" dictionary
// of frame name -> placement, and a "metadata" dictionary naming the sheet's picture. Formats
// 0 to 3 of that layout are understood. Parsing is a pure function of the text (fuzzed); the
// sprite-frame cache turns the result into frames over a texture.
#include <string>
#include <vector>

namespace eng {

struct SheetFrame {
    std::string name;
    // The frame's pixels in the sheet picture, in pixels from its top-left corner. width and
    // height are the frame as displayed: a rotated frame occupies height x width in the sheet,
    // turned 90 degrees clockwise.
    float x = 0, y = 0, width = 0, height = 0;
    bool rotated = false;
    // Where the trimmed rectangle's centre sits relative to the centre of the untrimmed
    // picture, in points with y pointing up.
    float offsetX = 0, offsetY = 0;
    float originalWidth = 0, originalHeight = 0;   // the untrimmed picture
};

struct SpriteSheet {
    int format = 0;
    std::string textureFile;   // from the metadata, relative to the sheet's folder; may be ""
    std::vector<SheetFrame> frames;
};

// False (with the reason in `error`) for text that is not such a sheet; frames whose entries
// are malformed are skipped and named in `warnings`.
bool parseSpriteSheet(const char* text, size_t size, SpriteSheet& out, std::string& error,
                      std::vector<std::string>* warnings = nullptr);

// Parses "{a,b}" and "{{a,b},{c,d}}" as the format writes points, sizes and rectangles.
bool parsePlistNumbers(const std::string& text, float* values, int count);

}  // namespace eng
