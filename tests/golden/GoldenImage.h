// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Comparing a drawn frame with its reviewed reference picture.
//
// A pixel matches when some pixel of the other picture within one pixel of it (its 3 x 3
// neighbourhood) has every colour channel within `tolerance`. The check runs both ways, so a
// thin line that appears and one that disappears both count. Edges that move by less than a
// pixel (another rasterisation of the same quads) and rounding in blending pass; a moved,
// missing, resized or recoloured picture does not.
//
// NB_GOLDEN_UPDATE=1 in the environment makes `checkGolden` write the drawn frame as the new
// reference instead of comparing (scripts/update_goldens.sh). On a failure the drawn frame and
// a side-by-side picture (reference | drawn | mismatches in red) go to golden-out/ in the
// working directory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/render/Image.h"

namespace golden {

constexpr int kTolerance = 24;             // per channel, of 255
constexpr double kMaxMismatched = 0.002;   // share of the pixels that may differ

inline bool near(const eng::Image& a, int ax, int ay, const eng::Image& b, int tolerance) {
    const uint8_t* p = a.pixel(ax, ay);
    for (int dy = -1; dy <= 1; ++dy) {
        const int by = ay + dy;
        if (by < 0 || by >= b.height) continue;
        for (int dx = -1; dx <= 1; ++dx) {
            const int bx = ax + dx;
            if (bx < 0 || bx >= b.width) continue;
            const uint8_t* q = b.pixel(bx, by);
            if (std::abs(p[0] - q[0]) <= tolerance && std::abs(p[1] - q[1]) <= tolerance &&
                std::abs(p[2] - q[2]) <= tolerance)
                return true;
        }
    }
    return false;
}

// Marks (as 1) every pixel that has no match in the other picture, either way. Same sizes.
inline std::vector<uint8_t> mismatchMask(const eng::Image& expected, const eng::Image& actual, int tolerance) {
    std::vector<uint8_t> mask(static_cast<size_t>(expected.width) * expected.height, 0);
    for (int y = 0; y < expected.height; ++y)
        for (int x = 0; x < expected.width; ++x)
            if (!near(actual, x, y, expected, tolerance) || !near(expected, x, y, actual, tolerance))
                mask[static_cast<size_t>(y) * expected.width + x] = 1;
    return mask;
}

inline eng::Image sideBySide(const eng::Image& expected, const eng::Image& actual, const std::vector<uint8_t>& mask) {
    eng::Image out;
    out.width = expected.width * 3;
    out.height = expected.height;
    out.rgba.assign(static_cast<size_t>(out.width) * out.height * 4, 255);
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < expected.width; ++x) {
            const uint8_t* e = expected.pixel(x, y);
            const uint8_t* a = actual.pixel(x, y);
            uint8_t* o = &out.rgba[(static_cast<size_t>(y) * out.width + x) * 4];
            std::copy(e, e + 4, o);
            std::copy(a, a + 4, o + expected.width * 4);
            uint8_t* d = o + expected.width * 8;
            const bool bad = mask[static_cast<size_t>(y) * expected.width + x] != 0;
            // The drawn frame faded, with the mismatches on top in red.
            d[0] = bad ? 255 : static_cast<uint8_t>(a[0] / 4);
            d[1] = bad ? 0 : static_cast<uint8_t>(a[1] / 4);
            d[2] = bad ? 0 : static_cast<uint8_t>(a[2] / 4);
            d[3] = 255;
        }
    }
    return out;
}

inline bool updating() {
    const char* v = std::getenv("NB_GOLDEN_UPDATE");
    return v && *v && std::string(v) != "0";
}

// Compares `actual` with the reference NB_TEST_DATA_DIR/<name>.png (or writes it when updating).
inline void checkGolden(const std::string& name, const eng::Image& actual) {
    namespace fs = std::filesystem;
    ASSERT_FALSE(actual.empty()) << name << ": nothing was drawn";
    const fs::path reference = fs::path(NB_TEST_DATA_DIR) / (name + ".png");
    if (updating()) {
        ASSERT_TRUE(eng::savePng(actual, reference.string())) << "cannot write " << reference;
        return;
    }
    eng::Image expected;
    ASSERT_TRUE(eng::loadImageFile(reference.string(), expected))
        << name << ": no reference at " << reference << "; run scripts/update_goldens.sh and look at it";
    const fs::path out = fs::current_path() / "golden-out";
    auto keep = [&](const eng::Image& diff) {
        fs::create_directories(out);
        eng::savePng(actual, (out / (name + ".png")).string());
        if (!diff.empty()) eng::savePng(diff, (out / (name + ".diff.png")).string());
    };
    if (expected.width != actual.width || expected.height != actual.height) {
        keep(eng::Image{});
        FAIL() << name << ": drawn " << actual.width << "x" << actual.height << ", reference " << expected.width
               << "x" << expected.height << "; drawn frame in " << out;
    }
    const std::vector<uint8_t> mask = mismatchMask(expected, actual, kTolerance);
    const size_t bad = static_cast<size_t>(std::count(mask.begin(), mask.end(), 1));
    const size_t allowed = static_cast<size_t>(kMaxMismatched * static_cast<double>(mask.size()));
    if (bad > allowed) {
        keep(sideBySide(expected, actual, mask));
        ADD_FAILURE() << name << ": " << bad << " pixels differ from the reference (at most " << allowed
                      << "); see " << (out / (name + ".diff.png")) << " (reference | drawn | differences)";
    }
}

}  // namespace golden
