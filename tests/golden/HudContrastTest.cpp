// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The battle HUD's score must read on every background: measured on the reviewed pictures
// themselves, one or more per background loop, as the WCAG contrast ratio between the score's
// colour and the lightest of what surrounds its digits (the anti-aliased rim left out).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Game/UI/UIBattleMaster.h"
#include "engine/render/Image.h"

namespace {

double channel(uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double luminance(const uint8_t* p) {
    return 0.2126 * channel(p[0]) + 0.7152 * channel(p[1]) + 0.0722 * channel(p[2]);
}
double contrast(double a, double b) {
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

struct Measure {
    int textPixels = 0;
    double background = 0;   // the 95th percentile luminance around the digits
    std::string box;         // where the digits were found, for the failure message
};

// Digits: pixels of the score's colour in the top band under the progress bar, centred. Background: every pixel of
// their box widened by 6 that is at least 3 pixels from a digit pixel.
Measure measureScore(const eng::Image& image) {
    const eng::Color3B c = UIBattleMaster::kScoreColor;
    const int top = 16, bottom = image.height / 8;   // below the progress bar
    std::vector<uint8_t> text(static_cast<size_t>(image.width) * image.height, 0);
    int x0 = image.width, x1 = -1, y0 = image.height, y1 = -1;
    Measure m;
    for (int y = top; y < bottom; ++y) {
        for (int x = image.width / 4; x < image.width * 3 / 4; ++x) {
            const uint8_t* p = image.pixel(x, y);
            if (std::abs(p[0] - c.r) > 24 || std::abs(p[1] - c.g) > 24 || std::abs(p[2] - c.b) > 24) continue;
            text[static_cast<size_t>(y) * image.width + x] = 1;
            ++m.textPixels;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    if (m.textPixels == 0) return m;
    m.box = std::to_string(x0) + "," + std::to_string(y0) + " to " + std::to_string(x1) + "," + std::to_string(y1);
    std::vector<double> around;
    for (int y = std::max(y0 - 6, 0); y <= std::min(y1 + 6, image.height - 1); ++y) {
        for (int x = std::max(x0 - 6, 0); x <= std::min(x1 + 6, image.width - 1); ++x) {
            bool nearText = false;
            for (int dy = -3; dy <= 3 && !nearText; ++dy)
                for (int dx = -3; dx <= 3 && !nearText; ++dx) {
                    const int yy = y + dy, xx = x + dx;
                    if (yy >= 0 && yy < image.height && xx >= 0 && xx < image.width)
                        nearText = text[static_cast<size_t>(yy) * image.width + xx] != 0;
                }
            if (!nearText) around.push_back(luminance(image.pixel(x, y)));
        }
    }
    std::sort(around.begin(), around.end());
    m.background = around.empty() ? 0 : around[around.size() * 95 / 100];
    return m;
}

TEST(HudContrast, TheScoreReadsOnEveryBackground) {
    const struct {
        const char* picture;
        const char* background;
    } cases[] = {
        {"battle_start", "dusk, before the first tap"},
        {"battle_first_star", "dusk"},
        {"battle_half_rows", "dusk"},
        {"battle_failure_cell", "dusk, the run ending"},
        {"battle_long_held", "ocean"},
        {"battle_big_tile", "forest"},
        {"battle_double_rows", "night"},
    };
    const eng::Color3B c = UIBattleMaster::kScoreColor;
    const uint8_t rgb[3] = {c.r, c.g, c.b};
    const double text = luminance(rgb);
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.picture) + " (" + k.background + ")");
        eng::Image image;
        ASSERT_TRUE(eng::loadImageFile((std::filesystem::path(NB_TEST_DATA_DIR) / (std::string(k.picture) + ".png")).string(),
                                       image));
        const Measure m = measureScore(image);
        ASSERT_GT(m.textPixels, 100) << "the score is drawn in its colour";
        std::printf("score contrast %-20s %5.2f:1\n", k.picture, contrast(text, m.background));
        EXPECT_GE(contrast(text, m.background), 4.5) << "background luminance " << m.background << " digits " << m.box;
    }
}

// The measure itself: the old look (the score straight on a grey band over a pale sky) fails.
TEST(HudContrast, TheMeasureFailsTheScoreOnAPaleBand) {
    eng::Image image;
    image.width = 200;
    image.height = 960;
    image.rgba.assign(static_cast<size_t>(image.width) * image.height * 4, 255);
    const eng::Color3B c = UIBattleMaster::kScoreColor;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * image.width + x) * 4];
            const bool digit = y > 40 && y < 100 && x > 90 && x < 110;
            p[0] = digit ? c.r : 154, p[1] = digit ? c.g : 154, p[2] = digit ? c.b : 164;
        }
    const Measure m = measureScore(image);
    ASSERT_GT(m.textPixels, 100);
    const uint8_t rgb[3] = {c.r, c.g, c.b};
    EXPECT_LT(contrast(luminance(rgb), m.background), 4.5);
}

}  // namespace
