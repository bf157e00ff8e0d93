// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The copy path: flips (by flag and by negative scale), tint and opacity come out right, drawn
// directly, through the scratch, by the software renderer's own blending or from its scaled
// copies alike; nine-slice pieces at fractional places share their edges without a seam;
// nothing is drawn into the letterbox bars.
#include <SDL.h>

#include "RenderFixture.h"
#include "engine/render/Sprite.h"

namespace {

using eng::Color4B;
using eng::Vec2;
using nbtest::RenderFixture;

// Every pixel that differs between the two pictures by more than `tolerance` must be an edge
// moved by at most one pixel: its colour is found within one pixel in the other picture.
struct Comparison {
    size_t differing = 0;
    size_t unexplained = 0;
};

Comparison compare(const eng::Image& a, const eng::Image& b, int tolerance = 8) {
    Comparison c;
    auto close = [&](const uint8_t* p, const uint8_t* q) {
        for (int k = 0; k < 4; ++k)
            if (std::abs(int(p[k]) - int(q[k])) > tolerance) return false;
        return true;
    };
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (close(a.pixel(x, y), b.pixel(x, y))) continue;
            ++c.differing;
            bool explained = false;
            for (int dy = -1; dy <= 1 && !explained; ++dy) {
                for (int dx = -1; dx <= 1 && !explained; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= a.width || ny >= a.height) continue;
                    explained = close(a.pixel(x, y), b.pixel(nx, ny));
                }
            }
            c.unexplained += explained ? 0 : 1;
        }
    }
    return c;
}

class QuadPathTest : public RenderFixture {
protected:
    // The scene as the software renderer draws pictures it sees for the first time: through its
    // scratch (our own blending off), then, every picture seen afresh, by our own blending.
    struct FirstSight {
        eng::Image scratch, own;
        eng::Renderer::FrameStats scratchStats, ownStats;
    };
    FirstSight drawFirstSeenBothWays() {
        FirstSight sight;
        renderer->setScaledCopies(true);
        renderer->setOwnBlending(false);
        drawFrames(1);
        sight.scratch = frame();
        sight.scratchStats = renderer->lastFrameStats();
        renderer->setOwnBlending(true);
        // A frame without the shortcuts in between, so the next one sees each picture afresh.
        renderer->setScaledCopies(false);
        drawFrames(1);
        renderer->setScaledCopies(true);
        drawFrames(1);
        sight.own = frame();
        sight.ownStats = renderer->lastFrameStats();
        return sight;
    }
};

// The test picture placed, scaled, mirrored and tinted; null when it does not load.
eng::Sprite* addQuad(eng::Node* scene, float x, float y, float scaleX, float scaleY, bool flipX, bool flipY,
                     Color4B color) {
    eng::Sprite* s = eng::Sprite::create("quad.png");
    if (!s) return nullptr;
    s->setPosition(x, y);
    s->setScaleX(scaleX);
    s->setScaleY(scaleY);
    s->setFlippedX(flipX);
    s->setFlippedY(flipY);
    s->setColor(eng::Color3B(color.r, color.g, color.b));
    s->setOpacity(color.a);
    scene->addChild(s);
    return s;
}

