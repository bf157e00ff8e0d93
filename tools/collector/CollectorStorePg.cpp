// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The PostgreSQL store: many collector processes, on one machine or many, share one database.
// Each collector keeps one connection; the packets waiting at one moment share a transaction,
// each in a few round trips (claim the keys, one insert per table); a fleet scales by adding
// collectors. The idempotency key is the key table's primary key, so two collectors
// that receive the same resend at once store it once: the second insert of the key waits for
// the first transaction and then finds the key taken.
//
// Values always travel as statement parameters; table and column names come from the format
// file, are checked as plain identifiers and are quoted.
#include <libpq-fe.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "Report/KDataFormat.h"
#include "engine/base/Log.h"
#include "tools/collector/CollectorStore.h"

namespace collector {

namespace {

const char* columnType(const std::string& keyType) {
    if (keyType == "string") return "TEXT";
    if (keyType == "binary") return "BYTEA";
    return "BIGINT";
}

// Report strings are bytes; a text column takes UTF-8 without zero bytes. Bytes that are not
// UTF-8 are kept as the code points 0-255 (as the dump writes them), a zero byte as U+FFFD.
std::string toUtf8Text(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = n > 0 && i + n <= s.size();
        for (size_t k = 1; valid && k < n; ++k) valid = (static_cast<unsigned char>(s[i + k]) >> 6) == 2;
        if (c == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else if (valid) {
            out.append(s, i, n);
            i += n;
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
            ++i;
        }
    }
    return out;
}

struct Result {
    PGresult* r = nullptr;
    explicit Result(PGresult* p) : r(p) {}
    ~Result() { PQclear(r); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    ExecStatusType status() const { return r ? PQresultStatus(r) : PGRES_FATAL_ERROR; }
    bool ok() const { return status() == PGRES_COMMAND_OK || status() == PGRES_TUPLES_OK; }
};

// One text array literal of the keys: {"k1","k2"} with quotes and backslashes escaped.
std::string arrayLiteral(const std::vector<std::string>& items) {
    std::string out = "{";
    for (size_t i = 0; i < items.size(); ++i) {
        out += i ? ",\"" : "\"";
        for (char c : items[i]) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        out += '"';
    }
    return out + "}";
}

// The schema lock: collectors that start together make the tables one after the other.
constexpr const char* kSchemaLock = "SELECT pg_advisory_xact_lock(74110019)";

class PostgresStore : public Store {
public:
    explicit PostgresStore(std::string uri) : uri_(std::move(uri)) {}
    ~PostgresStore() override {
        if (conn_) PQfinish(conn_);
    }
    bool connect(std::string& error);
    bool prepare(const KDataFormat& format, std::string& error) override;
    void storePackets(const std::vector<PacketJob*>& jobs) override;
    bool dump(std::ostream& out, std::string& error) override;
    int rowCount(const std::string& table) override;
    bool countInRange(const std::string& table, const std::string& column, long long lo, long long hi,
                      long long& rows, long long& distinct, std::string& error) override;
    const char* kind() const override { return "postgresql"; }
    bool ready(std::string& error) override;

private:
    bool exec(const char* sql, std::string& error);
    bool makeSchema(std::string& error);
    bool prepareStatements(std::string& error);
    bool insertRecords(const std::vector<const KRecord*>& records, const std::string& now,
                       std::string& error);
    bool storeOne(PacketJob& job, const std::string& now);  // REQUIRES: inside the batch's transaction
    bool usable(std::string& error);  // reconnects with back-off after a lost connection
    void noteFailure();

