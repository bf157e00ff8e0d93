#include "tools/collector/CollectorStore.h"

#include <sqlite3.h>

#include <cstdio>
#include <ctime>
#include <map>
#include <set>

namespace collector {

namespace {

const char* columnType(const std::string& keyType) {
    if (keyType == "string") return "TEXT";
    if (keyType == "binary") return "BLOB";
    return "INTEGER";
}

std::string quoted(const std::string& identifier) {
    return "\"" + identifier + "\"";
}

// Leading bytes of a valid UTF-8 sequence starting at s[i]; 0 when invalid.
size_t utf8Length(const std::string& s, size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return 0;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return 0;
    return n;
}

}  // namespace

bool isPlainIdentifier(const std::string& name) {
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

Store::~Store() {
    if (db_) sqlite3_close(db_);
}

bool Store::open(const std::string& path, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        error = db_ ? sqlite3_errmsg(db_) : "cannot open database";
        if (db_) sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    sqlite3_busy_timeout(db_, 2000);
    return true;
}

bool Store::exec(const std::string& sql, std::string& error) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &msg) != SQLITE_OK) {
        error = msg ? msg : "sqlite error";
        sqlite3_free(msg);
        return false;
    }
    return true;
}

bool Store::ensureTable(const KRecord& record, std::string& error) {
    if (!isPlainIdentifier(record.tableName)) {
        error = "table name " + record.tableName + " is not a plain identifier";
        return false;
    }
    std::string sql = "CREATE TABLE IF NOT EXISTS " + quoted(record.tableName) +
                      " (_id INTEGER PRIMARY KEY AUTOINCREMENT, _received INTEGER";
    for (const KFieldValue& f : record.fields) {
        if (!isPlainIdentifier(f.name)) {
            error = "key name " + f.name + " is not a plain identifier";
            return false;
        }
        sql += ", " + quoted(f.name) + " " + columnType(f.type);
    }
    if (!exec(sql + ")", error)) return false;
    // A format file that gained keys since the table was made: add the new columns.
    std::set<std::string> have;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, ("PRAGMA table_info(" + quoted(record.tableName) + ")").c_str(), -1, &st,
                           nullptr) == SQLITE_OK) {
        while (sqlite3_step(st) == SQLITE_ROW)
            have.insert(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
    }
    sqlite3_finalize(st);
    for (const KFieldValue& f : record.fields)
        if (!have.count(f.name) && !exec("ALTER TABLE " + quoted(record.tableName) + " ADD COLUMN " +
                                             quoted(f.name) + " " + columnType(f.type),
                                         error))
            return false;
    return true;
}

bool Store::storePacket(const std::vector<KRecord>& records, std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!db_) {
        error = "database not open";
        return false;
    }
    if (!exec("BEGIN IMMEDIATE", error)) return false;
    long long now = static_cast<long long>(std::time(nullptr));
    for (const KRecord& r : records) {
        if (!ensureTable(r, error)) {
            std::string ignored;
            exec("ROLLBACK", ignored);
            return false;
        }
        std::string sql = "INSERT INTO " + quoted(r.tableName) + " (_received";
        std::string marks = "?";
        for (const KFieldValue& f : r.fields) {
            sql += ", " + quoted(f.name);
            marks += ", ?";
        }
        sql += ") VALUES (" + marks + ")";
        sqlite3_stmt* st = nullptr;
        bool ok = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK;
        if (ok) {
            sqlite3_bind_int64(st, 1, now);
            int i = 2;
            for (const KFieldValue& f : r.fields) {
                if (f.type == "string")
                    sqlite3_bind_text(st, i, f.text.data(), static_cast<int>(f.text.size()),
                                      SQLITE_TRANSIENT);
                else if (f.type == "binary")
                    sqlite3_bind_blob(st, i, f.text.data(), static_cast<int>(f.text.size()),
                                      SQLITE_TRANSIENT);
                else
                    sqlite3_bind_int64(st, i, f.number);
                ++i;
            }
            ok = sqlite3_step(st) == SQLITE_DONE;
        }
        if (!ok) error = sqlite3_errmsg(db_);
        sqlite3_finalize(st);
        if (!ok) {
            std::string ignored;
            exec("ROLLBACK", ignored);
            return false;
        }
    }
    return exec("COMMIT", error);
}

int Store::rowCount(const std::string& table) {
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

bool Store::dump(std::ostream& out, std::string& error) {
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
                        for (int i = 0; p && i < sqlite3_column_bytes(st, c); ++i) {
                            std::snprintf(two, sizeof two, "%02x", p[i]);
                            hex += two;
                        }
                        out << jsonString(hex);
                        break;
                    }
                    default: {
                        const char* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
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

}  // namespace collector
