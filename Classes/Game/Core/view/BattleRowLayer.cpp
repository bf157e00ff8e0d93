// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/view/BattleRowLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "Game/Core/model/DisplayTaskNode.h"
#include "Game/Core/model/RowNode.h"
#include "Game/Core/view/LongRowLayer.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Actions.h"

using battleview::show;

namespace {

// Draws one row of the battle table, with a view class for each way a row can look, and keeps
// unused views for reuse. GetRowLayer hands out a parked view or builds one; the table view then
// binds a row to it and lends it pictures, and removeIntoBuffer parks it again. In a frame
// updateDisplay comes first and reads columns, sizes and picture frames from the bound row;
// setSpritePos follows and uses the heights and offsets left behind. Columns travel as bit masks,
// with bit i standing for column i from the left. A picture that was not lent is null and is
// skipped.
constexpr const char* kTileBlack = "Block_Frame/1/tile_black.png";
constexpr float kAnimFrameSeconds = 0.0333f;

}  // namespace

// With a duration of 1 second and 4 blinks the period is 0.25 seconds, split between lit and
// hidden by kMissLitShare. Zero or negative times count as one blink, which also keeps the
// division defined.
eng::FiniteTimeAction* battleview::missBlink(float duration, int times) {
    // Lit for most of each blink and lit first: the end of a run must read at a glance, and a
    // picture that starts hidden looks like nothing happened. It stays lit afterwards, until
    // the result card covers it.
    const float period = duration / static_cast<float>(std::max(times, 1));
    auto* once = eng::Sequence::create({eng::Show::create(), eng::DelayTime::create(period * kMissLitShare),
                                        eng::Hide::create(), eng::DelayTime::create(period * (1 - kMissLitShare))});
    // The closing Show is needed because each repeat ends on Hide.
    return eng::Sequence::create({eng::Repeat::create(once, static_cast<unsigned>(std::max(times, 1))), eng::Show::create()});
}

// The map is made on first use and never deleted, so parked views stay reachable until the process
// ends, whatever the order of static destruction.
std::map<int, std::vector<BattleRowLayer*>>& BattleRowLayer::buffer() {
    static auto* views = new std::map<int, std::vector<BattleRowLayer*>>();
    return *views;
}

namespace {
// Shared by all row views. A new value becomes visible only when a view next runs sizeWhiteTile.
uint8_t g_cellOpacity = 255;
}  // namespace

void BattleRowLayer::setCellOpacity(uint8_t opacity) { g_cellOpacity = opacity; }
uint8_t BattleRowLayer::getCellOpacity() { return g_cellOpacity; }

size_t BattleRowLayer::bufferedCount(RowType type) {
    auto it = buffer().find(type);
    return it == buffer().end() ? 0 : it->second.size();
}

// A reused view still points at the row it showed last, so the caller must bind a new row before
// updating it. The most recently parked view goes out first.
BattleRowLayer* BattleRowLayer::GetRowLayer(RowType type) {
    auto& views = buffer();
    if (views.empty())
        for (int t = 1; t <= 9; ++t) views[t];
    std::vector<BattleRowLayer*>& idle = views[type];
    if (!idle.empty()) {
        BattleRowLayer* view = idle.back();
        idle.pop_back();
        return view;
    }
    switch (type) {
        case ROW_BLANK:
            return InstrusionRowLayer::create();
        case ROW_SINGLE:
            return BattleRowLayer::create();
        case ROW_BOMB:
            return BombRowLayer::create();
        case ROW_LONG:
            return LongRowLayer::create();
        case ROW_BIG:
            return BigRowLayer::create();
        case ROW_DOUBLE:
            return DoubleRowLayer::create();
        case ROW_DOUBLE_LONG:
            return HeavyRowLayer::create();
        case ROW_ACCOMPANY:
            return AccompnyRowLayer::create();
    }
    // A view built here has type_ ROW_SINGLE, so it is later parked with the single-tile views and
    // not under the kind that was asked for.
    return BattleRowLayer::create();
}

BattleRowLayer* BattleRowLayer::create() {
    auto* view = new BattleRowLayer();
    view->init();
    return view;
}

