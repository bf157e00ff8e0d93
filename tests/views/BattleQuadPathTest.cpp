// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// A running battle frame (the dusk background, white cells, tiles, a tapped tile) drawn with
// SDL's copy calls and drawn as triangles: the same picture, up to edges moved by a pixel, and
// no seam between the cells of the grid.
#include "BattleViewRig.h"
#include "engine/render/Renderer.h"
#include "golden/GoldenImage.h"

using namespace viewtest;

namespace {

class BattleQuadPath : public BattleViewTest {
protected:
    void SetUp() override {
        BattleViewTest::SetUp();
        eng::FileUtil::instance().addSearchPath("res/Animation");
        director()->setDesignResolutionSize(640, 960);
        director()->setFrameSize(640, 960);
        renderer_ = eng::Renderer::createOffscreen(640, 960);
        ASSERT_TRUE(renderer_);
        director()->setRenderer(renderer_.get());
    }
    void TearDown() override {
        director()->setRenderer(nullptr);
        BattleViewTest::TearDown();
        renderer_.reset();
    }
    // The scene as it stands, drawn once more without stepping it.
    eng::Image draw(bool quads) {
        renderer_->setQuadPath(quads);
        renderer_->beginFrame();
        scene_->visit(*renderer_, eng::AffineTransform::identity());
        renderer_->endFrame();
        eng::Image image;
        EXPECT_TRUE(renderer_->readPixels(image));
        return image;
    }
    std::unique_ptr<eng::Renderer> renderer_;
};

TEST_F(BattleQuadPath, FrameDrawnWithCopiesMatchesTheTrianglesAndHasNoSeams) {
    start(Song().add(kSingles, "", 120, 0.5f, 1));   // background 1: the dusk loop
    showScene();
    frames(2);
    tapNext();
    frames(20);   // scrolling: rows at fractional places
    const eng::Image triangles = draw(false);
    draw(true);   // the software renderer keeps pictures drawn alike twice scaled
    const eng::Image copies = draw(true);
    EXPECT_GT(renderer_->lastFrameStats().quads, 20);
    EXPECT_EQ(renderer_->lastFrameStats().triangles, 0) << "nothing in a battle frame is rotated";

    const std::vector<uint8_t> mask = golden::mismatchMask(triangles, copies, 16);
    const size_t mismatched = static_cast<size_t>(std::count(mask.begin(), mask.end(), 1));
    // What is left are texels picked one over at the rounded corners of scaled tiles.
    const size_t allowed = mask.size() / 2000;
    EXPECT_LE(mismatched, allowed) << "pixels neither picture explains by an edge moved one pixel";
    if (mismatched > allowed) eng::savePng(golden::sideBySide(triangles, copies, mask), ::testing::TempDir() + "battle_quads.png");

    // A seam between two white cells would show the background through the grid: every row of
    // pixels across a cell's inside is white or grey, never the dusk sky's orange or pink.
    const BattleRowLayer* view = tableView()->getRows()[2];
    const eng::Vec2 low = view->convertToWorldSpace(eng::Vec2(0, 0));
    const int y = copies.height - 1 - static_cast<int>(low.y + rh() / 2);
    ASSERT_GT(y, 0);
    int tinted = 0;
    for (int x = 0; x < copies.width; ++x) {
        const uint8_t* p = copies.pixel(x, y);
        const int spread = std::max({p[0], p[1], p[2]}) - std::min({p[0], p[1], p[2]});
        const bool tile = p[0] < 80 && p[1] < 80 && p[2] < 80;
        tinted += !tile && spread > 24 ? 1 : 0;
    }
    EXPECT_EQ(tinted, 0) << "background showing between the cells of row 2";
}

}  // namespace
