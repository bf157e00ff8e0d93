// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The player's answer to "send anonymous usage reports?". Until the answer is yes nothing is
// sent, nothing is written to the report cache and no device id is made. The answer is kept
// in the settings store ("prefUsageReports": "yes" or "no"; missing: not asked yet); the
// title asks once while it is missing, the settings screen flips it, and the host's
// --reports on|off decides for one run without touching the stored answer.
//
// Thread contract: main thread, except allowed(), which any thread may call.

namespace ReportConsent {

enum class Answer { NotAsked, Yes, No };

constexpr const char* kStoreKey = "prefUsageReports";

// Reads the stored answer (again, after the host moved the store) and sets the override:
// +1 on, -1 off, 0 none. askOnTitle: the title may ask (a player's window, not a headless
// or autoplay run).
void configure(int override, bool askOnTitle);
Answer stored();
// Stores the answer and applies it at once (unless an override decides this run).
void answer(bool yes);
// Reports may be made and sent now.
bool allowed();
// The title should ask: not asked yet, no override, and asking is on.
bool shouldAsk();
// The value shown on the settings screen: the override when there is one.
bool effective();

}  // namespace ReportConsent
