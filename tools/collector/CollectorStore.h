// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The collector's databases. One table per report table of the format file, one column per
// key (integer keys as integers, strings as text, binary keys as bytes), plus the row id and
// the arrival time; a key table holding the idempotency key of every stored data record; a
// schema table holding the schema version. Two back ends: SQLite (one collector, the default)
// and PostgreSQL (any number of collectors sharing one database).
//
// A packet's records and their keys are stored in one transaction: all of them or none. A
// record whose key is already stored is skipped, so a resent packet (its reply was lost) is
// answered as a success without storing anything twice.
//
// Thread contract: every method may be called from any thread; calls are serialised per
// store (one database connection per collector process).

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "Report/KPacketReader.h"

class KDataFormat;

namespace collector {

// The keys of a packet's data records (all records after the public one), in packet order.
// Empty names: the packet carried no keys (a sender that keeps no cache), nothing to dedupe.
struct PacketKeys {
    std::string device;
    std::vector<std::string> names;
};

struct StoreOutcome {
    int stored = 0;      // data records stored by this call
    int duplicates = 0;  // data records skipped because their key was already stored
};

enum class StoreFailure { None, Unavailable, Rejected };

// One packet handed to the store, and what became of it.
struct PacketJob {
    const std::vector<KRecord>* records = nullptr;
    const PacketKeys* keys = nullptr;
    StoreOutcome outcome;
    StoreFailure failure = StoreFailure::None;
    std::string error;
};

class Store {
public:
    virtual ~Store() = default;
    // Creates the schema or upgrades it to the current version, and one table per report
    // table of the format (new keys become new columns).
    virtual bool prepare(const KDataFormat& format, std::string& error) = 0;
    // Stores several packets in one transaction, so that one sync of the database's log
    // serves them all; each packet sits in a savepoint of its own and fails alone. Per job:
    // Unavailable, the database cannot take it now (the sender keeps its records and tries
    // again); Rejected, its records cannot be stored as they are.
    virtual void storePackets(const std::vector<PacketJob*>& jobs) = 0;
    StoreFailure storePacket(const std::vector<KRecord>& records, const PacketKeys& keys,
                             StoreOutcome& outcome, std::string& error);
    // Every stored row as {"table": ..., "fields": {...}}, one JSON object per line, tables
    // in name order and rows in arrival order.
    virtual bool dump(std::ostream& out, std::string& error) = 0;
    virtual int rowCount(const std::string& table) = 0;  // -1 when the table does not exist
    // Rows of a table whose integer column lies in [lo, hi], and how many distinct values of
    // the column they hold (the load generator's and the campaigns' exactly-once check).
    virtual bool countInRange(const std::string& table, const std::string& column, long long lo, long long hi,
                              long long& rows, long long& distinct, std::string& error) = 0;
    virtual const char* kind() const = 0;
    // The readiness probe: true when the database answers a query now (a lost PostgreSQL
    // connection is retried here too, under the same back-off as the packets' retries).
    virtual bool ready(std::string& error) = 0;
};

// Checks a job's keys against its records; false (and the job Rejected) when they disagree.
bool checkJobKeys(PacketJob& job);
// Marks every job that had not failed as failed with the failure and error given.
void failJobs(const std::vector<PacketJob*>& jobs, StoreFailure failure, const std::string& error);

// "sqlite:FILE", "postgresql://..." / "postgres://..." (a libpq connection URI), or a plain
// path, taken as an SQLite file. Opens the connection; prepare() makes the schema. An empty
// spec (SQLite would make a temporary database that vanishes at exit, with every record
// confirmed to its sender) and any other "scheme://" are refused. With `mustExist` (dump,
// counting) an SQLite file is opened read-only and must already be a database: a mistyped
// name must not leave an empty database behind.
std::unique_ptr<Store> openStore(const std::string& spec, std::string& error, bool mustExist = false);
std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& error, bool mustExist = false);
std::unique_ptr<Store> openPostgresStore(const std::string& uri, std::string& error);

// Table and column names come from the format file; only plain identifiers are accepted,
// and a leading "_" is kept for the store's own tables and columns.
bool isPlainIdentifier(const std::string& name);
std::string quotedIdentifier(const std::string& name);  // REQUIRES: isPlainIdentifier(name)
std::string jsonString(const std::string& bytes);
// The idempotency key of one record, as stored.
std::string recordKey(const std::string& device, const std::string& name);

constexpr int kSchemaVersion = 1;

}  // namespace collector
