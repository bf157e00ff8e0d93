// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The title screen: the scene file "Startup.csb" with the looping animation of "flow.csb",
// waiting for a tap anywhere (or on "StartBtn"). The tap fades the screen out over 22 frames
// and then asks for the home state; back ends the application.
//
// Thread contract: main thread only.

#include "Game/UI/UIBase.h"
#include "engine/ui/Widget.h"

class UIStartup : public UIBase {
public:
    static UIStartup* create();   // autoreleased, or null
    bool init() override;

    void onTouch();
    void fadeOutLogic(float dt);
    void buttonTouchEvent(eng::Ref* sender, eng::TouchEventType type);

    eng::Node* GetRoot() const { return root_; }
    int GetFadeValue() const { return fade_; }
    bool IsFading() const { return fading_; }

    static constexpr float kFileWidth = 1080.f;   // the width the scene file is laid out for

private:
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onTouchEnded(eng::Touch* touch, eng::Event* event);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);

    eng::Node* root_ = nullptr;       // a child of this screen
    eng::Button* startBtn_ = nullptr; // inside root_, may be null
    int fade_ = 255;
    bool fading_ = false;
};