    std::mutex mutex_;
    std::string uri_;
    PGconn* conn_ = nullptr;
    const KDataFormat* format_ = nullptr;
    std::map<std::string, std::string> insertNames_;  // table -> its prepared insert
    bool broken_ = false;
    std::chrono::steady_clock::time_point nextAttempt_{};
    std::chrono::milliseconds backoff_{0};
};

bool PostgresStore::connect(std::string& error) {
    if (conn_) PQfinish(conn_);
    conn_ = PQconnectdb(uri_.c_str());
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        error = conn_ ? PQerrorMessage(conn_) : "cannot connect";
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        return false;
    }
    std::string ignored;
    exec("SET client_min_messages TO warning", ignored);  // no notices for IF NOT EXISTS
    return true;
}

bool PostgresStore::exec(const char* sql, std::string& error) {
    Result r(PQexec(conn_, sql));
    if (!r.ok()) {
        error = PQerrorMessage(conn_);
        return false;
    }
    return true;
}

bool PostgresStore::makeSchema(std::string& error) {
    if (!exec("BEGIN", error)) return false;
    bool ok = exec(kSchemaLock, error) &&
              exec("CREATE TABLE IF NOT EXISTS \"_schema\" (version INTEGER NOT NULL)", error);
    int version = 0;
    if (ok) {
        Result r(PQexec(conn_, "SELECT COALESCE(MAX(version), 0) FROM \"_schema\""));
        ok = r.ok() && PQntuples(r.r) == 1;
        if (ok)
            version = std::atoi(PQgetvalue(r.r, 0, 0));
        else
            error = PQerrorMessage(conn_);
    }
    if (ok && version > kSchemaVersion) {
        error = "database schema version " + std::to_string(version) + " is newer than this collector's " +
                std::to_string(kSchemaVersion);
        ok = false;
    }
    // Version 1: the idempotency keys.
    if (ok && version < 1)
        ok = exec(
            "CREATE TABLE IF NOT EXISTS \"_report_keys\" (key TEXT PRIMARY KEY, received BIGINT NOT NULL)",
            error);
    if (ok && version < kSchemaVersion)
        ok =
            exec("DELETE FROM \"_schema\"", error) &&
            exec(
                ("INSERT INTO \"_schema\" (version) VALUES (" + std::to_string(kSchemaVersion) + ")").c_str(),
                error);
    for (int i = 0; ok && i < format_->GetTableCount(); ++i) {
        const KTableFormat* t = format_->GetTableFormatAt(i);
        if (!isPlainIdentifier(t->GetTableName())) {
            error = "table name " + t->GetTableName() + " is not a plain identifier";
            ok = false;
            break;
        }
        std::string table = quotedIdentifier(t->GetTableName());
        std::string sql = "CREATE TABLE IF NOT EXISTS " + table +
                          " (\"_id\" BIGSERIAL PRIMARY KEY, \"_received\" BIGINT NOT NULL";
        std::vector<std::string> adds;
        for (int k = 0; k < t->GetKeyCount(); ++k) {
            const KKeyFormat* key = t->GetKeyFormat(k);
            if (!isPlainIdentifier(key->GetName())) {
                error = "key name " + key->GetName() + " is not a plain identifier";
                ok = false;
                break;
            }
            std::string column = quotedIdentifier(key->GetName()) + " " + columnType(key->GetType());
            sql += ", " + column;
            // A format file that gained keys since the table was made: add the new columns.
            adds.push_back("ALTER TABLE " + table + " ADD COLUMN IF NOT EXISTS " + column);
        }
        ok = ok && exec((sql + ")").c_str(), error);
        for (size_t a = 0; ok && a < adds.size(); ++a) ok = exec(adds[a].c_str(), error);
    }
    std::string ignored;
    if (!ok) {
        exec("ROLLBACK", ignored);
        return false;
    }
    return exec("COMMIT", error);
}

bool PostgresStore::prepareStatements(std::string& error) {
    Result key(
        PQprepare(conn_, "report_keys",
                  "INSERT INTO \"_report_keys\" (key, received) SELECT k, $2 FROM unnest($1::text[]) AS k "
                  "ON CONFLICT DO NOTHING RETURNING key",
                  2, nullptr));
    if (!key.ok()) {
        error = PQerrorMessage(conn_);
        return false;
    }
    insertNames_.clear();
    for (int i = 0; i < format_->GetTableCount(); ++i) {
        const KTableFormat* t = format_->GetTableFormatAt(i);
        std::string columns = "\"_received\"", arrays;
        for (int k = 0; k < t->GetKeyCount(); ++k) {
            const KKeyFormat* column = t->GetKeyFormat(k);
            columns += ", " + quotedIdentifier(column->GetName());
            arrays += std::string(k ? ", " : "") + "$" + std::to_string(k + 2) +
                      "::" + columnType(column->GetType()) + "[]";
        }
        std::string sql = "INSERT INTO " + quotedIdentifier(t->GetTableName()) + " (" + columns +
                          ") SELECT $1::BIGINT" +
                          (arrays.empty() ? std::string() : ", u.* FROM unnest(" + arrays + ") AS u");
        std::string name = "insert_" + std::to_string(i);
        Result r(PQprepare(conn_, name.c_str(), sql.c_str(), t->GetKeyCount() + 1, nullptr));
        if (!r.ok()) {
            error = PQerrorMessage(conn_);
            return false;
        }
        insertNames_[t->GetTableName()] = name;
    }
    return true;
}

bool PostgresStore::prepare(const KDataFormat& format, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    format_ = &format;
    if (!conn_ || PQstatus(conn_) != CONNECTION_OK) {
        error = "database not connected";
        return false;
    }
    return makeSchema(error) && prepareStatements(error);
}

void PostgresStore::noteFailure() {
    if (PQstatus(conn_) == CONNECTION_OK) return;
    // The connection is gone (server restart, failover, network): the next packets are answered
    // result=0 at once until a reconnect, tried no more often than the back-off allows.
    if (!broken_) eng::log(eng::LogLevel::Warn, "collector: database connection lost");
    broken_ = true;
    backoff_ = std::chrono::milliseconds(100);
    nextAttempt_ = std::chrono::steady_clock::now() + backoff_;
}

bool PostgresStore::usable(std::string& error) {
    if (!broken_) return true;
    auto now = std::chrono::steady_clock::now();
    if (now < nextAttempt_) {
        error = "database unavailable (reconnecting)";
        return false;
    }
    if (connect(error) && prepareStatements(error)) {
        broken_ = false;
        eng::logInfo("collector: database connection restored");
        return true;
    }
    backoff_ = std::min(backoff_ * 2, std::chrono::milliseconds(5000));
    nextAttempt_ = now + backoff_;
    return false;
}

bool PostgresStore::insertRecords(const std::vector<const KRecord*>& records, const std::string& now,
                                  std::string& error) {
    // One prepared statement per table, its values one array per column: a packet's rows go
    // in one round trip, and the statement is planned once per connection.
    std::map<std::string, std::vector<const KRecord*>> byTable;
    for (const KRecord* r : records) byTable[r->tableName].push_back(r);
    for (const auto& [table, rows] : byTable) {
        auto it = insertNames_.find(table);
        const KTableFormat* t = format_->GetTableFormat(table.c_str());
        if (it == insertNames_.end() || !t) {
            error = "no table for " + table;
            return false;
        }
        size_t columns = static_cast<size_t>(t->GetKeyCount());
        std::vector<std::vector<std::string>> values(columns);
        for (const KRecord* r : rows) {
            if (r->fields.size() != columns) {
                error = "a record of " + table + " does not match its format";
                return false;
            }
            for (size_t c = 0; c < columns; ++c) {
                const KFieldValue& f = r->fields[c];
                if (f.type == "string") {
                    values[c].push_back(toUtf8Text(f.text));
                } else if (f.type == "binary") {
                    static const char digits[] = "0123456789abcdef";
                    std::string hex = "\\x";
                    for (unsigned char b : f.text) {
                        hex += digits[b >> 4];
                        hex += digits[b & 15];
                    }
                    values[c].push_back(hex);
                } else {
                    values[c].push_back(std::to_string(f.number));
                }
            }
        }
        std::vector<std::string> params{now};
        for (const auto& column : values) params.push_back(arrayLiteral(column));
        std::vector<const char*> pointers;
        for (const std::string& p : params) pointers.push_back(p.c_str());
        // A table without keys has no arrays to count its rows: one statement per row.
        size_t statements = columns == 0 ? rows.size() : 1;
        for (size_t n = 0; n < statements; ++n) {
            Result res(PQexecPrepared(conn_, it->second.c_str(), static_cast<int>(pointers.size()),
                                      pointers.data(), nullptr, nullptr, 0));
            if (!res.ok()) {
                error = PQerrorMessage(conn_);
                return false;
            }
        }
    }
    return true;
}

bool PostgresStore::storeOne(PacketJob& job, const std::string& now) {
    const std::vector<KRecord>& records = *job.records;
    const PacketKeys& keys = *job.keys;
    StoreOutcome o;
    // Which records are new: one statement claims every key of the packet and returns the
    // ones it could claim. A key another transaction holds makes it wait for that one.
    std::vector<bool> fresh(records.size(), true);
    if (!keys.names.empty()) {
        std::vector<std::string> all;
        for (const std::string& n : keys.names) all.push_back(recordKey(keys.device, n));
        std::string array = arrayLiteral(all);
        const char* values[2] = {array.c_str(), now.c_str()};
        Result r(PQexecPrepared(conn_, "report_keys", 2, values, nullptr, nullptr, 0));
        if (!r.ok()) {
            job.error = PQerrorMessage(conn_);
            return false;
        }
        std::set<std::string> claimed;
        for (int i = 0; i < PQntuples(r.r); ++i) claimed.insert(PQgetvalue(r.r, i, 0));
        for (size_t i = 1; i < records.size(); ++i) fresh[i] = claimed.erase(all[i - 1]) > 0;  // once each
    }
    std::vector<const KRecord*> toStore;
    for (size_t i = 1; i < records.size(); ++i) {
        if (fresh[i]) {
            toStore.push_back(&records[i]);
            ++o.stored;
        } else {
            ++o.duplicates;
        }
    }
    // The public record describes the sender of new records; a packet of resends adds none.
    if (!records.empty() && (o.stored > 0 || records.size() == 1)) toStore.push_back(&records[0]);
    if (!insertRecords(toStore, now, job.error)) return false;
    job.outcome = o;
    return true;
}

void PostgresStore::storePackets(const std::vector<PacketJob*>& jobs) {
    std::lock_guard<std::mutex> lock(mutex_);
    std::string error, ignored;
    if (!conn_ || !format_) return failJobs(jobs, StoreFailure::Unavailable, "database not prepared");
    if (!usable(error)) return failJobs(jobs, StoreFailure::Unavailable, error);
    if (!exec("BEGIN", error)) {
        noteFailure();
        return failJobs(jobs, StoreFailure::Unavailable, error);
    }
    std::string now = std::to_string(static_cast<long long>(std::time(nullptr)));
    bool aborted = false;  // the transaction itself failed: nothing of it may be confirmed
    for (PacketJob* job : jobs) {
        if (!checkJobKeys(*job)) continue;
        if (!exec("SAVEPOINT packet", job->error)) {
            aborted = true;
            break;
        }
        if (storeOne(*job, now)) {
            exec("RELEASE SAVEPOINT packet", ignored);
            continue;
        }
        job->outcome = StoreOutcome();
        if (!exec("ROLLBACK TO SAVEPOINT packet", ignored)) {
            aborted = true;
            break;
        }
        // A statement that fails on a healthy connection: a deadlock or a conflict with
        // another collector as often as the packet's own fault, and keeping the records
        // beats losing them; either way the answer is result=0.
        job->failure = StoreFailure::Rejected;
    }
    if (!aborted) {
        // COMMIT of a transaction that failed succeeds as a ROLLBACK: only the tag tells.
        Result r(PQexec(conn_, "COMMIT"));
        if (r.ok() && std::strcmp(PQcmdStatus(r.r), "COMMIT") == 0) {
            for (PacketJob* job : jobs)
                if (job->failure != StoreFailure::None) job->outcome = StoreOutcome();
            return;
        }
        error = PQerrorMessage(conn_);
        if (error.empty()) error = "the transaction was rolled back";
    }
    if (PQstatus(conn_) == CONNECTION_OK) exec("ROLLBACK", ignored);
    noteFailure();
    // Every job of the batch, also those whose statements had gone through: none is stored.
    for (PacketJob* job : jobs) {
        job->failure = StoreFailure::Unavailable;
        job->error = error.empty() ? "the batch's transaction failed" : error;
        job->outcome = StoreOutcome();
    }
}

bool PostgresStore::countInRange(const std::string& table, const std::string& column, long long lo,
                                 long long hi, long long& rows, long long& distinct, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    rows = distinct = 0;
    if (!conn_ || !isPlainIdentifier(table) || !isPlainIdentifier(column)) {
        error = "no such table or column";
        return false;
    }
    std::string c = quotedIdentifier(column);
    std::string sql = "SELECT COUNT(*), COUNT(DISTINCT " + c + ") FROM " + quotedIdentifier(table) +
                      " WHERE " + c + " BETWEEN $1 AND $2";
    std::string a = std::to_string(lo), b = std::to_string(hi);
    const char* values[2] = {a.c_str(), b.c_str()};
    Result r(PQexecParams(conn_, sql.c_str(), 2, nullptr, values, nullptr, nullptr, 0));
    if (!r.ok() || PQntuples(r.r) != 1) {
        error = PQerrorMessage(conn_);
        return false;
    }
    rows = std::atoll(PQgetvalue(r.r, 0, 0));
    distinct = std::atoll(PQgetvalue(r.r, 0, 1));
    return true;
}

bool PostgresStore::ready(std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!conn_) {
        error = "database not connected";
        return false;
    }
    if (!usable(error)) return false;
    if (!exec("SELECT 1", error)) {
        noteFailure();
        return false;
    }
    return true;
}

int PostgresStore::rowCount(const std::string& table) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!conn_ || !isPlainIdentifier(table)) return -1;
    Result r(PQexec(conn_, ("SELECT COUNT(*) FROM " + quotedIdentifier(table)).c_str()));
    if (!r.ok() || PQntuples(r.r) != 1) return -1;
    return std::atoi(PQgetvalue(r.r, 0, 0));
}

