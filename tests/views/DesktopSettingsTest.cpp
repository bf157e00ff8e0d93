// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The desktop's settings screen, reached from the level select with the keyboard alone: the
// volumes change in steps and are stored, a column key is rebound by pressing it (a clash or a
// key of the game's own is refused), the switches flip, and everything survives a reload of
// the store.
#include <gtest/gtest.h>

#include "Game/Core/music/KNoteOutput.h"
#include "Game/Logic/PlayHints.h"
#include "Game/Logic/PlayerPrefs.h"
#include "Game/UI/SoundNotice.h"
#include "Game/UI/UIMaster.h"
#include "Game/UI/UISettings.h"
#include "ScreensFixture.h"
#include "engine/render/Label.h"
#include "engine/scene/KeyNames.h"

namespace {

using screentest::ScreensTest;

// Drives the settings with queued key events, then reads the outcome from PlayerPrefs, from the
// screen's rows and, once settings.json has been reopened, from the store. The fixture puts the
// level select up, and tests that need the settings open them with S. A key acts on the row that
// earlier presses left in focus, so the order of presses within a test matters. The second fixture
// works without keys: it sets the no-device flag and counts the labels that carry the notice.
class SettingsScreen : public ScreensTest {
protected:
    // The base opens this test's own settings.json first; the reload then replaces preferences
    // that an earlier test left in PlayerPrefs, which is shared by the whole process.
    void SetUp() override {
        ScreensTest::SetUp();
        PlayerPrefs::reload();
        ui()->AddUI(UI_MASTER);
        frames(1);
    }
    // Press and release share one frame, so a call is one step: two calls with Left take the note
    // volume from 1.0 to 0.8.
    void press(const char* key) {
        eng::EventDispatcher* input = director()->getEventDispatcher();
        input->queueKey(eng::keyCodeForName(key), true);
        input->queueKey(eng::keyCodeForName(key), false);
        frames(1);
    }
    void back() {
        director()->getEventDispatcher()->queueKey(eng::kKeyBack, true);
        director()->getEventDispatcher()->queueKey(eng::kKeyBack, false);
        frames(1);
    }
    // Looks the screen up afresh on each call, so no pointer outlives a closed screen. Null means
    // that it is not open.
    UISettings* settings() { return dynamic_cast<UISettings*>(ui()->GetUI(UI_SETTINGS)); }
};

TEST_F(SettingsScreen, OpensFromTheLevelSelectAndClosesWithEscape) {
    press("S");
    ASSERT_NE(settings(), nullptr) << "S opens the settings";
    back();
    frames(1);
    EXPECT_EQ(settings(), nullptr) << "Escape closes them";
    EXPECT_NE(ui()->GetUI(UI_MASTER), nullptr) << "and the level select stays";
    EXPECT_EQ(pendingState(), "") << "the back key did not leave the level select";
}

TEST_F(SettingsScreen, VolumesMoveInStepsAreClampedAndStored) {
    press("S");
    ASSERT_NE(settings(), nullptr);
    // The focus starts on the note volume, so no Down is needed before the first change.
    press("Left");
    press("Left");
    EXPECT_FLOAT_EQ(PlayerPrefs::current().noteVolume, 0.8f);
    EXPECT_EQ(settings()->GetRowText(UISettings::kNoteVolume), "80 %");
    EXPECT_NEAR(KNoteOutput::noteVolume(), 0.8f, 1e-6) << "heard at once: the notes' gain follows";
    press("Down");
    // Fifteen steps of 0.1 go well past zero from a full volume. The single Right afterwards must
    // give 0.1, which shows that the surplus steps were dropped and not counted.
    for (int i = 0; i < 15; ++i) press("Left");
    EXPECT_FLOAT_EQ(PlayerPrefs::current().effectsVolume, 0.f) << "clamped at silence";
    press("Right");
    EXPECT_NEAR(PlayerPrefs::current().effectsVolume, 0.1f, 1e-6);

    // The file has to be reopened before the reload, so that the values checked come from the
    // store and not from what PlayerPrefs already held.
    eng::Settings::instance().openFile((dir() / "settings.json").string());
    PlayerPrefs::reload();
    EXPECT_NEAR(PlayerPrefs::current().noteVolume, 0.8f, 1e-6) << "stored";
    EXPECT_NEAR(PlayerPrefs::current().effectsVolume, 0.1f, 1e-6) << "stored";
}

TEST_F(SettingsScreen, RebindingTakesTheNextKeyAndRefusesClashes) {
    press("S");
    ASSERT_NE(settings(), nullptr);
    press("Down");
    press("Down");  // column 1
    ASSERT_EQ(settings()->GetFocus(), UISettings::kKey1);
    press("Return");
    // Columns count from 0 here, as in keys[], and -1 means that no row is waiting for a key.
    EXPECT_EQ(settings()->GetRebinding(), 0);

    struct Case {
        const char* key;
        // Means that the key is accepted as the new binding, not that it is already in use.
        bool taken;
        const char* why;
    } cases[] = {
        {"F", false, "F plays column 2"}, {"Down", false, "Down is column 2's arrow"},
        {"P", false, "P pauses"},         {"Space", false, "Space pauses"},
        {"A", true, "a free key"},
    };
    // Return is not pressed again between cases because a refusal leaves the row waiting. The
    // accepted key must stay last: it ends the wait, and a key after it would no longer be tried
    // as a binding.
    for (const Case& c : cases) {
        press(c.key);
        EXPECT_EQ(PlayerPrefs::current().keys[0] == c.key, c.taken) << c.why;
        EXPECT_EQ(settings()->GetRebinding(), c.taken ? -1 : 0) << c.why << ": still waiting after a refusal";
        if (!c.taken) {
            EXPECT_FALSE(settings()->GetMessage().empty()) << c.why << ": the refusal is shown";
            // Where it can be read: on screen, above the Back button, clear of the rows.
            eng::Label* line = settings()->GetMessageLabel();
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->getString(), settings()->GetMessage());
            // World y grows upwards, so this is the label's bottom edge and adding its height
            // gives the top.
            const eng::Vec2 at = line->convertToWorldSpace(eng::Vec2(0, 0));
            const eng::Size win = director()->getVisibleSize();
            EXPECT_GE(at.y, 0.f) << c.why;
            EXPECT_LE(at.y + line->getContentSize().height, win.height) << c.why;
            eng::Node* back = UIBase::seekNodeByName(settings(), "settings_back");
            ASSERT_NE(back, nullptr);
            EXPECT_GT(at.y, back->getPositionY()) << c.why;
        }
    }
    // A column answers to its bound key and to its arrow. Rebinding swaps the first, D for A, and
    // leaves the arrow; -1 stands for a key that plays no column.
    EXPECT_EQ(PlayerPrefs::columnForKey("A"), 0);
    EXPECT_EQ(PlayerPrefs::columnForKey("D"), -1) << "the old key plays nothing now";
    EXPECT_EQ(PlayerPrefs::columnForKey("Left"), 0) << "the arrow still plays the column";

