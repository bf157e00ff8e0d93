// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Sharing a result picture tells the player what happened, on the result screen itself:
// where the picture was saved, or that it could not be.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Game/UI/UISuccess.h"
#include "ScreensFixture.h"
#include "desktop/JavaSide.h"
#include "engine/ui/Notice.h"

namespace {

using screentest::ScreensTest;
namespace fs = std::filesystem;

class ShareNotice : public ScreensTest {
protected:
    UISuccess* showSuccess() {
        ui()->AddUI(UI_BATTLE_MASTER);
        ui()->AddUI(UI_SUCCESS);
        auto* screen = dynamic_cast<UISuccess*>(ui()->GetUI(UI_SUCCESS));
        EXPECT_NE(screen, nullptr);
        CLevelRecord r;
        r.level = 2;
        r.score = 55;
        r.stars = 1;
        r.musicName = "Canon";
        if (screen) screen->Notify(&r);
        frames(40);
        return screen;
    }
    void share(UISuccess* screen) {
        tapNode(UIBase::seekNodeByName(screen, "share"));
        frames(3);   // the capture completes on a later frame
    }
    void TearDown() override {
        host::unregisterJavaSide();
        ::unsetenv("XDG_PICTURES_DIR");
        ScreensTest::TearDown();
    }
};

TEST_F(ShareNotice, AFailedCaptureSaysThePictureWasNotSaved) {
    UISuccess* screen = showSuccess();   // no renderer: nothing to capture
    ASSERT_NE(screen, nullptr);
    share(screen);
    EXPECT_FALSE(screen->IsScreenshotTaken());
    EXPECT_TRUE(shares.empty());
    EXPECT_EQ(eng::currentNotice(), "Could not save the picture");
    frames(60 * 4);
    EXPECT_EQ(eng::currentNotice(), "") << "the notice goes by itself";
}

TEST_F(ShareNotice, TheDesktopSaysWhereThePictureWentOrThatItCouldNotSaveIt) {
    useRenderer();
    const fs::path pictures = dir() / "Pictures";
    ::setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
    host::JavaSideOptions options;
    options.networkPollMs = 0;
    host::registerJavaSide(options);   // the desktop's socialShare: a copy into the pictures folder

    UISuccess* screen = showSuccess();
    ASSERT_NE(screen, nullptr);
    share(screen);
    ASSERT_TRUE(screen->IsScreenshotTaken());
    const std::string notice = eng::currentNotice();
    ASSERT_EQ(notice.rfind("Saved to " + pictures.string() + "/", 0), 0u) << notice;
    EXPECT_TRUE(fs::is_regular_file(notice.substr(9))) << notice;

    // A pictures folder that cannot be made: a plain file stands where it would go.
    std::ofstream(dir() / "blocked") << "x";
    ::setenv("XDG_PICTURES_DIR", (dir() / "blocked/Pictures").c_str(), 1);
    share(screen);
    EXPECT_EQ(eng::currentNotice(), "Could not save the picture");
}

}  // namespace
