// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/DB/CSV/CSVFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

CSVFile::~CSVFile() { closeFile(); }

void CSVFile::closeFile() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

// Resets the state of an earlier Open first, so one object can be reopened on another table. Write
// mode also copies the file and parses its header.
bool CSVFile::Open(bool readMode, const std::string& path, const std::string& /*unused*/, bool loadAll) {
    closeFile();
    header_.clear();
    rows_.clear();
    diskRow_.clear();
    curRow_ = nullptr;
    inMemory_ = false;
    mode_ = readMode ? 1 : 2;

    std::vector<std::string> parts = split(path, "/");
    const std::string& base = parts.back();   // split always yields at least one piece
    // A path that is empty or ends in '/' leaves an empty last piece; "res/DB/level.csv" leaves
    // "level.csv".
    if (base.empty()) {
        eng::logError("CSVFile: no file name in '%s'", path.c_str());
        return false;
    }
    std::string local = eng::FileUtil::instance().getWritablePath() + base;
    // A home that cannot take the copy (full disk, read-only) must not make the table
    // unreadable: the packaged file holds the same content.
    const std::string source = copyData(path) ? local : eng::FileUtil::instance().fullPathForFilename(path);
    if (source.empty()) return false;
    std::string error;
    eng::FileReadStatus status;
    int fd = eng::openRegularFile(source, eng::kTableFileLimit, status, &error);
    if (fd >= 0) file_ = ::fdopen(fd, "r");
    if (!file_) {
        // fdopen takes over the descriptor only when it succeeds, so after a failure it is still
        // ours to close.
        if (fd >= 0) ::close(fd);
        eng::logError("CSVFile: %s", error.empty() ? source.c_str() : error.c_str());
        return false;
    }

    ReadCSVHead();
    if (loadAll) {
        // Rewinds past the header already parsed, so that line is stored again as rows_[0] and row
        // numbers agree with reading from disk.
        CSVBeginRead();
        while (CSVReadNextRow()) rows_.push_back(*curRow_);
        closeFile();
        // Set only after the loop: with the flag on, CSVReadNextRow would serve rows_ instead of
        // the file that is filling it.
        inMemory_ = true;
        // It still points at diskRow_, which is about to be emptied; null makes CSVRead fail until
        // a row is read.
        curRow_ = nullptr;
        diskRow_.clear();
    }
    return true;
}

bool CSVFile::copyData(const std::string& path) {
    std::string bytes;
    std::string error;
    // A package file that cannot be read must not wipe the copy of an earlier run into an
    // empty table that then looks valid.
    const std::string source = eng::FileUtil::instance().fullPathForFilename(path);
    if (source.empty() || eng::readRegularFile(source, eng::kTableFileLimit, bytes, &error) != eng::FileReadStatus::Ok) {
        eng::logError("CSVFile: cannot read '%s'%s%s", path.c_str(), error.empty() ? "" : ": ", error.c_str());
        return false;
    }
    // Written beside the copy and renamed over it, so a failed write (full disk) or a kill
    // leaves the earlier copy whole, never a truncated table.
    std::vector<std::string> parts = split(path, "/");
    const std::string dir = eng::FileUtil::instance().getWritablePath();
    const std::string local = dir + parts.back();
    eng::DurableWriteStep failed;
    // A directory that cannot be synced still holds the new copy; only its surviving a power cut is in doubt.
    if (!eng::writeFileDurably(local, bytes.data(), bytes.size(), error, 0644, &failed) &&
        failed != eng::DurableWriteStep::DirectorySync) {
        eng::logError("CSVFile: %s; reading the packaged table", error.c_str());
        return false;
    }
    return true;
}

// Looks in the writable directory alone; a table present only in the package counts as absent.
bool CSVFile::isFileExist(const char* name) const {
    if (!name) return false;
    std::string local = eng::FileUtil::instance().getWritablePath() + name;
    FILE* f = std::fopen(local.c_str(), "r");
    if (!f) return false;
    std::fclose(f);
    return true;
}

// Needs an open file_, which CSVReadNextRow tests before calling.
bool CSVFile::atEnd() {
    // Peek rather than trust feof: a file ending in a line feed would otherwise yield one
    // phantom empty row after its last line.
    int c = std::fgetc(file_);
    if (c == EOF) return true;
    std::ungetc(c, file_);
    return false;
}

