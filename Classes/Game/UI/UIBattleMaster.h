// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The battle HUD, the main screen over the battle scene. Before the first tap it shows an
// information panel (song and best score); from then on the score at the top, a star
// animation whenever the star count rises, and a "+points" burst where a big tile is hit.
// Beside the score, the stars the run has earned so far; across the top edge, a slim line
// that fills as the rows scroll through the song's first pass.
// The settlement feeds it through Notify: a HUDCell* after every change, null when play
// starts. It claims no touches, so every tap reaches the table view beneath.
//
// Thread contract: main thread only.

#include <string>
#include <vector>

#include "Game/UI/UIBase.h"
#include "engine/ui/Widget.h"

namespace eng {
class NineSliceSprite;
class Timeline;
}
struct HUDCell;

class UIBattleMaster : public UIBase {
public:
    static UIBattleMaster* create();   // autoreleased, or null
    // Every picture file the HUD draws, its bursts included; the scene files are parsed (and
    // cached) on the way.
    static std::vector<std::string> Pictures();
    bool init() override;

    void Notify(void* data) override;
    void showHighestScore(int level);

    static constexpr int kBigTileKind = 6;   // the block kind of a big-tile hit
    // The score's colour: light enough to read at 4.5:1 or better on its plate whatever the
    // sky beneath.
    static constexpr eng::Color3B kScoreColor{255, 175, 165};
    static constexpr float kBurstLife = 2.f;  // seconds a burst stays on screen

    // For tests and the screens around it.
    eng::Node* GetRoot() const { return root_; }
    eng::Node* GetInfoPanel() const { return info_; }
    eng::Node* GetStarNode() const { return starNode_; }
    eng::Timeline* GetStarTimeline() const { return starTimeline_; }
    eng::Text* GetScoreText() const { return scoreText_; }
    eng::Text* GetScoreShadow() const { return scoreShadow_; }
    eng::Text* GetMusicText() const { return musicText_; }
    eng::Text* GetBestText() const { return bestText_; }
    int GetBestScore() const { return bestScore_; }
    int GetStarsShown() const { return starsShown_; }
    eng::Node* GetEarnedStar(int i) const { return i >= 0 && i < 3 ? earned_[i] : nullptr; }   // lit when earned
    float GetProgress() const { return progress_; }
    eng::Node* GetPlate() const;
    eng::Node* GetProgressFill() const { return progressFill_; }

private:
    void onCell(const HUDCell& cell);
    void onPlayStarted();
    void showBurst(const HUDCell& cell);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);
    void buildProgressAndStars(const eng::Size& win);
    void showEarned(int stars);
    void updateProgress(float dt);
    void fitPlate();

    eng::Node* root_ = nullptr;         // children of this screen (or inside one): kept by the tree
    eng::Node* info_ = nullptr;
    eng::Node* starDisplay_ = nullptr;
    eng::Node* starNode_ = nullptr;
    eng::Timeline* starTimeline_ = nullptr;   // run by starDisplay_, which keeps it
    eng::Text* scoreText_ = nullptr;
    eng::Text* scoreShadow_ = nullptr;
    eng::Text* musicText_ = nullptr;
    eng::Text* bestText_ = nullptr;
    int bestScore_ = 0;
    int starsShown_ = 0;
    eng::Node* earnedRow_ = nullptr;        // the three small stars beside the score
    eng::Node* earned_[3] = {};             // lit stars, over their empty slots
    eng::Node* progressFill_ = nullptr;     // scaled in x from 0 to 1
    eng::NineSliceSprite* plate_ = nullptr;  // the dark plate the score and its stars stand on
    float progress_ = 0.f;
};
