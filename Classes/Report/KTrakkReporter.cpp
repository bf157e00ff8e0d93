// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Report/KTrakkReporter.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>

#include "Report/KDataFormat.h"
#include "Report/KFunction.h"
#include "Report/KPacketReader.h"
#include "Report/KSingleton.h"
#include "Report/KTrakkControl.h"
#include "engine/base/Log.h"
#include "engine/network/HttpClient.h"

namespace {

// Uploads cached report records in packets and deletes their files once the server confirms them.
// ReportCache lists the cache, groups the files by priority and hands each group, oldest first, to
// ReportFiles, which fills packets through AddInfoBlock and pauses after each one. Cached files,
// single files and records queued in memory all end in ReportBuffer, which writes the head and
// posts through KHttpClient; the reply handler there deletes the files named in the tag.
// Initialize has to succeed first, as it sets the formats, the control data and the cache
// directory. Timings, abort flag and random generator are shared by all reporters.
struct Pacing {
    std::mutex mutex;
    std::condition_variable wake;
    KTrakkTimings timings;
    bool abort = false;
};

// Never destroyed: the reporting worker may still be inside a pause while static objects are
// torn down at exit, and destroying a condition variable with a waiter blocks until it wakes.
Pacing& pacing() {
    static Pacing* p = new Pacing;
    return *p;
}

// lrand48 keeps hidden global state; every draw and seed goes through this lock.
std::mutex& randomMutex() {
    static std::mutex m;
    return m;
}

// The index is the decimal text before the first dash, where atoi stops: "12-ab-1f-2.ich" gives
// 12. A name that starts with no number gives 0.
int tableIndexOfName(const std::string& name) {
    return std::atoi(name.c_str());
}

// Only names the cache itself produces are uploaded or deleted: "<dec>-<hex>-<hex>-<hex>.ich".
bool isCacheFileName(const std::string& name) {
    // regex_match has to cover the whole name, so a suffix such as ".oversized" is enough to
    // refuse it.
    static const std::regex re("[0-9]+-[0-9a-f]+-[0-9a-f]+-[0-9a-f]+\\.ich");
    return KFunction::IsPlainFileName(name) && std::regex_match(name, re);
}

// "<index>-<crc>-<seconds>-<counter>.ich": the writing time and the counter, as numbers.
std::pair<unsigned long long, unsigned long long> writtenAt(const std::string& name) {
    size_t d1 = name.find('-');
    size_t d2 = d1 == std::string::npos ? d1 : name.find('-', d1 + 1);
    size_t d3 = d2 == std::string::npos ? d2 : name.find('-', d2 + 1);
    // A name with fewer than three dashes yields zeros and so sorts as the oldest.
    if (d3 == std::string::npos) return {0, 0};
    // strtoull stops at the first character that is no hex digit, here the dash or the dot:
    // "12-ab-1f-2.ich" gives 31 and 2.
    return {std::strtoull(name.c_str() + d2 + 1, nullptr, 16),
            std::strtoull(name.c_str() + d3 + 1, nullptr, 16)};
}

// Pairs compare the time first and the counter only on a tie, so {31, 2} comes before {31, 3}.
// Comparing the names as text would go wrong for numbers of different length: "10" sorts before
// "f".
bool writtenBefore(const std::string& a, const std::string& b) {
    return writtenAt(a) < writtenAt(b);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Timings and pauses

void KTrakkReporter::SetTimings(const KTrakkTimings& timings) {
    // A pause already running keeps the length it read at its start; new values count from the
    // next pause or post.
    std::lock_guard<std::mutex> lock(pacing().mutex);
    pacing().timings = timings;
}

// Returns a copy, so that ReportBuffer can post with these values without holding the lock while
// the network is slow.
KTrakkTimings KTrakkReporter::GetTimings() {
    std::lock_guard<std::mutex> lock(pacing().mutex);
    return pacing().timings;
}

void KTrakkReporter::AbortPauses(bool abort) {
    {
        // The flag changes under the mutex because a pause that has just tested it, but does not
        // wait yet, would otherwise miss the wake-up and sleep its full time.
        std::lock_guard<std::mutex> lock(pacing().mutex);
        pacing().abort = abort;
    }
    pacing().wake.notify_all();
}

void KTrakkReporter::Pause() {
    std::unique_lock<std::mutex> lock(pacing().mutex);
    long ms = pacing().timings.pauseMs;
    // Zero or a negative length turns pauses off.
    if (ms <= 0) return;
    // The predicate is tested before the first wait, so a flag already set skips the pause, and a
    // spurious wake-up does not end it early. Waiting releases the mutex, which lets AbortPauses
    // and SetTimings in.
    pacing().wake.wait_for(lock, std::chrono::milliseconds(ms), [] { return pacing().abort; });
}

// ---------------------------------------------------------------------------------------
// Reporter

KTrakkReporter::KTrakkReporter() {
    // Seeding changes the same hidden state that AddInfoBlock draws from, so it takes the same
    // lock.
    std::lock_guard<std::mutex> lock(randomMutex());
    srand48(static_cast<long>(std::time(nullptr)));
}

bool KTrakkReporter::InitializeWithPath(const char* modulePath) {
    if (!modulePath) return false;
    KFunction::SetModulePath(modulePath);
    return Initialize();
}

bool KTrakkReporter::Initialize() {
    format_ = KSingleton<KDataFormat>::Instance();
    control_ = KSingleton<KTrakkControl>::Instance();
    if (!format_ || !control_) return false;
    // Product 0 counts as no product and fails the start before a cache directory is chosen.
    int product = control_->GetProductID();
    if (product == 0) return false;
    // The result is not needed here: WritePublicInfo and ReportCacheFile load the record again
    // while it is still empty.
    LoadPublicInfo();
    cacheDir_ = KFunction::GetTrakkCacheDirectory(product) + "/";
    return true;
}

// Copies the process-wide public record into this reporter, building it first when no reporter has
// done so. One lock covers building and copying, so a second thread cannot see a half-built
// record. The host hooks run under that lock and must not lead back here on the same thread,
// because the mutex is not recursive.
bool KTrakkReporter::LoadPublicInfo() {
    KTrakkCommonTableInfo* info = KSingleton<KTrakkCommonTableInfo>::Instance();
    if (!info) return false;
    std::lock_guard<std::mutex> lock(info->mutex());
    // A record starts with its two-byte table index, so two bytes or fewer mean that it has no
    // field data yet.
    if (info->getDataSize() <= 2) {
        const KTrakkHost& host = KTrakkHostHooks();
        info->setTableName("noteblitz2_public");
        info->setDeviceId(KTrakkHostText(host.getUUID));
        info->addString("uuid", info->deviceId().c_str());
        info->addString("xaid", KTrakkHostText(host.getAndroidId).c_str());
        info->addString("ver", KTrakkHostText(host.getVersionCode).c_str());
        info->addString("mcc", KTrakkHostText(host.getMcc).c_str());
        info->addString("mnc", KTrakkHostText(host.getMnc).c_str());
        info->addString("cl", KTrakkHostText(host.getLanguageCode).c_str());
        info->addInt("cn", 0);
        info->addInt("cn2", 0);
        info->addInt("prodid", 66);
        info->addInt("root", 0);
        info->addInt("capi", 15);
        info->addString("brand", KTrakkHostText(host.getBrand).c_str());
        info->addString("model", KTrakkHostText(host.getModel).c_str());
        info->addString("serial", "gp");
        if (!info->serialize()) eng::logError("ktrakk: public record cannot be built");
    }
    // The copy belongs to this reporter, which lets ReportBuffer name the device in a header
    // without taking the shared lock.
    deviceId_ = info->deviceId();
    return SetPublicData(info->getBuffer(), info->getDataSize());
}

// Null or empty input leaves the record empty and still returns true. Emptiness is the sign on
// which WritePublicInfo loads the record again and ReportBuffer refuses to send.
bool KTrakkReporter::SetPublicData(const uint8_t* bytes, int length) {
    publicData_.Clear();
    if (bytes && length > 0) publicData_.WriteBinary(bytes, static_cast<size_t>(length));
    return true;
}

void KTrakkReporter::WritePublicInfo(KStreamWriter& packet) {
    if (publicData_.GetSize() == 0) LoadPublicInfo();
    packet.WriteBinary(publicData_.GetStream(), publicData_.GetSize());
}

// Queues one serialized record in memory for the next Report. A refused record leaves those
// already queued as they were.
bool KTrakkReporter::AddStream(const uint8_t* bytes, int length) {
    if (!bytes || length <= 1 || !format_) return false;
    // The index is stored low byte first: the bytes 0x2C 0x01 give 44 + 256 = 300.
    uint16_t index = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
    if (!format_->GetTableFormat(index)) return false;
    // The limit is on the sum of the queued records: with 3000 bytes waiting, a record of 72 still
    // goes in and one of 73 is refused.
    if (pending_.GetSize() + static_cast<size_t>(length) > 3072) return false;
    pending_.WriteBinary(bytes, static_cast<size_t>(length));
    ++pendingRecords_;
    return true;
}

// Sends the queued records as one packet. They have no cache file behind them, and the queue is
// emptied whatever the outcome, so a caller that wants another attempt has to add them again.
bool KTrakkReporter::Report() {
    bool ok = false;
    if (format_ && control_ && pending_.GetSize() > 1) {
        const uint8_t* p = pending_.GetStream();
        // The table of the first record chooses the server for the whole packet.
        const KTableFormat* table = format_->GetTableFormat(static_cast<uint16_t>(p[0] | (p[1] << 8)));
        if (table) {
            KStreamWriter packet;
            // Room for the head comes first, but ReportBuffer fills it last, since length and
            // checksum are known only once the body is complete.
            packet.WriteBinary(nullptr, kTrakkPacketHeadSize);
            WritePublicInfo(packet);
            packet.WriteBinary(pending_.GetStream(), pending_.GetSize());
            // The public record counts as one more record. Tag and keys are empty because no cache
            // file is to be deleted on success.
            ok = ReportBuffer(control_->GetServerUrl(table->GetTableName().c_str()), packet,
                              pendingRecords_ + 1, "", {});
        }
    }
    pending_.Clear();
    pendingRecords_ = 0;
    return ok;
}

// Uploads the cached files of one table, or of the whole cache when tableName is null. An empty
// cache is a success.
bool KTrakkReporter::ReportCache(const char* tableName) {
    if (!format_ || !control_) return false;
    std::vector<std::string> files;
    std::vector<std::pair<int, std::vector<std::string>>> groups;  // by priority, ascending
    // Finds the group of a priority or inserts it where the order stays ascending: with groups 1
    // and 3 present, 2 goes in before 3. The reference is good only until the next insertion, so
    // callers use it at once.
    auto groupFor = [&](int priority) -> std::vector<std::string>& {
        auto it = groups.begin();
        while (it != groups.end() && it->first < priority) ++it;
        if (it == groups.end() || it->first != priority) it = groups.insert(it, {priority, {}});
        return it->second;
    };
    if (tableName) {
        // A name without a format adds no group, and the call then ends below like one on an empty
        // cache.
        if (const KTableFormat* table = format_->GetTableFormat(tableName)) {
            KEnumFileEx::Enum(cacheDir_, std::to_string(table->GetTableIndex()) + "-\\w*-\\w*-\\w*\\.ich",
                              files);
            auto& group = groupFor(control_->GetPriority(table->GetTableName().c_str()));
            group.insert(group.end(), files.begin(), files.end());
        }
    } else {
        KEnumFileEx::Enum(cacheDir_, ".*\\.ich", files);
        for (const std::string& f : files) {
            const KTableFormat* table = format_->GetTableFormat(static_cast<uint16_t>(tableIndexOfName(f)));
            if (!table) {
                // Without a table there is neither a priority nor a server to choose for this
                // file, so it is removed from the cache.
                KFunction::DeleteFile((cacheDir_ + f).c_str());
                continue;
            }
            groupFor(control_->GetPriority(table->GetTableName().c_str())).push_back(f);
        }
    }
    // Oldest first, as far as the names tell: by the writing time, then the write counter.
    for (auto& group : groups) std::stable_sort(group.second.begin(), group.second.end(), writtenBefore);
    if (groups.empty()) {
        eng::logInfo("ReportCache is emtpy : %s", tableName ? tableName : "");
        return true;
    }
    for (auto& [priority, list] : groups) {
        // A named table gets its group even when the listing found no files for it.
        if (list.empty()) continue;
        if (!ReportFiles(control_->GetServerUrl(priority), std::move(list))) return false;
    }
    return true;
}

// Spreads the files over as many packets as they need, keeping their order. Each round moves past
// at least one file, because a record that cannot fit beside the public record alone is moved
// aside, not put off to another packet.
bool KTrakkReporter::ReportFiles(const std::string& url, std::vector<std::string> files) {
    size_t next = 0;
    while (next < files.size()) {
        KStreamWriter packet;
        packet.WriteBinary(nullptr, kTrakkPacketHeadSize);
        WritePublicInfo(packet);
        std::string tag;
        std::vector<std::string> keys;
        size_t keyBytes = 0;
        // Both limits are tested before a file is added, so the last one may carry the packet past
        // them: at 3071 bytes one more record is still tried. The hard size limit is kept by
        // AddInfoBlock.
        while (next < files.size() && packet.GetSize() <= kPacketLimit &&
               keyBytes <= kTrakkRecordsHeaderMax) {
            const std::string& name = files[next];
            BlockResult r = AddInfoBlock(packet, name);
            if (r == BlockResult::NextPacket) break;  // starts the next packet instead
            ++next;
            if (r == BlockResult::MovedAside) continue;  // no longer in the cache
            if (r == BlockResult::Added) {
                // Only records really in the packet become keys, while the tag also names the
                // skipped files, so that a confirmed packet clears both from the cache.
                keys.push_back(name);
                keyBytes += name.size() + 1;
            }
            tag += name + "&";
        }
        // With no record added nothing is posted, and files skipped in this round stay in the
        // cache.
        if (!keys.empty()) ReportBuffer(url, packet, static_cast<int>(keys.size()) + 1, tag, keys);
        Pause();
    }
    return true;
}

// Adds one cache file to the packet, or tells ReportFiles why not. The packet is changed only when
// the result is Added.
KTrakkReporter::BlockResult KTrakkReporter::AddInfoBlock(KStreamWriter& packet, const std::string& fileName) {
    const KTableFormat* table = format_->GetTableFormat(static_cast<uint16_t>(tableIndexOfName(fileName)));
    if (!table) return BlockResult::Skipped;
    int probability = control_->GetProbability(table->GetTableName().c_str());
    // The probability is in ten-thousandths: at 2500 the draws 0 to 2499 pass, about a quarter of
    // the files, and at 0 none do. From 10000 up each file passes without a draw.
    if (probability <= 9999) {
        long draw;
        {
            std::lock_guard<std::mutex> lock(randomMutex());
            draw = lrand48() % 10000;
        }
        if (draw >= probability) return BlockResult::Skipped;
    }
    size_t d1 = fileName.find('-');
    size_t d2 = d1 == std::string::npos ? std::string::npos : fileName.find('-', d1 + 1);
    // The checksum text lies between the first two dashes; a name without them, or with more than
    // 19 characters there, is skipped.
    if (d2 == std::string::npos || d2 - d1 - 1 > 19) return BlockResult::Skipped;
    uint32_t expected =
        static_cast<uint32_t>(std::strtoull(fileName.substr(d1 + 1, d2 - d1 - 1).c_str(), nullptr, 16));
    std::string path = cacheDir_ + fileName;
    struct stat st {};
    // This test has to come before the one for the next packet. A record too big for any packet
    // would otherwise be put off again and again, and ReportFiles would never get past it.
    if (::stat(path.c_str(), &st) == 0 && FitsNoPacket(static_cast<size_t>(st.st_size))) {
        MoveAside(fileName, static_cast<size_t>(st.st_size));
        return BlockResult::MovedAside;
    }
    if (::stat(path.c_str(), &st) == 0 &&
        packet.GetSize() + static_cast<size_t>(st.st_size) > kTrakkPacketMaxSize)
        return BlockResult::NextPacket;
    char* buffer = nullptr;
    int size = 0;
    // The size is tested again on the bytes really read, as the file may have changed since stat.
    // The checksum from the name must match the content, so a truncated or altered record is not
    // sent.
    bool ok = KFunction::LoadFileToBuffer(path.c_str(), &buffer, &size) && size > 0 &&
              CRC32(0, buffer, static_cast<size_t>(size)) == expected &&
              packet.GetSize() + static_cast<size_t>(size) <= kTrakkPacketMaxSize;
    if (ok) packet.WriteBinary(buffer, static_cast<size_t>(size));
    KFunction::ReleaseBuffer(buffer);
    return ok ? BlockResult::Added : BlockResult::Skipped;
}

// Measures the record against the emptiest packet possible, one with just the head and the public
// record. The public record has to be loaded before, or the sum comes out too small.
bool KTrakkReporter::FitsNoPacket(size_t recordSize) const {
    return kTrakkPacketHeadSize + publicData_.GetSize() + recordSize > kTrakkPacketMaxSize;
}

void KTrakkReporter::MoveAside(const std::string& fileName, size_t size) {
    // Sending it is impossible and keeping it under its name would retry it for ever; the new
    // name leaves every cache listing but keeps the record for a maintainer to look at.
    std::string from = cacheDir_ + fileName;
    std::string to = from + ".oversized";
    if (::rename(from.c_str(), to.c_str()) == 0)
        eng::logError("ktrakk: %s (%zu bytes) cannot fit in a packet; moved aside to %s", fileName.c_str(),
                      size, to.c_str());
    else
        eng::logError("ktrakk: %s (%zu bytes) cannot fit in a packet and cannot be moved aside",
                      fileName.c_str(), size);
}

// Uploads a single named file in a packet of its own, without the sampling and the checksum test
// of AddInfoBlock. True means that the post was made, not that the server confirmed it.
bool KTrakkReporter::ReportCacheFile(const char* fileName) {
    if (!fileName || !format_ || !control_) return false;
    std::string name = fileName;
    // The name comes from outside the cache listing: it must be a cache name, nothing else.
    if (!isCacheFileName(name)) {
        eng::logError("ktrakk: refusing cache file name %s", name.c_str());
        return false;
    }
    const KTableFormat* table = format_->GetTableFormat(static_cast<uint16_t>(tableIndexOfName(name)));
    // Sized before it is read: a file too big for any packet is moved aside whatever its size,
    // while the read itself stays within the limit of a report file.
    struct stat st {};
    // Only a regular file is measured and moved aside; for other entries the decision is left to
    // the load below.
    if (table && ::stat((cacheDir_ + name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // FitsNoPacket adds the size of the public record, so that must be present first.
        if (publicData_.GetSize() == 0) LoadPublicInfo();
        if (FitsNoPacket(static_cast<size_t>(st.st_size))) {
            MoveAside(name, static_cast<size_t>(st.st_size));
            return false;
        }
    }
    char* buffer = nullptr;
    int size = 0;
    if (!table || !KFunction::LoadFileToBuffer((cacheDir_ + name).c_str(), &buffer, &size) || size <= 0) {
        KFunction::ReleaseBuffer(buffer);
        return false;
    }
    if (publicData_.GetSize() == 0) LoadPublicInfo();
    // Repeats the test with the size really loaded, which can differ from what stat gave.
    if (FitsNoPacket(static_cast<size_t>(size))) {
        KFunction::ReleaseBuffer(buffer);
        MoveAside(name, static_cast<size_t>(size));
        return false;
    }
    KStreamWriter packet;
    packet.WriteBinary(nullptr, kTrakkPacketHeadSize);
    WritePublicInfo(packet);
    packet.WriteBinary(buffer, static_cast<size_t>(size));
    KFunction::ReleaseBuffer(buffer);
    // The file goes with its confirmation, not before: a lost reply must not lose the record.
    return ReportBuffer(control_->GetServerUrl(table->GetTableName().c_str()), packet, 2, name + "&", {name});
}

// Completes the head and posts the packet. It returns false only when nothing was sent; how a post
// ended is found in the result text and in the outcome given to onUpload. A failed upload
// therefore does not stop ReportFiles from going on to its next packet.
bool KTrakkReporter::ReportBuffer(const std::string& url, KStreamWriter& packet, int records,
                                  const std::string& tag, const std::vector<std::string>& keys) {
    // Cleared first, so that an early return does not leave the reply to an earlier packet
    // readable through GetResult.
    result_.clear();
    resultIni_.Clear();
    if (publicData_.GetSize() == 0) {
        // Without the public record the server cannot read the packet; keep the files.
        eng::logError("ktrakk: no public record, upload skipped");
        return false;
    }
    // The head covers the finished body, so nothing may be appended to the packet after this.
    if (!KWritePacketHead(packet, static_cast<uint8_t>(control_->GetProductID()),
                          static_cast<uint16_t>(records))) {
        eng::logError("ktrakk: a packet of %zu bytes exceeds the %zu-byte limit; not sent", packet.GetSize(),
                      kTrakkPacketMaxSize);
        return false;
    }
    std::vector<std::string> headers;
    // Keys without a device would be "/name", shared with every other sender that has none;
    // such a packet goes without keys, stored as a sender that keeps no cache is.
    if (!keys.empty() && !deviceId_.empty()) {
        std::string list;
        // Keys are joined by single spaces, without one at either end.
        for (const std::string& k : keys) list += (list.empty() ? "" : " ") + k;
        headers.push_back(std::string(kTrakkDeviceHeader) + ": " + KHeaderSafe(deviceId_));
        headers.push_back(std::string(kTrakkRecordsHeader) + ": " + list);
    }
    KHttpClient* http = KSingleton<KHttpClient>::Instance();
    KTrakkTimings t = GetTimings();
    http->Post(url.c_str(), packet.GetStream(), static_cast<int>(packet.GetSize()), t.connectTimeoutMs,
               t.readTimeoutMs, tag.c_str(), headers);
    KTrakkUploadOutcome outcome = http->GetLastOutcome();
    outcome.records = records;
    // After a transport failure this text is empty; the error is in the outcome.
    result_ = http->GetResponseText();
    resultIni_.Parse(result_.c_str());
    // The observer runs last, when any deletions for this packet are already done, and on the
    // thread of the report call.
    if (KTrakkHostHooks().onUpload) KTrakkHostHooks().onUpload(outcome);
    return true;
}

// ---------------------------------------------------------------------------------------
// HTTP

bool KHttpClient::Post(const char* url, const uint8_t* bytes, int length, long connectTimeoutMs,
                       long readTimeoutMs, const char* tag, const std::vector<std::string>& headers) {
    eng::HttpRequest request;
    request.headers = headers;
    request.url = url ? url : "";
    if (bytes && length > 0) request.body.assign(bytes, bytes + length);
    request.tag = tag ? tag : "";
    request.connectTimeoutMs = connectTimeoutMs;
    request.readTimeoutMs = readTimeoutMs;
    // The transfer runs before the mutex is taken, so reading the last outcome does not block for
    // the length of a slow post.
    eng::HttpResponse r = eng::HttpClient::perform(request);
    Response response;
    response.present = true;
    response.succeeded = r.succeeded;
    response.status = r.statusCode;
    response.body.assign(r.body.begin(), r.body.end());
    response.error = r.error;
    response.tag = request.tag;
    std::lock_guard<std::mutex> lock(mutex_);
    // A fresh outcome keeps the file names and flags of the previous post out of this one. The
    // address is set before the handler runs because its failure message prints it.
    last_ = KTrakkUploadOutcome();
    last_.url = request.url;
    onHttpRequestCompleted(&response);
    return true;
}

namespace {
std::atomic<bool> g_uploadFailureWarned{false};   // an upload failure was warned of this run
}  // namespace

// Turns the reply into the stored outcome and deletes the confirmed files. Post calls it with
// mutex_ held, so it must not use the locking getters.
void KHttpClient::onHttpRequestCompleted(const Response* response) {
    if (!response || !response->present) return;
    responseText_.clear();
    ini_.Clear();
    last_.status = response->status;
    // Each name in the tag ends with "&", so splitting can leave an empty last piece, which is
    // dropped.
    for (const std::string& piece : KTrakkFile::split(response->tag, "&"))
        if (!piece.empty()) last_.files.push_back(piece);
    if (!response->succeeded) {
        // An unreachable server is a normal state of a phone's network, and the reports wait in
        // the cache: one warning a run is enough (again after an upload got through), the
        // other attempts at debug level.
        const bool first = !g_uploadFailureWarned.exchange(true);
        // exchange returns the old value, so just one caller sees false and logs the warning, even
        // when posts fail on several threads.
        eng::log(first ? eng::LogLevel::Warn : eng::LogLevel::Debug, "ktrakk: report upload to %s failed: %s%s",
                 last_.url.c_str(), response->error.c_str(),
                 first ? " (the reports stay cached; later failures are logged at debug level)" : "");
        last_.error = response->error;
        return;
    }
    // Set for any successful reply, even one that does not confirm the records; confirmed is
    // decided separately below.
    last_.transferred = true;
    g_uploadFailureWarned = false;
    responseText_ = response->body;
    // A missing key reads as 0, so a reply that does not parse or does not say result=1 deletes
    // nothing, and the files stay for a later attempt.
    if (ini_.Parse(responseText_.c_str()) && ini_.Read("common", "result", 0) == 1) {
        std::string dir = KFunction::GetTrakkCacheDirectory(0) + "/";
        for (const std::string& name : last_.files) {
            // A tag is ours, but it travels with the request: never let it leave the cache.
            if (!isCacheFileName(name)) {
                eng::logError("ktrakk: refusing to delete %s", name.c_str());
                continue;
            }
            KFunction::DeleteFile((dir + name).c_str());
        }
        last_.confirmed = true;
        eng::logInfo("report OK!");
    } else {
        // The unconfirmed reply itself becomes the error text, so an observer can see what the
        // server said.
        last_.error = responseText_;
    }
    eng::log(eng::LogLevel::Debug, " onHttpRequestCompleted  reslt : %s ", responseText_.c_str());
}

KTrakkUploadOutcome KHttpClient::GetLastOutcome() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_;
}

std::string KHttpClient::GetResponseText() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return responseText_;
}

// Writes two upper-case digits for each byte, high half first: 0xAF gives "AF" and 0x05 gives
// "05". Null bytes or a length of 0 give an empty string.
std::string KHttpClient::byteToHexStr(const uint8_t* bytes, int length) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (int i = 0; bytes && i < length; ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Gives the record's serializer the shared table formats, and fails when there are none.
bool KTrakkCommonTableInfo::Initialize() {
    const KDataFormat* format = KSingleton<KDataFormat>::Instance();
    serialize_.SetDataFormat(format);
    return format != nullptr;
}
