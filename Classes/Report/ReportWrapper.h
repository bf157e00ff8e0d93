// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The second report channel: hands the report text to the app's Java half instead of the
// cache. Nothing in the game uses it today; it is kept for the Java side's own reporting.

#include <string>

#include "Report/ReporterBase.h"

class ReportWrapper {
public:
    static void reportData(const char* table, const char* text, bool flag);
    static void reportGameBegin(const KPlayerEndInfo& record);
    static std::string getAdverseId() { return std::string(); }  // the advertising id is never known
};
