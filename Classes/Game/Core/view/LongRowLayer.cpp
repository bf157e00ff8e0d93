// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/view/LongRowLayer.h"

#include <algorithm>
#include <string>

#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/BounusRowNode.h"
#include "Game/Core/model/DisplayTaskNode.h"
#include "Game/Core/model/RowNode.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Actions.h"
#include "engine/ui/SceneLoader.h"

using battleview::show;

namespace {

constexpr float kBodyUnitsPerRow = 480.0f;  // the body picture's height of one row
constexpr float kHeldPointsScale = 0.6f;    // the running count while held, smaller than the final pop
constexpr float kLightGap = 26.0f;          // the light column stops this far below the hold

// Null is accepted in these helpers so the loops below can list items that dropItems has already
// cleared or that this row never got.
void scaleY(eng::Node* n, float s) {
    if (n) n->setScaleY(s);
}
void setX(eng::Node* n, float x) {
    if (n) n->setPositionX(x);
}
void setY(eng::Node* n, float y) {
    if (n) n->setPositionY(y);
}

// Plays the dot's one-shot flash. The timeline is kept on the dot node so repeated flashes
// re-use it.
void flashDot(eng::Node* addLight) {
    // The cast gives null both when no action carries the tag and when the tagged action is not a
    // timeline, and either case builds a new one.
    eng::Node* dot = battleview::pictureOf(addLight);
    if (!dot) return;
    auto* timeline = dynamic_cast<eng::Timeline*>(dot->getActionByTag(spriteTag));
    if (!timeline) {
        timeline = eng::SceneLoader::createTimeline("dot.csb");
        if (!timeline) return;
        timeline->setTag(spriteTag);
        dot->runAction(timeline);
    }
    // Starting again at frame 0 cuts short a flash that is still running, so two bonuses close
    // together each show from the beginning.
    timeline->gotoFrameAndPlay(0, false);
}

}  // namespace

// There is no autorelease here, so whoever takes the view holds the reference it was created with.
LongRowLayer* LongRowLayer::create() {
    auto* view = new LongRowLayer();
    view->init();
    return view;
}

bool LongRowLayer::init() {
    BattleRowLayer::init();
    // Set after the base init so that the base cannot overwrite it; AccompnyRowLayer::init
    // replaces it again in the same way.
    type_ = ROW_LONG;
    return true;
}

void LongRowLayer::bindBattleNode(RowNode* row) {
    BattleRowLayer::bindBattleNode(row);
}

void LongRowLayer::removeIntoBuffer() {
    BattleRowLayer::removeIntoBuffer();
}

// Only pointers are cleared, no node is released: the items are borrowed. The later passes rely on
// null to skip what is gone.
void LongRowLayer::dropItems() {
    BattleRowLayer::dropItems();
    head_ = light_ = tileLight_ = addLight_ = finish_ = perfect1_ = perfect2_ = nullptr;
    number_ = nullptr;
}

void LongRowLayer::updateDisplay(float time) {
    // Stored before the row check because updateStick reads it to work out how far the field has
    // moved.
    lastTime_ = time;
    if (!row_) return;
    const float rh = rowHeight();
    const float cw = columnWidth();
    const float h = row_->getHeight();
    halfHeight_ = halfHeight2_ = h * rh / 2;
    for (size_t i = 0; i < whiteTiles_.size(); ++i) {
        sizeWhiteTile(i);
        height_ = h * rh;
        if (!(row_->getLattice() & (1u << i))) continue;
        const float x = static_cast<float>(i) * cw;
        // These items sit at the column's left edge, the next group at its centre: with a column
        // width of 160, column 2 gives 320 and 400.
        for (eng::Node* n : {head_, light_, tileLight_, addLight_, finish_}) setX(n, x);
        for (eng::Node* n : {perfect1_, perfect2_, static_cast<eng::Node*>(number_), blackTile_})
            setX(n, x + 0.5f * cw);
        for (eng::Node* n : {finish_, perfect1_, perfect2_}) scaleY(n, h);
        // The body gets a new preferred size instead of a scale, so its end slices keep their
        // shape. A tile 3 rows high becomes 1440 units high.
        if (auto* body = dynamic_cast<eng::NineSliceSprite*>(battleview::pictureOf(blackTile_)))
            body->setPreferredSize(eng::Size(body->getPreferredSize().width, h * kBodyUnitsPerRow));
        updateStick(nullptr, time);
    }
    scaleY(deadTile_, h);
}

