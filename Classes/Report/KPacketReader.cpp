// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/KPacketReader.h"

#include <type_traits>

#include "Report/KDataFormat.h"
#include "Report/KFunction.h"

namespace {

template <typename T>
bool readLE(KStreamReader& r, T& out) {
    uint8_t b[sizeof(T)];
    if (r.ReadBinary(b, sizeof b) != sizeof b) return false;
    // The value is put together in an unsigned type of the same width, so high bytes cause no sign
    // trouble and the host's byte order does not matter. The bytes 0x34 0x12 give 0x1234. On a
    // short read, out is left as it was.
    std::make_unsigned_t<T> u = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        u = static_cast<decltype(u)>(u | (static_cast<decltype(u)>(b[i]) << (8 * i)));
    out = static_cast<T>(u);
    return true;
}

}  // namespace

// In the stream a record is its table index, then the packed bits, then the other fields in key
// order. The format must declare the table, since the bytes carry neither types nor names. On
// failure, out may hold the fields read so far.
bool KReadRecord(const KDataFormat& format, KStreamReader& reader, KRecord& out, std::string& error) {
    out = KRecord();
    if (!readLE(reader, out.tableIndex)) {
        error = "record cut before its table index";
        return false;
    }
    const KTableFormat* table = format.GetTableFormat(out.tableIndex);
    if (!table) {
        error = "undeclared table index " + std::to_string(out.tableIndex);
        return false;
    }
    out.tableName = table->GetTableName();
    // Rounds up to whole bytes: 8 bit keys take one byte, 9 take two, and none take nothing.
    std::vector<uint8_t> bitArea(static_cast<size_t>((table->GetBitCount() + 7) / 8));
    if (!bitArea.empty() && reader.ReadBinary(bitArea.data(), bitArea.size()) != bitArea.size()) {
        error = out.tableName + ": bit area cut";
        return false;
    }
    int bitNo = 0;
    for (int i = 0; i < table->GetKeyCount(); ++i) {
        const KKeyFormat* key = table->GetKeyFormat(i);
        KFieldValue f;
        f.name = key->GetName();
        f.type = key->GetType();
        bool ok = true;
        if (f.type == "bit") {
            // Bits fill each byte from the lowest up, so the ninth bit key, number 8, is bit 0 of
            // the second byte.
            f.number = (bitArea[static_cast<size_t>(bitNo / 8)] >> (bitNo % 8)) & 1;
            ++bitNo;
        } else if (f.type == "byte") {
            uint8_t v = 0;
            ok = readLE(reader, v);
            f.number = v;
        } else if (f.type == "short") {
            uint16_t v = 0;
            ok = readLE(reader, v);
            f.number = v;
        } else if (f.type == "int") {
            int32_t v = 0;
            ok = readLE(reader, v);
            f.number = v;
        } else if (f.type == "int64") {
            int64_t v = 0;
            ok = readLE(reader, v);
            f.number = v;
        } else if (f.type == "string" || f.type == "binary") {
            uint16_t n = 0;
            ok = readLE(reader, n);
            if (ok) {
                // The text is sized before the read, which then fills it directly; the 16-bit
                // length limits it to 65535 bytes.
                f.text.assign(n, '\0');
                ok = reader.ReadBinary(f.text.data(), n) == n;
                // String bytes are run through EncodeString in place, while binary bytes are kept
                // as they arrived.
                if (ok && f.type == "string")
                    KSerialize::EncodeString(reinterpret_cast<uint8_t*>(f.text.data()), f.text.size());
            }
        } else {
            // Without a known type the field's width is unknown, so nothing after it could be
            // located and the record has to be given up.
            error = out.tableName + ": key " + f.name + " has unknown type " + f.type;
            return false;
        }
        if (!ok) {
            error = out.tableName + ": field " + f.name + " cut";
            return false;
        }
        out.fields.push_back(std::move(f));
    }
    return true;
}

