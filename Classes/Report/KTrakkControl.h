// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The control file "kctrl.dat": product id, report servers by priority, and per-table
// sampling, priority and uniqueness. Read-only once loaded (KSingleton<KTrakkControl>).

#include <string>

#include "Report/KIniWrap.h"

// Where records go when the control file names no server for a priority: the collector on
// this machine. Nothing is sent to another host unless the control file says so.
constexpr const char* kTrakkDefaultServer = "http://127.0.0.1:8790/c/";

class KTrakkControl {
public:
    bool Initialize();  // module path + "kctrl.dat"
    bool Initialize(const char* text) {
        ini_.Clear();
        return ini_.Parse(text);
    }
    int GetProductID() const { return ini_.Read("common", "product", 0); }
    int GetValidityDays() const { return ini_.Read("common", "validity", 60); }
    int GetProbability(const char* table) const { return ini_.Read(table, "probability", 10000); }
    int GetPriority(const char* table) const { return ini_.Read(table, "priority", 0); }
    int GetUniqueFlag(const char* table) const { return ini_.Read(table, "unique", 0); }
    std::string GetServerUrl(int priority) const;
    std::string GetServerUrl(const char* table) const { return GetServerUrl(GetPriority(table)); }

private:
    KIniWrap ini_;
};
