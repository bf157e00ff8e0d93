// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The views of one table row: white cells for every column and, by the row's kind, its tile
// pictures. The pictures are pooled items lent by the table view (they live in the table
// view's containers, so every position given to them is in the table view's space); a row
// view only shows, hides, moves, scales and re-frames them.
//
// Row views live for the process: the table view asks GetRowLayer for a view of a kind and
// gives it back with removeIntoBuffer, which parks it among the idle views of its kind.
//
// Thread contract: main thread only.

#include <map>
#include <vector>

#include "Game/Logic/BattleTypes.h"
#include "Game/Core/view/BattleLayer.h"

class RowNode;

namespace eng {
class Label;
class NineSliceSprite;
}  // namespace eng

class BattleRowLayer : public BattleLayer {
public:
    // An idle view for the kind, or a new one (kinds without a view of their own get the
    // single-tile view).
    static BattleRowLayer* GetRowLayer(RowType type);
    // Not autoreleased: the view keeps its first reference for the life of the process.
    static BattleRowLayer* create();
    static constexpr const char* kWhiteCellPicture = "gameImage/tile_white.png";   // an empty cell

    bool init() override;

    using BattleLayer::bindBattleNode;
    virtual void bindBattleNode(RowNode* row);
    virtual void removeIntoBuffer();
    virtual void setSpritePos();
    // The end of a run: a wrong tap blinks the red cross cell where it landed; a tile that
    // scrolled away untouched turns red and blinks itself. Four blinks over `duration`.
    virtual void deadWink(int lattice, float duration);
    virtual void resetLayer() {}
    virtual std::vector<PosTypeData> getPosTypeData();
    virtual void updateAnim(float time);

    void updateDisplay(float time) override;
    void setupHeight();
    // Shows tap-animation frame 1..4 by the time since the tap.
    void playAnim(eng::Node* item, float now, float taskTime);
    // The resting picture of the row's kind.
    void resetAnim(eng::Node* item);

    RowNode* getBindNode() const { return row_; }
    float getHeight() const { return height_; }
    RowType getRowType() const { return type_; }
    float getLastTime() const { return lastTime_; }

    void setBlackTile(eng::Node* item) { blackTile_ = item; }
    eng::Node* getBlackTile() const { return blackTile_; }
    void setDeadTile(eng::Node* item) { deadTile_ = item; }
    eng::Node* getDeadTile() const { return deadTile_; }
    void setStartLabel(eng::Label* label) { startLabel_ = label; }
    eng::Label* getStartLabel() const { return startLabel_; }
    const std::vector<eng::NineSliceSprite*>& getWhiteTiles() const { return whiteTiles_; }

    // Forgets every lent item and label (the table view that lent them is going away).
    virtual void dropItems();

    // Idle views of a kind (tests look).
    static size_t bufferedCount(RowType type);

    // How opaque the white cells are drawn, 0 to 255, for every view: a dark background would
    // drown under cells drawn at full strength (the battle sets it as its background changes).
    static void setCellOpacity(uint8_t opacity);
    static uint8_t getCellOpacity();
    static constexpr uint8_t kDarkFieldCells = 120;   // over a night sky

protected:
    BattleRowLayer() = default;
    // The tiles a miss turns red: the row's tiles not yet tapped.
    virtual std::vector<eng::Node*> missedTiles();
    // Gives white cell i its size for the bound row.
    void sizeWhiteTile(size_t i);
    void sizeWhiteTiles();

    RowNode* row_ = nullptr;  // not retained: the table node holds its rows
    float height_ = 0.0f;
    std::vector<eng::NineSliceSprite*> whiteTiles_;
    RowType type_ = ROW_SINGLE;
    [[maybe_unused]] bool touched_ = false;
    float lastTime_ = 0.0f;
    eng::Node* blackTile_ = nullptr;
    eng::Node* deadTile_ = nullptr;
    float whiteScale_ = 1.5f;
    eng::Label* startLabel_ = nullptr;

private:
    static std::map<int, std::vector<BattleRowLayer*>>& buffer();
};

// Rests and the start row: white cells only.
class InstrusionRowLayer : public BattleRowLayer {
public:
    static InstrusionRowLayer* create();
    bool init() override;
    void updateDisplay(float time) override;

protected:
    InstrusionRowLayer() = default;
};

class BombRowLayer : public BattleRowLayer {
public:
    static BombRowLayer* create();
    bool init() override;
    void updateDisplay(float time) override;

protected:
    BombRowLayer() = default;
};

// Two tiles tapped together.
class DoubleRowLayer : public BattleRowLayer {
public:
    static DoubleRowLayer* create();
    bool init() override;
    void updateDisplay(float time) override;
    void setSpritePos() override;
    void updateAnim(float time) override;
    void dropItems() override;

    void setBlackTile2(eng::Node* item) { blackTile2_ = item; }
    eng::Node* getBlackTile2() const { return blackTile2_; }

protected:
    DoubleRowLayer() = default;
    std::vector<eng::Node*> missedTiles() override;
    eng::Node* blackTile2_ = nullptr;
};

// The double tile whose notes are held longer; drawn with its own resting picture.
class HeavyRowLayer : public DoubleRowLayer {
public:
    static HeavyRowLayer* create();
    bool init() override;

protected:
    HeavyRowLayer() = default;
};

// The big tile: two columns wide and two rows high over columns 1 and 2, tapped several times.
class BigRowLayer : public BattleRowLayer {
public:
    static BigRowLayer* create();
    bool init() override;
    void updateDisplay(float time) override;
    void setSpritePos() override;
    void updateAnim(float time) override;
    void dropItems() override;

    void setNumber(eng::Label* label) { number_ = label; }
    eng::Label* getNumber() const { return number_; }
    void setGlow(eng::Node* item) { glow_ = item; }
    eng::Node* getGlow() const { return glow_; }

protected:
    BigRowLayer() = default;
    eng::Label* number_ = nullptr;
    eng::Node* glow_ = nullptr;
    float tileOffset_ = 0.0f;
    float labelOffset_ = 0.0f;
};
