// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Logic/ReportConsent.h"

#include <atomic>
#include <string>

#include "engine/base/Log.h"
#include "engine/storage/Settings.h"

namespace ReportConsent {

namespace {

// Merged result of the three variables below, refreshed by update(). Those are plain because they
// stay on the main thread, while this one is read across threads.
std::atomic<bool> g_allowed{false};  // read by the reporting threads
Answer g_stored = Answer::NotAsked;
int g_override = 0;
bool g_askOnTitle = false;

// Text other than the exact "yes" or "no" counts as not asked, so a damaged entry cannot turn
// reports on.
Answer readStore() {
    const std::string v = eng::Settings::instance().getString(kStoreKey, "");
    if (v == "yes") return Answer::Yes;
    if (v == "no") return Answer::No;
    if (!v.empty()) eng::logWarn("settings: %s \"%s\" is neither yes nor no; asking again", kStoreKey, v.c_str());
    return Answer::NotAsked;
}

void update() {
    // A nonzero override wins: -1 with a stored Yes gives false, +1 with a stored No gives true.
    // At 0 only Yes allows, so NotAsked stays off.
    g_allowed.store(g_override != 0 ? g_override > 0 : g_stored == Answer::Yes);
}

}  // namespace

void configure(int override, bool askOnTitle) {
    g_stored = readStore();
    g_override = override;
    g_askOnTitle = askOnTitle;
    update();
    eng::logInfo("usage reports: %s%s", g_allowed.load() ? "on" : "off",
                 override != 0 ? " (--reports, this run only)" : g_stored == Answer::NotAsked ? " (not asked yet)" : "");
}

Answer stored() { return g_stored; }

void answer(bool yes) {
    g_stored = yes ? Answer::Yes : Answer::No;
    eng::Settings& s = eng::Settings::instance();
    s.setString(kStoreKey, yes ? "yes" : "no");
    s.flush();
    // Under an override this leaves g_allowed as it was; the new answer counts from the next
    // configure() with override 0.
    update();
    eng::logInfo("usage reports: %s (the player's answer)", yes ? "on" : "off");
}

bool allowed() { return g_allowed.load(); }

bool shouldAsk() { return g_askOnTitle && g_override == 0 && g_stored == Answer::NotAsked; }

bool effective() { return allowed(); }

}  // namespace ReportConsent
