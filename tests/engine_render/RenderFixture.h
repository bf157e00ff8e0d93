// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Shared set-up of the drawing tests: the director reset to a small design area, an
// off-screen renderer of the same size installed, resources from this area's data folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/Image.h"
#include "engine/render/Renderer.h"
#include "engine/render/SpriteFrame.h"
#include "engine/render/TextureCache.h"
#include "engine/scene/Director.h"
#include "engine/scene/Scene.h"
#include "engine/ui/SceneLoader.h"

namespace nbtest {

// The timeline tests count on one drawn frame moving a timeline by exactly one frame, so another
// step here shifts their numbers.
constexpr float kFrame = 1.0f / 60.0f;

class RenderFixture : public ::testing::Test {
protected:
    void SetUp() override { setUpSurface(64, 64, 64, 64); }

    void setUpSurface(float designW, float designH, int pixelsW, int pixelsH) {
        eng::MainThread::markCurrent();
        director = eng::Director::getInstance();
        director->reset();
        eng::FileUtil::instance().setResourceRoot(NB_TEST_DATA_DIR);
        eng::FileUtil::instance().clearSearchPaths();
        eng::FileUtil::instance().addSearchPath(NB_DEFAULT_ASSETS_DIR);   // the shipped fonts
        eng::TextureCache::instance().removeAllTextures();
        eng::SpriteFrameCache::instance().removeAllSpriteFrames();
        eng::SceneLoader::clearCache();
        director->setDesignResolutionSize(designW, designH);
        director->setFrameSize(static_cast<float>(pixelsW), static_cast<float>(pixelsH));
        renderer = eng::Renderer::createOffscreen(pixelsW, pixelsH);
        ASSERT_TRUE(renderer);
        // What a copy draws is checked in the frame the copy is due; the time budget would
        // move copies to later frames whenever the machine is busy.
        renderer->setCopyBudgetMs(1e9);
        director->setRenderer(renderer.get());
        scene = eng::Scene::create();
        director->runWithScene(scene);
    }

    void TearDown() override {
        // The sink from captureLog holds this fixture's address, and gtest destroys the fixture
        // after each test, so it is replaced first.
        eng::setLogSink({});
        // The director lets go before the renderer it points to is destroyed.
        director->reset();
        renderer.reset();
    }

    void drawFrames(int n = 1) {
        for (int i = 0; i < n; ++i) director->drawFrame(kFrame);
    }

    eng::Image frame() {
        eng::Image image;
        // EXPECT, because gtest's ASSERT macros need a function returning void.
        EXPECT_TRUE(renderer->readPixels(image));
        return image;
    }

    // Pixel at design point (x, y) measured from the lower left, as R G B A.
    static std::vector<int> at(const eng::Image& image, int x, int yFromBottom) {
        // Rows are stored from the top: in a picture 64 high, yFromBottom 0 reads row 63.
        const uint8_t* p = image.pixel(x, image.height - 1 - yFromBottom);
        return {p[0], p[1], p[2], p[3]};
    }

    void captureLog() {
        log.clear();
        eng::setLogSink([this](const std::string& line) { log.push_back(line); });
    }
    bool logged(const std::string& part) const {
        for (const std::string& line : log) {
            if (line.find(part) != std::string::npos) return true;
        }
        return false;
    }

    eng::Director* director = nullptr;
    std::unique_ptr<eng::Renderer> renderer;
    eng::Scene* scene = nullptr;
    std::vector<std::string> log;
};

// Compares with data/ref_<name>.png: at most 0.5 % of the pixels may differ by more than
// `tolerance` in a channel. NB_UPDATE_PICTURES=1 rewrites the reference instead.
inline void expectMatchesReference(const eng::Image& image, const std::string& name, int tolerance = 8) {
    const std::string path = std::string(NB_TEST_DATA_DIR) + "/ref_" + name + ".png";
    const char* update = std::getenv("NB_UPDATE_PICTURES");
    if (update && *update == '1') {
        ASSERT_TRUE(eng::savePng(image, path));
        return;
    }
    eng::Image reference;
    ASSERT_TRUE(eng::loadImageFile(path, reference)) << "no reference " << path << " (NB_UPDATE_PICTURES=1 makes it)";
    // The loop below indexes both buffers with one offset, so the sizes must agree first.
    ASSERT_EQ(reference.width, image.width) << name;
    ASSERT_EQ(reference.height, image.height) << name;
    size_t off = 0;
    for (size_t i = 0; i < image.rgba.size(); i += 4) {
        for (int c = 0; c < 4; ++c) {
            if (std::abs(int(image.rgba[i + c]) - int(reference.rgba[i + c])) > tolerance) {
                ++off;
                // A pixel counts once, however many of its channels differ.
                break;
            }
        }
    }
    const size_t pixels = image.rgba.size() / 4;
    // Half a percent in whole numbers: of 4096 pixels 20 may differ (4000), 21 may not (4200).
    EXPECT_LE(off * 200, pixels) << name << ": " << off << " of " << pixels << " pixels differ; "
                                 << "NB_UPDATE_PICTURES=1 rewrites the reference after a deliberate change";
    if (off * 200 > pixels) eng::savePng(image, std::string(::testing::TempDir()) + "actual_" + name + ".png");
}

}  // namespace nbtest
