// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/view/BattleTableLayer.h"

#include <algorithm>
#include <cmath>

#include "Game/Core/command/CmdManager.h"
#include "Game/Core/command/TouchCmds.h"
#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/RowNode.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/view/BattleRowLayer.h"
#include "Game/Core/view/LongRowLayer.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
#include "Game/Logic/CBattleSettlement.h"
#include "engine/base/Log.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"
#include "engine/ui/SceneLoader.h"

namespace {

// Shows the scrolling battle table, turns touches into commands for the model, and plays the end
// of a run. All tile pictures are created once, in pools; a row view borrows what its kind needs
// through setupRow and returns it through removeRow. Each updateDisplay scrolls the layer, matches
// rows_ to the model's rows from the bottom up, then sets heights, positions, looks and picture
// positions in that order. Touches are tested against the same rows_ and push press and release
// commands, without changing the row directly. After a failed run displayDead blinks the row and
// jumpOut then resets the battle and reports its end.
constexpr const char* kTileBlack = "Block_Frame/1/tile_black.png";
constexpr float kDeadBlinkSeconds = 1.25f * 0.8f;
// Measured from the same moment as the blinking, which takes 1.0 second, so the tile stays lit for
// another quarter second before jumpOut.
constexpr float kDeadHoldSeconds = 1.25f;

BattleField* field() {
    return BattleField::getInstance();
}

// These kinds share the long-tile view and are the ones for which the height of the press within
// the row matters.
bool isLong(RowType t) {
    return t == ROW_LONG || t == ROW_ACCOMPANY;
}

// A picture for a pool item: the frame, or an empty sprite when the sheet is missing (logged
// once per name, so a broken install shows white cells instead of crashing).
eng::Sprite* framePicture(const char* name) {
    if (eng::Sprite* s = eng::Sprite::createWithSpriteFrameName(name)) return s;
    eng::logError("battle view: no sprite frame %s", name);
    return eng::Sprite::create();
}

eng::Size pictureSize(const eng::Node* picture) {
    eng::Size s = picture->getContentSize();
    if (s.width <= 0) s.width = 1;
    if (s.height <= 0) s.height = 1;
    return s;
}

// A picture 270 wide over one column of 180 gets a horizontal scale of 0.667. The two axes are
// fitted separately, so the picture's proportions may change.
void scaleToCells(eng::Node* picture, float columns, float rows) {
    const eng::Size s = pictureSize(picture);
    picture->setScaleX(columns * BattleLayer::columnWidth() / s.width);
    picture->setScaleY(rows * BattleLayer::rowHeight() / s.height);
}

// The picture keeps its fitted scale inside a plain holder. Row views can then treat a holder
// scale of 1 as one full cell, without knowing the picture's size. Items start hidden until a row
// view shows them.
eng::Node* makeItem(eng::Node* picture, int pictureZ) {
    eng::Layer* item = eng::Layer::create();
    item->setAnchorPoint(eng::Vec2(0, 0));
    item->addChild(picture, pictureZ, spriteTag);
    item->setVisible(false);
    return item;
}

// The field's own settlement comes first, then the one held by the game logic. Either path may
// yield null, so callers must check.
CBattleSettlement* settlement() {
    if (CBattleSettlement* s = field()->getSettlement()) return s;
    GameClient* client = CSingleton<GameClient>::GetInstance();
    CLogic* logic = client ? client->GetGameLogic() : nullptr;
    return logic ? logic->GetBattleSettlement() : nullptr;
}

}  // namespace

BattleTableLayer* BattleTableLayer::create(TableNode* table) {
    auto* view = new BattleTableLayer();
    // Binding comes before init because init builds the row views from table_. The returned view
    // is autoreleased, so the caller has to add it to a parent or retain it.
    view->bindBattleNode(table);
    view->init();
    view->autorelease();
    return view;
}

