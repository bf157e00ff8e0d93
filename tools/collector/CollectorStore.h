#pragma once
// The collector's database: one SQLite table per report table, one column per key (integer
// keys as INTEGER, strings as TEXT, binary keys as BLOB), plus the row id and the arrival time.
// A packet's records are stored in one transaction: all of them or none.
//
// Thread contract: every method may be called from any thread; calls are serialised.

#include <mutex>
#include <ostream>
#include <string>
#include <vector>

#include "Report/KPacketReader.h"

struct sqlite3;

namespace collector {

class Store {
public:
    Store() = default;
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    bool open(const std::string& path, std::string& error);
    bool storePacket(const std::vector<KRecord>& records, std::string& error);
    // Every stored row as {"table": ..., "fields": {...}}, one JSON object per line, tables
    // in name order and rows in arrival order.
    bool dump(std::ostream& out, std::string& error);
    int rowCount(const std::string& table);  // -1 when the table does not exist

private:
    bool ensureTable(const KRecord& record, std::string& error);
    bool exec(const std::string& sql, std::string& error);

    std::mutex mutex_;
    sqlite3* db_ = nullptr;
};

// Table and column names come from the format file; only plain identifiers are accepted.
bool isPlainIdentifier(const std::string& name);
std::string jsonString(const std::string& bytes);

}  // namespace collector
