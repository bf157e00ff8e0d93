// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The pause overlay of a battle on the desktop: the battle scene stands still under a dimmed
// layer with "Paused" and two buttons, Resume and Levels. P, Space, Escape or the controller's
// Start pause (the battle HUD listens, see attachTrigger), and so does the window losing focus.
//
// Resuming is a return from the background: the battle scene runs again, the mixer resumes and
// a running battle realigns its clock and waits for the next correct tap, so no countdown is
// needed. Levels (or the back key while paused) goes to the level select with the mixer running
// again.
//
// Keys while paused: P, Space, Start resume; Up/Down or Left/Right move the focus; Return (or
// the controller's A) presses the focused button; Escape and the back key are Levels.
//
// Thread contract: main thread only.

#include "Game/UI/UIBase.h"
#include "engine/ui/Widget.h"

class UIPause : public UIBase {
public:
    static UIPause* create();  // autoreleased, or null
    static constexpr int kOverlayZ = 5000;
    bool init() override;

    // Pauses the battle and shows the overlay; nothing when no battle runs, its run is over, or
    // it is paused already. True when the battle is paused afterwards.
    static bool PauseBattle();
    // The overlay that is up, or null.
    static UIPause* Shown();
    // After a return from the background the shell has resumed the mixer and marked the battle;
    // while the overlay stays up the mixer must stay quiet.
    static void KeepQuietWhileShown();
    // A keyboard listener on `hud` that pauses on P, Space or Start.
    static void attachTrigger(eng::Node* hud);

    void Resume();
    void Levels();

    eng::Button* GetResumeButton() const { return resume_; }
    eng::Button* GetLevelsButton() const { return levels_; }
    int GetFocus() const { return focus_; }

private:
    void onKeyPressed(eng::KeyCode key, eng::Event* event);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);
    void setFocus(int index);
    static void pauseScene(eng::Node* node, bool pause);

    eng::Button* resume_ = nullptr;
    eng::Button* levels_ = nullptr;
    int focus_ = 0;  // 0 Resume, 1 Levels
    bool done_ = false;
    bool backPressed_ = false;  // Escape or the back key went down while the overlay was up
};
