// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The screen manager: builds screens through its factory and places them on the engine
// wrapper. A main screen replaces the main layer; a child screen is added on top of the
// current main screen, tagged with its identifier so GetUI can find it. Every request builds
// a new screen.
//
// Thread contract: main thread only.

#include <map>
#include <memory>

#include "Base/CSingleton.h"
#include "Game/UI/UIFactory.h"
#include "Game/UI/eUI.h"

class UIBase;

class UIManager : public CSingleton<UIManager> {
public:
    UIManager() { init(); }
    ~UIManager() override = default;

    void AddUI(eUI id);
    UIBase* getUI(eUI id, bool fresh);
    UIBase* createUI(eUI id, bool fresh);
    // Puts `screen` in place of the main screen; it comes in from black over kFadeInSeconds.
    void addMainUI(UIBase* screen);
    void addChildUI(UIBase* screen);
    UIBase* GetUI(eUI id);

    static constexpr float kFadeInSeconds = 0.25f;
    static constexpr const char* kFadeInName = "fadeIn";   // the black veil, while it fades
    static constexpr int kFadeInZ = 100000;                // over everything the screen holds

    // Replaces the factory (tests).
    void setFactory(std::unique_ptr<AbstractFactory> factory) { factory_ = std::move(factory); }

private:
    void init();

    std::unique_ptr<AbstractFactory> factory_;
    std::map<eUI, UIBase*> screens_;   // looked up, never filled: screens are not reused
};

// Plugs the screen manager into the shell's screen seam: shown screens are built here, and a
// payload reaches the shown screen of its number. The host calls it once at start-up.
void installScreens();
