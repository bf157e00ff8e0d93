// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The writing side of reporting: builds one record and stores it as one file in the report
// cache, named "<table index>-<crc32>-<time>-<counter>.ich" (hex after the index). The name
// is what the reporter trusts: the index picks the format, the CRC checks the content.
//
// Thread contract: a client is used by one thread at a time (the reporting worker).

#include <cstdint>
#include <string>

#include "Report/KSerialize.h"

class KDataFormat;
class KTrakkControl;

class ITrakkClient {
public:
    virtual ~ITrakkClient() = default;
    virtual bool Initialize(const char* modulePath) = 0;
    virtual void Release() = 0;
    virtual void SetTableName(const char* name) = 0;
    virtual bool AddInfo(const char* text) = 0;
    virtual bool AddInt(const char* name, int value) = 0;
    virtual bool AddString(const char* name, const char* text) = 0;
    virtual bool AddBinary(const char* name, const void* bytes, int length) = 0;
    virtual bool WriteCache() = 0;
    virtual bool Serialize() = 0;
    virtual const uint8_t* GetStream() = 0;
    virtual int GetSize() = 0;
    virtual void Clear() = 0;
    virtual int GetError() = 0;
};

class KTrakkClient : public ITrakkClient {
public:
    bool Initialize(const char* modulePath) override;
    void Release() override { delete this; }
    void SetTableName(const char* name) override;
    bool AddInfo(const char* text) override;
    bool AddInt(const char* name, int value) override;
    bool AddString(const char* name, const char* text) override;
    bool AddBinary(const char* name, const void* bytes, int length) override;
    bool WriteCache() override;
    bool Serialize() override { return serialize_.Serialize(); }
    const uint8_t* GetStream() override { return serialize_.GetBuffer(); }
    int GetSize() override { return static_cast<int>(serialize_.GetSize()); }
    void Clear() override;
    int GetError() override { return 0; }

    bool CleanCacheByTableIndex(uint16_t index);
    const std::string& GetCacheDirectory() const { return cacheDir_; }
    const std::string& GetLastCacheFile() const { return lastFile_; }  // full path, "" before a write

    // The cache name of a record (exposed for tests and tools).
    static std::string MakeCacheFileName(uint16_t index, uint32_t crc, uint32_t seconds, int counter);
    // The process-wide write counter; starts at 1001 before the first write.
    static int WriteCounter();

private:
    std::string cacheDir_;  // ends in "/"
    std::string tableName_;
    std::string lastFile_;
    const KDataFormat* format_ = nullptr;
    const KTrakkControl* control_ = nullptr;
    KSerialize serialize_;
};