bool BattleRowLayer::init() {
    BattleLayer::init();
    whiteScale_ = 1.5f;
    height_ = rowHeight();
    type_ = ROW_SINGLE;
    // Rounding absorbs float error in the ratio: a window 1080 wide with columns of 270 gives 4,
    // even if the division lands at 3.9999. At least one column is always made.
    const int columns = std::max(1, static_cast<int>(std::lround(windowWidth() / columnWidth())));
    for (int i = 0; i < columns; ++i) {
        // Drawn at 1.5 times the cell and scaled down, so the border comes out thinner than the
        // picture's.
        eng::NineSliceSprite* cell = eng::NineSliceSprite::create(
            kWhiteCellPicture, eng::Rect(0, 0, 270, 480), eng::Rect(10, 10, 250, 460));
        if (!cell) continue;
        cell->setScale(1.0f / whiteScale_);
        cell->setAnchorPoint(eng::Vec2(0, 0));
        // The holder carries the column's position, which leaves the cell inside it free to change
        // only scale and size.
        eng::Layer* holder = eng::Layer::create();
        holder->setAnchorPoint(eng::Vec2(0, 0));
        holder->setPosition(static_cast<float>(i) * columnWidth(), 0.0f);
        holder->addChild(cell);
        whiteTiles_.push_back(cell);
        addChild(holder);
    }
    return true;
}

void BattleRowLayer::bindBattleNode(RowNode* row) {
    row_ = row;
}

void BattleRowLayer::removeIntoBuffer() {
    // Keep the view alive while it moves from its parent to the buffer: the buffer's reference
    // is the one the view was created with.
    removeFromParentAndCleanup(true);
    std::vector<BattleRowLayer*>& idle = buffer()[type_];
    // The search keeps a view from being parked twice; two entries would let GetRowLayer hand the
    // same view to two rows.
    if (std::find(idle.begin(), idle.end(), this) == idle.end()) idle.push_back(this);
}

// Only the pointers are cleared. Nothing goes back to a pool here, so a caller that wants the
// pictures reused must return them first.
void BattleRowLayer::dropItems() {
    blackTile_ = nullptr;
    deadTile_ = nullptr;
    startLabel_ = nullptr;
}

// The table view runs this on all its rows before stacking them, since a row's position depends on
// the heights below it. Without a bound row the height is one cell.
void BattleRowLayer::setupHeight() {
    height_ = row_ ? row_->getHeight() * rowHeight() : rowHeight();
}

void BattleRowLayer::sizeWhiteTile(size_t i) {
    if (i >= whiteTiles_.size() || !row_) return;
    whiteTiles_[i]->setOpacity(g_cellOpacity);
    // The size is multiplied by whiteScale_ to cancel the scale of 1/whiteScale_ set in init: a
    // column 200 wide gives a size of 300, shown at 200.
    whiteTiles_[i]->setPreferredSize(
        eng::Size(whiteScale_ * columnWidth(), whiteScale_ * row_->getHeight() * rowHeight()));
}

void BattleRowLayer::sizeWhiteTiles() {
    for (size_t i = 0; i < whiteTiles_.size(); ++i) sizeWhiteTile(i);
}

void BattleRowLayer::updateDisplay(float time) {
    lastTime_ = time;
    if (!row_) return;
    const float cw = columnWidth();
    for (size_t i = 0; i < whiteTiles_.size(); ++i) {
        sizeWhiteTile(i);
        height_ = row_->getHeight() * rowHeight();
        // Lattice 4 has only bit 2 set, so the tile is centred at 2.5 column widths. With several
        // bits set, the highest drawn column wins, as there is only one tile to move.
        if (!(row_->getLattice() & (1u << i))) continue;
        const float x = static_cast<float>(i) * cw + cw / 2;
        if (blackTile_) {
            blackTile_->setVisible(true);
            blackTile_->setPositionX(x);
            // The picture is one cell high; a half-height row must squeeze it, or the tile
            // spills over the grid lines into its neighbours.
            blackTile_->setScaleY(row_->getHeight());
        }
        if (startLabel_) {
            // The start row has music index -1; its word disappears as soon as the row is touched.
            const bool waiting = row_->getMusicIndex() == -1 && !row_->getIsTouched();
            startLabel_->setVisible(waiting);
            if (waiting) startLabel_->setPositionX(x);
        }
        updateAnim(time);
    }
    if (deadTile_) deadTile_->setScaleY(row_->getHeight());
    touched_ = row_->getIsTouched();
}

