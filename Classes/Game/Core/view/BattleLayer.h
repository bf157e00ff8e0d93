// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The base of the battle views, the cell geometry they share, and the small records and tags
// the views pass around.
//
// Every battle view mirrors a model node: it is bound to one and redraws itself from it on
// each frame (updateDisplay with the battle clock). The views keep no state of their own that
// the model does not also hold, so a view can be re-bound to another node at any time.
//
// Thread contract: main thread only.

#include <vector>

#include "engine/base/Geometry.h"
#include "engine/scene/Scene.h"

class BattleNode;

namespace eng {
class Node;
class FiniteTimeAction;
}

// Every pooled tile item holds its picture as the child with this tag.
extern const int spriteTag;

// Where one black tile is on screen: the lower left corner of its cell in world coordinates,
// and the kind of its row.
struct PosTypeData {
    float x = 0.0f;
    float y = 0.0f;
    int type = 0;
};

class BattleLayer : public eng::Layer {
public:
    bool init() override;

    virtual void bindBattleNode(BattleNode* node) { node_ = node; }
    virtual void updateDisplay(float time) {}
    BattleNode* getBattleNode() const { return node_; }

    // The cell of the grid in design points. Recomputed from the window each time: the design
    // size can change between battles (and tests change it).
    static float columnWidth();
    static float rowHeight();
    static float windowWidth();
    static float windowHeight();

protected:
    BattleLayer() = default;

    BattleNode* node_ = nullptr;  // not retained: the model outlives the views' use of it
};

namespace battleview {

// The picture of a pooled item (its child tagged spriteTag), or null.
eng::Node* pictureOf(eng::Node* item);
// Sets the item's picture to a frame of the sprite-frame cache; false when either is missing.
bool setItemFrame(eng::Node* item, const char* frameName);
// Opacity of the item's picture; nothing for a missing item or picture.
void setPictureOpacity(eng::Node* item, float opacity);

// The end-of-run pictures: a white cell tapped by mistake, and a black tile let through.
inline constexpr const char* kWrongCellFrame = "Block_Frame/1/tile_miss.png";
inline constexpr const char* kMissedTileFrame = "Block_Frame/1/tile_missed.png";
inline constexpr float kMissLitShare = 0.75f;   // of each blink's period, the picture is lit
// `times` blinks over `duration`, each lit first; the target stays lit at the end.
eng::FiniteTimeAction* missBlink(float duration, int times = 4);

// A dark rounded plate behind a label (its child, fading with it), refitted to the label's
// text on every call: light text over a pale sky or a white cell reads only on a plate.
void fitPlate(eng::Node* label);

inline void show(eng::Node* n, bool visible) {
    if (n) n->setVisible(visible);
}

}  // namespace battleview