bool KSplitPacket(const KDataFormat& format, const uint8_t* bytes, size_t size, int expectedProduct,
                  KPacketHead& head, std::vector<KRecord>& records, std::string& error) {
    records.clear();
    head = KPacketHead();
    KStreamReader r;
    // Null bytes are treated as an empty stream, so they fail at the head read before the pointer
    // is used.
    r.SetStream(bytes, bytes ? size : 0);
    if (!readLE(r, head.length) || !readLE(r, head.version) || !readLE(r, head.product) ||
        !readLE(r, head.count) || !readLE(r, head.crc)) {
        error = "packet shorter than its head";
        return false;
    }
    if (head.length != static_cast<uint16_t>(size)) {
        error = "length " + std::to_string(head.length) + " does not match the " + std::to_string(size) +
                " bytes received";
        return false;
    }
    if (head.version != 1) {
        error = "head value " + std::to_string(head.version) + " is not 1";
        return false;
    }
    // A negative expected product turns this check off. Otherwise only its low byte counts, so 258
    // matches a head that says 2.
    if (expectedProduct >= 0 && head.product != static_cast<uint8_t>(expectedProduct)) {
        error =
            "product " + std::to_string(head.product) + " is not " + std::to_string(expectedProduct & 0xFF);
        return false;
    }
    // The checksum covers the body alone and is checked before decoding, so a damaged body is
    // reported as such and not as a strange record.
    uint32_t crc = CRC32(0, bytes + kTrakkPacketHeadSize, size - kTrakkPacketHeadSize);
    if (crc != head.crc) {
        error = "CRC mismatch";
        return false;
    }
    // Records gather in a local list and are handed over only after the count matches, so on
    // failure the caller's list stays empty.
    std::vector<KRecord> out;
    // Each round either consumes at least a table index or fails, so the loop ends.
    while (!r.IsEnd()) {
        KRecord rec;
        if (!KReadRecord(format, r, rec, error)) {
            error = "record " + std::to_string(out.size() + 1) + ": " + error;
            return false;
        }
        out.push_back(std::move(rec));
    }
    if (out.size() != head.count) {
        error = "head counts " + std::to_string(head.count) + " records, body holds " +
                std::to_string(out.size());
        return false;
    }
    records = std::move(out);
    return true;
}

// The packet must already start with room for the head, followed by all its records. Length and
// checksum are taken from that content, so anything appended later makes the head wrong until this
// is called again. A size out of range returns false and leaves the packet alone.
bool KWritePacketHead(KStreamWriter& packet, uint8_t product, uint16_t count) {
    size_t size = packet.GetSize();
    if (size < kTrakkPacketHeadSize || size > kTrakkPacketMaxSize) return false;
    uint32_t crc = CRC32(0, packet.GetStream() + kTrakkPacketHeadSize, size - kTrakkPacketHeadSize);
    // Low bytes come first: a packet of 300 bytes, 0x012C, starts with 0x2C 0x01.
    uint8_t head[kTrakkPacketHeadSize] = {static_cast<uint8_t>(size),
                                          static_cast<uint8_t>(size >> 8),
                                          1,
                                          product,
                                          static_cast<uint8_t>(count),
                                          static_cast<uint8_t>(count >> 8),
                                          static_cast<uint8_t>(crc),
                                          static_cast<uint8_t>(crc >> 8),
                                          static_cast<uint8_t>(crc >> 16),
                                          static_cast<uint8_t>(crc >> 24)};
    packet.Patch(0, head, sizeof head);
    return true;
}

// Percent-encodes everything outside letters, digits and four marks, so line breaks cannot end a
// header early. "a b" becomes "a%20b". The percent sign is escaped too, so encoding a text twice
// changes it again.
std::string KHeaderSafe(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 127 positive, so both digit lookups stay within 0 to 15.
    for (unsigned char c : text) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                     c == '_' || c == '~' || c == '-';
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}
