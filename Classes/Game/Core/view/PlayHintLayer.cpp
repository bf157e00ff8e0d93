// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/view/PlayHintLayer.h"

#include <algorithm>
#include <string>

#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/RowNode.h"
#include "Game/Core/view/BattleRowLayer.h"
#include "Game/Core/view/BattleTableLayer.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
#include "Game/Logic/CPlayerManger.h"
#include "Game/Logic/PlayerPrefs.h"
#include "engine/render/Label.h"
#include "engine/scene/Actions.h"
#include "engine/scene/Director.h"

namespace {

// Draws the hints by reading the table's row views each frame; the rows themselves are left
// unchanged. init builds the labels once and settles which hints this battle can show. update then
// runs placeKeys, which hands pooled labels to the next rows to play, and watchKinds, which runs
// at most one text line at a time. Both depend on table_ and on rows the battle field still holds,
// so update checks for the end of the run before calling either.
constexpr const char* kTextFont = "fonts/Dax-Medium.otf";
// Two rows of four labels make a pool of 8. placeKeys also stops at the pool's size, so it can't
// index past keys_.
constexpr int kLabelPool = PlayHintLayer::kKeyRows * 4;

// Writes `kind` only when it returns true; a caller must test the result before reading it.
bool kindOf(RowType type, PlayHints::Kind& kind) {
    switch (type) {
    case ROW_LONG:
    case ROW_ACCOMPANY:
        kind = PlayHints::Kind::Long;
        return true;
    case ROW_DOUBLE:
    case ROW_DOUBLE_LONG:
        kind = PlayHints::Kind::Double;
        return true;
    case ROW_BIG:
        kind = PlayHints::Kind::Big;
        return true;
    default:
        return false;
    }
}

// A missing game or player manager counts as no win, so the keys are then shown.
bool hasWonALevel() {
    CLogic* game = CSingleton<GameClient>::GetInstance()->GetGameLogic();
    CPlayerManger* player = game ? game->GetPlayerMgr() : nullptr;
    return player && player->GetTotalStar() > 0;
}

}  // namespace

PlayHintLayer* PlayHintLayer::create(BattleTableLayer* table) {
    auto* layer = new PlayHintLayer();
    layer->table_ = table;
    layer->init();
    layer->autorelease();
    return layer;
}

bool PlayHintLayer::init() {
    eng::Layer::init();
    enabled_ = PlayHints::enabled();
    showKeys_ = enabled_ && !hasWonALevel();
    for (int i = 0; i < kLabelPool && showKeys_; ++i) {
        eng::Label* label = eng::Label::createWithTTF("", BattleTableLayer::kFont, 64);
        label->setTextColor(eng::Color4B(255, 255, 255, 235));
        battleview::fitPlate(label);
        label->setVisible(false);
        addChild(label);
        keys_.push_back(label);
    }
    if (enabled_) {
        line_ = eng::Label::createWithTTF(" ", kTextFont, 30);
        line_->setVisible(false);
        addChild(line_, 1);
    }
    scheduleUpdate();
    return true;
}

void PlayHintLayer::update(float dt) {
    if (!table_ || !enabled_) return;
    if (BattleField::getInstance()->getIsDead()) {
        // For good: the field lets its rows go when the run closes, and the row views keep
        // pointers to them.
        for (eng::Label* label : keys_) label->setVisible(false);
        if (line_) line_->setVisible(false);
        unscheduleUpdate();
        return;
    }
    if (showKeys_) placeKeys();
    watchKinds(dt);
}

void PlayHintLayer::placeKeys() {
    const float cw = BattleLayer::columnWidth();
    const float rh = BattleLayer::rowHeight();
    const float top = BattleLayer::windowHeight();
    const float tableY = table_->getPositionY();
    size_t used = 0;
    int rowsLeft = kKeyRows;
    for (BattleRowLayer* view : table_->getRows()) {
        if (rowsLeft == 0) break;
        const RowNode* row = view->getBindNode();
        // Skipped rows do not use up rowsLeft: the count covers only untouched rows that have a
        // tile.
        if (!row || row->getIsTouched() || row->getLattice() == 0) continue;
        --rowsLeft;
        // Only the first tiles of the song: by then the keys are in the fingers.
        if (row->getMusicIndex() >= kKeyHintTiles) break;
        // A view's position is relative to the table, so the table's own offset is added to get
        // the height in the window.
        const float bottom = tableY + view->getPositionY();
        if (bottom > top) break;
        // The key sits 0.28 of a row above the tile's lower end, but no higher than its middle:
        // with a row height of 200 that is 56, or 40 on a view 80 high.
        const float y = bottom + std::min(0.28f * rh, view->getHeight() / 2);
        const auto& names = PlayerPrefs::current().keys;
        for (int c = 0; c < PlayerPrefs::kColumns && used < keys_.size(); ++c) {
            // Bit c of the lattice stands for column c, so a lattice of 5 labels columns 0 and 2.
            if (!(row->getLattice() & (1 << c))) continue;
            if (row->getType() == ROW_BIG && c != 1) continue;   // one key on the big tile
            eng::Label* label = keys_[used++];
            // The big tile takes either of its two columns' keys.
            const std::string text = row->getType() == ROW_BIG ? names[1] + " " + names[2]
                                                                : names[static_cast<size_t>(c)];
            if (label->getString() != text) {
                label->setString(text);
                battleview::fitPlate(label);
            }
            // 2 * cw is the border between columns 1 and 2, the two whose keys the big tile's
            // label names.
            const float x = row->getType() == ROW_BIG ? 2 * cw : static_cast<float>(c) * cw + cw / 2;
            label->setPosition(x, y);
            label->setVisible(true);
        }
    }
    // Labels in use fill the front of the pool, so hiding the rest also clears those left from
    // rows touched since the last frame.
    for (; used < keys_.size(); ++used) keys_[used]->setVisible(false);
}

void PlayHintLayer::watchKinds(float dt) {
    if (!line_) return;
    if (line_->isVisible()) {
        lineLeft_ -= dt;
        // Starts as true so that a row no view is bound to any more ends the line. lineRow_ is
        // dereferenced only after a view is found holding it, because the pointer may outlive its
        // row.
        bool rowDone = true;
        for (BattleRowLayer* view : table_->getRows())
            if (view->getBindNode() == lineRow_) rowDone = lineRow_->getIsTouched();
        if (lineLeft_ <= 0 || rowDone) {
            line_->setVisible(false);
            lineRow_ = nullptr;
        }
        // Returns even on the frame that hides the line, so the next one starts a frame later at
        // the earliest.
        return;
    }
    const float tableY = table_->getPositionY();
    const float h = BattleLayer::windowHeight();
    for (BattleRowLayer* view : table_->getRows()) {
        const RowNode* row = view->getBindNode();
        PlayHints::Kind kind;
        // kindOf has to come before seen, which reads the `kind` it fills in.
        if (!row || row->getIsTouched() || !kindOf(row->getType(), kind) || PlayHints::seen(kind)) continue;
        // Once the tile is well into the field, so the line (at the top) covers none of it.
        if (tableY + view->getPositionY() > 0.62f * h) continue;
        // Marked as the line appears, so it counts as seen even if the tile is pressed at once.
        // Another kind on the field stays unmarked and can get its line after this one.
        PlayHints::markSeen(kind);
        line_->setString(PlayHints::textOf(kind));
        battleview::fitPlate(line_);
        line_->setPosition(BattleLayer::windowWidth() / 2, h - 150);
        line_->setVisible(true);
        lineRow_ = row;
        lineLeft_ = kLineSeconds;
        return;
    }
}