TEST_F(QuadPathTest, CopiesShowFlipsTintAndOpacityAlikeDirectOrScaledAndLeaveNoSeams) {
    setUpSurface(96, 64, 96, 64);
    scene->addChild(eng::ColorLayer::create(Color4B(40, 60, 80, 255)));
    struct Case {
        float x, y, scaleX, scaleY;
        bool flipX, flipY;
        Color4B color;
    };
    const Case cases[] = {
        {10.3f, 10.6f, 2.0f, 2.0f, false, false, {255, 255, 255, 255}},
        {30.5f, 10.5f, 1.5f, 2.5f, true, false, {255, 128, 0, 255}},
        {50.7f, 12.2f, -2.0f, 2.0f, false, true, {255, 255, 255, 160}},   // mirrored by the scale
        {70.1f, 40.9f, 3.0f, -1.3f, true, true, {90, 200, 255, 90}},
    };
    for (const Case& c : cases) ASSERT_TRUE(addQuad(scene, c.x, c.y, c.scaleX, c.scaleY, c.flipX, c.flipY, c.color));
    // A nine-slice panel at a fractional place and size: its pieces share every inner edge.
    eng::NineSliceSprite* panel = eng::NineSliceSprite::create("frame9.png", eng::Rect(), eng::Rect(3, 3, 2, 2));
    ASSERT_TRUE(panel);
    panel->setContentSize(eng::Size(37.3f, 17.7f));
    panel->setPosition(30.4f, 45.1f);
    scene->addChild(panel);
    eng::ColorLayer* veil = eng::ColorLayer::create(Color4B(255, 255, 255, 100), 20.6f, 9.3f);   // over the panel
    veil->setPosition(3.3f, 50.5f);
    scene->addChild(veil);

    renderer->setQuadPath(true);
    // SDL scaling every picture as it is drawn; then the software renderer's first frame,
    // blended by its own loop or, with that off, through its scratch texture, and, once each
    // picture has been drawn alike for a few frames, from the scaled copies: the same picture.
    renderer->setScaledCopies(false);
    drawFrames(1);
    const eng::Image direct = frame();
    const auto [scratch, own, scratchStats, ownStats] = drawFirstSeenBothWays();
    EXPECT_GT(scratchStats.scratchCopies, 0) << "pictures seen once go through the scratch";
    EXPECT_GT(ownStats.ownBlends, 0) << "pictures seen once are blended by our own loop";
    drawFrames(eng::Renderer::kCopyStreak - 2);
    EXPECT_EQ(renderer->lastFrameStats().scaledCopies, 0) << "no copy before the streak";
    drawFrames(1);
    const eng::Image copies = frame();
    EXPECT_EQ(renderer->lastFrameStats().triangles, 0) << "every picture here is axis-aligned";
    EXPECT_GT(renderer->lastFrameStats().scaledCopies, 0) << "pictures drawn alike for a while are kept scaled";
    EXPECT_EQ(compare(scratch, direct, 2).differing, 0u) << "the scratch shows what a direct draw shows";
    EXPECT_EQ(compare(own, direct, 0).differing, 0u) << "our own blending shows what a direct draw shows, exactly";
    EXPECT_EQ(compare(copies, direct, 2).differing, 0u) << "the scaled copies show what a direct draw shows";

    // quad.png: red top left, green top right, blue bottom left, white bottom right. Each case
    // is 8 texels scaled; sample the middle of each quarter (design points, y up).
    auto quarter = [&](const Case& c, int qx, int qy) {
        const float w = 8 * std::fabs(c.scaleX), h = 8 * std::fabs(c.scaleY);
        return nbtest::RenderFixture::at(copies, static_cast<int>(c.x - w / 2 + w * (qx * 2 + 1) / 4),
                                         static_cast<int>(c.y - h / 2 + h * (qy * 2 + 1) / 4));
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Where the red quarter ends up: mirrored once by a flip and once by a negative scale.
        const bool mirrorX = c.flipX != (c.scaleX < 0), mirrorY = c.flipY != (c.scaleY < 0);
        const std::vector<int> red = quarter(c, mirrorX ? 1 : 0, mirrorY ? 0 : 1);
        const std::vector<int> bg{40, 60, 80};
        for (int k = 0; k < 3; ++k) {
            const int tinted = (k == 0 ? 255 * c.color.r / 255 : 0);
            const int expected = (tinted * c.color.a + bg[k] * (255 - c.color.a)) / 255;
            EXPECT_NEAR(red[k], expected, 3) << "case " << i << " channel " << k;
        }
    }
    // The panel spans 11.75..49.05 by 36.25..53.95 (the veil covers its top): a seam between
    // its pieces would show the background.
    for (int x = 12; x < 49; ++x) {
        for (int y = 37; y < 50; ++y) {
            const std::vector<int> q = nbtest::RenderFixture::at(copies, x, y);
            ASSERT_FALSE(q[0] == 40 && q[1] == 60 && q[2] == 80) << "seam in the nine-slice panel at " << x << "," << y;
        }
    }
}

