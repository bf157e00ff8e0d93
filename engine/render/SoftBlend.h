// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Scaling, tinting and blending of our own for SDL's software renderer, in one pass over the
// visible pixels: the pictures SDL would scale into a scratch texture or blit through its
// generic modulated loop (a fade of a full-screen picture, a ring growing every frame).
//
// The result is the one SDL's own scaled, tinted blend gives (the blitter's generic loop, the
// one that is slow), to the level:
// - texels are picked as SDL's nearest stretch picks them: for destination column i of a
//   picture w texels wide drawn dw pixels wide, texel (inc / 2 + i * inc) >> 16 with
//   inc = (w << 16) / dw, counted over the whole rectangle drawn (the caller narrows a picture
//   reaching past the clip first, as SDL is asked); a mirrored picture is that row reversed;
// - the tint multiplies each channel, c * t / 255 rounded down;
// - the blend weighs the colour by its alpha and the pixel under it by what is left, each
//   product divided by 255 and rounded down: c' = c * a / 255 + d * (255 - a) / 255 and
//   a' = a + da * (255 - a) / 255. (SDL's unscaled blend of 8888 pixels shifts by 8 instead of
//   dividing, a level or two darker, and more where translucent pictures pile up.)
// Pixels are 32-bit words with alpha in the top byte, then red, green, blue (ARGB8888; the
// target may leave its top byte unused, XRGB8888).
#include <cstdint>
#include <vector>

namespace eng {

class SoftBlender {
public:
    struct Picture {
        const uint32_t* pixels = nullptr;
        int pitch = 0;                    // bytes
        int x = 0, y = 0, w = 0, h = 0;   // the part drawn, in texels
    };
    struct Target {
        uint32_t* pixels = nullptr;
        int pitch = 0;   // bytes
    };
    struct Rect {
        int x = 0, y = 0, w = 0, h = 0;
    };
    struct Tint {
        uint8_t r = 255, g = 255, b = 255, a = 255;
    };

    // Draws `picture` onto `to` (target pixels, the whole drawn rectangle), touching only the
    // pixels inside `visible` (which the caller has cut to the target and its clip). `blend`
    // false copies the tinted texels (an opaque picture at full opacity).
    void draw(const Picture& picture, const Target& target, const Rect& to, const Rect& visible, bool flipX,
              bool flipY, const Tint& tint, bool blend);

    // A picture turned or skewed (a parallelogram on screen): corner k of the picture's part
    // lands at screen point `at[k]` (pixels, any order around the quad: k and k + 2 opposite)
    // and shows texel point `texel[k]` (texel units). Each pixel whose centre lies inside shows
    // the texel under its centre (nearest), clamped to `picture`'s part, tinted and blended as
    // above. Pixels outside `visible` are not touched.
    struct Point {
        float x = 0, y = 0;
    };
    void drawTurned(const Picture& picture, const Target& target, const Point at[4], const Point texel[4],
                    const Rect& visible, const Tint& tint, bool blend);

    // The texel SDL's nearest stretch shows at pixel `i` of `dw` drawn from `w` texels.
    static int nearestTexel(int i, int w, int dw) {
        const uint64_t inc = (static_cast<uint64_t>(w) << 16) / static_cast<uint64_t>(dw);
        return static_cast<int>((inc / 2 + static_cast<uint64_t>(i) * inc) >> 16);
    }

private:
    std::vector<int> columns_;   // texel column of each visible pixel column
    std::vector<uint32_t> row_;  // one row of texels picked and tinted, reused while rows repeat
};

}  // namespace eng
