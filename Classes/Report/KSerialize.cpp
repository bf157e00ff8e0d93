// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/KSerialize.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "Report/KDataFormat.h"
#include "Report/KText.h"
#include "engine/base/Log.h"

KStreamWriter::KStreamWriter() : buffer_(new uint8_t[1024]), capacity_(1024) {}

void KStreamWriter::WriteBinary(const void* bytes, size_t length) {
    // Growth adds the old capacity and some slack: 100 bytes at size 1000 do not fit 1024, so the
    // new capacity is 100 + 1024 + 1024 = 2148.
    if (size_ + length > capacity_) ReallocMem(length + capacity_ + 1024);
    // A null source with a length writes zeros, which is how Serialize reserves the bit area.
    if (length > 0 && bytes)
        std::memcpy(buffer_.get() + size_, bytes, length);
    else if (length > 0)
        std::memset(buffer_.get() + size_, 0, length);
    size_ += length;
    ++count_;
}

void KStreamWriter::ReallocMem(size_t n) {
    // The old bytes are copied before the old buffer is released, so pointers from GetStream do
    // not survive a reallocation.
    std::unique_ptr<uint8_t[]> fresh(new uint8_t[n]);
    size_t keep = size_ < n ? size_ : n;
    if (keep) std::memcpy(fresh.get(), buffer_.get(), keep);
    buffer_ = std::move(fresh);
    capacity_ = n;
    size_ = keep;
}

void KStreamWriter::Patch(size_t offset, const void* bytes, size_t length) {
    // Patching never extends the stream; a range reaching past the written size is ignored.
    if (offset + length <= size_ && bytes) std::memcpy(buffer_.get() + offset, bytes, length);
}

size_t KStreamReader::ReadBinary(void* destination, size_t length) {
    // Comparing with the remaining length avoids the overflow that pos_ + length could have. A
    // refused read leaves the position unmoved, and a null destination skips bytes.
    if (length > length_ - pos_) return 0;
    if (length && destination) std::memcpy(destination, buffer_ + pos_, length);
    pos_ += length;
    return length;
}

KKeyValue::KKeyValue(const char* name, const void* bytes, size_t length, const char* type)
    : name_(name ? name : ""), type_(type ? type : "") {
    if (bytes && length)
        value_.assign(static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + length);
}

KKeyValue::KKeyValue(const char* name, const char* text, const char* type)
    : name_(name ? name : ""), type_(type ? type : "") {
    const char* t = text ? text : "";
    // The terminating zero is stored too, so "abc" has size 4; GetText drops it again.
    value_.assign(reinterpret_cast<const uint8_t*>(t),
                  reinterpret_cast<const uint8_t*>(t) + std::strlen(t) + 1);
}

std::string KKeyValue::GetText() const {
    const char* p = reinterpret_cast<const char*>(value_.data());
    return std::string(p, strnlen(p, value_.size()));
}

const KKeyValue* KTableValue::GetKeyValue(int position) const {
    if (position < 0 || static_cast<size_t>(position) >= values_.size()) return nullptr;
    return values_[static_cast<size_t>(position)].get();
}

const KKeyValue* KTableValue::GetKeyValue(const char* name) const {
    if (!name) return nullptr;
    // Names match without regard to case, and the first value added wins when a name occurs twice.
    for (const auto& v : values_)
        if (strcasecmp(v->GetName().c_str(), name) == 0) return v.get();
    return nullptr;
}

void KTableValue::Clear() {
    name_.clear();
    index_ = 0;
    values_.clear();
}

void KSerialize::SetTableName(const char* name) {
    values_.SetTableName(name);
    state_ = State::NotBuilt;
}

void KSerialize::AddString(const char* name, const char* text) {
    values_.AddKeyValue(new KKeyValue(name, text, "string"));
    state_ = State::NotBuilt;
}

void KSerialize::AddBinary(const char* name, const void* bytes, size_t length) {
    values_.AddKeyValue(new KKeyValue(name, bytes, length, "binary"));
    state_ = State::NotBuilt;
}

void KSerialize::AddInt(const char* name, long long value) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld", value);
    // The "number" type matters for binary keys: WriteOneKey stores a number's decimal digits
    // there but reads "string" values as hex.
    values_.AddKeyValue(new KKeyValue(name, text, "number"));
    state_ = State::NotBuilt;
}

void KSerialize::Clear() {
    values_.Clear();
    writer_.Clear();
    bits_.clear();
    state_ = State::NotBuilt;
}

void KSerialize::EncodeString(uint8_t* bytes, size_t length) {
    // XOR is its own inverse, so a second pass restores the text.
    for (size_t i = 0; bytes && i < length; ++i) bytes[i] ^= kTrakkStringKey;
}

