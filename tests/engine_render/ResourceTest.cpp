// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Sprite-sheet parsing, the frame cache and the texture cache (synchronous and in the
// background, completing on the main thread).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "RenderFixture.h"
#include "engine/render/SpriteSheet.h"

namespace nbtest {
namespace {

// Wraps frame entries in a minimal sheet file. `frames` goes in as it stands, so a caller passes
// whole key and dict pairs, already valid XML. `format` lands in the metadata, where it tells the
// parser which keys to read.
std::string plist(const std::string& frames, int format) {
    return R"(<?xml version="1.0"?><plist version="1.0"><dict><key>frames</key><dict>)" + frames +
           R"(</dict><key>metadata</key><dict><key>format</key><integer>)" + std::to_string(format) +
           R"(</integer><key>textureFileName</key><string>p.png</string></dict></dict></plist>)";
}

// Each row spells the same rectangle, {1,2} and {3,4}, in the keys of its own format, so a row
// fails only on how that format is read.
TEST(SpriteSheetParse, ReadsEachFormatsPlacement) {
    struct Case {
        int format;
        std::string frame;
        // Filled by position in the rows below: name, x, y, width, height, rotated, offset x and
        // y, original width and height.
        eng::SheetFrame want;
    };
    // Format 0 holds one number per key, and its original width of -5 must come out as 5. Formats
    // 1 and 2 use the same brace strings and both say rotated, but only format 2 may act on it.
    // Format 3 has key names of its own.
    const Case cases[] = {
        {0, "<key>a</key><dict><key>x</key><integer>1</integer><key>y</key><integer>2</integer>"
            "<key>width</key><integer>3</integer><key>height</key><integer>4</integer><key>offsetX</key><real>0.5</real>"
            "<key>offsetY</key><real>-1</real><key>originalWidth</key><integer>-5</integer><key>originalHeight</key><integer>6</integer></dict>",
         {"a", 1, 2, 3, 4, false, 0.5f, -1, 5, 6}},
        {1, "<key>a</key><dict><key>frame</key><string>{{1,2},{3,4}}</string><key>offset</key><string>{1,1}</string>"
            "<key>rotated</key><true/><key>sourceSize</key><string>{5,6}</string></dict>",
         {"a", 1, 2, 3, 4, false, 1, 1, 5, 6}},   // format 1 has no rotation
        {2, "<key>a</key><dict><key>frame</key><string>{{1,2},{3,4}}</string><key>offset</key><string>{-1,2}</string>"
            "<key>rotated</key><true/><key>sourceSize</key><string>{5,6}</string></dict>",
         {"a", 1, 2, 3, 4, true, -1, 2, 5, 6}},
        {3, "<key>a</key><dict><key>textureRect</key><string>{{1,2},{3,4}}</string><key>spriteOffset</key><string>{0,0}</string>"
            "<key>textureRotated</key><true/><key>spriteSourceSize</key><string>{7,8}</string></dict>",
         {"a", 1, 2, 3, 4, true, 0, 0, 7, 8}},
    };
    for (const Case& c : cases) {
        const std::string text = plist(c.frame, c.format);
        eng::SpriteSheet sheet;
        std::string error;
        ASSERT_TRUE(eng::parseSpriteSheet(text.data(), text.size(), sheet, error)) << "format " << c.format << ": " << error;
        EXPECT_EQ(sheet.textureFile, "p.png");
        // Must be fatal, because the next line indexes the first frame.
        ASSERT_EQ(sheet.frames.size(), 1u) << "format " << c.format;
        const eng::SheetFrame& f = sheet.frames[0];
        const eng::SheetFrame& w = c.want;
        EXPECT_EQ(f.name, w.name);
        // Exact float comparison works here since every value, 0.5 included, has an exact binary
        // form. The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ((std::vector<float>{f.x, f.y, f.width, f.height, f.offsetX, f.offsetY, f.originalWidth, f.originalHeight}),
                  (std::vector<float>{w.x, w.y, w.width, w.height, w.offsetX, w.offsetY, w.originalWidth, w.originalHeight}))
            << "format " << c.format;
        EXPECT_EQ(f.rotated, w.rotated) << "format " << c.format;
    }
}

// Two grades of failure: a file that is no sheet fails as a whole, while a broken frame inside a
// good sheet is left out and the parse still succeeds.
TEST(SpriteSheetParse, RejectsNonSheetsAndSkipsBrokenFrames) {
    eng::SpriteSheet sheet;
    std::string error;
    // In turn: cut short, an array where the dict belongs, and a dict without a frames entry.
    const char* bad[] = {"<plist><dict>", "<plist><array/></plist>", "<plist><dict><key>x</key><dict/></dict></plist>"};
    for (const char* text : bad) EXPECT_FALSE(eng::parseSpriteSheet(text, std::strlen(text), sheet, error)) << text;
    // One good frame and three broken ones: a size that is not a number, a negative x, and a size
    // with one number missing. The good one has no offset, rotation or source size, so those keys
    // must stay optional.
    const std::string text = plist("<key>good</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>"
                                   "<key>nan</key><dict><key>frame</key><string>{{0,0},{1,nan}}</string></dict>"
                                   "<key>neg</key><dict><key>frame</key><string>{{-5,0},{1,1}}</string></dict>"
                                   "<key>short</key><dict><key>frame</key><string>{{0,0},{1}}</string></dict>",
                                   2);
    std::vector<std::string> skipped;
    ASSERT_TRUE(eng::parseSpriteSheet(text.data(), text.size(), sheet, error, &skipped));
    ASSERT_EQ(sheet.frames.size(), 1u);
    EXPECT_EQ(sheet.frames[0].name, "good");
    // The skipped names are expected in the order the sheet lists them.
    EXPECT_EQ(skipped, (std::vector<std::string>{"nan", "neg", "short"}));
}

class ResourceTest : public RenderFixture {};

TEST_F(ResourceTest, FrameCacheLoadsASheetWithItsPictureAndDropsFramesOutsideIt) {
    // Capturing starts before the load, because the line about the dropped frame is written while
    // the sheet is being added.
    captureLog();
    auto& frames = eng::SpriteFrameCache::instance();
    ASSERT_TRUE(frames.addSpriteFramesWithFile("sheet.plist"));
    EXPECT_TRUE(frames.isSpriteFramesWithFileLoaded("sheet.plist"));
    EXPECT_TRUE(frames.getSpriteFrameByName("plain"));
    ASSERT_TRUE(frames.getSpriteFrameByName("turned"));
    EXPECT_TRUE(frames.getSpriteFrameByName("turned")->isRotated());
    // One frame outside the picture costs only itself: the load above returned true and the other
    // frames are there.
    EXPECT_EQ(frames.getSpriteFrameByName("outside"), nullptr);
    EXPECT_TRUE(logged("frame \"outside\" lies outside"));
    EXPECT_FALSE(frames.addSpriteFramesWithFile("missing.plist"));
    EXPECT_TRUE(logged("sprite sheet missing.plist: no such file"));
    frames.removeSpriteFramesFromFile("sheet.plist");
    EXPECT_EQ(frames.getSpriteFrameByName("plain"), nullptr);
}

TEST_F(ResourceTest, SyncLoadsAreCachedAndFailuresAreNull) {
    auto& cache = eng::TextureCache::instance();
    eng::Texture* a = cache.addImage("quad.png");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->width(), 8);
    // The short name is found through the resource root, the long one is a full path. Both must
    // lead to the same pointer, so the spelling of a path must not create a second texture.
    EXPECT_EQ(cache.addImage(std::string(NB_TEST_DATA_DIR) + "/quad.png"), a) << "one texture per file";
    captureLog();
    EXPECT_EQ(cache.addImage("nothing.png"), nullptr);
    // This file exists, so the request gets past the lookup and fails in decoding, unlike the
    // missing one above.
    EXPECT_EQ(cache.addImage("sheet.plist"), nullptr) << "not a picture";
    EXPECT_TRUE(logged("cannot decode"));
}

