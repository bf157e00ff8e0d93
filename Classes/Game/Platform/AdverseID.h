// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
#include <string>

// The advertising id. This build has none, so the text is always empty.
class AdverseID {
public:
    AdverseID() = default;
    ~AdverseID() = default;
    std::string text() const { return std::string(); }
};