// Appends to `out` without clearing it and keeps the line feed, which the callers strip.
void CSVFile::getLine(std::string& out) {
    if (!file_) return;
    int c;
    while ((c = std::fgetc(file_)) != EOF) {
        out.push_back(static_cast<char>(c));
        if (c == '\n') break;
    }
}

void CSVFile::ReadCSVHead() {
    std::string line;
    getLine(line);
    std::erase(line, '\r');
    std::erase(line, '\n');
    RowParse(line.data(), line.size(), header_);
}

// Index -1 makes the next read deliver row 0, the header. curRow_ keeps its old target until then.
void CSVFile::CSVBeginRead() {
    if (file_) std::rewind(file_);
    curRowIndex_ = -1;
}

// The index advances even when no row is left, and curRow_ then still shows the last row read.
// From disk each call overwrites diskRow_, so copy a row to keep it.
bool CSVFile::CSVReadNextRow() {
    ++curRowIndex_;
    if (inMemory_) {
        if (curRowIndex_ >= static_cast<int>(rows_.size())) return false;
        curRow_ = &rows_[static_cast<size_t>(curRowIndex_)];
        return true;
    }
    if (mode_ != 1 || !file_ || atEnd()) return false;
    std::string line;
    getLine(line);
    std::erase(line, '\r');
    std::erase(line, '\n');
    RowParse(line.data(), line.size(), diskRow_);
    curRow_ = &diskRow_;
    return true;
}

// Exact, case-sensitive match; when a name appears twice in the header, the first column wins.
int CSVFile::FindField(const std::string& column) const {
    if (mode_ == 0) return -1;
    for (size_t i = 0; i < header_.size(); ++i)
        if (header_[i] == column) return static_cast<int>(i);
    return -1;
}

// The length test matters because RowParse drops an empty last field, leaving such a row shorter
// than the header. The pointer holds only until the current row changes.
const std::string* CSVFile::fieldOf(const std::string& column) const {
    if (!curRow_) return nullptr;
    int pos = FindField(column);
    if (pos < 0 || static_cast<size_t>(pos) >= curRow_->size()) return nullptr;
    return &(*curRow_)[static_cast<size_t>(pos)];
}

bool CSVFile::CSVRead(const std::string& column, std::string& out) {
    if (mode_ != 1) return false;
    const std::string* f = fieldOf(column);
    if (!f) return false;
    out = *f;
    return true;
}

// With the header as row 0, a match on the second data line returns 2, a number CSVGetRow accepts.
// The cursor stays on the match.
int CSVFile::CSVFindRow(const std::string& column, const std::string& value, bool dumpRows) {
    CSVBeginRead();
    if (!CSVReadNextRow()) return -1;   // the header line, never a match
    while (CSVReadNextRow()) {
        if (dumpRows) dump();
        std::string field;
        if (CSVRead(column, field) && field == value) return curRowIndex_;
    }
    return -1;
}

ROWVEC CSVFile::CSVGetRow(int row) {
    if (row < 0) return {};
    CSVBeginRead();
    while (CSVReadNextRow())
        if (curRowIndex_ == row) return *curRow_;
    return {};
}

std::vector<ROWVEC> CSVFile::CSVGetRows(const std::string& column, const std::string& value) {
    std::vector<ROWVEC> found;
    CSVBeginRead();
    if (!CSVReadNextRow()) return found;
    while (CSVReadNextRow()) {
        std::string field;
        if (CSVRead(column, field) && field == value) found.push_back(*curRow_);
    }
    return found;
}

int CSVFile::CSVFindRow(const std::string& columnA, const std::string& valueA,
                        const std::string& columnB, const std::string& valueB) {
    std::vector<int> rows = CSVFindRows(columnA, valueA, columnB, valueB);
    return rows.empty() ? -1 : rows.front();
}

// For value A "1" and rows whose A reads "1", "", "2", the first two are compared on column B and
// the third closes the section. The order is that of text, so for value A "2" a row with "3"
// closes the section but one with "10" does not.
std::vector<int> CSVFile::CSVFindRows(const std::string& columnA, const std::string& valueA,
                                      const std::string& columnB, const std::string& valueB) {
    std::vector<int> found;
    bool inSection = false;
    CSVBeginRead();
    while (CSVReadNextRow()) {
        std::string a;
        CSVRead(columnA, a);   // a row without column A counts as empty
        if (inSection && !a.empty() && a > valueA) {
            inSection = false;   // the row that ends a section is not compared
            continue;
        }
        if (!inSection) {
            if (a != valueA) continue;
            inSection = true;
        }
        std::string b;
        if (CSVRead(columnB, b) && b == valueB) found.push_back(curRowIndex_);
    }
    return found;
}

