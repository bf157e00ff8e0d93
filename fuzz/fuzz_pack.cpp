// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The pack reader on arbitrary bytes, and pack/unpack as a round trip of the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Game/DB/CSV/PackFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<unsigned char> out(static_cast<size_t>(kPackMaxSize));
    int length = -1;
    if (unpackPackData(data, size, out.data(), length) == 0 &&
        (length < 0 || length > kPackMaxSize))
        std::abort();

    std::vector<uint8_t> packed = makePackData(data, size);
    if (packed.empty()) std::abort();   // every fuzz input is far below the size limit
    if (unpackPackData(packed.data(), packed.size(), out.data(), length) != 0) std::abort();
    if (static_cast<size_t>(length) != size || (size && std::memcmp(out.data(), data, size) != 0))
        std::abort();
    return 0;
}
