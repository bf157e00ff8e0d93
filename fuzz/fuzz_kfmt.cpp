// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The report format parser over arbitrary bytes, then every lookup on what it kept.
#include <cstddef>
#include <cstdint>
#include <string>

#include "Report/KDataFormat.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KDataFormat f;
    f.Parse(reinterpret_cast<const char*>(data), size);
    for (int i = 0; i < f.GetTableCount(); ++i) {
        const KTableFormat* t = f.GetTableFormatAt(i);
        if (f.GetTableFormat(t->GetTableIndex()) != t) __builtin_trap();
        if (!f.GetTableFormat(t->GetTableName().c_str())) __builtin_trap();
        for (int k = 0; k < t->GetKeyCount(); ++k)
            if (!t->GetKeyFormat(k)) __builtin_trap();
        if (t->GetKeyFormat(t->GetKeyCount())) __builtin_trap();
    }
    return 0;
}
