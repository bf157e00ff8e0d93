// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "tools/collector/CollectorStore.h"

#include <sqlite3.h>

#include <cassert>
#include <cstdio>
#include <ctime>
#include <map>
#include <set>

#include "Report/KDataFormat.h"

namespace collector {

namespace {

// Any type other than string and binary becomes INTEGER. insertRecord() makes the same three-way
// choice when it binds a value, so a new key type has to be added in both places.
const char* columnType(const std::string& keyType) {
    if (keyType == "string") return "TEXT";
    if (keyType == "binary") return "BLOB";
    return "INTEGER";
}

std::string quoted(const std::string& identifier) {
    return quotedIdentifier(identifier);
}

// Leading bytes of a valid UTF-8 sequence starting at s[i]; 0 when invalid.
size_t utf8Length(const std::string& s, size_t i) {
    // The shifts test the lead byte's marker bits: 0xC3 >> 5 is 6, so two bytes; 0xE2 >> 4 is 14,
    // so three; 0xF0 >> 3 is 30, so four. A stray continuation byte such as 0x80 matches none of
    // them and gives 0.
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // The size check also keeps the loop below from reading past the end when a sequence is cut
    // off, as with a lone 0xC3 as the last byte.
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return 0;
    return n;
}

}  // namespace

// Accepts a plain identifier, or one behind a single leading "_", the form of the store's own
// names. Nothing is escaped here: the quotes are enough only because such a name cannot contain a
// quote itself.
std::string quotedIdentifier(const std::string& name) {
    assert(isPlainIdentifier(name) ||
           (name.size() > 1 && name[0] == '_' && isPlainIdentifier(name.substr(1))));
    return "\"" + name + "\"";
}

// The device is part of the key, so equal file names from two devices stay apart: "dev1" and "r7"
// give "dev1/r7". Keys already stored are compared with this exact text, so a change of the format
// would make resent records look new.
std::string recordKey(const std::string& device, const std::string& name) {
    return device + "/" + name;
}

// Runs the batch path with a batch of one. The job only points at the caller's records and keys,
// which is enough because storePackets() is finished with them when it returns.
StoreFailure Store::storePacket(const std::vector<KRecord>& records, const PacketKeys& keys,
                                StoreOutcome& outcome, std::string& error) {
    PacketJob job;
    job.records = &records;
    job.keys = &keys;
    storePackets({&job});
    outcome = job.outcome;
    error = job.error;
    return job.failure;
}

bool checkJobKeys(PacketJob& job) {
    // The public record at index 0 has no key, hence the + 1: three names go with four records. An
    // empty name list passes with any number of records, and storeOne() then skips the key check.
    // This test is what lets storeOne() index names[i - 1] without a bounds check.
    if (!job.keys->names.empty() && job.keys->names.size() + 1 != job.records->size()) {
        job.failure = StoreFailure::Rejected;
        job.error = "key count does not match the records";
        return false;
    }
    return true;
}

void failJobs(const std::vector<PacketJob*>& jobs, StoreFailure failure, const std::string& error) {
    for (PacketJob* job : jobs) {
        // A job that has already failed keeps its own reason, so a packet rejected for its content
        // is not turned into Unavailable when the whole batch fails later.
        if (job->failure != StoreFailure::None) continue;
        job->failure = failure;
        job->error = error;
        // A job may already carry counts from storeOne() when the commit fails; they are cleared
        // because none of those rows were kept.
        job->outcome = StoreOutcome();
    }
}

std::unique_ptr<Store> openStore(const std::string& spec, std::string& error, bool mustExist) {
    // rfind(prefix, 0) can match only at position 0, so it is a starts-with test. mustExist is not
    // passed on here; it affects SQLite files only.
    if (spec.rfind("postgresql://", 0) == 0 || spec.rfind("postgres://", 0) == 0)
        return openPostgresStore(spec, error);
    const std::string path = spec.rfind("sqlite:", 0) == 0 ? spec.substr(7) : spec;
    // Catches a bare "sqlite:" as well as an empty spec, since the prefix has been cut off by now.
    if (path.empty()) {
        error = "no store given (--store FILE, sqlite:FILE or postgresql://...)";
        return nullptr;
    }
    if (path.find("://") != std::string::npos) {
        error = "unknown kind of store " + spec.substr(0, spec.find("://") + 3) +
                " (a file, sqlite:FILE or postgresql://...)";
        return nullptr;
    }
    return openSqliteStore(path, error, mustExist);
}

bool isPlainIdentifier(const std::string& name) {
    // Refusing a leading "_" keeps format names from colliding with _id, _received, _schema and
    // _report_keys, and dump() relies on it to tell report data from the store's own.
    if (name.empty() || name.size() > 64 || name[0] == '_') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    return true;
}

std::string jsonString(const std::string& bytes) {
    std::string out = "\"";
    char esc[8];
    for (size_t i = 0; i < bytes.size();) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        size_t n = utf8Length(bytes, i);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
            ++i;
        } else if (c < 0x20 || n == 0) {
            // Control bytes and bytes that are not UTF-8 are written as code points 0-255.
            std::snprintf(esc, sizeof esc, "\\u%04x", c);
            out += esc;
            ++i;
        } else {
            out.append(bytes, i, n);
            i += n;
        }
    }
    return out + "\"";
}

