// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/render/SpriteSheet.h"

#include <pugixml.hpp>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace eng {

namespace {

// A plist dictionary lists <key> elements each followed by its value element.
pugi::xml_node dictValue(pugi::xml_node dict, const char* key) {
    // Looks at direct children only, so a key of the same name inside a nested dictionary is not
    // matched. With duplicate keys the first one wins.
    for (pugi::xml_node child = dict.first_child(); child; child = child.next_sibling()) {
        if (std::strcmp(child.name(), "key") == 0 && std::strcmp(child.child_value(), key) == 0) {
            // The value is the next element, with text or other nodes in between stepped over. A
            // key that closes its dictionary gives a null node.
            pugi::xml_node value = child.next_sibling();
            while (value && value.type() != pugi::node_element) value = value.next_sibling();
            return value;
        }
    }
    // A null pugixml node can be searched and read like an empty one, so callers may chain lookups
    // and test only the final result.
    return {};
}

// Leaves `out` untouched on failure, which lets callers put a default there first and ignore the
// result.
bool readNumber(pugi::xml_node node, float& out) {
    if (!node) return false;
    const char* name = node.name();
    if (std::strcmp(name, "integer") != 0 && std::strcmp(name, "real") != 0 &&
        std::strcmp(name, "string") != 0) {
        return false;
    }
    const char* text = node.child_value();
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // `end == text` means no number was found. Text after a number is ignored, so "12px" reads as
    // 12, while "inf" and "nan", which strtod accepts, are refused here.
    if (end == text || !std::isfinite(value)) return false;
    out = static_cast<float>(value);
    return true;
}

bool readBool(pugi::xml_node node, bool fallback) {
    // A property list writes a flag as the element name itself, <true/> or <false/>, so there is
    // no text to read. Other elements give the fallback.
    if (!node) return fallback;
    if (std::strcmp(node.name(), "true") == 0) return true;
    if (std::strcmp(node.name(), "false") == 0) return false;
    return fallback;
}

bool readNumbers(pugi::xml_node node, float* values, int count) {
    // `values` must have room for `count` floats and may be partly overwritten when this returns
    // false.
    return node && std::strcmp(node.name(), "string") == 0 &&
           parsePlistNumbers(node.child_value(), values, count);
}

bool plausible(const SheetFrame& f) {
    constexpr float kLimit = 1 << 16;   // beyond any picture we can load
    const float all[] = {f.x, f.y, f.width, f.height, f.originalWidth, f.originalHeight};
    for (float v : all) {
        // Written as a negated range test so that NaN, for which every comparison is false, is
        // refused too.
        if (!(v >= 0 && v <= kLimit)) return false;
    }
    // Offsets are measured from a centre and may be negative, so only their magnitude is limited.
    return std::fabs(f.offsetX) <= kLimit && std::fabs(f.offsetY) <= kLimit;
}

// The keys a rectangle-style frame is read from; they differ between format versions.
struct RectKeys {
    const char* rect;
    const char* offset;
    const char* sourceSize;
};

// A frame given as a "{{x,y},{w,h}}" rectangle with an optional offset and original size
// (formats 1 to 3).
bool readRectFrame(pugi::xml_node dict, const RectKeys& keys, bool rotated, SheetFrame& f) {
    // Numbers go through local arrays because a failed parse can leave some of them written; the
    // frame is filled only from complete sets.
    float r[4];
    float p[2];
    // The rectangle is the one required entry. A missing or malformed offset or original size
    // falls back to a default.
    if (!readNumbers(dictValue(dict, keys.rect), r, 4)) return false;
    f.rotated = rotated;
    if (readNumbers(dictValue(dict, keys.offset), p, 2)) {
        f.offsetX = p[0];
        f.offsetY = p[1];
    }
    f.x = r[0];
    f.y = r[1];
    f.width = r[2];
    f.height = r[3];
    // Without a source size the picture counts as untrimmed. For example, "{{2,4},{30,20}}" gives
    // x 2, y 4 and a 30 x 20 original; adding a source size of "{40,40}" changes only the
    // original, to 40 x 40.
    f.originalWidth = f.width;
    f.originalHeight = f.height;
    if (readNumbers(dictValue(dict, keys.sourceSize), p, 2)) {
        f.originalWidth = p[0];
        f.originalHeight = p[1];
    }
    return true;
}

bool readFrame(pugi::xml_node dict, int format, SheetFrame& f) {
    switch (format) {
    case 0:
        // A false return can leave `f` partly filled, so the caller must discard it.
        if (!readNumber(dictValue(dict, "x"), f.x) || !readNumber(dictValue(dict, "y"), f.y) ||
            !readNumber(dictValue(dict, "width"), f.width) ||
            !readNumber(dictValue(dict, "height"), f.height)) {
            return false;
        }
        // The results of the optional reads are ignored on purpose: a failed one keeps the zero
        // offset or, further down, the trimmed size assigned just before it.
        readNumber(dictValue(dict, "offsetX"), f.offsetX);
        readNumber(dictValue(dict, "offsetY"), f.offsetY);
        f.originalWidth = f.width;
        f.originalHeight = f.height;
        readNumber(dictValue(dict, "originalWidth"), f.originalWidth);
        readNumber(dictValue(dict, "originalHeight"), f.originalHeight);
        // A negative original size is taken by magnitude: -32 becomes 32, where plausible() would
        // otherwise refuse the frame.
        f.originalWidth = std::fabs(f.originalWidth);
        f.originalHeight = std::fabs(f.originalHeight);
        return true;
    case 1:
    case 2:
        // Format 1 has no rotation here: the `format == 2` test comes first, so a "rotated" key in
        // such a sheet is not even looked up.
        return readRectFrame(dict, {"frame", "offset", "sourceSize"},
                             format == 2 && readBool(dictValue(dict, "rotated"), false), f);
    case 3:
        return readRectFrame(dict, {"textureRect", "spriteOffset", "spriteSourceSize"},
                             readBool(dictValue(dict, "textureRotated"), false), f);
    default:
        return false;
    }
}

}  // namespace

