// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/ReportWrapper.h"

#include "Report/KTrakkHost.h"

void ReportWrapper::reportData(const char* table, const char* text, bool flag) {
    const auto& hook = KTrakkHostHooks().reportData;
    if (hook && table && text) hook(table, text, flag);
}

void ReportWrapper::reportGameBegin(const KPlayerEndInfo& record) {
    GameEndReporter r(record, 0);
    reportData("noteblitz2_player", r.getData().c_str(), true);
}