    // Escape while waiting keeps the key and leaves the screen open.
    press("Return");
    back();
    EXPECT_EQ(PlayerPrefs::current().keys[0], "A");
    ASSERT_NE(settings(), nullptr);
    EXPECT_EQ(settings()->GetRebinding(), -1);

    eng::Settings::instance().openFile((dir() / "settings.json").string());
    PlayerPrefs::reload();
    EXPECT_EQ(PlayerPrefs::current().keys[0], "A") << "the binding is stored";
}

TEST_F(SettingsScreen, SwitchesFlipAndReachTheirTargets) {
    bool fullscreen = false;
    PlayerPrefs::setFullscreenHook([&](bool on) { fullscreen = on; });
    press("S");
    ASSERT_NE(settings(), nullptr);
    // The row constants double as positions counted from the first row, so this many Downs land on
    // the fullscreen switch.
    for (int i = 0; i < UISettings::kFullscreen; ++i) press("Down");
    press("Return");
    EXPECT_TRUE(fullscreen) << "the host is asked to switch";
    EXPECT_TRUE(PlayerPrefs::current().fullscreen);
    press("Down");
    // Right flips a switch just as Return does, so a second Right turns it off again.
    press("Right");
    EXPECT_TRUE(director()->isDisplayStats()) << "the frame rate shows";
    press("Right");
    EXPECT_FALSE(director()->isDisplayStats());
    press("Down");
    EXPECT_EQ(settings()->GetRowText(UISettings::kHints), "On");
    press("Return");
    EXPECT_FALSE(PlayHints::enabled()) << "the battle's hints are off";
    EXPECT_EQ(settings()->GetRowText(UISettings::kHints), "Off");
    // The hook writes to a local variable by reference, so it must be gone before that variable
    // is.
    PlayerPrefs::setFullscreenHook(nullptr);
}

TEST_F(SettingsScreen, StoredBindingsThatClashFallBackToDefaults) {
    // An edited store: column 2 on column 1's key, column 3 on a pause key.
    eng::Settings& s = eng::Settings::instance();
    s.setString("prefColumnKey0", "Q");
    s.setString("prefColumnKey1", "Q");
    s.setString("prefColumnKey2", "P");
    s.setFloat("prefNoteVolume", 7.f);
    PlayerPrefs::reload();
    const PlayerPrefs::Values& v = PlayerPrefs::current();
    // Columns are settled in order: the first keeps Q, the second loses the clash and gets F, and
    // the third may not have P and gets J.
    EXPECT_EQ(v.keys[0], "Q");
    EXPECT_EQ(v.keys[1], "F");
    EXPECT_EQ(v.keys[2], "J");
    EXPECT_FLOAT_EQ(v.noteVolume, 1.f) << "clamped";
}

}  // namespace

namespace {

using screentest::ScreensTest;

// Without a sound device the title and the level select say so, once each, at their foot.
class NoSoundNotice : public ScreensTest {
protected:
    // The flag is shared by the whole process, so it is cleared for the tests that follow.
    void TearDown() override {
        SoundNotice::setNoSoundDevice(false);
        ScreensTest::TearDown();
    }
    // Counts through the whole subtree, root included, so a notice added twice gives 2 and fails
    // the check for exactly one.
    static int notices(eng::Node* root) {
        int n = 0;
        if (auto* label = dynamic_cast<eng::Label*>(root))
            n += label->getString() == SoundNotice::kText ? 1 : 0;
        for (eng::Node* child : root->getChildren()) n += notices(child);
        return n;
    }
};

TEST_F(NoSoundNotice, TitleAndLevelSelectShowItOnlyWithoutADevice) {
    for (bool none : {false, true}) {
        // Set before the screens are added, so that both are built with the flag already in its
        // new state.
        SoundNotice::setNoSoundDevice(none);
        for (eUI screen : {UI_STARTUP, UI_MASTER}) {
            ui()->AddUI(screen);
            frames(1);
            ASSERT_NE(ui()->GetUI(screen), nullptr);
            EXPECT_EQ(notices(ui()->GetUI(screen)), none ? 1 : 0)
                << "screen " << screen << " no device " << none;
        }
    }
}

}  // namespace