// Puts the row in one of three states: untouched, partly held (including released early) or held
// to its full height. The state is worked out anew from the model on each call, so apart from the
// one completion task nothing has to be remembered between frames.
void LongRowLayer::updateStick(eng::ColorLayer*, float time) {
    if (!row_) return;
    const float h = row_->getHeight();
    if (!row_->getIsTouched()) {
        // -1 means no running count is on show; setSpritePos then places the number above the tile
        // instead of at the hold.
        heldPoints_ = -1;
        show(tileLight_, false);
        scaleY(tileLight_, 0.0f);
        for (eng::Node* n :
             {light_, addLight_, perfect1_, perfect2_, finish_, static_cast<eng::Node*>(number_)})
            show(n, false);
        show(head_, true);
        show(blackTile_, true);
        return;
    }

    BattleField* field = BattleField::getInstance();
    const float rh = rowHeight();
    const float begin = row_->getTouchBeginDis();
    // The field's distance dates from its last update, so the time since then is added at the
    // current speed. With 12 rows moved, 0.02 s passed and 5 rows per second, the result is 12.1.
    const float current =
        field->getMovedDistance() + (lastTime_ - field->getLastUpdateTime()) * field->getSpeed();
    // A value of -9000 or less means the touch has not ended, so the hold grows with the field.
    // Once an end is recorded the length freezes: begin 4 and end 6.5 stay at 2.5 rows.
    const float finish = row_->getTouchFinDis() > -9000.0f ? row_->getTouchFinDis() : current;
    const float progressed = std::max(current - begin, 0.0f);
    float held = std::max(finish - begin, 0.0f);

    if (held < h) {
        for (eng::Node* n : {blackTile_, light_, tileLight_}) show(n, true);
        for (eng::Node* n : {head_, finish_, perfect1_, perfect2_}) show(n, false);
        // One row is taken off so that the light's base lies a row below the end of the hold: 2.5
        // rows at a row height of 240 give 360. It is negative during the first row.
        holdOffset_ = (held - 1.0f) * rh;
        showHeldPoints(held);
        // Never below zero: a negative scale would turn the column down past the tile's end.
        scaleY(tileLight_, std::max(held - kLightGap / rh, 0.0f));
        // Undoes the fade that the completed state applies to this same picture.
        battleview::setPictureOpacity(tileLight_, 255.0f);
        if (row_->getTouchFinDis() > -1.0f) show(addLight_, false);
    } else {
        for (eng::Node* n : {blackTile_, head_, light_, addLight_}) show(n, false);
        for (eng::Node* n : {finish_, perfect1_, perfect2_, tileLight_, static_cast<eng::Node*>(number_)})
            show(n, true);
        // A finger that stays down keeps the measured length growing, so it is cut to the tile's
        // height before it scales the light.
        held = h;
        // The judgement leaves the press as the row's only task; the completion is recorded
        // here once, and its time drives the flash.
        heldPoints_ = -1;
        if (row_->getTasks().size() <= 1) {
            // Adding this task makes the count 2, which keeps later updates from recording the
            // completion or starting the pop again.
            row_->add_task(RowTaskNode::create(time));
            if (number_) {
                // The running count left the label at opacity 230 and reduced scale, so both are
                // restored before the pop.
                number_->setOpacity(255);
                number_->setScale(1.0f);
                // A full hold shows one more than its height: 3 rows read "+4".
                number_->setString("+" + std::to_string(static_cast<int>(h + 1.0f)));
                battleview::fitPlate(number_);
                number_->runAction(eng::Spawn::create(
                    {eng::FadeOut::create(0.5f), eng::Sequence::create({eng::ScaleTo::create(0.1f, 1.2f),
                                                                        eng::ScaleTo::create(0.4f, 1.0f)})}));
            }
        }
        // Runs on each update while the row is complete, not just the first, so an override must
        // tolerate repeated calls.
        onIsTouchEnough();

        // Fetched after the task above was added, so on the completing frame the last task is the
        // new one and t is 0.
        std::vector<RowTaskNode*> tasks = row_->getTasks();
        const float t = tasks.empty() ? 0.0f : time - tasks.back()->getTaskTime();
        if (t <= 0.01f) {
            if (perfect1_) {
                perfect1_->setScaleX(0.92f);
                perfect1_->setScaleY(h * 0.92f);
            }
            show(perfect2_, false);
        } else {
            if (perfect1_) {
                perfect1_->setScaleY(h);
                perfect1_->setScaleX(1.0f);
            }
            show(perfect2_, true);
            // Both fades start 0.01 s after completion; the first ends at 0.14 s, the second at
            // 0.10 s. At t = 0.055 a2 is 0.5, so perfect2_ has a horizontal scale of 1.45 on its
            // way from 1.2 to 1.7.
            const float a1 = std::max((0.13f - (t - 0.01f)) / 0.13f, 0.0f);
            const float a2 = std::max((0.09f - (t - 0.01f)) / 0.09f, 0.0f);
            if (perfect2_) perfect2_->setScaleX((1.0f - a2) * 0.5f + 1.2f);
            battleview::setPictureOpacity(perfect1_, a1 * 255.0f);
            battleview::setPictureOpacity(perfect2_, a2 * 255.0f);
        }
        const float a3 = std::max((0.01f + 0.13f - t) / (0.01f + 0.13f), 0.0f);
        scaleY(tileLight_, held);
        battleview::setPictureOpacity(tileLight_, a3 * 255.0f);
    }

    if (row_->getType() == ROW_ACCOMPANY) {
        // Uses the distance since the press, not the held length, so the mark goes on moving after
        // a release.
        markOffset_ = (progressed - 1.0f) * rh;
        std::vector<BounusRowNode*> bonuses = row_->getBounus();
        for (BounusRowNode* bonus : bonuses) {
            // Moving a bonus from gained to shown gives it a single flash. The break handles one
            // bonus per call, leaving others for later updates.
            if (bonus->getGain() != BONUS_GAINED) continue;
            flashDot(addLight_);
            bonus->setGain(BONUS_SHOWN);
            break;
        }
        show(addLight_, !bonuses.empty());
    } else {
        show(addLight_, false);
    }
}

