// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The new player's hints in battle: the column keys on the tiles of the next rows, the one-time
// line for a tile kind, and the settings switch that silences both.
#include <gtest/gtest.h>

#include "Game/Core/view/PlayHintLayer.h"
#include "Game/Logic/PlayHints.h"
#include "Game/Logic/PlayerPrefs.h"
#include "engine/render/Label.h"
#include "views/BattleViewRig.h"

namespace {

using viewtest::BattleViewTest;
using viewtest::kSingles;

class PlayHintsTest : public BattleViewTest {
protected:
    std::vector<std::string> shownKeys() const {
        std::vector<std::string> out;
        for (eng::Label* label : main_->getPlayHints()->GetKeyLabels())
            if (label->isVisible()) out.push_back(label->getString());
        return out;
    }
};

TEST_F(PlayHintsTest, TheNextRowsCarryTheirColumnKeysUntilTheyAreTapped) {
    PlayerPrefs::reload();
    start(battletest::Song().add(kSingles, "", 120, 0.5f));
    showScene();
    frames(2);
    ASSERT_TRUE(main_->getPlayHints()->ShowsKeys()) << "a player who has won nothing sees the keys";
    const auto& keys = PlayerPrefs::current().keys;
    // The two lowest rows still to tap, each with the key of its tile's column.
    std::vector<std::string> expected;
    for (int i = 0; i < table()->getSize() && expected.size() < 2; ++i)
        if (!row(i)->getIsTouched() && row(i)->getLattice()) expected.push_back(keys[static_cast<size_t>(columnOf(row(i)))]);
    EXPECT_EQ(shownKeys(), expected);
    // Each label sits on its tile: in the tile's column, inside the row.
    eng::Label* first = main_->getPlayHints()->GetKeyLabels()[0];
    int lowest = 0;
    while (row(lowest)->getIsTouched() || !row(lowest)->getLattice()) ++lowest;
    EXPECT_FLOAT_EQ(first->getPositionX(), (static_cast<float>(columnOf(row(lowest))) + 0.5f) * cw());

    tapNext();
    frames(2);
    std::vector<std::string> after;
    for (int i = 0; i < table()->getSize() && after.size() < 2; ++i)
        if (!row(i)->getIsTouched() && row(i)->getLattice()) after.push_back(keys[static_cast<size_t>(columnOf(row(i)))]);
    EXPECT_EQ(shownKeys(), after) << "the tapped row gives its key up";

    // A tile let through ends the run; the keys go with it, and stay gone once the field has
    // let its rows go.
    int waited = 0;
    while (!field()->getIsDead() && ++waited < 600) frames(1);
    ASSERT_TRUE(field()->getIsDead());
    frames(2);
    EXPECT_TRUE(shownKeys().empty());
    frames(90);   // past the end of the run
    EXPECT_TRUE(shownKeys().empty());
}

TEST_F(PlayHintsTest, ATileKindIsExplainedOnceEver) {
    const std::string song = std::string("c1[L];d1[L];5<c1[L],e1[L]>;5<d1[L],f1[L]>;") + kSingles;
    start(battletest::Song().add(song, "", 120, 0.5f));
    showScene();
    frames(1);
    tapNext();
    eng::Label* line = main_->getPlayHints()->GetLine();
    ASSERT_NE(line, nullptr);
    int waited = 0;
    while (!line->isVisible() && ++waited < 300) frames(1);
    ASSERT_TRUE(line->isVisible()) << "the double row is explained when it comes down";
    EXPECT_EQ(line->getString(), PlayHints::textOf(PlayHints::Kind::Double));
    EXPECT_TRUE(PlayHints::seen(PlayHints::Kind::Double));
    EXPECT_FALSE(PlayHints::seen(PlayHints::Kind::Long));
    frames(static_cast<int>(PlayHintLayer::kLineSeconds * 60) + 2);
    EXPECT_FALSE(line->isVisible()) << "gone after a few seconds at most";

    // The next battle with double rows says nothing.
    main_->removeFromParent();
    start(battletest::Song().add(song, "", 120, 0.5f));
    showScene();
    frames(1);
    tapNext();
    // As far as the first battle had come when it spoke, and a little further.
    for (int f = 0; f < waited + 10; ++f) {
        frames(1);
        ASSERT_FALSE(main_->getPlayHints()->GetLine()->isVisible()) << "frame " << f;
    }
    EXPECT_FALSE(field()->getIsDead()) << "the battle got as far as the double row";
}

TEST_F(PlayHintsTest, TheSettingsSwitchSilencesBoth) {
    PlayHints::setEnabled(false);
    const std::string song = std::string("c1[L];d1[L];5<c1[L],e1[L]>;") + kSingles;
    start(battletest::Song().add(song, "", 120, 0.5f));
    showScene();
    frames(1);
    tapNext();
    for (int f = 0; f < 200; ++f) {
        frames(1);
        ASSERT_TRUE(shownKeys().empty());
        ASSERT_TRUE(!main_->getPlayHints()->GetLine() || !main_->getPlayHints()->GetLine()->isVisible());
    }
    EXPECT_FALSE(PlayHints::seen(PlayHints::Kind::Double)) << "still to be explained once switched on";
    PlayHints::setEnabled(true);
}

}  // namespace
