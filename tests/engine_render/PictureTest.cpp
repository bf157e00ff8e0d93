// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Small scenes drawn off-screen: exact pixel checks where the geometry makes the answer
// certain, and a comparison with a committed reference picture for the whole frame.
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"

namespace nbtest {
namespace {

using eng::Color3B;
using eng::Color4B;
using eng::Vec2;

using Pixel = std::vector<int>;
// Channels are in the order red, green, blue, alpha, held as ints so that a failed EXPECT_EQ
// prints them as plain numbers.
const Pixel kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255}, kWhite{255, 255, 255, 255};
const Pixel kBlack{0, 0, 0, 255};

class PictureTest : public RenderFixture {};

// The pieces overlap so that single points can tell z-order, tint, opacity and rotation apart.
// Points are in design coordinates with y growing upwards, and lie inside a block, away from its
// edges, so rounding there cannot change the answer.
TEST_F(PictureTest, SpritesFollowTransformTintOpacityAndZOrder) {
    scene->addChild(eng::ColorLayer::create(Color4B(40, 40, 40, 255)));
    // The quad picture scaled 4x with its lower-left corner at (2, 2): 32x32 points.
    eng::Sprite* quad = eng::Sprite::create("quad.png");
    ASSERT_TRUE(quad);
    // With the anchor in the corner the 8-texel picture covers 2..34 both ways, and its four
    // 16-point blocks meet at 18; hence the samples at 6 and 30.
    quad->setAnchorPoint(Vec2(0, 0));
    quad->setPosition(2, 2);
    quad->setScale(4);
    scene->addChild(quad, 1);
    // Added later but below: must not cover the quad.
    eng::Sprite* under = eng::Sprite::create("quad.png");
    // Placed by its centre, so it covers 18..50 and overlaps the quad's top-right block. The
    // sample at (30, 30) lies in that overlap and would be black if the order of adding decided.
    under->setPosition(34, 34);
    under->setScale(4);
    // A tint multiplies the channels, so black turns all four blocks black and leaves alpha alone.
    under->setColor(Color3B(0, 0, 0));
    scene->addChild(under, 0);
    // A half-transparent white square over the right part, through a scaled and moved parent.
    eng::Node* parent = eng::Node::create();
    parent->setPosition(40, 8);
    parent->setScale(2);
    scene->addChild(parent, 2);
    eng::ColorLayer* veil = eng::ColorLayer::create(Color4B(255, 255, 255, 128), 8, 8);
    parent->addChild(veil);
    // A tinted, rotated sprite at the top right.
    eng::Sprite* tinted = eng::Sprite::create("quad.png");
    // Covers 44..60 both ways, in blocks of 8 points that meet at 52.
    tinted->setPosition(52, 52);
    tinted->setScale(2);
    tinted->setRotation(90);
    tinted->setColor(Color3B(255, 0, 0));
    scene->addChild(tinted, 3);
    drawFrames();
    const eng::Image image = frame();

    EXPECT_EQ(at(image, 6, 30), kRed) << "top-left block of the quad";
    EXPECT_EQ(at(image, 30, 30), kGreen) << "top-right block, drawn over the lower-z sprite";
    EXPECT_EQ(at(image, 6, 6), kBlue);
    EXPECT_EQ(at(image, 30, 6), kWhite);
    EXPECT_EQ(at(image, 46, 40), (Pixel{0, 0, 0, 255})) << "the black-tinted sprite below, outside the quad";
    EXPECT_EQ(at(image, 1, 60), (Pixel{40, 40, 40, 255})) << "background";
    // Veil: 16x16 points from (40, 8); 50 % white over the background 40 -> about 148.
    const Pixel veiled = at(image, 48, 16);
    // In whole numbers 215 * 128 / 255 is 107, so 147 is expected; the margin of 2 allows for
    // rounding in the blend. The sample at (48, 16) has just the background beneath it, as the
    // black sprite starts at y 18.
    EXPECT_NEAR(veiled[0], 40 + (255 - 40) * 128 / 255, 2);
    EXPECT_EQ(at(image, 57, 16), (Pixel{40, 40, 40, 255})) << "right of the veil";
    // Rotated 90 degrees clockwise: the picture's top-left (red) block lands at the top right;
    // tinted red, green and white become (0,0,0) and (255,0,0).
    EXPECT_EQ(at(image, 56, 56), kRed) << "red block turned to the top right";
    EXPECT_EQ(at(image, 56, 48), (Pixel{0, 0, 0, 255})) << "green block turned to the bottom right, tinted to black";
    expectMatchesReference(image, "sprites");
}

// The three panels stand apart, so each can be sampled on its own: one larger than its caps, one
// too small for them, and one cut from the middle of the file.
TEST_F(PictureTest, NineSliceKeepsCapsAndShrinksThemWhenTooSmall) {
    // frame9: 12x12, 4-pixel red border, green centre (cap insets 4, 4, 4, 4).
    eng::NineSliceSprite* wide = eng::NineSliceSprite::create("frame9.png", {}, eng::Rect(4, 4, 4, 4));
    ASSERT_TRUE(wide);
    wide->setAnchorPoint(Vec2(0, 0));
    wide->setPosition(2, 40);
    // Covers 2..42 by 40..60. With 4-point caps the centre is 6..38 by 44..56, so (5, 43) and (6,
    // 44) sit on either side of one corner of it, and (37, 55) is the last centre pixel at the
    // opposite one.
    wide->setPreferredSize(eng::Size(40, 20));
    scene->addChild(wide);
    eng::NineSliceSprite* small = eng::NineSliceSprite::create("frame9.png", {}, eng::Rect(4, 4, 4, 4));
    small->setAnchorPoint(Vec2(0, 0));
    small->setPosition(2, 4);
    // Two 4-point caps need 8 points and there are 6, so they shrink to 3 each and leave no width
    // or height for the green centre.
    small->setPreferredSize(eng::Size(6, 6));
    scene->addChild(small);
    // The whole picture rectangle as a sub-rectangle selects part of the file.
    eng::NineSliceSprite* part = eng::NineSliceSprite::create("frame9.png", eng::Rect(4, 4, 4, 4), eng::Rect(1, 1, 2, 2));
    part->setAnchorPoint(Vec2(0, 0));
    part->setPosition(40, 4);
    part->setPreferredSize(eng::Size(16, 16));
    scene->addChild(part);
    drawFrames();
    const eng::Image image = frame();

    EXPECT_EQ(wide->getContentSize(), eng::Size(40, 20));
    EXPECT_EQ(at(image, 3, 41), kRed) << "corner";
    EXPECT_EQ(at(image, 5, 43), kRed) << "still inside the 4-point cap";
    EXPECT_EQ(at(image, 6, 44), kGreen) << "centre starts after the cap";
    EXPECT_EQ(at(image, 37, 55), kGreen) << "centre stretched to the far edge minus the cap";
    EXPECT_EQ(at(image, 39, 57), kRed) << "right and top caps";
    for (int x = 2; x < 8; ++x) {
        for (int y = 4; y < 10; ++y) EXPECT_EQ(at(image, x, y), kRed) << "caps shrunk, no centre at " << x << "," << y;
    }
    EXPECT_EQ(at(image, 47, 11), kGreen) << "a sub-rectangle of the centre only";
    expectMatchesReference(image, "nineslice");
}

TEST_F(PictureTest, LabelsKnowTheirSizeBeforeDrawingAndDrawInTheirColour) {
    setUpSurface(128, 64, 128, 64);
    scene->addChild(eng::ColorLayer::create(Color4B(0, 0, 0, 255)));
    eng::Label* title = eng::Label::createWithTTF("START", "fonts/big_noodle_titling.ttf", 40);
    eng::Label* body = eng::Label::createWithTTF("Best 12", "fonts/Dax-Medium.otf", 20);
    // Nothing has been drawn yet, so this size can come from measuring the text alone.
    ASSERT_GT(title->getContentSize().width, 40.f) << "measured at creation";
    EXPECT_NEAR(title->getContentSize().height, 40.f, 12.f);
    const float before = body->getContentSize().width;
    body->setString("Best Score : 1200");
    EXPECT_GT(body->getContentSize().width, before) << "a longer text measures wider at once";
    title->setPosition(64, 44);
    title->setColor(Color3B(255, 82, 82));
    body->setPosition(64, 14);
    body->setOpacity(128);
    scene->addChild(title);
    scene->addChild(body);
    drawFrames();
    const eng::Image image = frame();

    int titleInk = 0, wrongColour = 0;
    for (int y = 30; y < 60; ++y) {
        for (int x = 0; x < 128; ++x) {
            const Pixel p = at(image, x, y);
            // Picks out the solid title pixels: edge pixels blended with the black background are
            // darker. Green and blue of the label colour are 82, so a value above 100 means the
            // tint was not applied.
            if (p[0] > 200) {
                ++titleInk;
                if (p[1] > 100 || p[2] > 100) ++wrongColour;
            }
        }
    }
    EXPECT_GT(titleInk, 100) << "the title is drawn";
    EXPECT_EQ(wrongColour, 0) << "every solid title pixel carries the label colour";
    int maxBody = 0;
    for (int y = 4; y < 24; ++y) {
        // The brightest pixel is taken because partly covered glyph edges are dimmer than the
        // opacity alone would make them.
        for (int x = 0; x < 128; ++x) maxBody = std::max(maxBody, at(image, x, y)[0]);
    }
    EXPECT_NEAR(maxBody, 128, 6) << "half opacity over black";
    expectMatchesReference(image, "labels", 16);
}

TEST_F(PictureTest, SheetFramesKeepOrientationRotationAndTrim) {
    // The frames are looked up by name below, so the sheet has to be loaded first.
    ASSERT_TRUE(eng::SpriteFrameCache::instance().addSpriteFramesWithFile("sheet.plist"));
    scene->addChild(eng::ColorLayer::create(Color4B(0, 0, 0, 255)));
    auto place = [this](const char* name, float x, float y) {
        eng::Sprite* s = eng::Sprite::createWithSpriteFrameName(name);
        // An ASSERT cannot be used in a lambda that returns a value, so a missing frame is
        // reported here and handed back as null; the caller checks the pointers before using them.
        EXPECT_TRUE(s) << name;
        if (!s) return s;
        s->setAnchorPoint(Vec2(0, 0));
        s->setPosition(x, y);
        s->setScale(2);
        scene->addChild(s);
        return s;
    };
    place("plain", 0, 0);
    eng::Sprite* turned = place("turned", 20, 0);
    eng::Sprite* trim = place("trim", 40, 0);
    ASSERT_TRUE(turned && trim);
    // At scale 2 this frame covers 20..36 by 0..24, so its halves meet at y 12, between the
    // samples at 20 and 4.
    EXPECT_EQ(turned->getContentSize(), eng::Size(8, 12)) << "a turned frame shows its own width and height";
    EXPECT_EQ(trim->getContentSize(), eng::Size(8, 8)) << "a trimmed frame keeps its original size";
    drawFrames();
    const eng::Image image = frame();

    // Opposite corners of the plain frame: one drawn upside down by a half turn would swap red and
    // white.
    EXPECT_EQ(at(image, 2, 14), kRed);
    EXPECT_EQ(at(image, 14, 2), kWhite);
    EXPECT_EQ(at(image, 28, 20), kRed) << "turned frame: top half red";
    EXPECT_EQ(at(image, 28, 4), kBlue) << "turned frame: bottom half blue";
    // Trim: 4x4 white inside 8x8, offset (1, -1): lower-left at (3, 1) in the original -> x 46..54, y 2..10.
    EXPECT_EQ(at(image, 47, 3), kWhite);
    EXPECT_EQ(at(image, 45, 3), kBlack) << "left of the trimmed part";
    EXPECT_EQ(at(image, 47, 11), kBlack) << "above the trimmed part";
}

TEST_F(PictureTest, DesignAreaIsLetterBoxedAndCapturedWhole) {
    // The design size comes first, then the output size. The width allows a scale of 1, so 128 -
    // 64 = 64 rows are left over, 32 for each bar.
    setUpSurface(64, 64, 64, 128);
    scene->addChild(eng::ColorLayer::create(Color4B(0, 200, 0, 255)));
    drawFrames();
    const SDL_Rect vp = renderer->viewport();
    EXPECT_EQ(vp.x, 0);
    EXPECT_EQ(vp.y, 32) << "centred with equal bars above and below";
    EXPECT_EQ(vp.w, 64);
    EXPECT_EQ(vp.h, 64);
    const eng::Image image = frame();
    EXPECT_EQ(image.height, 64) << "a capture holds the design area only";
    // The capture's lower-left pixel already shows the layer; a capture that began at the output's
    // edge would have a bar there.
    EXPECT_EQ(at(image, 0, 0), (Pixel{0, 200, 0, 255}));
}

}  // namespace
}  // namespace nbtest