// The items are not children of this view, so they do not follow it and are placed from its height
// here. The offsets come from the last updateDisplay, which has to run first for them to be
// current.
void LongRowLayer::setSpritePos() {
    const float p = getPositionY();
    for (eng::Node* n : {head_, tileLight_, finish_}) setY(n, p);
    setY(blackTile_, p + halfHeight_);
    setY(perfect1_, p + halfHeight_);
    setY(perfect2_, p + halfHeight2_);
    setY(light_, p + holdOffset_);
    setY(addLight_, p + markOffset_);
    setY(deadTile_, p + height_ / 2);
    if (!number_) return;
    if (heldPoints_ >= 0) {
        // Rides just above the finger's hold, where the player is looking.
        const float top = p + std::max(holdOffset_ + rowHeight(), 0.0f);
        // Content size ignores scale, hence the factor: a label 50 high at scale 0.6 has its
        // centre 15 + 10 above the hold.
        number_->setPositionY(top + number_->getContentSize().height * number_->getScaleY() / 2 + 10);
    } else {
        number_->setPositionY(p + height_ + number_->getContentSize().height / 2);
    }
}

void LongRowLayer::showHeldPoints(float held) {
    // What the hold is worth so far, as the judgement books it on release (half rows round
    // up), and after an early release what it was worth; none until it is worth a point.
    const int points = static_cast<int>(std::floor(held + 0.5f));
    if (!number_ || points < 1) {
        show(number_, false);
        heldPoints_ = -1;
        return;
    }
    // The label is rebuilt only when the count changes. Stopping its actions ends a leftover fade
    // that would otherwise go on changing the opacity set below.
    if (points != heldPoints_) {
        heldPoints_ = points;
        number_->stopAllActions();
        number_->setOpacity(230);
        number_->setScale(kHeldPointsScale);
        number_->setString("+" + std::to_string(points));
        battleview::fitPlate(number_);
    }
    show(number_, true);
}

// Lattice 0 with a row bound means the row's own tile was missed and is drawn here; other cases go
// to the base class.
void LongRowLayer::deadWink(int lattice, float duration) {
    if (lattice != 0 || !row_) {
        BattleRowLayer::deadWink(lattice, duration);
        return;
    }
    // The body is a stretched picture of its own sheet: the red tile is the miss item, sized
    // to the whole tile, with the body and head out of its way.
    show(blackTile_, false);
    show(head_, false);
    if (!deadTile_) return;
    const float cw = columnWidth();
    // Only the horizontal place is set here; updateDisplay stretches the miss item to the tile's
    // height and setSpritePos gives its vertical place.
    for (int i = 0; i < 32; ++i)
        if (row_->getLattice() & (1 << i)) deadTile_->setPositionX(static_cast<float>(i) * cw + cw / 2);
    battleview::setItemFrame(deadTile_, battleview::kMissedTileFrame);
    deadTile_->setVisible(true);
    deadTile_->runAction(battleview::missBlink(duration));
}