namespace {

// A store on one SQLite connection. open() makes the connection, and prepare() builds the tables
// and the insert statements that storePackets() then reuses for each batch. The reading methods
// need only the open connection, so they also work on a read-only file that was never prepared.
class SqliteStore : public Store {
public:
    ~SqliteStore() override {
        // Statements must be finalized before the close: sqlite3_close() refuses a connection that
        // still has some and leaves it open. Finalizing a null statement does nothing, so a store
        // that was never prepared needs no special case.
        for (auto& [name, st] : inserts_) sqlite3_finalize(st);
        sqlite3_finalize(keyInsert_);
        if (db_) sqlite3_close(db_);
    }
    bool open(const std::string& path, std::string& error, bool mustExist);
    bool prepare(const KDataFormat& format, std::string& error) override;
    void storePackets(const std::vector<PacketJob*>& jobs) override;
    bool dump(std::ostream& out, std::string& error) override;
    int rowCount(const std::string& table) override;
    bool countInRange(const std::string& table, const std::string& column, long long lo, long long hi,
                      long long& rows, long long& distinct, std::string& error) override;
    const char* kind() const override { return "sqlite"; }
    bool ready(std::string& error) override;

private:
    bool exec(const std::string& sql, std::string& error);
    bool ensureTable(const KTableFormat& table, std::string& error);
    bool insertRecord(const KRecord& r, long long now, std::string& error);
    bool storeOne(PacketJob& job, long long now);  // REQUIRES: inside the batch's transaction
    int schemaVersion();

    // Guards the connection and the statements. The public methods that use them take it, while
    // the private helpers expect it to be held. It is not recursive, so a locking method must not
    // call another one.
    std::mutex mutex_;
    sqlite3* db_ = nullptr;
    std::map<std::string, sqlite3_stmt*> inserts_;  // by table name, made by prepare()
    // Stays null until prepare() has made it; storePackets() takes null to mean that the store is
    // not ready for writing.
    sqlite3_stmt* keyInsert_ = nullptr;
};

bool SqliteStore::open(const std::string& path, std::string& error, bool mustExist) {
    std::lock_guard<std::mutex> lock(mutex_);
    const int flags = mustExist ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
    if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. The message is read from it
        // first, then it is closed, and db_ goes back to null, which the other methods test for.
        error = path + ": " + (db_ ? sqlite3_errmsg(db_) : "cannot open database");
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // Waits up to 5000 ms for another connection's lock before a statement fails as busy.
    sqlite3_busy_timeout(db_, 5000);
    // SQLite opens any file and fails only at the first query; a file that is no database
    // (a mistyped name, /etc/hostname) must fail here, not look like an empty store.
    if (sqlite3_exec(db_, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr) != SQLITE_OK) {
        error = path + ": " + sqlite3_errmsg(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // A read-only store stops here, because the journal mode below is a change to the database
    // file.
    if (mustExist) return true;
    // A reply of result=1 makes the sender delete its records: a commit must be on disk
    // before the reply goes out, so the log is synced at every commit.
    std::string ignored;
    exec("PRAGMA journal_mode=WAL", ignored);
    exec("PRAGMA synchronous=FULL", ignored);
    return true;
}

bool SqliteStore::ready(std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_) {
        error = "database not open";
        return false;
    }
    return exec("SELECT 1", error);
}

bool SqliteStore::exec(const std::string& sql, std::string& error) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        error = msg ? msg : "sqlite error";
        sqlite3_free(msg);
        return false;
    }
    return true;
}

