// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// A whole table file through CSVFile: the copy into the home, the header, and every search,
// both read into memory and read from the copy on disk. The first byte picks the mode.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Game/DB/CSV/CSVFile.h"
#include "engine/platform/FileUtil.h"
#include "fuzz/FuzzScratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool loadAll = data[0] & 1;
    const std::string path = fuzz::writeScratch("table.csv", data + 1, size - 1);
    static const bool configured = [] {
        eng::FileUtil::instance().setWritablePath(fuzz::scratchDir() + "/home");
        return true;
    }();
    (void)configured;
    eng::FileUtil::createDirectory(fuzz::scratchDir() + "/home");
    CSVFile table;
    if (!table.Open(true, path, "", loadAll)) return 0;
    const ROWVEC header = table.header();
    if (table.CSVGetRow(0) != header) abort();   // row 0 is the header, on disk and in memory
    const std::string a = header.empty() ? "Id" : header.front();
    const std::string b = header.size() > 1 ? header[1] : a;
    const ROWVEC first = table.CSVGetRow(1);
    const std::string va = first.empty() ? "" : first.front();
    const std::string vb = first.size() > 1 ? first[1] : va;
    const int row = table.CSVFindRow(a, va);
    if (row == 0) abort();   // the header is never a match
    (void)table.CSVGetRows(a, va);
    (void)table.CSVFindRows(a, va, b, vb);
    (void)table.CSVGetRows(a, va, b, vb);
    table.CSVBeginRead();
    std::string field;
    while (table.CSVReadNextRow()) (void)table.CSVRead(b, field);
    return 0;
}
