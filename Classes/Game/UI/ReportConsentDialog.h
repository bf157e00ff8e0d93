// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The one question the title asks at the first start: send anonymous usage reports, yes or
// no. It covers the title (whose tap would go on to the levels) until it is answered; the
// answer is stored at once (ReportConsent). Y or N answer it, as do the arrows with Return;
// Escape still leaves the game, and the question then comes again at the next start.
//
// Thread contract: main thread only.

namespace eng {
class Node;
}

namespace ReportConsentDialog {

constexpr int kTag = 7301;  // the dialog's tag under the title

// Puts the dialog over `title` when ReportConsent::shouldAsk(); returns it, or null.
eng::Node* attachIfNeeded(eng::Node* title);
// The dialog under `title`, or null once answered (tests).
eng::Node* shown(eng::Node* title);

}  // namespace ReportConsentDialog
