// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The root of the battle scene. It owns the battle clock, which moves exactly 1/60 s per drawn
// frame while the battle runs: a slow frame slows the game down instead of skipping ahead, so
// the rhythm the player hears and the rows they see never part. Every frame it runs the due
// commands at that clock, lets the table view redraw, advances the note player by the same
// step, starts the failure display when the run ends, realigns the clock after a return from
// the background, plays the level's background animations and tints the background by how
// fast the player taps.
//
// Thread contract: main thread only.

#include <vector>

#include "Game/Core/view/BattleLayer.h"
#include "engine/base/Geometry.h"
#include "engine/base/Ref.h"

class AniEffectInfo;
class BattleTableLayer;
class PlayHintLayer;

namespace eng {
class Scene;
}

class BattleMainLayer : public BattleLayer {
public:
    // A new scene holding the battle layer of the battle field; autoreleased.
    static eng::Scene* createScene();
    // `node` null: the battle field singleton. Autoreleased.
    static BattleMainLayer* create(BattleNode* node);

    bool init() override;
    void update(float dt) override;
    void onExit() override;

    void TimeAlignment();
    // Judges the touch commands queued since the last frame now, at the clock of the frame on
    // screen, while the battle runs; the next frame would have judged them the same way.
    void judgeQueuedTouches();
    void clearStart();
    void checkBGAnimation();
    void updateBGSprite(float clock);

    // Tap-rate bands of the current background animation.
    float getSpeedLimitByLevel(int level);
    int getLevelBySpeed(float rate, float base);
    eng::Color3B getLevelColor(int level);

    // The node of an animation that takes the speed tint, or null.
    static eng::Node* getAnimSprite(eng::Node* animation);

    BattleTableLayer* getTableLayer() const { return table_; }
    float getClock() const { return clock_; }
    int getSpeedLevel() const { return speedLevel_; }
    int getBonusLevel() const { return bonusLevel_; }
    int getCurrentAnimation() const { return currentAnim_; }
    bool isTransitionPlaying() const { return transitionPlaying_; }
    eng::Node* getTintedNode() const { return tinted_.get(); }
    const std::vector<eng::Node*>& getHintLabels() const { return hints_; }
    PlayHintLayer* getPlayHints() const { return playHints_; }
    eng::Node* getLoopLayer() const { return loopLayer_; }
    eng::Node* getTransitionLayer() const { return transitionLayer_; }

private:
    BattleMainLayer() = default;
    void fitCellsTo(eng::Node* loop);
    AniEffectInfo* currentEntry() const;
    void tintTo(const eng::Color3B& color);

    BattleTableLayer* table_ = nullptr;  // a child
    eng::Node* loopLayer_ = nullptr;
    eng::Node* transitionLayer_ = nullptr;
    // Retained: stopping a loop removes its nodes while the tint may still point at one.
    eng::RefPtr<eng::Node> tinted_;
    int currentAnim_ = -1;
    float clock_ = 0.0f;
    bool diedBetweenFrames_ = false;   // a touch judged since the last frame ended the run
    float stepSum_ = 0.0f;
    int stepCount_ = 0;
    bool transitionPlaying_ = false;
    int speedLevel_ = 0;
    int bonusLevel_ = 0;
    float levelStart_ = 0.0f;
    std::vector<eng::Node*> hints_;  // children of this layer
    PlayHintLayer* playHints_ = nullptr;   // a child of this layer
};

// Plugs the battle field and the battle scene into every entry of the shell's battle seam that
// is still empty (a test or tool may have put its own there first). The host calls it once at
// start-up; the shell itself does not know the battle.
void installBattleScene();

class BattleField;
// How far the field has scrolled through the song's first pass, from 0 (nothing played) to 1.
float firstPassProgress(const BattleField& field);