// Gives 0 for a new database: MAX over an empty table returns one row holding NULL, which reads as
// the integer 0. Failure to read the table gives 0 as well.
int SqliteStore::schemaVersion() {
    sqlite3_stmt* st = nullptr;
    int v = 0;
    if (sqlite3_prepare_v2(db_, "SELECT MAX(version) FROM _schema", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        v = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return v;
}

bool SqliteStore::ensureTable(const KTableFormat& table, std::string& error) {
    const std::string& name = table.GetTableName();
    if (!isPlainIdentifier(name)) {
        error = "table name " + name + " is not a plain identifier";
        return false;
    }
    // IF NOT EXISTS leaves an older table just as it is, even when the format has more keys now,
    // so the columns are compared separately further down.
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(name) +
                      " (_id INTEGER PRIMARY KEY AUTOINCREMENT, _received INTEGER";
    for (int i = 0; i < table.GetKeyCount(); ++i) {
        const KKeyFormat* k = table.GetKeyFormat(i);
        if (!isPlainIdentifier(k->GetName())) {
            error = "key name " + k->GetName() + " is not a plain identifier";
            return false;
        }
        sql += ", " + quoted(k->GetName()) + " " + columnType(k->GetType());
    }
    if (!exec(sql + ")", error)) return false;
    // A format file that gained keys since the table was made: add the new columns.
    std::set<std::string> have;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + quoted(name) + ")").c_str(), -1, &st, nullptr) ==
        SQLITE_OK) {
        // Column 1 of the table_info result is the column name.
        while (sqlite3_step(st) == SQLITE_ROW)
            have.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    // The column list and the marks grow together in format order. Keys a and b give (_received,
    // "a", "b") VALUES (?, ?, ?), so the arrival time is parameter 1 and the keys start at 2, as
    // insertRecord() expects. Columns whose key has left the format remain in the table and get
    // NULL in new rows.
    std::string insert = "INSERT INTO " + quoted(name) + " (_received";
    std::string marks = "?";
    for (int i = 0; i < table.GetKeyCount(); ++i) {
        const KKeyFormat* k = table.GetKeyFormat(i);
        // Rows stored before the column was added hold NULL in it, which dump() writes as null.
        if (!have.count(k->GetName()) && !exec("ALTER TABLE " + quoted(name) + " ADD COLUMN " +
                                                   quoted(k->GetName()) + " " + columnType(k->GetType()),
                                               error))
            return false;
        insert += ", " + quoted(k->GetName());
        marks += ", ?";
    }
    insert += ") VALUES (" + marks + ")";
    sqlite3_stmt* ins = nullptr;
    if (sqlite3_prepare_v2(db_, insert.c_str(), -1, &ins, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        return false;
    }
    // Frees the statement left by an earlier prepare() before it is replaced. On the first run the
    // lookup creates a null entry, which is harmless to finalize.
    sqlite3_finalize(inserts_[name]);
    inserts_[name] = ins;
    return true;
}

bool SqliteStore::prepare(const KDataFormat& format, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_) {
        error = "database not open";
        return false;
    }
    // SQLite can roll back table changes too, so the version, the tables and the new columns take
    // effect together or not at all. IMMEDIATE takes the write lock now, so two processes cannot
    // upgrade the same file at once.
    if (!exec("BEGIN IMMEDIATE", error)) return false;
    bool ok = exec("CREATE TABLE IF NOT EXISTS _schema (version INTEGER NOT NULL)", error);
    int version = ok ? schemaVersion() : 0;
    // A schema from a newer program is refused before any table is touched, since its layout is
    // unknown here.
    if (ok && version > kSchemaVersion) {
        error = "database schema version " + std::to_string(version) + " is newer than this collector's " +
                std::to_string(kSchemaVersion);
        ok = false;
    }
    // Version 1: the idempotency keys.
    if (ok && version < 1)
        ok = exec("CREATE TABLE IF NOT EXISTS _report_keys (key TEXT PRIMARY KEY, received INTEGER NOT NULL)",
                  error);
    // Deleting first keeps a single row in _schema. It happens in the same transaction as the
    // upgrade steps, so the recorded version cannot run ahead of the tables.
    if (ok && version < kSchemaVersion)
        ok = exec("DELETE FROM _schema", error) &&
             exec("INSERT INTO _schema (version) VALUES (" + std::to_string(kSchemaVersion) + ")", error);
    for (int i = 0; ok && i < format.GetTableCount(); ++i)
        ok = ensureTable(*format.GetTableFormatAt(i), error);
    // Comes after the version step because the statement compiles only once _report_keys exists. A
    // repeated prepare() keeps the statement it already has.
    if (ok && !keyInsert_ &&
        sqlite3_prepare_v2(db_, "INSERT OR IGNORE INTO _report_keys (key, received) VALUES (?, ?)", -1,
                           &keyInsert_, nullptr) != SQLITE_OK) {
        error = sqlite3_errmsg(db_);
        ok = false;
    }
    std::string ignored;
    if (!ok) {
        exec("ROLLBACK", ignored);
        return false;
    }
    return exec("COMMIT", error);
}