// Fingers may still be down when the table goes away; the rows retained for them in touchRows_ are
// released here. The row views were normally parked in onExit already, and then releaseRows finds
// an empty list.
BattleTableLayer::~BattleTableLayer() {
    releaseRows();
    for (auto& entry : touchRows_)
        if (entry.second) entry.second->release();
    if (listener_) listener_->release();
}

void BattleTableLayer::bindBattleNode(TableNode* table) {
    table_ = table;
    BattleLayer::bindBattleNode(table);
}

bool BattleTableLayer::init() {
    BattleLayer::init();
    // The pools must be filled before any row view is made, as makeRowView borrows from them.
    initTexture();
    if (!table_) return true;
    const float rh = rowHeight();
    for (int i = 0; i < table_->getSize(); ++i) {
        BattleRowLayer* view = makeRowView(table_->getChildByIndex(i));
        // A first guess at one cell per row; updateDisplay stacks the rows again by their real
        // heights.
        view->setPosition(0, static_cast<float>(i) * rh);
        rows_.push_back(view);
    }
    return true;
}

BattleRowLayer* BattleTableLayer::makeRowView(RowNode* row) {
    BattleRowLayer* view = BattleRowLayer::GetRowLayer(row->getType());
    view->setPosition(0, 0);
    // The row must be bound before setupRow, which reads it to decide whether the START word is
    // needed.
    view->bindBattleNode(row);
    setupRow(view);
    addChild(view);
    return view;
}