// A screen showing many new pictures at once makes their copies over several frames, not all
// in its second, and looks the same in every one of them.
TEST_F(QuadPathTest, ManyNewPicturesGetTheirCopiesOverSeveralFrames) {
    setUpSurface(320, 480, 320, 480);
    renderer->setCopyBudgetMs(eng::Renderer::kCopyBudgetMs);   // the budget is what this checks
    scene->addChild(eng::ColorLayer::create(Color4B(40, 60, 80, 255)));
    constexpr int kPictures = 100;   // 256 x 256 each, distinct tints: a copy each, 26 MB in all
    for (int i = 0; i < kPictures; ++i)
        ASSERT_TRUE(addQuad(scene, 128.0f + static_cast<float>(i % 10) * 6, 128.0f + static_cast<float>(i / 10) * 20,
                            32, 32, false, false, Color4B(static_cast<uint8_t>(255 - i), 255, 255, 255)));
    renderer->setScaledCopies(false);
    drawFrames(1);
    const eng::Image direct = frame();
    renderer->setScaledCopies(true);
    drawFrames(eng::Renderer::kCopyStreak);   // the last of these makes copies
    const int second = renderer->lastFrameStats().scaledCopies;
    EXPECT_GE(second, 1);
    EXPECT_LT(second, kPictures) << "about " << eng::Renderer::kCopyBudgetMs << " ms of copies in one frame";
    EXPECT_EQ(compare(frame(), direct, 2).differing, 0u) << "pictures still without a copy look the same";
    int frames = 2;
    while (renderer->lastFrameStats().scaledCopies < kPictures && frames < kPictures + 2) {
        drawFrames(1);
        ++frames;
    }
    EXPECT_EQ(renderer->lastFrameStats().scaledCopies, kPictures) << "every picture gets its copy, " << frames;
    EXPECT_EQ(compare(frame(), direct, 2).differing, 0u);
}

// Copies are memory (a full-screen one is megabytes): a slow fade, holding each opacity two or
// three frames, makes none, and a copy whose tint has moved on is let go within a few frames,
// while one of an untinted picture waits a second for it to come back at its size.
TEST_F(QuadPathTest, FadingPicturesKeepNoCopiesTheyNoLongerDraw) {
    setUpSurface(320, 480, 320, 480);
    scene->addChild(eng::ColorLayer::create(Color4B(40, 60, 80, 255)));
    eng::Sprite* fading = addQuad(scene, 160, 240, 12, 10, false, false, Color4B(255, 255, 255, 250));
    eng::Sprite* still = addQuad(scene, 40, 40, 4, 4, false, false, Color4B(255, 255, 255, 255));
    ASSERT_TRUE(fading && still);
    const auto copies = [&] { return renderer->lastFrameStats().scaledCopies; };
    drawFrames(eng::Renderer::kCopyStreak);
    // A slow build may spend a frame's copy budget on the first and make the second next frame.
    for (int extra = 0; extra < 3 && copies() < 2; ++extra) drawFrames(1);
    EXPECT_EQ(copies(), 2) << "both drawn alike for a while";
    int most = 0;
    for (int step = 0; step < 24; ++step) {
        fading->setOpacity(static_cast<uint8_t>(240 - step * 4));
        drawFrames(step % 2 == 0 ? 2 : 3);
        most = std::max(most, copies());
    }
    EXPECT_EQ(most, 2) << "no copy made of a fade's steps";
    EXPECT_EQ(copies(), 1) << "the copy at the fade's first opacity is gone";
    fading->setVisible(false);
    still->setVisible(false);
    drawFrames(30);
    EXPECT_EQ(copies(), 1) << "the untinted copy is kept while its picture may come back";
    drawFrames(40);
    EXPECT_EQ(copies(), 0);
}