bool SqliteStore::insertRecord(const KRecord& r, long long now, std::string& error) {
    // Only tables of the prepared format have a statement, so a record for any other table fails,
    // and its whole packet with it.
    auto it = inserts_.find(r.tableName);
    if (it == inserts_.end()) {
        error = "no table for " + r.tableName;
        return false;
    }
    sqlite3_stmt* st = it->second;
    sqlite3_reset(st);
    // Bindings survive a reset. Without this, a record with fewer fields than the table has keys
    // would take over values from the record before it; now the missing ones become NULL.
    sqlite3_clear_bindings(st);
    sqlite3_bind_int64(st, 1, now);
    int i = 2;
    // Values are bound by position, not by name, so the fields must come in the order of the
    // format's keys.
    for (const KFieldValue& f : r.fields) {
        if (f.type == "string")
            sqlite3_bind_text(st, i, f.text.data(), static_cast<int>(f.text.size()), SQLITE_TRANSIENT);
        else if (f.type == "binary")
            sqlite3_bind_blob(st, i, f.text.data(), static_cast<int>(f.text.size()), SQLITE_TRANSIENT);
        else
            sqlite3_bind_int64(st, i, f.number);
        ++i;
    }
    bool ok = sqlite3_step(st) == SQLITE_DONE;
    if (!ok) error = sqlite3_errmsg(db_);
    // Resetting at once ends the statement's run and leaves it ready for the next record.
    sqlite3_reset(st);
    return ok;
}

bool SqliteStore::storeOne(PacketJob& job, long long now) {
    const std::vector<KRecord>& records = *job.records;
    const PacketKeys& keys = *job.keys;
    StoreOutcome o;
    // Starts at 1 because record 0 is the public record, which is handled last. For names a, b and
    // c with b already stored, the result is two stored, one duplicate, and the public record is
    // added.
    for (size_t i = 1; i < records.size(); ++i) {
        if (!keys.names.empty()) {
            // The key goes in before its record, and both share the packet's savepoint: if the
            // record fails, its key is undone too, and a later resend is not mistaken for a
            // duplicate.
            std::string key = recordKey(keys.device, keys.names[i - 1]);
            sqlite3_reset(keyInsert_);
            sqlite3_bind_text(keyInsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int64(keyInsert_, 2, now);
            bool ok = sqlite3_step(keyInsert_) == SQLITE_DONE;
            sqlite3_reset(keyInsert_);
            if (!ok) {
                job.error = sqlite3_errmsg(db_);
                return false;
            }
            // INSERT OR IGNORE succeeds on a key that exists but changes no row, so zero changes
            // marks a duplicate. This must be read before insertRecord() runs, as its insert
            // replaces the count. A name repeated within a packet, or in an earlier packet of the
            // same batch, is caught as well.
            if (sqlite3_changes(db_) == 0) {
                ++o.duplicates;
                continue;
            }
        }
        if (!insertRecord(records[i], now, job.error)) return false;
        ++o.stored;
    }
    // The public record describes the sender of new records; a packet of resends adds none.
    if (!records.empty() && (o.stored > 0 || records.size() == 1) &&
        !insertRecord(records[0], now, job.error))
        return false;
    job.outcome = o;
    return true;
}

// The outcomes filled in along the way are provisional until the COMMIT at the end, so a caller
// may answer a sender only after this returns.
void SqliteStore::storePackets(const std::vector<PacketJob*>& jobs) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_ || !keyInsert_) return failJobs(jobs, StoreFailure::Unavailable, "database not open");
    std::string error, ignored;
    // Taking the write lock up front means that a busy database shows itself here, before any
    // packet has been worked on, and the whole batch is reported as Unavailable.
    if (!exec("BEGIN IMMEDIATE", error)) return failJobs(jobs, StoreFailure::Unavailable, error);
    // One time serves the whole batch, so its records and keys all carry the same arrival second.
    long long now = static_cast<long long>(std::time(nullptr));
    for (PacketJob* job : jobs) {
        if (!checkJobKeys(*job)) continue;
        if (!exec("SAVEPOINT packet", job->error)) {
            job->failure = StoreFailure::Unavailable;
            continue;
        }
        if (storeOne(*job, now)) {
            exec("RELEASE SAVEPOINT packet", ignored);
        } else {
            // ROLLBACK TO undoes the packet's rows and keys but leaves the savepoint open; the
            // RELEASE after it removes it, so that the next packet starts at the same level.
            exec("ROLLBACK TO SAVEPOINT packet", ignored);
            exec("RELEASE SAVEPOINT packet", ignored);
            job->failure = StoreFailure::Rejected;
            job->outcome = StoreOutcome();
        }
    }
    // A failed commit stores nothing for anyone, so packets that looked stored become Unavailable,
    // while those already rejected keep their own error.
    if (!exec("COMMIT", error)) {
        exec("ROLLBACK", ignored);
        failJobs(jobs, StoreFailure::Unavailable, error);
    }
}