// Creates all pooled pictures up front, so that none is built during play. The three containers
// fix the drawing order: single and double tiles at 10, long tiles at 20, big tiles at 30, and
// labels above them at 999.
void BattleTableLayer::initTexture() {
    const float cw = columnWidth();
    const float rh = rowHeight();

    tileContainer_ = eng::Layer::create();
    addChild(tileContainer_, 10);
    // Black tiles are the most used pool: every row takes one as its dead tile, a single row one
    // more and a double row two more. Forty items are enough for 13 double rows.
    for (int i = 0; i < 40; ++i) {
        eng::Sprite* picture = framePicture(kTileBlack);
        scaleToCells(picture, 1, 1);
        eng::Node* item = makeItem(picture, 0);
        tileContainer_->addChild(item);
        pools_[kBlack].push_back(item);
    }

    longContainer_ = eng::Layer::create();
    addChild(longContainer_, 20);
    for (int i = 0; i < 10; ++i) {
        eng::NineSliceSprite* body = eng::NineSliceSprite::createWithSpriteFrameName(
            "Block_Frame/longtile/black.png", eng::Rect(0, 358, 270, 122));
        eng::Node* picture = body;
        // A missing frame falls back to a plain sprite, so the pool keeps its full count.
        if (!body) picture = framePicture("Block_Frame/longtile/black.png");
        picture->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
        scaleToCells(picture, 1, 1);
        eng::Node* item = makeItem(picture, 0);
        longContainer_->addChild(item, 0);
        pools_[kLongBody].push_back(item);
    }
    for (int i = 0; i < 10; ++i) {
        eng::Sprite* picture = framePicture("Block_Frame/longtile/long_head.png");
        picture->setAnchorPoint(eng::Vec2(0, 0));
        // One scale for both axes, taken from the width, so the head keeps its proportions and may
        // be higher or lower than a cell.
        picture->setScale(cw / pictureSize(picture).width);
        eng::Node* item = makeItem(picture, 1);
        longContainer_->addChild(item, 10);
        pools_[kLongHead].push_back(item);
    }

    notesLayer_ = eng::Layer::create();
    // At 13 the notes are drawn over the long bodies and heads, and under the two lights at 15 and
    // 20.
    longContainer_->addChild(notesLayer_, 13);

    struct CellPool {
        Pool pool;
        const char* frame;
        int pictureZ;
        int itemZ;
    };
    // Both lights are built alike and differ only in frame and depth; the hold light lies above
    // the tile light.
    for (const CellPool& p : {CellPool{kTileLight, "Block_Frame/longtile/long_tilelight.png", 1, 15},
                              CellPool{kHoldLight, "Block_Frame/longtile/long_light.png", 2, 20}}) {
        for (int i = 0; i < 10; ++i) {
            eng::Sprite* picture = framePicture(p.frame);
            picture->setAnchorPoint(eng::Vec2(0, 0));
            scaleToCells(picture, 1, 1);
            picture->setPositionY(0);
            eng::Node* item = makeItem(picture, p.pictureZ);
            longContainer_->addChild(item, p.itemZ);
            pools_[p.pool].push_back(item);
        }
    }
    for (int i = 0; i < 10; ++i) {
        eng::Node* dot = eng::SceneLoader::createNode("dot.csb");
        // Without the scene file an empty node takes its place, so a row still gets an item.
        if (!dot) dot = eng::Node::create();
        dot->setPosition(cw / 2, rh);
        eng::Node* item = makeItem(dot, 2);
        longContainer_->addChild(item, 30);
        pools_[kDot].push_back(item);
    }
    for (int i = 0; i < 10; ++i) {
        eng::Sprite* picture = framePicture("Block_Frame/longtile/long_finish.png");
        picture->setAnchorPoint(eng::Vec2(0, 0));
        scaleToCells(picture, 1, 1);
        eng::Node* item = makeItem(picture, 2);
        longContainer_->addChild(item, 0);
        pools_[kFinish].push_back(item);
    }
    // The flash is a soft frame a little larger than the cell: 1.285 x 1.1146 of it.
    for (Pool pool : {kPerfect1, kPerfect2}) {
        for (int i = 0; i < 10; ++i) {
            eng::Sprite* picture = framePicture("Block_Frame/longtile/perfect.png");
            picture->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
            const eng::Size s = pictureSize(picture);
            picture->setScaleX(cw / s.width * 1.285f);
            picture->setScaleY(rh / s.height * 1.1146f);
            eng::Node* item = makeItem(picture, 3);
            longContainer_->addChild(item, 0);
            pools_[pool].push_back(item);
        }
    }

    bigContainer_ = eng::Layer::create();
    addChild(bigContainer_, 30);
    for (int i = 0; i < 10; ++i) {
        eng::Sprite* picture = eng::Sprite::create(kGlowPicture);
        if (!picture) picture = eng::Sprite::create();
        scaleToCells(picture, 2, 2);
        eng::Node* item = makeItem(picture, 0);
        // Depth 1 puts the glow over the big tile, which is added at 0.
        bigContainer_->addChild(item, 1);
        pools_[kGlow].push_back(item);
    }
    for (int i = 0; i < 10; ++i) {
        eng::Sprite* picture = framePicture(kTileBlack);
        scaleToCells(picture, 2, 2);
        eng::Node* item = makeItem(picture, 0);
        bigContainer_->addChild(item, 0);
        pools_[kBig].push_back(item);
    }
}

// The item comes out hidden, and the row view decides when to show it. Callers store the result
// unchecked, so a null from an empty pool becomes a picture the row views must skip.
eng::Node* BattleTableLayer::takeItem(Pool pool) {
    std::vector<eng::Node*>& items = pools_[pool];
    if (items.empty()) {
        // Only a table larger than the generator builds can get here; the row goes without
        // that picture rather than making one during play.
        eng::logError("battle view: pool %d is empty", static_cast<int>(pool));
        return nullptr;
    }
    eng::Node* item = items.back();
    items.pop_back();
    return item;
}

void BattleTableLayer::giveBack(Pool pool, eng::Node* item) {
    // A row that found a pool empty has null here, and pushing that would hand the null to a later
    // row.
    if (!item) return;
    // Stopping comes before hiding, as a running blink could make the item visible again. Scale
    // and frame are left as they are, unlike in pushBackBlackTile.
    item->stopAllActions();
    item->setVisible(false);
    pools_[pool].push_back(item);
}

