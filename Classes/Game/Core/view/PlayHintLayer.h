// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The battle's hints for a new player, over the field and under the HUD:
// - the column key on each tile of the next rows to play, in the player's first battles (until
//   a level has been won);
// - one short line the first time a long, double or big tile comes down, shown once ever per
//   kind.
// The settings switch (PlayHints) turns both off. Labels are made when the layer is built and
// only shown, moved and re-texted during play.
//
// Thread contract: main thread only.

#include <array>
#include <vector>

#include "Game/Logic/PlayHints.h"
#include "engine/scene/Scene.h"

class BattleTableLayer;
class RowNode;

namespace eng {
class Label;
}

class PlayHintLayer : public eng::Layer {
public:
    static constexpr int kKeyRows = 2;          // rows ahead that carry their keys
    static constexpr int kKeyHintTiles = 24;    // the first tiles of a song that do
    static constexpr float kLineSeconds = 3.5f;  // a tile-kind line stays this long at most

    // `table` is not retained: both are children of the battle scene and leave it together.
    static PlayHintLayer* create(BattleTableLayer* table);  // autoreleased
    bool init() override;
    void update(float dt) override;

    // For tests: the key labels (shown or not) and the tile-kind line.
    const std::vector<eng::Label*>& GetKeyLabels() const { return keys_; }
    eng::Label* GetLine() const { return line_; }
    // Whether the column keys are shown in this battle (fixed when the battle starts).
    bool ShowsKeys() const { return showKeys_; }

private:
    void placeKeys();
    void watchKinds(float dt);

    BattleTableLayer* table_ = nullptr;
    std::vector<eng::Label*> keys_;   // children of this layer
    eng::Label* line_ = nullptr;
    bool showKeys_ = false;
    bool enabled_ = false;
    const RowNode* lineRow_ = nullptr;   // the row the line is about; compared, never used
    float lineLeft_ = 0.f;
};