bool KSerialize::StringToBinary(const char* hex, size_t hexLength, uint8_t* buffer, size_t room) {
    // Two digits make one byte, so "4f" gives 4 * 16 + 15 = 79. On a bad digit the bytes before it
    // have already been written to the buffer.
    if (!hex || hexLength % 2 != 0 || hexLength / 2 > room) return false;
    for (size_t i = 0; i < hexLength / 2; ++i) {
        int hi = ktext::hexDigit(hex[2 * i]), lo = ktext::hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) return false;
        buffer[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    return true;
}

template <typename T>
void KSerialize::writeLE(T value) {
    uint8_t bytes[sizeof(T)];
    // Shifting an unsigned value gives the same bytes on any host: 0x1234 is written as 0x34,
    // 0x12.
    auto u = static_cast<std::make_unsigned_t<T>>(value);
    for (size_t i = 0; i < sizeof(T); ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
    writer_.WriteBinary(bytes, sizeof(T));
}

bool KSerialize::Serialize() {
    // A finished result, failure included, is reused until a change resets the state, so repeated
    // calls neither rebuild nor log again.
    if (state_ != State::NotBuilt) return state_ == State::Succeeded;
    writer_.Clear();
    bits_.clear();
    const KTableFormat* table = format_ ? format_->GetTableFormat(values_.GetTableName().c_str()) : nullptr;
    if (!table) {
        state_ = State::Failed;
        return false;
    }
    values_.SetTableIndex(table->GetTableIndex());
    writeLE<uint16_t>(table->GetTableIndex());
    // Rounds up to whole bytes: 9 bit keys need (9 + 7) / 8 = 2 bytes.
    size_t bitBytes = static_cast<size_t>((table->GetBitCount() + 7) / 8);
    if (table->GetBitCount() > 0) writer_.WriteBinary(nullptr, bitBytes);
    for (int i = 0; i < table->GetKeyCount(); ++i) {
        if (!WriteOneKey(*table->GetKeyFormat(i))) {
            state_ = State::Failed;
            return false;
        }
    }
    // The bits are known only after every key has been visited. Offset 2 skips the 16-bit table
    // index, and the size must equal the area reserved above.
    if (table->GetBitCount() > 0) WriteAllBits(2, bitBytes);
    state_ = State::Succeeded;
    return true;
}

bool KSerialize::WriteOneKey(const KKeyFormat& key) {
    const KKeyValue* v = values_.GetKeyValue(key.GetName().c_str());
    // Every key of the format needs a value. Records carry no field markers, so leaving one out
    // would shift everything the reader takes after it.
    if (!v) {
        eng::logError("ktrakk error!!!!!!!!!!");
        eng::logError("%s don`t have Value for %s ", values_.GetTableName().c_str(), key.GetName().c_str());
        return false;
    }
    const std::string& type = key.GetType();
    // Numbers arrive as text ("number" and "string" values alike); binary bytes are read as
    // text too, bounded by their size.
    auto integer = [&] { return std::atoll(v->GetText().c_str()); };
    if (type == "bit") {
        WriteOneBit(static_cast<uint8_t>(integer()));
    } else if (type == "byte") {
        writeLE<uint8_t>(static_cast<uint8_t>(std::atoi(v->GetText().c_str())));
    } else if (type == "short") {
        writeLE<uint16_t>(static_cast<uint16_t>(std::atoi(v->GetText().c_str())));
    } else if (type == "int") {
        writeLE<uint32_t>(static_cast<uint32_t>(std::atoi(v->GetText().c_str())));
    } else if (type == "int64") {
        writeLE<uint64_t>(static_cast<uint64_t>(integer()));
    } else if (type == "string") {
        std::string text = v->GetType() == "binary"
                               ? std::string(reinterpret_cast<const char*>(v->GetValue()), v->GetSize())
                               : v->GetText();
        // The cut comes before the length is written, so the 16-bit prefix always equals the
        // number of bytes that follow.
        if (text.size() > 0xFFFF) text.resize(0xFFFF);
        writeLE<uint16_t>(static_cast<uint16_t>(text.size()));
        std::vector<uint8_t> bytes(text.begin(), text.end());
        // Encoding works on a copy, leaving the collected value readable for a later rebuild.
        EncodeString(bytes.data(), bytes.size());
        writer_.WriteBinary(bytes.data(), bytes.size());
    } else if (type == "binary") {
        std::vector<uint8_t> bytes;
        if (v->GetType() == "binary") {
            bytes.assign(v->GetValue(), v->GetValue() + v->GetSize());
        } else if (v->GetType() == "string") {
            std::string hex = v->GetText();
            // An odd last digit is dropped: "abc" becomes the single byte 0xAB.
            bytes.assign(hex.size() / 2, 0);
            // Invalid hex still yields a field of half the text's length; zeros keep it defined.
            if (!StringToBinary(hex.data(), hex.size() & ~size_t{1}, bytes.data(), bytes.size()))
                std::fill(bytes.begin(), bytes.end(), 0);
        } else {
            std::string text = v->GetText();  // a number: its decimal text as raw bytes
            bytes.assign(text.begin(), text.end());
        }
        if (bytes.size() > 0xFFFF) bytes.resize(0xFFFF);
        writeLE<uint16_t>(static_cast<uint16_t>(bytes.size()));
        writer_.WriteBinary(bytes.data(), bytes.size());
    } else {
        eng::logError("ktrakk: %s has unknown key type %s", key.GetName().c_str(), type.c_str());
        return false;
    }
    return true;
}

void KSerialize::WriteAllBits(size_t bitAreaOffset, size_t bitAreaSize) {
    std::vector<uint8_t> area(bitAreaSize, 0);
    // Bits fill each byte from the lowest up, in key order: the tenth bit key has k = 9 and lands
    // in byte 1 with mask 0x02.
    for (size_t k = 0; k < bits_.size() && k / 8 < bitAreaSize; ++k)
        if (bits_[k] != 0) area[k / 8] |= static_cast<uint8_t>(1u << (k % 8));
    writer_.Patch(bitAreaOffset, area.data(), area.size());
}