// Black tiles serve single rows, double rows and the wrong-tap cross alike. The frame and both
// scales are therefore reset, or the next borrower could start with a red cross or a half-height
// tile.
void BattleTableLayer::pushBackBlackTile(eng::Node* item) {
    if (!item) return;
    battleview::setItemFrame(item, kTileBlack);
    item->stopAllActions();  // a miss blink would otherwise show it again when it ends
    item->setVisible(false);
    item->setScaleY(1);
    item->setScaleX(1);
    pools_[kBlack].push_back(item);
}

namespace {
constexpr float kStartLabelShare = 0.68f;   // of the column width, the START word's width
}  // namespace

// Lends a new view its pictures and labels by kind. Whatever is taken here must be returned by the
// matching case in removeRow, or the pool shrinks with every row that is replaced.
void BattleTableLayer::setupRow(BattleRowLayer* row) {
    // Taken for every kind, even rests, because a wrong tap can land on any row.
    row->setDeadTile(takeItem(kBlack));
    switch (row->getRowType()) {
        case ROW_SINGLE:
            if (row->getBindNode() && row->getBindNode()->getMusicIndex() == -1) {
                eng::Label* label = eng::Label::createWithTTF("START", kFont, 80);
                // Set in from the tile's edges, so it reads as a word on a tile and not as a
                // bar across it.
                const float wide = label->getContentSize().width;
                // The word is only ever shrunk. With a column of 180 the limit is 122.4, so a word
                // 300 wide is scaled to 0.408, while one 100 wide stays at full size.
                if (wide > 0) label->setScale(std::min(1.f, kStartLabelShare * columnWidth() / wide));
                addChild(label, 999);
                row->setStartLabel(label);
            }
            row->setBlackTile(takeItem(kBlack));
            break;
        case ROW_LONG:
        case ROW_ACCOMPANY: {
            // The cast relies on type_ matching the view's class, which each class sets in its own
            // init.
            auto* tile = static_cast<LongRowLayer*>(row);
            tile->setBlackTile(takeItem(kLongBody));
            tile->setHead(takeItem(kLongHead));
            tile->setLight(takeItem(kHoldLight));
            tile->setTileLight(takeItem(kTileLight));
            tile->setAddLight(takeItem(kDot));
            tile->setFinish(takeItem(kFinish));
            tile->setPerfect1(takeItem(kPerfect1));
            tile->setPerfect2(takeItem(kPerfect2));
            if (row->getRowType() == ROW_ACCOMPANY)
                static_cast<AccompnyRowLayer*>(row)->setupNotes(notesLayer_);
            eng::Label* label = eng::Label::createWithTTF("1", kFont, 80);
            // Light blue on its own dark plate: the label stands over the sky or white cells.
            label->setColor(eng::Color3B(150, 215, 255));
            battleview::fitPlate(label);
            addChild(label, 999);
            tile->setNumber(label);
            break;
        }
        case ROW_DOUBLE_LONG:
        case ROW_DOUBLE: {
            auto* tile = static_cast<DoubleRowLayer*>(row);
            tile->setBlackTile(takeItem(kBlack));
            tile->setBlackTile2(takeItem(kBlack));
            break;
        }
        case ROW_BIG: {
            auto* tile = static_cast<BigRowLayer*>(row);
            // Big tiles have a pool of their own because their pictures are already scaled to two
            // by two cells.
            tile->setBlackTile(takeItem(kBig));
            tile->setGlow(takeItem(kGlow));
            // Made large because BigRowLayer normally draws it at half scale and enlarges it
            // slightly on each tap.
            eng::Label* label = eng::Label::createWithTTF("1", kFont, 240);
            addChild(label, 999);
            tile->setNumber(label);
            break;
        }
        // Other kinds, such as rests and bombs, have only the dead tile and their white cells.
        default:
            break;
    }
}

