// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The collector's packet splitter over arbitrary bytes, with the shipped table formats.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Report/KDataFormat.h"
#include "Report/KPacketReader.h"

namespace {
const KDataFormat& format() {
    static KDataFormat f = [] {
        KDataFormat k;
        std::ifstream in(std::string(NB_DEFAULT_ASSETS_DIR) + "/res/ktrakk/kfmt.dat", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        k.Parse(text.data(), text.size());
        // A table with bits and binary keys, so the fuzzer reaches those readers too.
        k.Parse("fuzzbits:900 a:bit b:binary c:short d:bit\n");
        return k;
    }();
    return f;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KPacketHead head;
    std::vector<KRecord> records;
    std::string error;
    if (!KSplitPacket(format(), data, size, -1, head, records, error)) {
        if (!records.empty()) __builtin_trap();
        return 0;
    }
    if (records.size() != head.count) __builtin_trap();
    return 0;
}
