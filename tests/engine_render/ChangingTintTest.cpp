// Pictures whose tint or opacity changes every frame (a fade, a colour shift) take shortcuts on
// the software renderer: a copy scaled once and tinted as it is blitted, or, for a picture of
// one colour, a filled rectangle. Each frame of such a fade must look as that frame drawn by
// a renderer without shortcuts, where SDL scales and tints every picture as it is drawn.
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

TEST_F(ChangingTintTest, EveryFrameOfAFadeLooksAsSdlDrawsItDirectly) {
    setUpSurface(96, 64, 96, 64);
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
    };
    const Case cases[] = {
        {"opaque picture, colour shifting (a sky)",
         makeTexture(9, 7, [](int x, int y) { return Color4B(25 * x, 30 * y, 200, 255); }), 20.3f, 40.6f,
         2.5f, 3.3f, false, true, false},
        {"mirrored opaque picture, colour shifting",
         makeTexture(9, 7, [](int x, int y) { return Color4B(200, 25 * x, 30 * y, 255); }), 70.5f, 45.2f,
         1.7f, 2.1f, true, true, false},
        {"picture with soft edges, fading out",
         makeTexture(
             8, 8, [](int x, int y) { return Color4B(250, 200, 20 * y, static_cast<uint8_t>(30 * x + 10)); }),
         30.7f, 14.1f, 3.1f, 1.6f, false, false, true},
        {"one colour, half transparent, fading out and tinted (a shade)",
         makeTexture(4, 4, [](int, int) { return Color4B(10, 20, 40, 180); }), 60.2f, 20.8f, 9.4f, 5.3f,
         false, true, true},
    };
    std::vector<eng::Sprite*> sprites;
    for (const Case& c : cases) {
        eng::Sprite* s = eng::Sprite::createWithTexture(c.texture);
        ASSERT_TRUE(s) << c.name;
        s->setPosition(c.x, c.y);
        s->setScaleX(c.scaleX);
        s->setScaleY(c.scaleY);
        s->setFlippedX(c.flipX);
        scene->addChild(s);
        sprites.push_back(s);
    }

    renderer->setQuadPath(true);
    int tinted = 0, fills = 0;
    for (int frameNo = 0; frameNo < 6; ++frameNo) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            const uint8_t step = static_cast<uint8_t>(frameNo * 23);
            if (cases[i].tintFades) sprites[i]->setColor(eng::Color3B(255, 250 - step, 240 - step));
            if (cases[i].opacityFades) sprites[i]->setOpacity(static_cast<uint8_t>(250 - step * 2));
        }
        drawFrames(1);
        const eng::Image running = frame();
        tinted += renderer->lastFrameStats().tintedCopies;
        fills += renderer->lastFrameStats().fills;

        std::unique_ptr<eng::Renderer> reference = eng::Renderer::createOffscreen(96, 64);
        ASSERT_TRUE(reference);
        reference->setScaledCopies(false);
        director->setRenderer(reference.get());
        drawFrames(1);
        eng::Image drawnDirectly;
        ASSERT_TRUE(reference->readPixels(drawnDirectly));
        director->setRenderer(renderer.get());

        // SDL's unscaled blend rounds a level or two differently from its scaled one.
        EXPECT_LE(largestDifference(running, drawnDirectly), 2) << "frame " << frameNo << " of the fade";
    }
    EXPECT_GT(tinted, 0) << "from the second frame on the fading pictures are blitted from copies";
    EXPECT_GT(fills, 0) << "the one-colour picture is filled";
}

}  // namespace