// Undoes setupRow. The view's pointers must be cleared after the items go back; otherwise an idle
// view would still refer to pictures that another row is using.
void BattleTableLayer::removeRow(BattleRowLayer* row) {
    pushBackBlackTile(row->getDeadTile());
    row->setDeadTile(nullptr);
    switch (row->getRowType()) {
        case ROW_SINGLE:
            pushBackBlackTile(row->getBlackTile());
            row->setBlackTile(nullptr);
            if (eng::Label* label = row->getStartLabel()) {
                label->removeFromParent();
                row->setStartLabel(nullptr);
            }
            break;
        case ROW_LONG:
        case ROW_ACCOMPANY: {
            auto* tile = static_cast<LongRowLayer*>(row);
            // Each item returns to the pool it came from, since the pools differ in picture,
            // fitted scale and depth.
            giveBack(kLongBody, tile->getBlackTile());
            giveBack(kLongHead, tile->getHead());
            giveBack(kHoldLight, tile->getLight());
            giveBack(kTileLight, tile->getTileLight());
            giveBack(kDot, tile->getAddLight());
            giveBack(kFinish, tile->getFinish());
            giveBack(kPerfect1, tile->getPerfect1());
            giveBack(kPerfect2, tile->getPerfect2());
            if (row->getRowType() == ROW_ACCOMPANY) static_cast<AccompnyRowLayer*>(row)->removeNotes();
            if (eng::Label* label = tile->getNumber()) {
                if (label->getParent()) label->removeFromParent();
            }
            // Must come last in this case, as the getters above read the pointers it clears.
            tile->dropItems();
            break;
        }
        case ROW_DOUBLE_LONG:
        case ROW_DOUBLE: {
            auto* tile = static_cast<DoubleRowLayer*>(row);
            pushBackBlackTile(tile->getBlackTile());
            pushBackBlackTile(tile->getBlackTile2());
            tile->dropItems();
            break;
        }
        case ROW_BIG: {
            auto* tile = static_cast<BigRowLayer*>(row);
            giveBack(kBig, tile->getBlackTile());
            giveBack(kGlow, tile->getGlow());
            if (eng::Label* label = tile->getNumber()) label->removeFromParent();
            tile->dropItems();
            break;
        }
        default:
            break;
    }
}

// Used when the whole table is going away: the items are not returned to the pools but only
// forgotten. The row views outlive this table in the shared buffer, so they must not keep pointers
// to its pictures. A second call does nothing.
void BattleTableLayer::releaseRows() {
    for (BattleRowLayer* view : rows_) {
        view->setStartLabel(nullptr);
        view->removeIntoBuffer();
        view->dropItems();
    }
    rows_.clear();
}

void BattleTableLayer::onEnter() {
    BattleLayer::onEnter();
    // Entering again with a listener in place must not register a second one, or each touch would
    // be handled twice.
    if (listener_) return;
    listener_ = eng::EventListenerTouchAllAtOnce::create();
    listener_->retain();
    listener_->onTouchesBegan = [this](const std::vector<eng::Touch*>& t, eng::Event* e) {
        touchBegan(t, e);
        // Called after the handler, when its commands are already queued. Moves queue nothing, so
        // they do not call it.
        if (touchesQueued_) touchesQueued_();
    };
    listener_->onTouchesMoved = [this](const std::vector<eng::Touch*>& t, eng::Event* e) {
        touchMoved(t, e);
    };
    listener_->onTouchesEnded = [this](const std::vector<eng::Touch*>& t, eng::Event* e) {
        touchEnd(t, e);
        if (touchesQueued_) touchesQueued_();
    };
    listener_->onTouchesCancelled = [this](const std::vector<eng::Touch*>& t, eng::Event* e) {
        touchCancel(t, e);
        if (touchesQueued_) touchesQueued_();
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_,
                                                                                               this);
}

