// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The shelf: the player's own songs, opened from the level select. Every song file or folder
// in $XDG_DATA_HOME/noteblitz/songs/ has a row, read afresh each time the shelf opens: its
// name, difficulty, stars and best score (kept apart from the campaign's, see AuthorSongs.h),
// or, for a song that cannot be played, its first error in the words of noteblitz-tool song.
//
// Keys: Up and Down (or the wheel) choose a row, Page Up and Page Down move by a page, Return
// plays it, Escape closes the shelf. A tap on a row plays it.
//
// Thread contract: main thread only.

#include <string>
#include <vector>

#include "Game/Core/music/AuthorSongs.h"
#include "Game/UI/UIBase.h"
#include "engine/ui/Widget.h"

namespace eng {
class Label;
}

class UIShelf : public UIBase {
public:
    static UIShelf* create();   // autoreleased, or null
    static void Open(int focusLevel = 0);   // with the row of that song's level focused
    bool init() override;
    void Close();

    void onKeyPressed(eng::KeyCode key, eng::Event* event);
    void onKeyReleased(eng::KeyCode key, eng::Event* event);

    int GetFocus() const { return focus_; }
    int GetRowCount() const { return static_cast<int>(levels_.size()); }
    std::string GetRowText(int row) const;   // the row's lines, joined by "\n" (tests)
    const AuthorSongs::Song* GetSong(int row) const;
    eng::Node* GetRowNode(int row) const;    // the row's box while it is on show, else null
    void playFocused();

    static constexpr int kRowsShown = 6;

private:
    void refresh();
    void setFocus(int row);

    std::vector<int> levels_;          // the songs' levels, in shelf order
    std::vector<eng::Node*> rowNodes_;
    std::vector<std::vector<eng::Label*>> rowLabels_;
    eng::Label* detail_ = nullptr;      // the focused broken song's error, whole
    int focus_ = 0;
    static int s_openFocus;              // the level Open asked to focus, for init
    int first_ = 0;                     // the first row shown
    bool closed_ = false;
};