TEST_F(ResourceTest, AsyncLoadsCompleteOnTheMainThreadInALaterFrame) {
    auto& cache = eng::TextureCache::instance();
    std::vector<std::string> done;
    std::vector<eng::Texture*> got;
    bool onMain = true;
    const std::thread::id main = std::this_thread::get_id();
    // Builds a callback that notes its name and its texture. `name` is captured by value because
    // it is a parameter of this outer lambda and is gone by the time the callback runs; the test's
    // locals are captured by reference and are still alive then.
    auto completion = [&](const char* name) {
        return [&, name](eng::Texture* t) {
            // The `&&` makes a failure stick: one call on another thread leaves the flag false
            // whatever follows.
            onMain = onMain && std::this_thread::get_id() == main;
            done.push_back(name);
            got.push_back(t);
        };
    };
    cache.addImageAsync("quad.png", completion("first"));
    cache.addImageAsync("quad.png", completion("shared"));
    cache.addImageAsync("nothing.png", completion("missing"));
    EXPECT_TRUE(done.empty()) << "never called from inside the request";
    // Once the worker is finished, an empty `done` proves that completions wait for a frame, not
    // merely that decoding was slow.
    cache.waitForWorker();
    EXPECT_TRUE(done.empty()) << "the worker only posts; the main thread completes";
    drawFrames();
    // Two decoders: different files complete in either order, one file's requests in theirs.
    ASSERT_EQ(done.size(), 3u);
    // If the name is absent, find gives the end, so the index becomes 3 and the next check stops
    // the test before it is used.
    const size_t missing = std::find(done.begin(), done.end(), "missing") - done.begin();
    ASSERT_LT(missing, 3u);
    EXPECT_EQ(got[missing], nullptr);
    // `done` and `got` run in parallel, so the same index leaves both. With first, missing, shared
    // the index is 1, and first, shared remain in order.
    done.erase(done.begin() + missing);
    got.erase(got.begin() + missing);
    EXPECT_EQ(done, (std::vector<std::string>{"first", "shared"}));
    EXPECT_TRUE(onMain);
    ASSERT_TRUE(got[0]);
    EXPECT_EQ(got[0], got[1]) << "two requests for one file share one texture";
    EXPECT_EQ(cache.getTextureForKey("quad.png"), got[0]) << "cached for later synchronous use";
    // Even a texture already in the cache is not handed over inside the request: the count stays
    // at the 2 left after the erase until another frame is drawn.
    cache.addImageAsync("quad.png", completion("cached"));
    EXPECT_EQ(done.size(), 2u);
    drawFrames();
    EXPECT_EQ(done.back(), "cached");
    EXPECT_EQ(got.back(), got[0]);
}

}  // namespace
}  // namespace nbtest
