// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The settings screen, opened from the level select: note volume and effects volume (sliders;
// each change plays a note at the new level at once), the four column keys (choose one, then
// press the key it should be; a key that another column or the game already uses is refused),
// full screen on/off, the frame-rate display on/off, the new player's hints in battle on/off
// and usage reports on/off. Every change is stored at once (PlayerPrefs, PlayHints,
// ReportConsent). What a key press did (a key refused and why, a key taken) is said in a line
// above the Back button.
//
// Keys: Up/Down move between the rows, Left/Right move a slider or flip a switch, Return (or
// the controller's A) starts a rebinding or flips a switch, Escape closes the screen (or
// cancels a rebinding). The mouse works on every control as well.
//
// Thread contract: main thread only.

#include <functional>
#include <string>
#include <vector>

#include "Game/UI/UIBase.h"
#include "engine/ui/Widget.h"

namespace eng {
class Label;
}

class UISettings : public UIBase {
public:
    // The level select beneath stands still while this covers it (its effects would keep
    // frames coming for what hardly shows through).
    void onEnter() override;
    void onExit() override;
    enum Row {
        kNoteVolume,
        kEffectsVolume,
        kKey1,
        kKey2,
        kKey3,
        kKey4,
        kFullscreen,
        kFrameRate,
        kHints,
        kUsageReports,  // the player's answer to usage reports (ReportConsent)
        kBack,
        kRowCount
    };
    static constexpr float kVolumeStep = 0.1f;

    static UISettings* create();  // autoreleased, or null
    // The level select's way in: a Settings button in its top corner, and its keys: S or Tab
    // opens this screen, Return starts `level` (the level the map is showing as current).
    // The Settings button and keys of the level select; Return calls `play`.
    static void attachToLevelSelect(eng::Node* levelSelect, std::function<void()> play);
    static void Open();
    bool init() override;

    // What the keys do, for the listener and tests.
    void onKeyPressed(eng::KeyCode key, eng::Event* event);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);

    int GetFocus() const { return focus_; }
    int GetRebinding() const { return rebinding_; }  // the column waiting for a key, or -1
    const std::string& GetMessage() const { return message_; }
    eng::Label* GetMessageLabel() const { return message_label_; }
    std::string GetRowText(int row) const;  // the value shown on a row
    void Close();

private:
    struct RowView {
        eng::Node* node = nullptr;    // the row's background, focus is shown on it
        eng::Label* value = nullptr;  // value text (percent, key name, On/Off)
        eng::Node* fill = nullptr;    // slider fill, scaled by the value
    };
    void buildRow(int row, const std::string& title, float y);
    void setFocus(int row);
    void refresh();
    void adjust(int row, int direction);
    void activate(int row);
    void setVolume(int row, float volume);
    void preview(int row);
    void showMessage(const std::string& text);
    void flipUsageReports();

    std::vector<RowView> rows_;
    eng::Label* message_label_ = nullptr;
    std::string message_;
    float rowHeight_ = 78.f;   // fitted so every row, the message line and Back fit the screen
    int focus_ = 0;
    int rebinding_ = -1;
    bool closed_ = false;
};