// The pictures are not children of this view, so the row's own position has to be added. A row at
// 400 with a height of 200 puts them at 500, its middle. This must run after the row has been
// placed.
void BattleRowLayer::setSpritePos() {
    const float y = getPositionY() + height_ / 2;
    if (blackTile_) blackTile_->setPositionY(y);
    if (deadTile_) deadTile_->setPositionY(y);
    if (startLabel_) startLabel_->setPositionY(y);
}

void BattleRowLayer::updateAnim(float time) {
    if (!row_) return;
    std::vector<RowTaskNode*> tasks = row_->getTasks();
    // The last task supplies the tap time. With no task yet, the tile returns to its resting
    // picture, which also clears frames left from an earlier row.
    if (!tasks.empty())
        playAnim(blackTile_, time, tasks.back()->getTaskTime());
    else
        resetAnim(blackTile_);
}

void BattleRowLayer::playAnim(eng::Node* item, float now, float taskTime) {
    if (!item) return;
    // A tap 0.05 seconds old gives 1.5, rounded up to frame 2. At the moment of the tap the result
    // is 0 and is raised to 1; after about 0.1 seconds it stays at 4.
    int n = static_cast<int>(std::ceil((now - taskTime) / kAnimFrameSeconds));
    n = std::clamp(n, 1, 4);
    char name[48];
    std::snprintf(name, sizeof name, "Block_Frame/1/%d.png", n);
    battleview::setItemFrame(item, name);
}

void BattleRowLayer::resetAnim(eng::Node* item) {
    if (!item || !row_) return;
    const char* file = nullptr;
    // The start picture is tested first because it overrides the kind's own picture. Kinds not
    // listed here leave file null and keep the frame they have.
    if (row_->getMusicIndex() == -1)
        file = "Block_Frame/1/tile_start.png";
    else if (row_->getType() == ROW_SINGLE || row_->getType() == ROW_BIG)
        file = kTileBlack;
    else if (row_->getType() == ROW_DOUBLE_LONG)
        file = "Block_Frame/1/tile_doubletile.png";
    else if (row_->getType() == ROW_DOUBLE)
        file = "Block_Frame/1/tile_doubleblack.png";
    if (file) battleview::setItemFrame(item, file);
}

void BattleRowLayer::deadWink(int lattice, float duration) {
    // A nonzero lattice is the column of a wrong tap; zero means the row was missed. The vertical
    // position is not set here, so the cross appears at the height given by the last setSpritePos.
    if (lattice != 0) {
        if (!deadTile_) return;
        const float cw = columnWidth();
        for (int i = 0; i < 32; ++i)
            if (lattice & (1 << i)) deadTile_->setPositionX(static_cast<float>(i) * cw + cw / 2);
        battleview::setItemFrame(deadTile_, battleview::kWrongCellFrame);
        deadTile_->setVisible(true);   // on this frame already: the action starts on the next
        deadTile_->runAction(battleview::missBlink(duration));
        return;
    }
    for (eng::Node* tile : missedTiles()) {
        battleview::setItemFrame(tile, battleview::kMissedTileFrame);
        tile->setVisible(true);
        tile->runAction(battleview::missBlink(duration));
    }
}

std::vector<eng::Node*> BattleRowLayer::missedTiles() {
    if (!blackTile_) return {};
    return {blackTile_};
}

// Lists the columns still to be tapped, as the world position of each cell's lower left corner.
// With lattice 0b1010 and column 1 already tapped, only column 3 remains.
std::vector<PosTypeData> BattleRowLayer::getPosTypeData() {
    std::vector<PosTypeData> out;
    if (!row_) return out;
    unsigned open = row_->getLattice() & ~static_cast<unsigned>(row_->getResultLat());
    // The big tile gives a single entry, for its left column, whatever the lattice says.
    if (type_ == ROW_BIG) open = 1u << 1;
    const float cw = columnWidth();
    // At least four columns are examined, even when fewer white cells could be created.
    for (size_t i = 0; i < std::max<size_t>(whiteTiles_.size(), 4); ++i) {
        if (!(open & (1u << i))) continue;
        const eng::Vec2 world = convertToWorldSpace(eng::Vec2(static_cast<float>(i) * cw, 0.0f));
        out.push_back(PosTypeData{world.x, world.y, static_cast<int>(type_)});
    }
    return out;
}

// ---- Rests ----------------------------------------------------------------------------------

InstrusionRowLayer* InstrusionRowLayer::create() {
    auto* view = new InstrusionRowLayer();
    view->init();
    return view;
}

