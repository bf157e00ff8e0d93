// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The receiving side of the record format: checks an upload packet's head and splits its
// body into records by the table formats. Records carry no length, so a record can only be
// read with the same format file that wrote it. Every read is bounded by the input; any
// inconsistency rejects the whole packet.

#include <cstdint>
#include <string>
#include <vector>

#include "Report/KSerialize.h"

class KDataFormat;

struct KFieldValue {
    std::string name;
    std::string type;      // the declared key type
    long long number = 0;  // bit, byte, short, int, int64
    std::string text;      // string (restored), binary (raw bytes)
};

struct KRecord {
    uint16_t tableIndex = 0;
    std::string tableName;
    std::vector<KFieldValue> fields;  // in key order
};

struct KPacketHead {
    uint16_t length = 0;
    uint8_t version = 0;
    uint8_t product = 0;
    uint16_t count = 0;
    uint32_t crc = 0;
};

constexpr size_t kTrakkPacketHeadSize = 10;

// One record at the reader's position; false (and the reader's position undefined) when the
// table is undeclared or a field runs past the end.
bool KReadRecord(const KDataFormat& format, KStreamReader& reader, KRecord& out, std::string& error);

// Checks length, the value 1, the product id (skipped when expectedProduct < 0), the record
// count and the CRC-32, then splits every record. On failure `records` is left empty.
bool KSplitPacket(const KDataFormat& format, const uint8_t* bytes, size_t size, int expectedProduct,
                  KPacketHead& head, std::vector<KRecord>& records, std::string& error);

// The head's length field is 16 bits: no packet may be larger.
constexpr size_t kTrakkPacketMaxSize = 0xFFFF;

// Fills the head of a packet whose body follows it (length, 1, product, count, CRC). A packet
// shorter than its head or larger than kTrakkPacketMaxSize is left alone and yields false: a
// truncated length would make the server misread or reject every record in it.
bool KWritePacketHead(KStreamWriter& packet, uint8_t product, uint16_t count);

// The idempotency headers of an upload. They sit beside the packet, not in it: the packet
// format stays what every server reads. "X-Report-Device" names the device (the public
// record's uuid, percent-encoded to header-safe characters); "X-Report-Records" lists, in
// packet order, the cache file name of every data record, separated by spaces. A server
// that keeps (device, name) pairs stores a resent record once.
constexpr const char* kTrakkDeviceHeader = "X-Report-Device";
constexpr const char* kTrakkRecordsHeader = "X-Report-Records";
// Keeps the record list well inside what HTTP servers accept in one header line.
constexpr size_t kTrakkRecordsHeaderMax = 6000;
std::string KHeaderSafe(const std::string& text);  // percent-encodes all but [A-Za-z0-9._~-]
