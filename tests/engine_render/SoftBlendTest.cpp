// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Our own scaled, tinted blend must give SDL's scaled blit to the level, for every alpha over
// every kind of pixel under it: a lane mixed up or a rounding off by one in the vector code
// shows here as a count of differing pixels.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/SoftBlend.h"

namespace {

using eng::SoftBlender;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

Surface makeSurface(int w, int h) {
    return Surface(SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888));
}

uint32_t& at(SDL_Surface* s, int x, int y) {
    return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch)[x];
}

TEST(SoftBlendTest, ScaledTintedBlendMatchesSdlForEveryAlphaAndBackground) {
    // A picture of every alpha (down) and colour (across), drawn over backgrounds of varied
    // colour and alpha at a scale that repeats some texels and skips others; widths that are
    // no multiple of four take the scalar tail as well.
    constexpr int kW = 37, kH = 256, kDrawW = 83, kDrawH = 301;
    Surface picture = makeSurface(kW, kH);
    ASSERT_TRUE(picture);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            at(picture.get(), x, y) = static_cast<uint32_t>(y) << 24 | static_cast<uint32_t>(x * 7) << 16 |
                                      static_cast<uint32_t>(255 - x * 5) << 8 | static_cast<uint32_t>((x * 29) & 255);
    struct Case {
        const char* name;
        SoftBlender::Tint tint;
        bool blend;
    };
    const Case cases[] = {
        {"untinted", {255, 255, 255, 255}, true},
        {"fading", {255, 255, 255, 97}, true},
        {"tinted and fading", {200, 31, 250, 180}, true},
        {"tinted, copied without blending", {120, 255, 66, 255}, false},
    };
    SoftBlender blender;
    for (const Case& c : cases) {
        for (int background = 0; background < 256; background += 15) {
            Surface ours = makeSurface(kDrawW + 5, kDrawH), sdls = makeSurface(kDrawW + 5, kDrawH);
            ASSERT_TRUE(ours && sdls);
            const uint32_t under = static_cast<uint32_t>((background * 7) & 255) << 24 |
                                   static_cast<uint32_t>(background) << 16 |
                                   static_cast<uint32_t>(255 - background) << 8 | static_cast<uint32_t>(background / 2);
            SDL_FillRect(ours.get(), nullptr, under);
            SDL_FillRect(sdls.get(), nullptr, under);

            SDL_SetSurfaceColorMod(picture.get(), c.tint.r, c.tint.g, c.tint.b);
            SDL_SetSurfaceAlphaMod(picture.get(), c.tint.a);
            SDL_SetSurfaceBlendMode(picture.get(), c.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
            SDL_Rect to{3, 0, kDrawW, kDrawH};
            ASSERT_EQ(SDL_BlitScaled(picture.get(), nullptr, sdls.get(), &to), 0);

            const SoftBlender::Picture from{static_cast<const uint32_t*>(picture->pixels), picture->pitch, 0, 0,
                                            kW, kH};
            blender.draw(from, {static_cast<uint32_t*>(ours->pixels), ours->pitch}, {3, 0, kDrawW, kDrawH},
                         {3, 0, kDrawW, kDrawH}, false, false, c.tint, c.blend);
            int differing = 0;
            for (int y = 0; y < kDrawH; ++y)
                for (int x = 0; x < kDrawW + 5; ++x) differing += at(ours.get(), x, y) != at(sdls.get(), x, y) ? 1 : 0;
            EXPECT_EQ(differing, 0) << c.name << ", background " << background;
        }
    }
}

TEST(SoftBlendTest, OnlyTheVisiblePartIsTouchedAndMirroringReversesTheTexels) {
    // Four texels across, one row: drawn 8 wide at x 2, mirrored, only pixels 4..7 visible.
    Surface picture = makeSurface(4, 1), target = makeSurface(12, 3);
    ASSERT_TRUE(picture && target);
    for (int x = 0; x < 4; ++x) at(picture.get(), x, 0) = 0xff000000u | static_cast<uint32_t>(x + 1);
    SDL_FillRect(target.get(), nullptr, 0xff777777u);
    SoftBlender blender;
    blender.draw({static_cast<const uint32_t*>(picture->pixels), picture->pitch, 0, 0, 4, 1},
                 {static_cast<uint32_t*>(target->pixels), target->pitch}, {2, 0, 8, 3}, {4, 1, 4, 1}, true, false,
                 {}, true);
    // Unmirrored, pixels 0..7 of the draw show texels 0 0 1 1 2 2 3 3; mirrored, 3 3 2 2 1 1 0 0.
    const uint32_t expected[12] = {0xff777777u, 0xff777777u, 0xff777777u, 0xff777777u, 0xff000003u, 0xff000003u,
                                   0xff000002u, 0xff000002u, 0xff777777u, 0xff777777u, 0xff777777u, 0xff777777u};
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(at(target.get(), x, 1), expected[x]) << "pixel " << x << " of the visible row";
        EXPECT_EQ(at(target.get(), x, 0), 0xff777777u) << "pixel " << x << " of the row above the visible part";
        EXPECT_EQ(at(target.get(), x, 2), 0xff777777u) << "pixel " << x << " of the row below it";
    }
}

}  // namespace
