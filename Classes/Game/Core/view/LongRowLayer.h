// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The long tile: pressed at its lower end and held while it scrolls down. Before the press it
// shows its body and head; while held, a light column grows over the held part with a light
// at its top; once held over its whole height it turns into its finished picture, a "+" score
// pops up and a short perfect flash plays. The accompaniment variant also marks where its
// accompaniment notes sound and flashes a dot as each one is played.
//
// All progress is read from the row node and the battle field every frame.
//
// Thread contract: main thread only.

#include <vector>

#include "Game/Core/view/BattleRowLayer.h"

namespace eng {
class ColorLayer;
class Sprite;
}  // namespace eng

class LongRowLayer : public BattleRowLayer {
public:
    static LongRowLayer* create();  // not autoreleased, as every row view
    bool init() override;

    using BattleRowLayer::bindBattleNode;
    void bindBattleNode(RowNode* row) override;
    void removeIntoBuffer() override;
    void updateDisplay(float time) override;
    void setSpritePos() override;
    void deadWink(int lattice, float duration) override;
    virtual void onIsTouchEnough() {}
    void dropItems() override;

    // The hold and finish look; the colour layer is not used.
    void updateStick(eng::ColorLayer* unused, float time);

    void setHead(eng::Node* item) { head_ = item; }
    eng::Node* getHead() const { return head_; }
    void setLight(eng::Node* item) { light_ = item; }
    eng::Node* getLight() const { return light_; }
    void setTileLight(eng::Node* item) { tileLight_ = item; }
    eng::Node* getTileLight() const { return tileLight_; }
    void setAddLight(eng::Node* item) { addLight_ = item; }
    eng::Node* getAddLight() const { return addLight_; }
    void setFinish(eng::Node* item) { finish_ = item; }
    eng::Node* getFinish() const { return finish_; }
    void setPerfect1(eng::Node* item) { perfect1_ = item; }
    eng::Node* getPerfect1() const { return perfect1_; }
    void setPerfect2(eng::Node* item) { perfect2_ = item; }
    eng::Node* getPerfect2() const { return perfect2_; }
    void setNumber(eng::Label* label) { number_ = label; }
    eng::Label* getNumber() const { return number_; }

protected:
    LongRowLayer() = default;
    void showHeldPoints(float held);

    eng::Node* head_ = nullptr;
    eng::Node* light_ = nullptr;
    eng::Node* tileLight_ = nullptr;
    eng::Node* addLight_ = nullptr;
    eng::Node* finish_ = nullptr;
    eng::Node* perfect1_ = nullptr;
    eng::Node* perfect2_ = nullptr;
    eng::Label* number_ = nullptr;
    int heldPoints_ = -1;   // the running count the label shows while held, or -1
    float holdOffset_ = 0.0f;
    float markOffset_ = 0.0f;
    float halfHeight_ = 0.0f;
    float halfHeight2_ = 0.0f;
};

class AccompnyRowLayer : public LongRowLayer {
public:
    static AccompnyRowLayer* create();
    bool init() override;

    void updateDisplay(float time) override;
    void removeIntoBuffer() override;
    void setSpritePos() override;
    void resetLayer() override;
    void onIsTouchEnough() override;
    void dropItems() override;

    // Makes the note marks on the table view's shared notes layer.
    void setupNotes(eng::Node* notesLayer);
    void removeNotes();
    // Places a mark at a point of this view.
    void setNotePos(eng::Sprite* mark, const eng::Vec2& point);
    const std::vector<eng::Sprite*>& getNotes() const { return notes_; }

protected:
    AccompnyRowLayer() = default;

    std::vector<eng::Sprite*> notes_;  // children of the notes layer
};
