// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Packed data files: a zlib stream (RFC 1950) whose bytes are stored last to first, with no
// header or length of its own. Unpacked content is limited to kPackMaxSize bytes.
//
// Thread contract: none of these keep state; callable from any thread.

#include <cstdint>
#include <string>
#include <vector>

constexpr int kPackMaxSize = 2145728;

// Unpacks `path` into `out` (the caller's buffer, at least kPackMaxSize bytes). Returns zlib's
// status, 0 on success; on failure `outLength` and the buffer must not be used.
int readPackFile(const std::string& path, unsigned char* out, int& outLength);
// Writes `length` bytes unchanged; 0 on success, 1 when the file cannot be opened.
int writePackFile(const std::string& path, const unsigned char* data, int length);

// The in-memory halves of the above, for the tool and the fuzzer: reverse and inflate packed
// bytes (same contract as readPackFile, without its log lines), and compress and reverse a
// content into packed bytes (empty when zlib fails or the content exceeds kPackMaxSize).
int unpackPackData(const uint8_t* packed, size_t size, unsigned char* out, int& outLength);
std::vector<uint8_t> makePackData(const uint8_t* content, size_t size);
