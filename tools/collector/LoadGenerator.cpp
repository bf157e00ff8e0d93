// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "tools/collector/LoadGenerator.h"

#include <httplib.h>
#include <netdb.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>

#include "Report/KDataFormat.h"
#include "Report/KFunction.h"
#include "Report/KIniWrap.h"
#include "Report/KPacketReader.h"
#include "Report/KSerialize.h"
#include "Report/KTrakkClient.h"
#include "Report/KTrakkReporter.h"
#include "tools/collector/Collector.h"
#include "tools/collector/CollectorStore.h"

namespace collector {

namespace {

using Clock = std::chrono::steady_clock;

struct Target {
    std::string host;
    int port = 0;
    std::string path;
};

bool parseUrl(const std::string& url, Target& t) {
    const std::string scheme = "http://";
    if (url.rfind(scheme, 0) != 0) return false;
    std::string rest = url.substr(scheme.size());
    size_t slash = rest.find('/');
    std::string hostPort = rest.substr(0, slash);
    t.path = slash == std::string::npos ? "/" : rest.substr(slash);
    size_t colon = hostPort.rfind(':');
    t.host = hostPort.substr(0, colon);
    t.port = colon == std::string::npos ? 80 : std::atoi(hostPort.c_str() + colon + 1);
    return !t.host.empty() && t.port > 0;
}

// Builds the record that leads each packet of a client; only uuid differs between devices. An
// empty vector means serialization failed. The bytes are copied out because s ends with the
// function.
std::vector<uint8_t> publicRecord(const KDataFormat& format, const std::string& device) {
    KSerialize s;
    s.SetDataFormat(&format);
    s.SetTableName("noteblitz2_public");
    for (const char* key : {"xaid", "ver", "mcc", "mnc", "cl", "brand", "model"}) s.AddString(key, "load");
    s.AddString("uuid", device.c_str());
    s.AddString("serial", "gp");
    for (const char* key : {"cn", "cn2", "root"}) s.AddInt(key, 0);
    s.AddInt("prodid", 66);
    s.AddInt("capi", 15);
    if (!s.Serialize()) return {};
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}

// A game-show record as the game makes it; its install time carries the record's id.
std::vector<uint8_t> dataRecord(const KDataFormat& format, long long id) {
    KSerialize s;
    s.SetDataFormat(&format);
    s.SetTableName("noteblitz2_gameshow");
    long long now = static_cast<long long>(std::time(nullptr));
    s.AddInt("uptime", now);
    s.AddInt("firstplay", 2);
    s.AddInt("firstplay2", 2);
    s.AddInt("starttime", now);
    s.AddInt("network", 1);
    // runLoad later counts rows by this field, so it must hold the id and not a real time.
    s.AddInt("installtime", id);
    s.AddString("player_time", "2026-01-01 12:0:0");
    s.AddInt("source", 1);
    s.AddString("use_nun", "");
    if (!s.Serialize()) return {};
    return std::vector<uint8_t>(s.GetBuffer(), s.GetBuffer() + s.GetSize());
}

// Totals of all clients. The mutex guards the merges at the end of each runClient; runLoad reads
// without it, which is sound only after every thread has been joined.
struct Shared {
    std::mutex mutex;
    std::vector<double> latenciesMs;  // answered result=1
    long long confirmed = 0;
    long long failedAttempts = 0;
    long long abandoned = 0;
};

// Sends count records with the ids firstId to firstId + count - 1. targets must not be empty,
// since its size is used as a divisor. A count of 0, which happens when there are more clients
// than records, posts nothing.
void runClient(const LoadOptions& o, const KDataFormat& format, const std::vector<Target>& targets,
               int client, long long firstId, long long count, Shared& shared) {
    // Process number and client index together keep devices apart, both within a run and between
    // runs going on at once on one machine, as in load-4321-0.
    std::string device = "load-" + std::to_string(::getpid()) + "-" + std::to_string(client);
    std::vector<uint8_t> pub = publicRecord(format, device);
    std::vector<std::unique_ptr<httplib::Client>> clients;
    for (const Target& t : targets) {
        auto c = std::make_unique<httplib::Client>(t.host, t.port);
        c->set_keep_alive(true);
        c->set_tcp_nodelay(true);  // as curl does: the body must not wait for the head's ACK
        c->set_connection_timeout(std::chrono::milliseconds(o.timeoutMs));
        c->set_read_timeout(std::chrono::milliseconds(o.timeoutMs));
        clients.push_back(std::move(c));
    }
    // With three targets, client 5 starts at index 2. The index outlives the packet loop, so after
    // a failure the following packets also go to the collector that was moved to.
    size_t which = static_cast<size_t>(client) % targets.size();  // as a balancer spreads clients
    int counter = 1001;
    std::vector<double> latencies;
    long long confirmed = 0, failures = 0, abandoned = 0;
    long long next = 0;
    while (next < count) {
        // One packet as the reporter builds it: head, public record, records past 3 KB.
        KStreamWriter packet;
        packet.WriteBinary(nullptr, kTrakkPacketHeadSize);
        packet.WriteBinary(pub.data(), pub.size());
        std::string names;
        int records = 0;
        // The size is tested before a record is added, so the last one may carry the packet past
        // the limit.
        while (next < count && packet.GetSize() <= KTrakkReporter::kPacketLimit) {
            std::vector<uint8_t> r = dataRecord(format, firstId + next++);
            uint32_t crc = CRC32(0, r.data(), r.size());
            // The names go into one header, separated by spaces and in the order of the records in
            // the body. The rising counter keeps names apart even when checksum and second are
            // equal.
            names +=
                (names.empty() ? "" : " ") +
                KTrakkClient::MakeCacheFileName(3, crc, static_cast<uint32_t>(std::time(nullptr)), ++counter);
            packet.WriteBinary(r.data(), r.size());
            ++records;
        }
        // The head comes last because the record count is known only now; the 1 added stands for
        // the public record.
        KWritePacketHead(packet, static_cast<uint8_t>(o.product), static_cast<uint16_t>(records + 1));
        std::string body(reinterpret_cast<const char*>(packet.GetStream()), packet.GetSize());
        httplib::Headers headers = {{kTrakkDeviceHeader, KHeaderSafe(device)}, {kTrakkRecordsHeader, names}};
        Clock::time_point giveUp = Clock::now() + std::chrono::milliseconds(o.giveUpMs);
        // Body and headers were made before this loop, so each attempt repeats the same bytes and
        // record names. That lets a receiver recognise a packet it stored but whose answer was
        // lost.
        for (;;) {
            Clock::time_point start = Clock::now();
            auto res =
                clients[which]->Post(targets[which].path.c_str(), headers, body, "application/octet-stream");
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            KIniWrap ini;
            // A transport error, another status, a body that does not parse and a result other
            // than 1 all count as a failed attempt.
            if (res && res->status == 200 && ini.Parse(res->body.c_str()) &&
                ini.Read("common", "result", 0) == 1) {
                latencies.push_back(ms);
                confirmed += records;
                break;
            }
            ++failures;
            // The sender keeps its records and tries again, on the next collector, as a
            // balancer takes a failed collector out of its rotation.
            which = (which + 1) % targets.size();
            // The deadline is looked at only after a failure, so each packet gets at least one
            // attempt, and a slow last attempt can end well past it.
            if (Clock::now() > giveUp) {
                abandoned += records;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    // Merging once at the end keeps the clients from waiting on each other while they are being
    // timed.
    std::lock_guard<std::mutex> lock(shared.mutex);
    shared.latenciesMs.insert(shared.latenciesMs.end(), latencies.begin(), latencies.end());
    shared.confirmed += confirmed;
    shared.failedAttempts += failures;
    shared.abandoned += abandoned;
}

// One packet of `count` game-show records from `device`, as the reporter builds it, with its
// key headers.
std::string buildPacket(const KDataFormat& format, const std::string& device, int product, long long firstId,
                        int count, httplib::Headers& headers) {
    KStreamWriter packet;
    packet.WriteBinary(nullptr, kTrakkPacketHeadSize);
    std::vector<uint8_t> pub = publicRecord(format, device);
    packet.WriteBinary(pub.data(), pub.size());
    std::string names;
    for (int k = 0; k < count; ++k) {
        std::vector<uint8_t> r = dataRecord(format, firstId + k);
        uint32_t crc = CRC32(0, r.data(), r.size());
        names += (names.empty() ? "" : " ") +
                 KTrakkClient::MakeCacheFileName(3, crc, static_cast<uint32_t>(std::time(nullptr)), 1001 + k);
        packet.WriteBinary(r.data(), r.size());
    }
    KWritePacketHead(packet, static_cast<uint8_t>(product), static_cast<uint16_t>(count + 1));
    headers = {{kTrakkDeviceHeader, KHeaderSafe(device)}, {kTrakkRecordsHeader, names}};
    return std::string(reinterpret_cast<const char*>(packet.GetStream()), packet.GetSize());
}

// Takes the value at the nearest rank, without interpolating. For 20 values and p = 0.95 the index
// is 0.95 * 19 + 0.5 = 18.55, cut to 18, the second largest. v is passed by value, so sorting
// leaves the caller's order alone.
double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

int runLoad(const LoadOptions& o) {
    std::vector<Target> targets;
    for (const std::string& u : KTrakkFile::split(o.urls, ",")) {
        if (u.empty()) continue;
        Target t;
        if (!parseUrl(u, t)) {
            std::fprintf(stderr, "noteblitz-collector load: %s is not an http:// address\n", u.c_str());
            return 2;
        }
        targets.push_back(t);
    }
    if (targets.empty() || o.clients <= 0 || o.records <= 0) {
        std::fprintf(stderr, "noteblitz-collector load: needs --url, --clients > 0 and --records > 0\n");
        return 2;
    }
    KDataFormat format;
    std::string error;
    if (!loadFormatFile(o.formatPath, format, error)) {
        std::fprintf(stderr, "noteblitz-collector load: %s\n", error.c_str());
        return 1;
    }
    // Ids no other run uses: the records are counted by them afterwards. A block of a million
    // ids per second and process number, so runs that follow one another never overlap.
    constexpr long long kBlock = 1000000;
    if (o.firstId < 0 && o.records > kBlock) {
        std::fprintf(stderr, "noteblitz-collector load: more than %lld records need --first\n", kBlock);
        return 2;
    }
    long long firstId =
        o.firstId >= 0 ? o.firstId
                       : (static_cast<long long>(std::time(nullptr)) * 1000 + ::getpid() % 1000) * kBlock;
    Shared shared;
    std::vector<std::thread> threads;
    Clock::time_point start = Clock::now();
    long long per = o.records / o.clients, extra = o.records % o.clients, id = firstId;
    for (int c = 0; c < o.clients; ++c) {
        long long n = per + (c < extra ? 1 : 0);
        threads.emplace_back(runClient, std::cref(o), std::cref(format), std::cref(targets), c, id, n,
                             std::ref(shared));
        id += n;
    }
    for (auto& t : threads) t.join();
    double seconds = std::chrono::duration<double>(Clock::now() - start).count();

    long long stored = shared.confirmed, duplicates = -1;
    if (!o.storeSpec.empty()) {
        std::unique_ptr<Store> store = openStore(o.storeSpec, error, true);
        long long rows = 0, distinct = 0;
        if (!store || !store->countInRange("noteblitz2_gameshow", "installtime", firstId,
                                           firstId + o.records - 1, rows, distinct, error)) {
            std::fprintf(stderr, "noteblitz-collector load: cannot count the stored records: %s\n",
                         error.c_str());
            return 1;
        }
        stored = distinct;
        duplicates = rows - distinct;
    }
    std::printf("RESULT load clients=%d records=%lld stored=%lld duplicates=%s seconds=%.2f rate=%.0f\n",
                o.clients, o.records, stored, duplicates < 0 ? "unknown" : std::to_string(duplicates).c_str(),
                seconds, seconds > 0 ? static_cast<double>(shared.confirmed) / seconds : 0.0);
    std::printf("RESULT answer median_ms=%.2f p95_ms=%.2f packets=%zu failed_attempts=%lld abandoned=%lld\n",
                percentile(shared.latenciesMs, 0.5), percentile(shared.latenciesMs, 0.95),
                shared.latenciesMs.size(), shared.failedAttempts, shared.abandoned);
    std::fflush(stdout);
    bool exact = shared.abandoned == 0 && (o.storeSpec.empty() || (stored == o.records && duplicates == 0));
    return exact ? 0 : 3;
}

int runIdleProbe(const LoadOptions& o) {
    Target target;
    const std::string url = o.urls.substr(0, o.urls.find(','));
    if (!parseUrl(url, target)) {
        std::fprintf(stderr, "noteblitz-collector load: %s is not an http:// address\n", url.c_str());
        return 2;
    }
    KDataFormat format;
    std::string error;
    if (!loadFormatFile(o.formatPath, format, error)) {
        std::fprintf(stderr, "noteblitz-collector load: %s\n", error.c_str());
        return 1;
    }
    struct rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    // Connected and silent, as a half-open peer or a stalled client is.
    std::vector<int> idle;
    struct addrinfo hints {}, *found = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    if (::getaddrinfo(target.host.c_str(), std::to_string(target.port).c_str(), &hints, &found) != 0 || !found) {
        std::fprintf(stderr, "noteblitz-collector load: cannot resolve %s\n", target.host.c_str());
        return 1;
    }
    for (int k = 0; k < o.idle; ++k) {
        const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) break;
        if (::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
            ::close(fd);
            break;
        }
        idle.push_back(fd);
    }
    ::freeaddrinfo(found);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));   // accepted and handed to workers

    std::vector<double> ms;
    bool allConfirmed = true;
    const long long firstId = o.firstId >= 0 ? o.firstId : static_cast<long long>(std::time(nullptr)) * 1000000;
    for (int k = 0; k < 5; ++k) {
        httplib::Headers headers;
        const std::string body =
            buildPacket(format, "idle-probe-" + std::to_string(::getpid()), o.product, firstId + k, 1, headers);
        httplib::Client client(target.host, target.port);
        client.set_connection_timeout(std::chrono::milliseconds(o.timeoutMs));
        client.set_read_timeout(std::chrono::milliseconds(o.timeoutMs));
        const Clock::time_point start = Clock::now();
        auto res = client.Post(target.path.c_str(), headers, body, "application/octet-stream");
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        KIniWrap ini;
        allConfirmed = allConfirmed && res && res->status == 200 && ini.Parse(res->body.c_str()) &&
                       ini.Read("common", "result", 0) == 1;
    }
    for (int fd : idle) ::close(fd);
    // The slowest is the figure: the first packet meets every idle connection still open, while
    // later ones may find some already timed out.
    std::printf("RESULT idle_connections open=%zu answer_ms=%.1f median_ms=%.1f confirmed=%s\n", idle.size(),
                *std::max_element(ms.begin(), ms.end()), percentile(ms, 0.5), allConfirmed ? "yes" : "no");
    std::fflush(stdout);
    return allConfirmed && static_cast<int>(idle.size()) == o.idle ? 0 : 3;
}

}  // namespace collector
