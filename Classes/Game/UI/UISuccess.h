// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The result screen of a run that earned at least one star, shown over the battle HUD with the
// level record (Notify with a CLevelRecord*). It animates the stars, marks a new best score,
// and offers share (a screenshot with the score, through the native side), next level, play
// again and back to the level select; each choice but "back" is reported. It claims every
// touch, so nothing beneath it reacts.
//
// Thread contract: main thread only.

#include <string>

#include "Game/Logic/CLevelRecord.h"
#include "Game/UI/UIBase.h"
#include "engine/ui/Widget.h"

namespace eng {
class Timeline;
}

class UISuccess : public UIBase {
public:
    enum ButtonTag { kTagShare = 11, kTagNext = 12, kTagBack = 13, kTagAgain = 14 };

    static UISuccess* create();   // autoreleased, or null
    bool init() override;
    ~UISuccess() override;
    void Notify(void* data) override;   // CLevelRecord*; null is ignored

    void buttonEvent(eng::Ref* sender);
    void updateOnceBtnNext(float dt);
    void updateOnceBtnBack(float dt);
    void _onSocialShare(bool succeeded, std::string fileName);

    static constexpr int kLastLevel = 20;   // the last numbered level; after it comes the hall
    static constexpr float kSongBarY = 112.f;   // file units, on the card, under the stars

    eng::Node* GetRoot() const { return root_; }
    const CLevelRecord& GetRecord() const { return record_; }
    bool IsScreenshotTaken() const { return screenshotTaken_; }
    const std::string& GetScreenshotName() const { return screenshotName_; }

private:
    void placeBestMark();
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);

    eng::Node* root_ = nullptr;
    eng::Timeline* passTimeline_ = nullptr;
    eng::Timeline* starTimelines_[3] = {};
    eng::Node* starLights_[3] = {};
    eng::Text* stageText_ = nullptr;
    eng::Text* scoreText_ = nullptr;
    eng::Text* bestText_ = nullptr;
    eng::Node* bestMark_ = nullptr;   // "bestsp", the new-best ribbon
    bool summary_ = false;            // the song bar, built with the first record
    CLevelRecord record_;
    int levelId_ = 0;
    bool screenshotTaken_ = false;
    bool capturing_ = false;   // a capture is under way
    int pendingShares_ = 0;    // presses that came during it
    std::string screenshotName_;
};