bool InstrusionRowLayer::init() {
    BattleRowLayer::init();
    // Set after the base init, which writes ROW_SINGLE. The value later selects the idle list and
    // the table view's switch cases, so it must match the class.
    type_ = ROW_BLANK;
    return true;
}

// Only the white cells are laid out; there is no tile to place and no animation to run.
void InstrusionRowLayer::updateDisplay(float time) {
    lastTime_ = time;
    if (!row_) return;
    height_ = row_->getHeight() * rowHeight();
    sizeWhiteTiles();
}

BombRowLayer* BombRowLayer::create() {
    auto* view = new BombRowLayer();
    view->init();
    return view;
}

bool BombRowLayer::init() {
    BattleRowLayer::init();
    type_ = ROW_BOMB;
    return true;
}

void BombRowLayer::updateDisplay(float time) {
    lastTime_ = time;
    if (!row_) return;
    for (eng::NineSliceSprite* cell : whiteTiles_) cell->setScaleY(row_->getHeight());
}

// ---- Double tiles ---------------------------------------------------------------------------

DoubleRowLayer* DoubleRowLayer::create() {
    auto* view = new DoubleRowLayer();
    view->init();
    return view;
}

bool DoubleRowLayer::init() {
    BattleRowLayer::init();
    type_ = ROW_DOUBLE;
    return true;
}

// The base call alone would leave the second tile pointing at an item the table view has taken
// back.
void DoubleRowLayer::dropItems() {
    BattleRowLayer::dropItems();
    blackTile2_ = nullptr;
}

void DoubleRowLayer::updateDisplay(float time) {
    lastTime_ = time;
    if (!row_) return;
    height_ = row_->getHeight() * rowHeight();
    if (blackTile_) blackTile_->setScaleY(row_->getHeight());
    if (blackTile2_) blackTile2_->setScaleY(row_->getHeight());
    const float cw = columnWidth();
    eng::Node* pair[2] = {blackTile_, blackTile2_};
    int placed = 0;
    for (size_t i = 0; i < whiteTiles_.size(); ++i) {
        sizeWhiteTile(i);
        // Tiles are filled in rising column order: for lattice 0b0101, blackTile_ goes to column 0
        // and blackTile2_ to column 2. The limit of two guards the array.
        if (!(row_->getLattice() & (1u << i)) || placed >= 2) continue;
        if (eng::Node* tile = pair[placed]) {
            tile->setVisible(true);
            tile->setPositionX(static_cast<float>(i) * cw + cw / 2);
        }
        // Counted even when the tile is null, so the second tile keeps the higher column.
        ++placed;
    }
    if (deadTile_) deadTile_->setScaleY(row_->getHeight());
    updateAnim(time);
}

// Each tile of the pair animates from its own tap, so one can play its frames while the other
// still shows the resting picture.
void DoubleRowLayer::updateAnim(float time) {
    if (!row_) return;
    bool untapped[2] = {true, true};
    eng::Node* pair[2] = {blackTile_, blackTile2_};
    std::vector<RowTaskNode*> tasks = row_->getTasks();
    for (size_t k = 0; k < tasks.size() && k < 2; ++k) {
        const unsigned tapped = static_cast<unsigned>(tasks[k]->getLattice());
        // The lower of the two bits is the first tile of the pair.
        const int which = (row_->getLattice() - tapped) < tapped ? 1 : 0;
        untapped[which] = false;
        playAnim(pair[which], time, tasks[k]->getTaskTime());
    }
    for (int k = 0; k < 2; ++k)
        if (untapped[k]) resetAnim(pair[k]);
}

std::vector<eng::Node*> DoubleRowLayer::missedTiles() {
    std::vector<eng::Node*> out;
    if (!row_) return out;
    const unsigned lattice = static_cast<unsigned>(row_->getLattice());
    const unsigned tapped = static_cast<unsigned>(row_->getResultLat());
    // Isolates the lowest set bit: 0b1010 gives 0b0010. The remaining bit belongs to blackTile2_.
    const unsigned low = lattice & (~lattice + 1);   // blackTile_ shows the lower column
    if (blackTile_ && !(tapped & low)) out.push_back(blackTile_);
    if (blackTile2_ && !(tapped & (lattice & ~low))) out.push_back(blackTile2_);
    return out;
}

void DoubleRowLayer::setSpritePos() {
    const float y = getPositionY() + height_ / 2;
    if (blackTile_) blackTile_->setPositionY(y);
    if (blackTile2_) blackTile2_->setPositionY(y);
    if (deadTile_) deadTile_->setPositionY(y);
}

