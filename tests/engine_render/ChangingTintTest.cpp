// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Pictures whose tint, opacity or size changes every frame (a fade, a colour shift, a ring
// growing) take shortcuts on the software renderer: our own blending straight into the target,
// or, with that off, a copy scaled once and tinted as it is blitted and the scratch texture; a
// picture of one colour is a filled rectangle. Each frame must look as that frame drawn by a
// renderer without shortcuts, where SDL scales and tints every picture as it is drawn.
#include <SDL.h>

#include <algorithm>
#include <string>

#include "RenderFixture.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"

namespace {

using eng::Color4B;
using nbtest::RenderFixture;

eng::Texture* makeTexture(int w, int h, const std::function<Color4B(int, int)>& at) {
    eng::Image image;
    image.width = w;
    image.height = h;
    image.rgba.resize(static_cast<size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Color4B c = at(x, y);
            uint8_t* p = &image.rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
        }
    }
    return eng::Texture::create(std::move(image));
}

// The largest difference in any channel of any pixel.
int largestDifference(const eng::Image& a, const eng::Image& b) {
    int worst = 0;
    for (size_t i = 0; i < a.rgba.size(); ++i)
        worst = std::max(worst, std::abs(int(a.rgba[i]) - int(b.rgba[i])));
    return worst;
}

class ChangingTintTest : public RenderFixture {};