std::vector<ROWVEC> CSVFile::CSVGetRows(const std::string& columnA, const std::string& valueA,
                                        const std::string& columnB, const std::string& valueB) {
    // Here a section ends at any row whose column A is empty or differs, so a section is
    // exactly a run of rows holding value A.
    std::vector<ROWVEC> found;
    CSVBeginRead();
    while (CSVReadNextRow()) {
        std::string a;
        CSVRead(columnA, a);
        if (a != valueA) continue;
        std::string b;
        if (CSVRead(columnB, b) && b == valueB) found.push_back(*curRow_);
    }
    return found;
}

bool CSVFile::AttachOutput(const std::string& path) {
    output_.close();
    // Closing a stream that was not open sets its fail flag; clear removes it before the next
    // open.
    output_.clear();
    output_.open(path, std::ios::out | std::ios::trunc | std::ios::binary);
    return output_.is_open();
}

// Stores a copy, so the emptying done by CSVWriteNextRow does not reach the caller's row.
void CSVFile::SetCurrentRow(const ROWVEC& row) {
    diskRow_ = row;
    curRow_ = &diskRow_;
}

void CSVFile::CSVWriteNextRow() {
    if (mode_ != 2 || !curRow_ || !output_.is_open()) return;
    for (size_t i = 0; i < curRow_->size(); ++i) {
        std::string text;
        text.swap((*curRow_)[i]);   // the written field is left empty
        // Doubling is what RowParse undoes: a"b is written as "a""b" and parses back to a"b.
        // Quoting every field also keeps commas and semicolons as text.
        replace(text, "\"", "\"\"");
        output_ << '"' << text << '"';
        if (i + 1 < curRow_->size()) output_ << ',';
    }
    output_ << '\n';
    output_.flush();
}

void CSVFile::RowParse(const char* text, size_t length, ROWVEC& out) {
    out.clear();
    bool inQuotes = false;
    std::string field;
    for (size_t i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '"') {
            if (!inQuotes) {
                inQuotes = true;
            } else if (i + 1 < length && text[i + 1] == '"') {
                field.push_back('"');
                ++i;
            } else {
                inQuotes = false;
            }
        } else if ((c == ',' || c == ';') && !inQuotes) {
            out.push_back(std::move(field));
            // A moved-from string has unspecified content, so it is emptied before the next field
            // is collected.
            field.clear();
        } else {
            field.push_back(c);
        }
    }
    if (!field.empty()) out.push_back(std::move(field));
}

void CSVFile::dump() const {
    size_t n = curRow_ ? curRow_->size() : 0;
    eng::logInfo("CSVFile cur row size %d", static_cast<int>(n));
    // Bounded by both sizes, since a row may be shorter or longer than the header.
    for (size_t i = 0; i < n && i < header_.size(); ++i)
        eng::logInfo("%s:%s", header_[i].c_str(), (*curRow_)[i].c_str());
}

std::vector<std::string> CSVFile::split(const std::string& text, const std::string& delimiter) {
    std::vector<std::string> pieces;
    if (delimiter.empty()) {
        pieces.push_back(text);
        return pieces;
    }
    // The added delimiter closes the last piece, so the loop needs no special case: "a/b" gives a
    // and b, "a/" gives a and an empty piece, and an empty text gives one empty piece.
    std::string s = text + delimiter;
    size_t start = 0;
    size_t pos;
    while ((pos = s.find(delimiter, start)) != std::string::npos) {
        pieces.push_back(s.substr(start, pos - start));
        start = pos + delimiter.size();
    }
    return pieces;
}

int CSVFile::replace(std::string& text, const std::string& from, const std::string& to) {
    if (from.empty()) return 0;   // an empty pattern would match forever
    int count = 0;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        // Continues after the inserted text. Searching it again would never end when `to` contains
        // `from`, as in the quote doubling.
        pos += to.size();
        ++count;
    }
    return count;
}