void BattleTableLayer::onExit() {
    releaseRows();
    // Only our own listener: other screens of the battle (the HUD) keep theirs.
    if (listener_) {
        eng::Director::getInstance()->getEventDispatcher()->removeEventListener(listener_);
        listener_->release();
        listener_ = nullptr;
    }
    BattleLayer::onExit();
}

// ---- Frame update ---------------------------------------------------------------------------

void BattleTableLayer::updateDisplay(float time) {
    lastTime_ = time;
    if (!table_) return;
    BattleField* f = field();
    const float rh = rowHeight();

    if (table_->getIsMoving()) {
        // Extrapolates the model's last step to this frame.
        const float y = (-f->getSpeed() * (time - table_->getLastUpdateTime()) - table_->getMoveDis()) * rh;
        // With a speed of 4 rows a second, 0.01 seconds since the last model update, 0.5 rows
        // already moved and rows 200 high, y is (-0.04 - 0.5) * 200 = -108. The scroll stays
        // smooth between model steps.
        setPosition(0, y);
    } else {
        setPosition(0, 0);
    }

    // The model has dropped its lowest row. Moving that row's view to the end keeps the other
    // views with the rows they already show, so their pictures need not be exchanged. resetLayer
    // runs before the view takes another row.
    if (!rows_.empty() && rows_.front()->getBindNode() != table_->getChildByIndex(0)) {
        BattleRowLayer* lowest = rows_.front();
        lowest->resetLayer();
        rows_.erase(rows_.begin());
        rows_.push_back(lowest);
    }

    const int size = table_->getSize();
    // Whatever the rotation above did not line up is settled here: a missing view is made, a view
    // of the right kind is bound again, and one of the wrong kind is replaced.
    for (int i = 0; i < size; ++i) {
        RowNode* child = table_->getChildByIndex(i);
        if (i >= static_cast<int>(rows_.size())) {
            rows_.push_back(makeRowView(child));
            continue;
        }
        BattleRowLayer*& view = rows_[static_cast<size_t>(i)];
        if (child->getType() == view->getRowType()) {
            // The view keeps its borrowed pictures, so a rebind costs no pool traffic.
            view->bindBattleNode(child);
            continue;
        }
        view->removeIntoBuffer();
        // The parked view has to give up its pictures before makeRowView runs, because that call
        // may take a view out of the same buffer and needs items from the pools.
        removeRow(view);
        view = makeRowView(child);
    }
    // The model has fewer rows than before; surplus views are taken from the top.
    while (static_cast<int>(rows_.size()) > size) {
        BattleRowLayer* extra = rows_.back();
        rows_.pop_back();
        extra->removeIntoBuffer();
        removeRow(extra);
    }

    // Four passes, each using the one before: heights, then stacked positions, then the look, then
    // the pictures. The pictures live in this layer's containers, so setSpritePos needs the final
    // position of its row.
    for (BattleRowLayer* view : rows_) view->setupHeight();
    setupPosition();
    for (BattleRowLayer* view : rows_) view->updateDisplay(time);
    for (BattleRowLayer* view : rows_) {
        RowNode* row = view->getBindNode();
        if (row && row->getIsDebug())
            eng::log(eng::LogLevel::Debug, "position Y : %.2f",
                     static_cast<double>(view->convertToWorldSpace(eng::Vec2(0, 0)).y));
        switch (view->getRowType()) {
            case ROW_SINGLE:
            case ROW_LONG:
            case ROW_ACCOMPANY:
            case ROW_DOUBLE_LONG:
            case ROW_DOUBLE:
            case ROW_BIG:
                view->setSpritePos();
                break;
            default:
                break;
        }
    }
}

// Rows of 200, 100 and 200 are placed at 0, 200 and 300. A row of unusual height therefore shifts
// everything above it.
void BattleTableLayer::setupPosition() {
    float y = 0;
    for (BattleRowLayer* view : rows_) {
        view->setPosition(0, y);
        y += view->getHeight();
    }
}