// A large turned picture (a background swaying across the screen) is drawn by our own pass
// instead of SDL's triangles: the same pixels covered, each showing the texel under its centre.
// (SDL's software triangles stretch the texture off true, so their texels are no reference: on
// this picture their colours meet far from its centre.)
TEST_F(QuadPathTest, ALargeTurnedPictureCoversWhatSdlCoversAndShowsItsOwnTexels) {
    setUpSurface(320, 480, 320, 480);
    scene->addChild(eng::ColorLayer::create(Color4B(40, 60, 80, 255)));
    const std::vector<int> bg{40, 60, 80};
    for (const float degrees : {7.0f, -33.0f, 90.0f}) {
        eng::Sprite* s = addQuad(scene, 150.3f, 250.7f, 70, 50, false, false, Color4B(255, 255, 255, 200));
        ASSERT_TRUE(s);
        s->setRotation(degrees);
        renderer->setOwnBlending(false);
        drawFrames(1);
        const eng::Image sdl = frame();
        EXPECT_GT(renderer->lastFrameStats().triangles, 0);
        renderer->setOwnBlending(true);
        drawFrames(1);
        const eng::Image own = frame();
        EXPECT_EQ(renderer->lastFrameStats().triangles, 0) << degrees;
        EXPECT_GT(renderer->lastFrameStats().ownBlends, 0) << degrees;
        // Coverage: a pixel left as background by one and drawn by the other lies on the edge
        // (its neighbour within a pixel agrees).
        auto isBg = [&](const eng::Image& im, int x, int y) {
            const uint8_t* p = im.pixel(x, y);
            return p[0] == bg[0] && p[1] == bg[1] && p[2] == bg[2];
        };
        size_t unexplained = 0;
        for (int y = 1; y + 1 < own.height; ++y) {
            for (int x = 1; x + 1 < own.width; ++x) {
                if (isBg(own, x, y) == isBg(sdl, x, y)) continue;
                bool explained = false;
                for (int dy = -1; dy <= 1 && !explained; ++dy)
                    for (int dx = -1; dx <= 1 && !explained; ++dx) explained = isBg(sdl, x + dx, y + dy) == isBg(own, x, y);
                unexplained += explained ? 0 : 1;
            }
        }
        EXPECT_EQ(unexplained, 0u) << degrees;
        // Texels: the middle of each quarter of the picture (red top left, green top right,
        // blue bottom left, white bottom right) and a point of each a third of a texel from
        // where the four meet (some 20 pixels) show that quarter's colour, 200/255 over the
        // background.
        const eng::AffineTransform toWorld = s->getNodeToWorldTransform();
        struct Quarter {
            float x, y;
            std::vector<int> rgb;
        };
        for (const Quarter& q : {Quarter{2, 6, {255, 0, 0}}, Quarter{6, 6, {0, 255, 0}}, Quarter{2, 2, {0, 0, 255}},
                                 Quarter{6, 2, {255, 255, 255}}, Quarter{3.7f, 4.3f, {255, 0, 0}},
                                 Quarter{4.3f, 4.3f, {0, 255, 0}}, Quarter{3.7f, 3.7f, {0, 0, 255}},
                                 Quarter{4.3f, 3.7f, {255, 255, 255}}}) {
            const eng::Vec2 w = toWorld.apply(eng::Vec2(q.x, q.y));
            if (w.x < 1 || w.y < 1 || w.x >= 319 || w.y >= 479) continue;   // off screen
            const std::vector<int> got = nbtest::RenderFixture::at(own, static_cast<int>(w.x), static_cast<int>(w.y));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(got[k], (q.rgb[k] * 200 + bg[k] * 55) / 255, 3) << degrees << " at " << q.x << "," << q.y;
        }
        s->removeFromParent();
    }
}

TEST_F(QuadPathTest, ScaledPicturesReachingPastTheEdgesShowTheSamePartDirectOrFromCopies) {
    // Drawn directly or through the scratch, the software renderer narrows such a picture to
    // its visible part before SDL scales it; once drawn alike for a few frames it is blitted
    // from a copy scaled whole. A wrong texel offset, or a mirrored picture cropped from the wrong side,
    // would show.
    setUpSurface(64, 48, 96, 48);   // bars left and right: the edge is the design area's
    scene->addChild(eng::ColorLayer::create(Color4B(40, 60, 80, 255)));
    struct Case {
        float x, y, scaleX, scaleY;
        bool flipX, flipY;
        uint8_t opacity;
    };
    const Case cases[] = {
        {1.0f, 24.0f, 2.7f, 2.9f, false, false, 255},    // past the left edge
        {62.5f, 20.0f, 2.8f, 2.6f, true, false, 200},    // past the right edge, mirrored
        {30.0f, 1.5f, 2.6f, 2.7f, false, true, 255},     // past the bottom, mirrored
        {20.0f, 47.0f, -2.9f, 2.8f, false, false, 150},  // past the top, mirrored by the scale
    };
    for (const Case& c : cases)
        ASSERT_TRUE(addQuad(scene, c.x, c.y, c.scaleX, c.scaleY, c.flipX, c.flipY, Color4B(255, 255, 255, c.opacity)));
    renderer->setQuadPath(true);
    renderer->setScaledCopies(false);
    drawFrames(1);
    const eng::Image direct = frame();
    EXPECT_EQ(renderer->lastFrameStats().direct, 4) << "SDL scales each picture as it is drawn";
    const auto [scratch, own, scratchStats, ownStats] = drawFirstSeenBothWays();
    EXPECT_EQ(scratchStats.scratchCopies, 4) << "the first frame scales them into the scratch";
    EXPECT_EQ(ownStats.ownBlends, 4) << "or, first seen, blends them with its own loop";
    EXPECT_EQ(compare(own, direct, 0).differing, 0u) << "narrowed as SDL is asked: the same pixels";
    drawFrames(eng::Renderer::kCopyStreak - 1);
    const eng::Image copies = frame();
    EXPECT_EQ(renderer->lastFrameStats().scratchCopies + renderer->lastFrameStats().direct +
                  renderer->lastFrameStats().ownBlends,
              0)
        << "then they are blitted from copies scaled whole";
    for (const auto& [name, narrowed] : {std::pair{"direct", &direct}, std::pair{"scratch", &scratch}}) {
        const Comparison same = compare(*narrowed, copies);
        EXPECT_EQ(same.unexplained, 0u) << name << ": " << same.differing << " pixels differ";
    }
}