bool PostgresStore::dump(std::ostream& out, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!conn_) {
        error = "database not connected";
        return false;
    }
    Result tables(
        PQexec(conn_,
               "SELECT table_name FROM information_schema.tables WHERE table_schema = current_schema() "
               "AND table_type = 'BASE TABLE' ORDER BY table_name"));
    if (!tables.ok()) {
        error = PQerrorMessage(conn_);
        return false;
    }
    for (int t = 0; t < PQntuples(tables.r); ++t) {
        std::string name = PQgetvalue(tables.r, t, 0);
        if (!isPlainIdentifier(name)) continue;
        // Binary results: integers and bytes arrive exactly, with no text conversion.
        Result rows(PQexecParams(conn_,
                                 ("SELECT * FROM " + quotedIdentifier(name) + " ORDER BY \"_id\"").c_str(), 0,
                                 nullptr, nullptr, nullptr, nullptr, 1));
        if (!rows.ok()) {
            error = PQerrorMessage(conn_);
            return false;
        }
        for (int row = 0; row < PQntuples(rows.r); ++row) {
            out << "{\"table\": " << jsonString(name) << ", \"fields\": {";
            bool first = true;
            for (int c = 0; c < PQnfields(rows.r); ++c) {
                std::string column = PQfname(rows.r, c);
                if (!column.empty() && column[0] == '_') continue;
                out << (first ? "" : ", ") << jsonString(column) << ": ";
                first = false;
                if (PQgetisnull(rows.r, row, c)) {
                    out << "null";
                    continue;
                }
                const auto* p = reinterpret_cast<const unsigned char*>(PQgetvalue(rows.r, row, c));
                int n = PQgetlength(rows.r, row, c);
                Oid type = PQftype(rows.r, c);
                if (type == 20 /* int8 */ && n == 8) {
                    unsigned long long v = 0;
                    for (int i = 0; i < 8; ++i) v = (v << 8) | p[i];
                    out << static_cast<long long>(v);
                } else if (type == 17 /* bytea */) {
                    std::string hex;
                    char two[3];
                    for (int i = 0; i < n; ++i) {
                        std::snprintf(two, sizeof two, "%02x", p[i]);
                        hex += two;
                    }
                    out << jsonString(hex);
                } else {
                    out << jsonString(std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)));
                }
            }
            out << "}}\n";
        }
    }
    return true;
}

}  // namespace

std::unique_ptr<Store> openPostgresStore(const std::string& uri, std::string& error) {
    auto store = std::make_unique<PostgresStore>(uri);
    if (!store->connect(error)) return nullptr;
    return store;
}

}  // namespace collector