TEST_F(ChangingTintTest, EveryFrameOfAFadeOrAGrowthLooksAsSdlDrawsItDirectly) {
    setUpSurface(96, 64, 112, 64);   // bars left and right: the design area is the clip
    // A striped background, so blending shows in every channel.
    scene->addChild(eng::ColorLayer::create(Color4B(30, 90, 150, 255)));
    for (int i = 0; i < 6; ++i) {
        eng::ColorLayer* stripe = eng::ColorLayer::create(Color4B(220, 40 * i, 100, 255), 7, 64);
        stripe->setPosition(static_cast<float>(i * 16), 0);
        scene->addChild(stripe);
    }
    struct Case {
        const char* name;
        eng::Texture* texture;
        float x, y, scaleX, scaleY;
        bool flipX;
        bool tintFades, opacityFades;
        float growth;   // added to the scale every frame
    };
    const auto ring = [](int x, int y) {
        const int r2 = (x - 7) * (x - 7) + (y - 7) * (y - 7);
        const uint8_t a = r2 < 16 || r2 > 49 ? 0 : static_cast<uint8_t>(std::min(255, 60 + 9 * r2));
        return Color4B(240, static_cast<uint8_t>(16 * x), static_cast<uint8_t>(16 * y), a);
    };
    const Case cases[] = {
        {"opaque picture, colour shifting (a sky)",
         makeTexture(9, 7, [](int x, int y) { return Color4B(25 * x, 30 * y, 200, 255); }), 20.3f, 40.6f,
         2.5f, 3.3f, false, true, false, 0},
        {"mirrored opaque picture, colour shifting",
         makeTexture(9, 7, [](int x, int y) { return Color4B(200, 25 * x, 30 * y, 255); }), 70.5f, 45.2f,
         1.7f, 2.1f, true, true, false, 0},
        {"picture with soft edges, fading out",
         makeTexture(
             8, 8, [](int x, int y) { return Color4B(250, 200, 20 * y, static_cast<uint8_t>(30 * x + 10)); }),
         30.7f, 14.1f, 3.1f, 1.6f, false, false, true, 0},
        {"one colour, half transparent, fading out and tinted (a shade)",
         makeTexture(4, 4, [](int, int) { return Color4B(10, 20, 40, 180); }), 60.2f, 20.8f, 9.4f, 5.3f,
         false, true, true, 0},
        {"the whole design area, soft alpha, fading out (a flash)",
         makeTexture(81, 47,
                     [](int x, int y) {
                         return Color4B(255, 240, 3 * x, static_cast<uint8_t>((x * 3 + y * 5) % 256));
                     }),
         48, 32, 96.0f / 81, 64.0f / 47, false, false, true, 0},
        {"ring growing past the edges, tinted and translucent",
         makeTexture(15, 15, ring), 40.4f, 30.2f, 1.3f, 1.2f, false, true, true, 2.1f},
        {"mirrored ring growing, untinted", makeTexture(15, 15, ring), 75.1f, 18.7f, 0.9f, 1.1f, true, false,
         false, 1.6f},
    };
    std::vector<eng::Sprite*> sprites;
    for (const Case& c : cases) {
        eng::Sprite* s = eng::Sprite::createWithTexture(c.texture);
        ASSERT_TRUE(s) << c.name;
        s->setPosition(c.x, c.y);
        s->setFlippedX(c.flipX);
        scene->addChild(s);
        sprites.push_back(s);
    }

    renderer->setQuadPath(true);
    for (bool own : {true, false}) {
        renderer->setOwnBlending(own);
        int ownBlends = 0, tinted = 0, scratch = 0, fills = 0;
        for (int frameNo = 0; frameNo < 6; ++frameNo) {
            for (size_t i = 0; i < std::size(cases); ++i) {
                const Case& c = cases[i];
                const uint8_t step = static_cast<uint8_t>(frameNo * 23);
                if (c.tintFades) sprites[i]->setColor(eng::Color3B(255, 250 - step, 240 - step));
                if (c.opacityFades) sprites[i]->setOpacity(static_cast<uint8_t>(250 - step * 2));
                sprites[i]->setScaleX(c.scaleX + c.growth * frameNo);
                sprites[i]->setScaleY(c.scaleY + c.growth * frameNo);
            }
            drawFrames(1);
            const std::string where = std::string(own ? "own blending" : "scratch and copies") + ", frame " +
                                      std::to_string(frameNo);
            const eng::Image running = frame();
            const eng::Renderer::FrameStats& stats = renderer->lastFrameStats();
            ownBlends += stats.ownBlends;
            tinted += stats.tintedCopies;
            scratch += stats.scratchCopies;
            fills += stats.fills;
            std::vector<uint8_t> whole(112 * 64 * 4);
            ASSERT_EQ(SDL_RenderReadPixels(renderer->sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, whole.data(),
                                           112 * 4),
                      0);
            int lit = 0;
            for (int y = 0; y < 64; ++y) {
                for (int x : {0, 7, 104, 111}) {
                    const uint8_t* p = &whole[(static_cast<size_t>(y) * 112 + x) * 4];
                    lit += p[0] + p[1] + p[2] > 0 ? 1 : 0;
                }
            }
            EXPECT_EQ(lit, 0) << where << ": the grown rings stay out of the bars";

            std::unique_ptr<eng::Renderer> reference = eng::Renderer::createOffscreen(112, 64);
            ASSERT_TRUE(reference);
            reference->setScaledCopies(false);
            director->setRenderer(reference.get());
            drawFrames(1);
            eng::Image drawnDirectly;
            ASSERT_TRUE(reference->readPixels(drawnDirectly));
            director->setRenderer(renderer.get());

            // Our own blending does SDL's scaled arithmetic; SDL's unscaled blend (of the
            // scratch and the copies) and its fills round a level or two lower, and more where
            // translucent pictures pile up (the rings over the flash).
            EXPECT_LE(largestDifference(running, drawnDirectly), own ? 2 : 4) << where;
        }
        if (own) {
            EXPECT_GT(ownBlends, 0) << "fading and growing pictures are blended by our own loop";
            EXPECT_EQ(tinted + scratch, 0) << "nothing is left to SDL's modulation or the scratch";
        } else {
            EXPECT_GT(tinted, 0) << "from the second frame on the fading pictures are blitted from copies";
            EXPECT_GT(scratch, 0) << "the growing rings are scaled through the scratch";
        }
        EXPECT_GT(fills, 0) << "the one-colour picture is filled";
    }
}

}  // namespace