TEST_F(QuadPathTest, InAWindowOwnBlendingDrawsWhatSdlDrawsItself) {
    // A window's software renderer draws into the window's surface (here the dummy driver's,
    // in the layout without alpha); our own blending writes there too.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "no video driver: " << SDL_GetError();
    setUpSurface(64, 48, 96, 48);
    SDL_Window* window = SDL_CreateWindow("quad path", 0, 0, 96, 48, SDL_WINDOW_HIDDEN);
    ASSERT_TRUE(window) << SDL_GetError();
    std::unique_ptr<eng::Renderer> windowed = eng::Renderer::createForWindow(window, true);
    ASSERT_TRUE(windowed);
    director->setRenderer(windowed.get());
    scene->addChild(eng::ColorLayer::create(Color4B(40, 60, 80, 255)));
    ASSERT_TRUE(addQuad(scene, 1.0f, 24.0f, 2.7f, 2.9f, false, false, {255, 200, 90, 255}));   // past the left edge
    ASSERT_TRUE(addQuad(scene, 62.5f, 20.0f, 2.8f, 2.6f, true, false, {255, 255, 255, 200}));
    ASSERT_TRUE(addQuad(scene, 30.0f, 30.0f, 1.3f, 1.9f, false, true, {120, 255, 255, 140}));
    windowed->setScaledCopies(false);
    director->drawFrame(nbtest::kFrame);
    eng::Image direct, own;
    ASSERT_TRUE(windowed->readPixels(direct));
    windowed->setScaledCopies(true);
    director->drawFrame(nbtest::kFrame);
    ASSERT_TRUE(windowed->readPixels(own));
    EXPECT_EQ(windowed->lastFrameStats().ownBlends, 3) << "the window's surface takes our own blending";
    EXPECT_EQ(compare(own, direct, 0).differing, 0u) << "the same pixels as SDL draws";
    director->setRenderer(renderer.get());
    windowed.reset();
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(QuadPathTest, NothingIsDrawnIntoTheLetterboxBars) {
    // A portrait design area in a landscape output: bars left and right.
    setUpSurface(32, 64, 128, 64);
    eng::ColorLayer* spill = eng::ColorLayer::create(Color4B(250, 120, 200, 255), 200, 200);
    spill->setPosition(-80, -60);
    scene->addChild(spill);
    eng::Sprite* cloud = eng::Sprite::create("quad.png");
    cloud->setPosition(0, 32);
    cloud->setScale(12);
    cloud->setRotation(10);   // the triangle path too
    scene->addChild(cloud);
    for (bool quads : {true, false}) {
        renderer->setQuadPath(quads);
        drawFrames(2);
        std::vector<uint8_t> out(128 * 64 * 4);
        ASSERT_EQ(SDL_RenderReadPixels(renderer->sdlRenderer(), nullptr, SDL_PIXELFORMAT_RGBA32, out.data(), 128 * 4), 0);
        const SDL_Rect area = renderer->viewport();
        ASSERT_EQ(area.x, 48);
        int inBars = 0, inArea = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 128; ++x) {
                const uint8_t* px = &out[(static_cast<size_t>(y) * 128 + x) * 4];
                const bool lit = px[0] + px[1] + px[2] > 0;
                if (x < area.x || x >= area.x + area.w) inBars += lit ? 1 : 0;
                else inArea += lit ? 1 : 0;
            }
        }
        EXPECT_EQ(inBars, 0) << (quads ? "copies" : "triangles") << " drawn into the bars";
        EXPECT_EQ(inArea, area.w * area.h) << "the design area is covered";
    }
}

}  // namespace