HeavyRowLayer* HeavyRowLayer::create() {
    auto* view = new HeavyRowLayer();
    view->init();
    return view;
}

// Layout and animation are those of the double tile; resetAnim picks the different resting picture
// from the row's type.
bool HeavyRowLayer::init() {
    DoubleRowLayer::init();
    type_ = ROW_DOUBLE_LONG;
    return true;
}

// ---- The big tile ---------------------------------------------------------------------------

BigRowLayer* BigRowLayer::create() {
    auto* view = new BigRowLayer();
    view->init();
    return view;
}

bool BigRowLayer::init() {
    BattleRowLayer::init();
    type_ = ROW_BIG;
    // The big tile covers columns 1 and 2, so their white cells are hidden once here. Later
    // updates resize these cells but never show them again.
    for (size_t i = 1; i <= 2 && i < whiteTiles_.size(); ++i) whiteTiles_[i]->setVisible(false);
    return true;
}

void BigRowLayer::dropItems() {
    BattleRowLayer::dropItems();
    number_ = nullptr;
    glow_ = nullptr;
}

void BigRowLayer::updateDisplay(float time) {
    lastTime_ = time;
    if (!row_) return;
    const float cw = columnWidth();
    const float rh = rowHeight();
    if (number_) {
        number_->setPosition(2 * cw, 1.5f * rh);
        number_->setString(std::to_string(row_->getTouchTimes()));
    }
    height_ = row_->getHeight() * rh;
    sizeWhiteTiles();
    if (blackTile_) {
        blackTile_->setVisible(true);
        // Two column widths is the line between columns 1 and 2: with columns of 100, a tile 200
        // wide spans 100 to 300.
        blackTile_->setPositionX(2 * cw);
    }
    if (number_) number_->setPositionX(2 * cw);
    if (deadTile_) deadTile_->setScaleY(row_->getHeight());
    if (glow_) glow_->setPositionX(2 * cw);
    // Kept for setSpritePos, which adds them to the row's position. The tile is two cells high, so
    // its centre is one cell up; the count sits half a cell above that.
    tileOffset_ = rh;
    labelOffset_ = 1.5f * rh;
    updateAnim(time);
}

void BigRowLayer::setSpritePos() {
    const float p = getPositionY();
    if (blackTile_) blackTile_->setPositionY(p + tileOffset_);
    if (glow_) glow_->setPositionY(p + tileOffset_);
    if (number_) number_->setPositionY(p + labelOffset_);
    if (deadTile_) deadTile_->setPositionY(p + height_ / 2);
}

// Three states are drawn: finished, with the tap animation and no glow; not yet tapped, at rest;
// and partly tapped, with the glow on and a pulse after each tap.
void BigRowLayer::updateAnim(float time) {
    if (!row_) return;
    // Clears any scale a pulse left behind. The count's normal scale is 0.5, not 1.
    auto rest = [this] {
        if (glow_) glow_->setScale(1.0f);
        if (blackTile_) blackTile_->setScale(1.0f);
        if (number_) number_->setScale(0.5f);
    };
    std::vector<RowTaskNode*> tasks = row_->getTasks();
    if (row_->getIsTouched()) {
        show(glow_, false);
        rest();
        if (!tasks.empty()) playAnim(blackTile_, time, tasks.back()->getTaskTime());
        return;
    }
    resetAnim(blackTile_);
    if (tasks.empty()) {
        show(glow_, false);
        rest();
        return;
    }
    show(glow_, true);
    // Each tap gives a short pulse of the tile's width and of the count.
    const float t = time - tasks.back()->getTaskTime();
    // Each step lasts about 0.067 seconds. A tap 0.05 seconds old widens the tile to 1.03, one 0.1
    // seconds old to 1.05, and from about 0.133 seconds both are back to normal.
    const float step = 0.2f / 3;
    if (t < step) {
        if (blackTile_) blackTile_->setScaleX(1.03f);
        if (number_) number_->setScale(0.5f * 1.1f);
    } else if (t < 2 * step) {
        if (blackTile_) blackTile_->setScaleX(1.05f);
        if (number_) number_->setScale(0.5f * 1.19f);
    } else {
        if (blackTile_) blackTile_->setScale(1.0f);
        if (number_) number_->setScale(0.5f);
    }
}
