// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Screen identifiers. 1024..1028 are main screens (they replace the main layer); 2048..2054
// are child screens (added on top of the main screen, tagged with their identifier).

enum eUI {
    UI_MASTER = 1024,
    UI_MAIN_DEFAULT = 1025,
    UI_BATTLE_MASTER = 1026,
    UI_STARTUP = 1027,
    UI_MAIN_END = 1028,

    UI_CHILD_BEGIN = 2048,
    UI_FAILURE = 2049,
    UI_SUCCESS = 2050,
    UI_PAUSE = 2051,      // the desktop's pause overlay over the battle HUD
    UI_SETTINGS = 2052,   // the desktop's settings, over the level select
    UI_SHELF = 2053,      // the player's own songs, over the level select
    UI_CHILD_END = 2054,
};

inline bool isMainUI(int id) { return id >= UI_MASTER && id <= UI_MAIN_END; }
inline bool isChildUI(int id) { return id >= UI_CHILD_BEGIN && id <= UI_CHILD_END; }
