// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Memory of pictures: a texture read from a file keeps no pixels of its own once a renderer
// holds them, yet a renderer made later still draws it; the cache drops only the pictures
// nothing shows.
#include "RenderFixture.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"

namespace {

using nbtest::RenderFixture;
using Pixel = std::vector<int>;

class TextureMemoryTest : public RenderFixture {};

TEST_F(TextureMemoryTest, FilePicturesLetGoOfTheirPixelsOnceDrawnAndAreRereadForANewRenderer) {
    eng::Sprite* quad = eng::Sprite::create("quad.png");
    ASSERT_TRUE(quad);
    quad->setAnchorPoint(eng::Vec2(0, 0));
    // Enlarged so that the probes at 8 and 56 fall well inside the quarters. The y of a probe
    // counts from the bottom: (8, 56) is at the top left.
    quad->setScale(8);
    scene->addChild(quad);
    eng::Texture* texture = quad->getSpriteFrame()->getTexture();
    EXPECT_TRUE(texture->hasPixels()) << "not drawn yet";
    drawFrames();
    EXPECT_FALSE(texture->hasPixels()) << "the renderer's copy is the one kept";
    EXPECT_EQ(at(frame(), 8, 56), (Pixel{255, 0, 0, 255})) << "top-left quarter";

    // A window recreated: a new renderer uploads the picture again from the file.
    std::unique_ptr<eng::Renderer> second = eng::Renderer::createOffscreen(64, 64);
    ASSERT_TRUE(second);
    // The director is given the new renderer while the old one still exists, so it holds a valid
    // pointer throughout.
    director->setRenderer(second.get());
    renderer.swap(second);
    // After the swap this is the old renderer. Destroying it takes its copy of the picture away,
    // so the next draw depends on a fresh upload although the texture has no pixels left.
    second.reset();
    drawFrames();
    EXPECT_EQ(at(frame(), 8, 56), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(at(frame(), 56, 8), (Pixel{255, 255, 255, 255})) << "bottom-right quarter";

    // A label's pixels exist nowhere else and stay.
    eng::Label* label = eng::Label::createWithTTF("12", "fonts/Dax-Medium.otf", 20);
    ASSERT_TRUE(label);
    scene->addChild(label);
    // Drawn once before the check, so that the label's texture has had the same chance to drop its
    // pixels as the sprite's had.
    drawFrames();
    ASSERT_TRUE(label->getTexture());
    EXPECT_TRUE(label->getTexture()->hasPixels());
}

TEST_F(TextureMemoryTest, PicturesDecodedAheadAreUploadedBeforeTheirFirstDrawAndDrawAsIfLoadedThen) {
    eng::TextureCache& cache = eng::TextureCache::instance();
    cache.addImageAsync("quad.png");
    // Waiting comes first, so that what the worker hands to the main thread is already queued when
    // runPending runs.
    cache.waitForWorker();
    eng::MainThread::runPending();
    eng::Texture* texture = cache.getTextureForKey("quad.png");
    ASSERT_TRUE(texture);
    // No node in the scene shows the picture yet, so if its pixels are gone after this, the upload
    // did not wait for a draw.
    drawFrames();
    EXPECT_FALSE(texture->hasPixels()) << "uploaded by a frame that did not draw it, not by the first that does";

    // Made from the texture itself and not by name, so the draw below uses the very picture
    // uploaded above.
    eng::Sprite* quad = eng::Sprite::createWithTexture(texture);
    ASSERT_TRUE(quad);
    quad->setAnchorPoint(eng::Vec2(0, 0));
    quad->setScale(8);
    scene->addChild(quad);
    drawFrames();
    EXPECT_EQ(at(frame(), 8, 56), (Pixel{255, 0, 0, 255})) << "top-left quarter";
    EXPECT_EQ(at(frame(), 56, 8), (Pixel{255, 255, 255, 255})) << "bottom-right quarter";
}

TEST_F(TextureMemoryTest, OnlyPicturesNothingShowsAreDropped) {
    eng::TextureCache& cache = eng::TextureCache::instance();
    eng::Sprite* shown = eng::Sprite::create("quad.png");
    ASSERT_TRUE(shown);
    scene->addChild(shown);
    ASSERT_TRUE(cache.addImage("frame9.png"));
    ASSERT_TRUE(eng::SpriteFrameCache::instance().addSpriteFramesWithFile("sheet.plist"));
    // Objects waiting in the autorelease pool may still hold references, which would make a
    // picture look used. The sprite survives the drain because the scene holds it.
    eng::AutoreleasePool::current().drain();
    const size_t before = cache.size();

    // Three pictures were loaded here: the sprite holds quad.png, the sprite frames hold the
    // sheet's picture, and frame9.png is left with the cache alone, hence 1.
    EXPECT_EQ(cache.removeUnusedTextures(), 1u);
    EXPECT_EQ(cache.size(), before - 1);
    EXPECT_EQ(cache.getTextureForKey("frame9.png"), nullptr) << "held by nothing";
    EXPECT_NE(cache.getTextureForKey("quad.png"), nullptr) << "a sprite shows it";
    EXPECT_EQ(cache.removeUnusedTextures(), 0u) << "the sheet's picture is held by its frames";
}

TEST_F(TextureMemoryTest, KeptPicturesOutliveTheDropOfUnusedOnesUntilTheCacheIsCleared) {
    eng::TextureCache& cache = eng::TextureCache::instance();
    cache.keep("frame9.png");   // before it is loaded, as a preload does
    cache.addImageAsync("frame9.png");
    cache.waitForWorker();
    eng::MainThread::runPending();
    // Loaded without a mark, as the counterpart that the sweep below must drop.
    ASSERT_TRUE(cache.addImage("quad.png"));
    eng::AutoreleasePool::current().drain();
    ASSERT_NE(cache.getTextureForKey("frame9.png"), nullptr);

    cache.removeUnusedTextures();
    EXPECT_NE(cache.getTextureForKey("frame9.png"), nullptr) << "kept, though nothing shows it";
    EXPECT_EQ(cache.getTextureForKey("quad.png"), nullptr) << "not kept, held by nothing";

    cache.removeAllTextures();
    EXPECT_FALSE(cache.isKept("frame9.png"));
    // Loaded again, so that its absence at the end comes from the sweep and not from the clearing
    // above.
    ASSERT_TRUE(cache.addImage("frame9.png"));
    eng::AutoreleasePool::current().drain();
    cache.removeUnusedTextures();
    EXPECT_EQ(cache.getTextureForKey("frame9.png"), nullptr) << "the mark went with the cleared cache";
}

}  // namespace
