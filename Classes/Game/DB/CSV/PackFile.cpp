// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/DB/CSV/PackFile.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

// Turns packed bytes into content and back, in memory or through files. readPackFile loads a file
// and passes it to unpackPackData, which reverses a copy and inflates it; makePackData mirrors
// this by compressing first and reversing last. writePackFile does no packing, so content has to
// go through makePackData before it if readPackFile is to read the result.
int unpackPackData(const uint8_t* packed, size_t size, unsigned char* out, int& outLength) {
    std::vector<Bytef> reversed(packed, packed + size);
    std::reverse(reversed.begin(), reversed.end());
    // uncompress takes this as the buffer's capacity and overwrites it with the number of bytes
    // produced.
    uLongf length = kPackMaxSize;
    // Inflating straight into the caller's buffer is safe: it is at least kPackMaxSize long
    // and zlib never writes past `length`.
    int status = uncompress(out, &length, reversed.data(), static_cast<uLong>(reversed.size()));
    outLength = static_cast<int>(length);
    return status;
}

int readPackFile(const std::string& path, unsigned char* out, int& outLength) {
    std::vector<uint8_t> bytes;
    eng::FileUtil::instance().getFileData(path, bytes, "r");   // missing: zero bytes, fails below
    eng::logInfo("pack size %d", static_cast<int>(bytes.size()));
    eng::logInfo("unpack version %s", zlibVersion());
    int status = unpackPackData(bytes.data(), bytes.size(), out, outLength);
    if (status == Z_OK) eng::logInfo("_OK: %s", path.c_str());
    else eng::logError("_Error %s", path.c_str());
    return status;
}

int writePackFile(const std::string& path, const unsigned char* data, int length) {
    eng::logInfo("writePackPath %s", path.c_str());
    // A negative length counts as zero; cast directly, it would become a huge size_t.
    const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
    std::string error;
    eng::DurableWriteStep failed;
    // A failure at the DirectorySync step alone still returns 0 and is not logged.
    if (!eng::writeFileDurably(path, data, n, error, 0644, &failed) && failed != eng::DurableWriteStep::DirectorySync) {
        eng::logError("writePackFile: %s", error.c_str());
        return 1;
    }
    return 0;
}

std::vector<uint8_t> makePackData(const uint8_t* content, size_t size) {
    if (size > static_cast<size_t>(kPackMaxSize)) return {};
    uLongf length = compressBound(static_cast<uLong>(size));
    std::vector<uint8_t> packed(length);
    if (compress(packed.data(), &length, content, static_cast<uLong>(size)) != Z_OK) return {};
    // compressBound sized the buffer for the worst case. The unused tail must go before the
    // reversal, which would otherwise move it to the front.
    packed.resize(length);
    std::reverse(packed.begin(), packed.end());
    return packed;
}