// ---- Touches --------------------------------------------------------------------------------

void BattleTableLayer::touchBegan(const std::vector<eng::Touch*>& touches, eng::Event*) {
    if (!table_) return;
    BattleField* f = field();
    // The run is over; the ending is playing.
    if (f->getIsDead()) return;
    const float cw = columnWidth();
    const float rh = rowHeight();
    for (eng::Touch* touch : touches) {
        const eng::Vec2 world = touch->getLocation();
        // Conversion to the layer's own space takes the scroll into account, so the row search can
        // start from 0.
        const eng::Vec2 local = convertToNodeSpace(world);
        const int column = static_cast<int>(std::floor(local.x / cw));
        // The slack grows with speed and stops at half a cell: with cells 200 high, a speed of 2
        // gives 60, and from about 3.3 on it stays at 100.
        const float tolerance = std::min(30.0f * f->getSpeed(), rh / 2);

        int hit = -1;
        float bottom = 0;
        for (size_t i = 0; i < rows_.size(); ++i) {
            RowNode* node = table_->getChildByIndex(static_cast<int>(i));
            // A row already touched gets no slack. If row 0 ends at 200 and the slack is 60, a tap
            // at 230 belongs to row 0 while it is untouched, and to row 1 afterwards.
            const float slack = node && node->getIsTouched() ? 0.0f : tolerance;
            eng::log(eng::LogLevel::Debug, "l_tag row Num : %d", static_cast<int>(i));
            const float height = rows_[i]->getHeight();
            // Where the slack of two rows overlaps, the lower one wins, because the search runs
            // upwards and stops at the first match.
            if (bottom - slack < local.y && local.y <= bottom + height + slack) {
                hit = static_cast<int>(i);
                break;
            }
            bottom += height;
        }

        float touchPos = 1.0f;
        if (hit >= 0) {
            RowNode* node = table_->getChildByIndex(hit);
            BattleRowLayer* view = rows_[static_cast<size_t>(hit)];
            if (node && isLong(node->getType())) {
                const float inView = view->convertToNodeSpace(world).y;
                // The height of one cell: a view 600 high for a row of 3 cells gives 200. The
                // lower bound on the row's height prevents a division by zero.
                const float unit = view->getHeight() / std::max(node->getHeight(), 0.001f);
                // A press at 50 with a unit of 200 gives touchPos 0.25. Above the first cell, a
                // press in the tile's own column is dropped, while one in another column keeps its
                // hit and goes on as a tap beside the tile.
                if (-tolerance <= inView && inView <= unit + tolerance) {
                    touchPos = inView / unit;
                } else if (column >= 0 && column < 32 && node->getLattice() == (1u << column)) {
                    // A long tile is pressed near its lower end only.
                    hit = -1;
                }
                // For this kind the position is also kept above the first cell, so it can exceed
                // 1: a press at 500 with a unit of 200 gives 2.5.
                if (hit >= 0 && node->getType() == ROW_ACCOMPANY) touchPos = inView / unit;
            }
        }
        // The rest of the event's touches are dropped with it.
        if (hit < 0) return;

        RowNode* node = table_->getChildByIndex(hit);
        if (!node) return;
        eng::log(eng::LogLevel::Debug, "tag row Num : %d", hit);
        const float width = windowWidth();
        // On a row already touched, a press in either bottom corner, one column wide and one cell
        // high, queues nothing and ends the handling of this event.
        if (node->getIsTouched() && world.y <= rh && (world.x <= cw || world.x >= width - cw)) return;
        if (node->getType() == ROW_BIG && !node->getIsTouched() && column >= 1 && column <= 3) {
            if (CBattleSettlement* s = settlement()) s->AddOperatePos(world);
        }

        // Out of the grid's columns the lattice would name no cell; clamp so it stays a wrong
        // tap on the nearest column instead of a shift past the word.
        const int cell = std::clamp(column, 0, std::max(0, f->getColumn() - 1));
        auto& slot = touchRows_[touch->getId()];
        // An entry may remain from an earlier press with the same touch id; its reference is given
        // up before the new row takes the slot.
        if (slot) slot->release();
        slot = node;
        // The row may scroll out of the table while the finger is still down, and touchEnd needs
        // it then. This reference keeps it alive until the release.
        node->retain();
        // The press carries the time of the last display update, so its timing is no finer than
        // the interval between frames.
        CmdManager::getInstance()->push(
            TouchCmdFactory::getInstance()->create(lastTime_, node, 1 << cell, touchPos, TILE_TOUCH_PRESS));
    }
}

