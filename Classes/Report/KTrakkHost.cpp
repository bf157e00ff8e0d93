// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/KTrakkHost.h"

// Keeps the one set of hooks in the process, built on first use, and answers for unset hooks:
// reports allowed, text empty.
KTrakkHost& KTrakkHostHooks() {
    static KTrakkHost host;
    return host;
}

bool KTrakkReportsAllowed() {
    const auto& hook = KTrakkHostHooks().reportsAllowed;
    return !hook || hook();
}

std::string KTrakkHostText(const std::function<std::string()>& hook) {
    return hook ? hook() : std::string();
}
