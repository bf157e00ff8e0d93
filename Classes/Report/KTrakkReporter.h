// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The upload side of reporting. A packet is a 10-byte head (length, 1, product, record
// count, CRC-32 of the body), the public record describing the device, then whole cached
// records back to back until the packet passes 3 KB. Cache files are deleted only after the
// server replied "[common] result=1" to the packet that named them.
//
// Thread contract: a reporter runs on the reporting worker. KHttpClient performs each post
// synchronously on the calling thread (the worker already waits between packets), so the
// reply is handled before Post returns and no cache file changes behind the worker's back.

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "Report/KIniWrap.h"
#include "Report/KSerialize.h"
#include "Report/KTrakkHost.h"
#include "engine/base/Ref.h"

class KDataFormat;
class KTrakkControl;

class ITrakkReporter {
public:
    virtual ~ITrakkReporter() = default;
    virtual bool Initialize() = 0;
    virtual void Release() = 0;
    virtual bool SetPublicData(const uint8_t* bytes, int length) = 0;
    virtual bool AddStream(const uint8_t* bytes, int length) = 0;
    virtual bool Report() = 0;
    virtual bool ReportCache(const char* tableName) = 0;
    virtual bool ReportCacheFile(const char* fileName) = 0;
    virtual const char* GetResult() = 0;
    virtual std::string GetResultValue(const char* section, const char* key) = 0;
    virtual bool CleanCache() = 0;
    virtual int GetError() = 0;
};

// Upload timings. The defaults are the production ones; tests and the report tool shorten
// them. The pause between packets can be cut short by AbortPauses (process exit).
struct KTrakkTimings {
    long connectTimeoutMs = 60000;
    long readTimeoutMs = 60000;
    long pauseMs = 10000;
};

class KTrakkReporter : public ITrakkReporter {
public:
    KTrakkReporter();
    bool InitializeWithPath(const char* modulePath);
    bool Initialize() override;
    void Release() override { delete this; }
    bool SetPublicData(const uint8_t* bytes, int length) override;
    bool AddStream(const uint8_t* bytes, int length) override;
    bool Report() override;
    bool ReportCache(const char* tableName) override;
    bool ReportCacheFile(const char* fileName) override;
    const char* GetResult() override { return result_.c_str(); }
    std::string GetResultValue(const char* section, const char* key) override {
        return resultIni_.Read(section, key, "");
    }
    bool CleanCache() override { return true; }
    int GetError() override { return 0; }

    static void SetTimings(const KTrakkTimings& timings);
    static KTrakkTimings GetTimings();
    // true: every pause returns at once, now and later (until false).
    static void AbortPauses(bool abort);

    static constexpr size_t kPacketLimit = 3071;

private:
    bool LoadPublicInfo();
    void WritePublicInfo(KStreamWriter& packet);
    enum class BlockResult {
        Added,       // the record is in the packet
        Skipped,     // sampled out or damaged: named in the tag, deleted with the packet
        NextPacket,  // does not fit beside what the packet holds; goes first in the next one
        MovedAside,  // could not fit in any packet; renamed out of the cache
    };
    BlockResult AddInfoBlock(KStreamWriter& packet, const std::string& fileName);
    bool FitsNoPacket(size_t recordSize) const;
    void MoveAside(const std::string& fileName, size_t size);
    bool ReportFiles(const std::string& url, std::vector<std::string> files);
    // keys: the cache file names of the data records, in packet order (the idempotency
    // headers); empty for records that never were cache files.
    bool ReportBuffer(const std::string& url, KStreamWriter& packet, int records, const std::string& tag,
                      const std::vector<std::string>& keys);

    static void Pause();

    std::string cacheDir_;  // ends in "/"
    KStreamWriter publicData_;
    std::string deviceId_;  // the public record's uuid, for the idempotency headers
    KStreamWriter pending_;
    int pendingRecords_ = 0;
    std::string result_;
    KIniWrap resultIni_;
    const KDataFormat* format_ = nullptr;
    const KTrakkControl* control_ = nullptr;
};

class KHttpClient : public eng::Ref {
public:
    KHttpClient() = default;
    bool Initialize() { return true; }
    // Performs the post now and handles the reply before returning (see the thread contract
    // above). The tag names the cache files to delete on result=1, each followed by "&".
    bool Post(const char* url, const uint8_t* bytes, int length, long connectTimeoutMs, long readTimeoutMs,
              const char* tag, const std::vector<std::string>& headers = {});
    static std::string byteToHexStr(const uint8_t* bytes, int length);

    KTrakkUploadOutcome GetLastOutcome() const;
    std::string GetResponseText() const;

private:
    struct Response {
        bool present = false;
        bool succeeded = false;
        long status = 0;
        std::string body;
        std::string error;
        std::string tag;
    };
    void onHttpRequestCompleted(const Response* response);

    mutable std::mutex mutex_;  // one post at a time; guards the fields below
    KIniWrap ini_;
    std::string responseText_;
    KTrakkUploadOutcome last_;
};

// The public record ("noteblitz2_public"), built once per process from the device values.
class KTrakkCommonTableInfo {
public:
    bool Initialize();
    void setTableName(const char* name) { serialize_.SetTableName(name); }
    void addInt(const char* name, long long value) { serialize_.AddInt(name, value); }
    void addString(const char* name, const char* text) { serialize_.AddString(name, text); }
    void addBinary(const char* name, const uint8_t* bytes16) { serialize_.AddBinary(name, bytes16, 16); }
    bool serialize() { return serialize_.Serialize(); }
    const uint8_t* getBuffer() const { return serialize_.GetBuffer(); }
    int getDataSize() const { return static_cast<int>(serialize_.GetSize()); }
    std::mutex& mutex() { return mutex_; }  // held while the record is built or copied
    void setDeviceId(const std::string& id) { deviceId_ = id; }
    const std::string& deviceId() const { return deviceId_; }

private:
    std::string deviceId_;
    KSerialize serialize_;
    std::mutex mutex_;
};
