// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The table line parser on arbitrary bytes, plus a round trip: fields written in the table
// writer's quoted form must parse back to themselves (the writer's empty last field aside).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Game/DB/CSV/CSVFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ROWVEC fields;
    CSVFile::RowParse(reinterpret_cast<const char*>(data), size, fields);

    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        std::string text = fields[i];
        CSVFile::replace(text, "\"", "\"\"");
        line += '"' + text + '"';
        if (i + 1 < fields.size()) line += ',';
    }
    ROWVEC again;
    CSVFile::RowParse(line.data(), line.size(), again);
    ROWVEC expected = fields;
    if (!expected.empty() && expected.back().empty()) expected.pop_back();
    if (again != expected) std::abort();
    return 0;
}
