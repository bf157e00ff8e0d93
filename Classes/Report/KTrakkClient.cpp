// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/KTrakkClient.h"

#include <atomic>
#include <cstdio>
#include <ctime>

#include "Report/KDataFormat.h"
#include "Report/KFunction.h"
#include "Report/KSingleton.h"
#include "Report/KText.h"
#include "Report/KTrakkControl.h"
#include "Report/KTrakkHost.h"
#include "engine/base/Log.h"

namespace {
std::atomic<int> gWriteCounter{1001};
}  // namespace

int KTrakkClient::WriteCounter() {
    return gWriteCounter.load();
}

std::string KTrakkClient::MakeCacheFileName(uint16_t index, uint32_t crc, uint32_t seconds, int counter) {
    // For example, index 12, crc 0xabcd, seconds 0x10 and counter 1002 give "12-abcd-10-2.ich".
    char name[80];
    std::snprintf(name, sizeof name, "%d-%x-%x-%x.ich", static_cast<int>(index), crc, seconds,
                  static_cast<unsigned>(counter % 1000));
    return name;
}

bool KTrakkClient::Initialize(const char* modulePath) {
    if (!modulePath) return false;
    // The path must be set before the singletons are requested, because the control object reads
    // it while loading its file.
    KFunction::SetModulePath(modulePath);
    format_ = KSingleton<KDataFormat>::Instance();
    control_ = KSingleton<KTrakkControl>::Instance();
    if (!format_ || !control_) return false;
    int product = control_->GetProductID();
    // Zero is also the default for a missing product entry, so it counts as not configured.
    if (product == 0) return false;
    cacheDir_ = KFunction::GetTrakkCacheDirectory(product) + "/";
    serialize_.SetDataFormat(format_);
    return true;
}

void KTrakkClient::SetTableName(const char* name) {
    serialize_.SetTableName(name);
    tableName_ = name ? name : "";
}

bool KTrakkClient::AddInfo(const char* text) {
    if (!text) return false;
    for (const std::string& piece : KTrakkFile::split(text, "&")) {
        if (piece.empty()) continue;
        // Only the first '=' separates, so "a=x=y" gives a the text "x=y". Pieces before a
        // malformed one stay added.
        size_t eq = piece.find('=');
        if (eq == std::string::npos) return false;
        AddString(ktext::trimSpaces(piece.substr(0, eq)).c_str(), ktext::trimSpaces(piece.substr(eq + 1)).c_str());
    }
    return true;
}

bool KTrakkClient::AddInt(const char* name, int value) {
    serialize_.AddInt(name, value);
    return true;
}

bool KTrakkClient::AddString(const char* name, const char* text) {
    serialize_.AddString(name, text);
    return true;
}

bool KTrakkClient::AddBinary(const char* name, const void* bytes, int length) {
    serialize_.AddBinary(name, bytes, length > 0 ? static_cast<size_t>(length) : 0);
    return true;
}

void KTrakkClient::Clear() {
    tableName_.clear();
    serialize_.Clear();
}

bool KTrakkClient::WriteCache() {
    const KTableFormat* table = format_ ? format_->GetTableFormat(tableName_.c_str()) : nullptr;
    if (!table || cacheDir_.empty()) {
        eng::logError("WriteCache pTableFormat failed !!!! ");
        return false;
    }
    if (!Serialize()) {
        eng::logError("WriteCache Serialize failed !!!! ");
        return false;
    }
    uint32_t crc = CRC32(0, GetStream(), static_cast<size_t>(GetSize()));
    uint32_t now = static_cast<uint32_t>(std::time(nullptr));
    // The counter keeps names apart when identical records are written within the same second.
    int counter = ++gWriteCounter;
    // A unique table keeps only its latest record. Cleaning comes after a successful Serialize, so
    // a failed build does not remove the old file, and before the write, so the new file is not
    // deleted.
    if (control_->GetUniqueFlag(table->GetTableName().c_str()) != 0)
        CleanCacheByTableIndex(table->GetTableIndex());
    std::string path = cacheDir_ + MakeCacheFileName(table->GetTableIndex(), crc, now, counter);
    if (!KFunction::WriteBufferToFile(path.c_str(), GetStream(), GetSize())) {
        eng::logError("WriteCache WriteBufferToFile  failed !!!!");
        return false;
    }
    lastFile_ = path;
    if (KTrakkHostHooks().onCacheWritten) KTrakkHostHooks().onCacheWritten(path);
    return true;
}

bool KTrakkClient::CleanCacheByTableIndex(uint16_t index) {
    std::vector<std::string> files;
    // The names found are relative to the cache directory, hence the prefix when deleting.
    KEnumFileEx::Enum(cacheDir_, std::to_string(index) + "-\\w*-\\w*-\\w*\\.ich", files);
    for (const std::string& f : files) KFunction::DeleteFile((cacheDir_ + f).c_str());
    return true;
}
