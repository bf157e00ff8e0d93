// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Where usage reports go, when the player or the system says otherwise than the game's
// kctrl.dat: "noteblitz/reports.ini" under the XDG configuration directories, the user's
// ($XDG_CONFIG_HOME, default ~/.config) before the system's ($XDG_CONFIG_DIRS, default
// /etc/xdg, earlier ones first). The first file with a usable address wins:
//
//   [reports]
//   server=https://reports.example.org/c/
//
// The file says only where reports go; whether they are sent is the player's answer.

#include <string>
#include <vector>

namespace host {

// The files looked at, most important first.
std::vector<std::string> reportConfigFiles();
// The server address of one file's text; "" when it names none or one that is not http(s).
std::string reportServerFromText(const std::string& text, const std::string& where);
// Reads the files and hands the address to the reporting library (KTrakkHost::serverOverride).
void loadReportServerOverride();

}  // namespace host
