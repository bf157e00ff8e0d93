// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The result screen of a run without a star, shown over the battle HUD with the level record
// (Notify with a CLevelRecord*): stage, what ended the run (a wrong tile or a missed one), the
// stars and how much of the song was played, score and best score, "try again" (reported) and
// back to the level select. It claims every touch, so nothing beneath it reacts.
//
// Thread contract: main thread only.

#include "Game/Logic/CLevelRecord.h"
#include "Game/UI/UIBase.h"
#include "engine/ui/Widget.h"

class UIFailure : public UIBase {
public:
    enum ButtonTag { kTagAgain = 11, kTagBack = 12 };

    static UIFailure* create();   // autoreleased, or null
    bool init() override;
    void Notify(void* data) override;   // CLevelRecord*; null is ignored

    void buttonEvent(eng::Ref* sender);

    static constexpr float kFileWidth = 1082.f;   // this screen's file is laid out 1082 wide
    static constexpr const char* kWrongTile = "Wrong tile";     // a tap on a white cell
    static constexpr const char* kMissedTile = "Missed tile";   // a black tile let through
    static constexpr float kReasonFontSize = 50.f;              // the reason reads as a headline
    static constexpr float kStarRowY = 232.f;                   // file units, on the card
    static constexpr float kSongBarY = 128.f;

    eng::Node* GetRoot() const { return root_; }
    const CLevelRecord& GetRecord() const { return record_; }

private:
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);

    eng::Node* root_ = nullptr;
    eng::Text* stageText_ = nullptr;
    eng::Text* scoreText_ = nullptr;
    eng::Text* bestText_ = nullptr;
    eng::Node* bestMark_ = nullptr;
    eng::Text* bestLabel_ = nullptr;
    eng::Text* reasonText_ = nullptr;
    bool summary_ = false;   // the stars and the song bar, built with the first record
    CLevelRecord record_;
    int levelId_ = 0;
};