// ---- Accompaniment -------------------------------------------------------------------------

AccompnyRowLayer* AccompnyRowLayer::create() {
    auto* view = new AccompnyRowLayer();
    view->init();
    return view;
}

bool AccompnyRowLayer::init() {
    LongRowLayer::init();
    // Must follow the base init, which has just written ROW_LONG.
    type_ = ROW_ACCOMPANY;
    return true;
}

void AccompnyRowLayer::dropItems() {
    LongRowLayer::dropItems();
    notes_.clear();  // they belonged to the table view's notes layer
}

void AccompnyRowLayer::setupNotes(eng::Node* notesLayer) {
    // Clears marks from an earlier setup first, so a repeated call does not leave a second set on
    // the layer.
    removeNotes();
    for (int j = 0; j < 10; ++j) {
        eng::Sprite* mark = eng::Sprite::createWithSpriteFrameName("Block_Frame/longtile/dot.png");
        // An empty sprite stands in for a missing picture, so mark j still belongs to bonus j.
        if (!mark) mark = eng::Sprite::create();
        mark->setVisible(false);
        if (notesLayer) notesLayer->addChild(mark);
        notes_.push_back(mark);
    }
}

void AccompnyRowLayer::removeNotes() {
    for (eng::Sprite* mark : notes_) mark->removeFromParent();
    notes_.clear();
}

// The mark hangs under another parent, so a point in this view's space goes through world
// coordinates to reach that parent's space.
void AccompnyRowLayer::setNotePos(eng::Sprite* mark, const eng::Vec2& point) {
    if (!mark || !mark->getParent()) return;
    mark->setPosition(mark->getParent()->convertToNodeSpace(convertToWorldSpace(point)));
}

void AccompnyRowLayer::updateDisplay(float time) {
    if (row_) {
        std::vector<BounusRowNode*> bonuses = row_->getBounus();
        for (size_t i = 0; i < whiteTiles_.size(); ++i) {
            if (!(row_->getLattice() & (1u << i))) continue;
            float sum = 0.0f;
            for (size_t j = 0; j < notes_.size(); ++j) {
                bool visible = false;
                if (row_->getIsTouched() && j < bonuses.size()) {
                    // Each bonus height is a step from the one before. In a row 3 high, steps of
                    // 1, 1.5 and 1 add up to 1, 2.5 and 3.5, so the third mark stays hidden.
                    sum += bonuses[j]->getHeight();
                    visible = row_->getHeight() >= sum;
                }
                notes_[j]->setVisible(visible);
            }
        }
    }
    // The base update comes last because on a completed row it calls onIsTouchEnough, which hides
    // the marks that the loop above has just shown.
    LongRowLayer::updateDisplay(time);
}

void AccompnyRowLayer::setSpritePos() {
    LongRowLayer::setSpritePos();
    if (!row_) return;
    std::vector<BounusRowNode*> bonuses = row_->getBounus();
    const float cw = columnWidth();
    const float rh = rowHeight();
    for (size_t i = 0; i < whiteTiles_.size(); ++i) {
        if (!(row_->getLattice() & (1u << i))) continue;
        float sum = 0.0f;
        for (size_t j = 0; j < notes_.size() && j < bonuses.size(); ++j) {
            sum += bonuses[j]->getHeight();
            // Sums the steps as updateDisplay does, but keeps a mark at least one row up: at a row
            // height of 240, a sum of 0.5 gives 240 and 2.5 gives 600.
            setNotePos(notes_[j], eng::Vec2(static_cast<float>(i) * cw + cw / 2, std::max(rh, sum * rh)));
        }
    }
}

void AccompnyRowLayer::resetLayer() {
    for (eng::Sprite* mark : notes_) mark->setVisible(false);
}

void AccompnyRowLayer::onIsTouchEnough() {
    for (eng::Sprite* mark : notes_) mark->setVisible(false);
}

void AccompnyRowLayer::removeIntoBuffer() {
    LongRowLayer::removeIntoBuffer();
    // The marks were made by setupNotes, not borrowed from a pool, so they are detached here and
    // made again by the next setup.
    removeNotes();
}
