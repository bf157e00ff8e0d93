// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Report records in their compact byte form: the table index, a packed bit area and every
// other key in format order (little-endian numbers, 16-bit lengths). Values are collected by
// name and converted by the key's declared type when the record is built. None of these
// classes is shared between threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KDataFormat;
class KKeyFormat;

// Every string field of every record is stored with each byte XOR this value; the collector
// uses the same byte to restore the text.
constexpr uint8_t kTrakkStringKey = 0xA7;

class KStreamWriter {
public:
    KStreamWriter();
    void WriteBinary(const void* bytes, size_t length);
    const uint8_t* GetStream() const { return buffer_.get(); }
    size_t GetSize() const { return size_; }
    int GetCount() const { return count_; }
    size_t GetCapacity() const { return capacity_; }
    void Clear() {
        size_ = 0;
        count_ = 0;
    }
    void ReallocMem(size_t n);
    // Overwrites bytes already written (the bit area and the packet head are filled last).
    void Patch(size_t offset, const void* bytes, size_t length);

private:
    std::unique_ptr<uint8_t[]> buffer_;
    size_t capacity_ = 0;
    size_t size_ = 0;
    int count_ = 0;
};

class KStreamReader {
public:
    void SetStream(const uint8_t* buffer, size_t length) {
        buffer_ = buffer;
        length_ = length;
        pos_ = 0;
    }
    size_t ReadBinary(void* destination, size_t length);  // all or nothing
    bool IsEnd() const { return pos_ == length_; }
    size_t GetPosition() const { return pos_; }
    size_t GetRemaining() const { return length_ - pos_; }

private:
    const uint8_t* buffer_ = nullptr;
    size_t length_ = 0;
    size_t pos_ = 0;
};

class KKeyValue {
public:
    KKeyValue(const char* name, const void* bytes, size_t length, const char* type);
    KKeyValue(const char* name, const char* text, const char* type);  // keeps the zero
    const std::string& GetName() const { return name_; }
    const std::string& GetType() const { return type_; }
    size_t GetSize() const { return value_.size(); }
    const uint8_t* GetValue() const { return value_.empty() ? nullptr : value_.data(); }
    const char* GetString() const { return reinterpret_cast<const char*>(GetValue()); }
    // The value as text without its terminating zero, never reading past the bytes.
    std::string GetText() const;

private:
    std::string name_;
    std::string type_;
    std::vector<uint8_t> value_;
};

class KTableValue {
public:
    void SetTableName(const char* name) { name_ = name ? name : ""; }
    const std::string& GetTableName() const { return name_; }
    void SetTableIndex(uint16_t index) { index_ = index; }
    uint16_t GetTableIndex() const { return index_; }
    void AddKeyValue(KKeyValue* value) { values_.emplace_back(value); }
    int GetKeyCount() const { return static_cast<int>(values_.size()); }
    const KKeyValue* GetKeyValue(int position) const;
    const KKeyValue* GetKeyValue(const char* name) const;
    void Clear();

private:
    std::string name_;
    uint16_t index_ = 0;
    std::vector<std::unique_ptr<KKeyValue>> values_;
};

class KSerialize {
public:
    enum class State { NotBuilt, Failed, Succeeded };

    void SetDataFormat(const KDataFormat* format) { format_ = format; }
    void SetTableName(const char* name);
    void AddString(const char* name, const char* text);
    void AddBinary(const char* name, const void* bytes, size_t length);
    void AddInt(const char* name, long long value);
    void Clear();
    bool Serialize();
    const uint8_t* GetBuffer() const { return writer_.GetStream(); }
    size_t GetSize() const { return writer_.GetSize(); }
    State GetState() const { return state_; }

    static void EncodeString(uint8_t* bytes, size_t length);
    static bool StringToBinary(const char* hex, size_t hexLength, uint8_t* buffer, size_t room);

private:
    bool WriteOneKey(const KKeyFormat& key);
    void WriteOneBit(uint8_t value) { bits_.push_back(value); }
    void WriteAllBits(size_t bitAreaOffset, size_t bitAreaSize);
    template <typename T>
    void writeLE(T value);

    KTableValue values_;
    KStreamWriter writer_;
    std::vector<uint8_t> bits_;
    const KDataFormat* format_ = nullptr;
    State state_ = State::NotBuilt;
};