// Both ends of the range count. With values 5, 6, 6 and 9 and the range 5 to 8, rows is 3 and
// distinct is 2; the two are equal when no value in the range repeats. Names are checked because
// they go into the SQL as text, whereas the bounds are bound.
bool SqliteStore::countInRange(const std::string& table, const std::string& column, long long lo,
                               long long hi, long long& rows, long long& distinct, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    rows = distinct = 0;
    if (!db_ || !isPlainIdentifier(table) || !isPlainIdentifier(column)) {
        error = "no such table or column";
        return false;
    }
    std::string sql = "SELECT COUNT(*), COUNT(DISTINCT " + quoted(column) + ") FROM " + quoted(table) +
                      " WHERE " + quoted(column) + " BETWEEN ? AND ?";
    sqlite3_stmt* st = nullptr;
    bool ok = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_bind_int64(st, 1, lo);
        sqlite3_bind_int64(st, 2, hi);
        ok = sqlite3_step(st) == SQLITE_ROW;
    }
    if (ok) {
        rows = sqlite3_column_int64(st, 0);
        distinct = sqlite3_column_int64(st, 1);
    } else {
        error = sqlite3_errmsg(db_);
    }
    sqlite3_finalize(st);
    return ok;
}

// Also gives -1 when the database is not open or the name is not plain, which includes the store's
// own tables such as _report_keys.
int SqliteStore::rowCount(const std::string& table) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_ || !isPlainIdentifier(table)) return -1;
    sqlite3_stmt* st = nullptr;
    int n = -1;
    if (sqlite3_prepare_v2(db_, ("SELECT COUNT(*) FROM " + quoted(table)).c_str(), -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    return n;
}

bool SqliteStore::dump(std::ostream& out, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_) {
        error = "database not open";
        return false;
    }
    std::vector<std::string> tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db_, "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name",
        -1, &st, nullptr);
    while (st && sqlite3_step(st) == SQLITE_ROW)
        tables.push_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const std::string& t : tables) {
        // Passes over _schema and _report_keys, whose leading "_" makes them not plain.
        if (!isPlainIdentifier(t)) continue;
        if (sqlite3_prepare_v2(db_, ("SELECT * FROM " + quoted(t) + " ORDER BY _id").c_str(), -1, &st,
                               nullptr) != SQLITE_OK) {
            error = sqlite3_errmsg(db_);
            return false;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            out << "{\"table\": " << jsonString(t) << ", \"fields\": {";
            bool first = true;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                std::string name = sqlite3_column_name(st, c);
                // Leaves out _id and _received, so the output holds only the report's own keys.
                if (!name.empty() && name[0] == '_') continue;
                out << (first ? "" : ", ") << jsonString(name) << ": ";
                first = false;
                switch (sqlite3_column_type(st, c)) {
                    case SQLITE_INTEGER:
                        out << sqlite3_column_int64(st, c);
                        break;
                    case SQLITE_NULL:
                        out << "null";
                        break;
                    case SQLITE_BLOB: {
                        const auto* p = static_cast<const unsigned char*>(sqlite3_column_blob(st, c));
                        std::string hex;
                        char two[3];
                        // Two hex digits per byte: 0x0a 0xff is written as "0aff". SQLite returns
                        // a null pointer for an empty blob, which gives an empty string.
                        for (int i = 0; p && i < sqlite3_column_bytes(st, c); ++i) {
                            std::snprintf(two, sizeof two, "%02x", p[i]);
                            hex += two;
                        }
                        out << jsonString(hex);
                        break;
                    }
                    default: {
                        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
                        // The length comes from SQLite, not from a terminator, so text with zero
                        // bytes inside is written in full.
                        out << jsonString(
                            std::string(p ? p : "", static_cast<size_t>(sqlite3_column_bytes(st, c))));
                    }
                }
            }
            out << "}}\n";
        }
        sqlite3_finalize(st);
    }
    return true;
}

}  // namespace

// The store returned is open but has no insert statements yet; prepare() must succeed before it
// can take packets.
std::unique_ptr<Store> openSqliteStore(const std::string& path, std::string& error, bool mustExist) {
    auto store = std::make_unique<SqliteStore>();
    if (!store->open(path, error, mustExist)) return nullptr;
    return store;
}

}  // namespace collector
