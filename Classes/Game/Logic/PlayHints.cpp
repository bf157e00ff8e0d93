// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Logic/PlayHints.h"

#include "engine/storage/Settings.h"

namespace PlayHints {

namespace {

// Remembers in the settings store whether hints are on and which have been shown, and supplies
// their texts. Each tile kind has its own stored flag, found through this key, so one hint being
// seen leaves the others pending.
const char* seenKey(Kind kind) {
    switch (kind) {
    case Kind::Long:
        return "hintSeenLong";
    case Kind::Double:
        return "hintSeenDouble";
    case Kind::Big:
        return "hintSeenBig";
    }
    // Reached only by a value outside the three enumerators.
    return "hintSeenLong";
}

void storeBool(const char* key, bool value) {
    eng::Settings& s = eng::Settings::instance();
    s.setBool(key, value);
    s.flush();
}

}  // namespace

bool enabled() { return eng::Settings::instance().getBool(kEnabledKey, true); }

void setEnabled(bool on) { storeBool(kEnabledKey, on); }

bool seen(Kind kind) { return eng::Settings::instance().getBool(seenKey(kind), false); }

void markSeen(Kind kind) {
    // The check spares a write and a flush when the hint was already marked.
    if (!seen(kind)) storeBool(seenKey(kind), true);
}

const char* textOf(Kind kind) {
    switch (kind) {
    case Kind::Long:
        return "Long tile: press its bottom and hold to the top";
    case Kind::Double:
        return "Double tiles: tap both at once";
    case Kind::Big:
        return "Big tile: tap it until its count runs out";
    }
    return "";
}

}  // namespace PlayHints