bool parsePlistNumbers(const std::string& text, float* values, int count) {
    // Braces, commas, spaces and tabs are plain separators and their nesting is not checked, so
    // "{{1,2},{3,4}}" and "1 2 3 4" give the same four numbers. Any other character, a line break
    // included, fails the parse.
    int found = 0;
    const char* s = text.c_str();
    while (*s) {
        if ((*s >= '0' && *s <= '9') || *s == '-' || *s == '+' || *s == '.') {
            // Tested before the write, so a surplus number fails the parse instead of running past
            // the end of `values`.
            if (found == count) return false;
            char* end = nullptr;
            const double value = std::strtod(s, &end);
            // A lone "-" or "." converts nothing and leaves `end` at `s`; without this test the
            // loop would never advance.
            if (end == s || !std::isfinite(value)) return false;
            values[found++] = static_cast<float>(value);
            s = end;
        } else if (*s == '{' || *s == '}' || *s == ',' || *s == ' ' || *s == '\t') {
            ++s;
        } else {
            return false;
        }
    }
    // Too few numbers fail as well: "{1,2}" read with a count of 4 returns false with two values
    // already written.
    return found == count;
}

bool parseSpriteSheet(const char* text, size_t size, SpriteSheet& out, std::string& error,
                      std::vector<std::string>* warnings) {
    // Starts from an empty sheet, so reusing `out` does not mix in frames from an earlier parse.
    out = SpriteSheet{};
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text, size);
    if (!parsed) {
        error = std::string("XML error at offset ") + std::to_string(parsed.offset) + ": " +
                parsed.description();
        return false;
    }
    pugi::xml_node root = doc.child("plist").child("dict");
    if (!root) {
        error = "not a property list with a dictionary";
        return false;
    }
    pugi::xml_node frames = dictValue(root, "frames");
    if (!frames || std::strcmp(frames.name(), "dict") != 0) {
        error = "no \"frames\" dictionary";
        return false;
    }
    pugi::xml_node meta = dictValue(root, "metadata");
    // Stays 0 when the metadata or its format entry is missing, so such a sheet is read as format
    // 0.
    float format = 0;
    if (meta) {
        readNumber(dictValue(meta, "format"), format);
        // When both names are present, realTextureFileName takes precedence.
        pugi::xml_node file = dictValue(meta, "realTextureFileName");
        if (!file) file = dictValue(meta, "textureFileName");
        if (file) out.textureFile = file.child_value();
    }
    // Checked while still a float, so 2.5 is refused rather than cut to 2, and the cast to int
    // below sees only 0, 1, 2 or 3.
    if (format < 0 || format > 3 || format != std::floor(format)) {
        error = "unknown sheet format " + std::to_string(format);
        return false;
    }
    out.format = static_cast<int>(format);

    // Moves from key to key, passing over the values between them. Frames keep the order of the
    // sheet, and a repeated name gives repeated entries.
    for (pugi::xml_node key = frames.child("key"); key; key = key.next_sibling("key")) {
        pugi::xml_node value = key.next_sibling();
        while (value && value.type() != pugi::node_element) value = value.next_sibling();
        SheetFrame frame;
        frame.name = key.child_value();
        // The order matters: readFrame fills the frame, and plausible() then judges what was read.
        if (!value || std::strcmp(value.name(), "dict") != 0 || frame.name.empty() ||
            !readFrame(value, out.format, frame) || !plausible(frame)) {
            // One bad frame does not fail the sheet. The name reported may be empty, as that is
            // one of the reasons for skipping.
            if (warnings) warnings->push_back(frame.name);
            continue;
        }
        out.frames.push_back(std::move(frame));
    }
    return true;
}

}  // namespace eng