void BattleTableLayer::touchMoved(const std::vector<eng::Touch*>&, eng::Event*) {}

// The release goes to the row where the finger first landed, wherever it is lifted. Once the run
// is over no command is sent, but the row is still let go.
void BattleTableLayer::touchEnd(const std::vector<eng::Touch*>& touches, eng::Event*) {
    const bool dead = field()->getIsDead();
    for (eng::Touch* touch : touches) {
        auto it = touchRows_.find(touch->getId());
        // Touches that touchBegan ignored have no entry, so their lifting is ignored too.
        if (it == touchRows_.end() || !it->second) continue;
        RowNode* node = it->second;
        if (!dead)
            CmdManager::getInstance()->push(
                TouchCmdFactory::getInstance()->create(lastTime_, node, 1, 0.0f, TILE_TOUCH_RELEASE));
        node->release();
        touchRows_.erase(it);
    }
}

void BattleTableLayer::touchCancel(const std::vector<eng::Touch*>& touches, eng::Event* event) {
    // A cancelled touch counts as lifted; otherwise the row would stay pressed and its reference
    // would never be released.
    touchEnd(touches, event);
}

// ---- The end of a run -----------------------------------------------------------------------

void BattleTableLayer::displayDead() {
    BattleField* f = field();
    const int lattice = f->getDeadLattice();
    RowNode* deadRow = f->getDeadRow();
    if (lattice == 0) {
        // The missed row slides back into view.
        const float speed = f->getSpeed() > 0 ? f->getSpeed() : 1.0f;
        // The slide back runs at playing speed: 300 below the origin with cells of 200 is 1.5
        // rows, which takes 0.5 seconds at a speed of 3. A speed of zero is replaced by 1 to keep
        // the division defined.
        const float seconds = std::fabs(getPositionY() / rowHeight() / speed);
        runAction(eng::MoveTo::create(seconds, eng::Vec2(0, 0)));
    }
    for (BattleRowLayer* view : rows_) {
        // The null test matters because a view without a row would otherwise match a missing dead
        // row. If no view matches, nothing blinks, but the end still follows.
        if (view->getBindNode() == deadRow && deadRow) {
            view->deadWink(lattice, kDeadBlinkSeconds);
            break;
        }
    }
    runAction(eng::Sequence::create(
        {eng::DelayTime::create(kDeadHoldSeconds), eng::CallFunc::create([this] { jumpOut(); })}));
}

// The field and the command queue are reset before the settlement is looked up and told that the
// battle is over. Without a settlement only the resets take place.
void BattleTableLayer::jumpOut() {
    BattleField::getInstance()->reset();
    CmdManager::getInstance()->reset();
    if (CBattleSettlement* s = settlement()) s->battleOver();
}

std::vector<PosTypeData> BattleTableLayer::getPosTypeData() {
    // rows_ runs from the bottom up, so the first untouched row is the lowest one still open. The
    // result is empty when every row has been touched.
    for (BattleRowLayer* view : rows_) {
        RowNode* row = view->getBindNode();
        if (row && !row->getIsTouched()) return view->getPosTypeData();
    }
    return {};
}
