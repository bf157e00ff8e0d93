// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The level select (home screen): a vertically scrolling map of the twenty level buttons and
// the hall (the last stage, open from level 20 on), built from "Level.csb". A level the player
// has reached starts with a tap; the others show a lock and take no taps. Each button shows
// the stars earned; a light with drifting particles marks the current level and fades while
// that level is scrolled off the bottom of the screen. The scroll position is kept in the
// settings store ("pos") between visits, and moved on entry just far enough to show the marked
// level.
//
// One level is selected (the marked one on entry): its number, song, difficulty, stars and
// best score show in a panel under the map, which also holds the way to the player's own songs
// (the shelf). Up and Down, Page Up and Page Down and the mouse wheel move the selection and
// scroll it into view; Return plays it when it is open. The map scrolls only between the
// header and the panel, and springs back when dragged past an end.
//
// Thread contract: main thread only.

#include <string>

#include "Game/UI/UIBase.h"
#include "engine/render/Label.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Widget.h"

struct CLevelRecord;

class UIMaster : public UIBase {
public:
    static UIMaster* create();   // autoreleased, or null
    bool init() override;
    void onExit() override;

    void refresh();
    void setStar(int level);
    void showLight();
    void FeedBackLogic();
    void HallButtonEvent();

    void buttonTouchEvent(eng::Ref* sender, eng::TouchEventType type);
    void scrollViewTouchEvent(eng::Ref* sender, eng::ScrollEventType type);
    void lightFadeOutLogic(float dt);
    void lightFadeInLogic(float dt);

    static constexpr const char* kPosKey = "pos";
    static constexpr const char* kLightOpacityKey = "lightopacity";
    static constexpr float kDefaultPos = -2330.f;   // shows the first levels on a first visit
    static constexpr float kPressSlack = 10.f;      // points the map may move during a tap
    static constexpr int kHallLevel = 999;
    static constexpr int kLevelCount = 20;

    eng::Node* GetRoot() const { return root_; }
    eng::ScrollView* GetScrollView() const { return scrollView_; }
    eng::Button* GetLevelButton(int level) const;   // "button" + level, or "button_hall" for 999
    int GetLightOpacity() const { return lightOpacity_; }
    // The level the light marks: the current level, or once that one is won, the level it
    // opened (while that one is still unwon), so the light points at what to play next.
    int GetMarkedLevel() const;
    int GetSelectedLevel() const { return selected_; }
    void selectLevel(int level);       // and scroll it into view
    void moveSelection(int steps);     // along 1..20, then the hall
    void playSelected();
    std::string GetPanelText() const;  // what the panel says, line by line (tests)

    static constexpr float kPanelHeight = 150.f;    // design points, at the bottom
    static constexpr float kNoticeHeight = 44.f;    // the sound notice's band, above the panel

private:
    bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);
    void applyLightOpacity();
    void savePosition(bool durable);
    void buildPanel();
    void updatePanel();
    void fitScrollView();
    void onSelectKey(eng::KeyCode key, eng::Event* event);
    void showSelection();
    bool isOpen(int level) const;
    static std::string levelName(const char* prefix, int level);

    eng::Node* root_ = nullptr;
    eng::ScrollView* scrollView_ = nullptr;
    eng::Node* particle_ = nullptr;    // "partical_4"
    eng::Node* light_ = nullptr;       // "light_3"
    eng::Node* highlight_ = nullptr;
    int maxLevel_ = 1;
    int curLevel_ = 1;
    CLevelRecord* record_ = nullptr;   // the record being drawn by setStar; the profile owns it
    eng::Vec2 pressPos_;
    int lightOpacity_ = 255;
    bool posDirty_ = false;            // "pos" changed since the last flush
    int selected_ = 1;
    eng::Node* panel_ = nullptr;
    eng::Label* panelTitle_ = nullptr;
    eng::Label* panelStars_ = nullptr;
    eng::Label* panelDifficulty_ = nullptr;
};
