// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One game table: a comma- or semicolon-separated text file whose first line names the
// columns.
//
// Row numbers count the header line as row 0, the first data line as row 1, both on disk and
// in memory. Before reading, the packaged file is copied into the writable directory (on
// every Open, replacing the copy there) and the copy is read, so a table edited in the
// writable directory is always overwritten by the package's version. The copy is written
// beside the old one and renamed over it; when it cannot be made (a full or read-only home)
// the packaged file is read directly. A table larger than kTableFileLimit is refused.
//
// Dialect: a double quote anywhere in a field opens quoting, "" inside quotes is one literal
// quote, ',' and ';' inside quotes are text; outside quotes both end a field. Carriage
// returns and line feeds are removed wherever they stand; an empty last field is dropped;
// nothing is trimmed. A quoted field cannot span lines.
//
// Thread contract: main thread only; every search moves the table's read cursor.

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using ROWVEC = std::vector<std::string>;

class CSVFile {
public:
    CSVFile() = default;
    virtual ~CSVFile();
    CSVFile(const CSVFile&) = delete;
    CSVFile& operator=(const CSVFile&) = delete;

    // `unused` is kept for the call shape of the game's callers. With `loadAll` the whole
    // table is read into memory and the file is closed before returning.
    virtual bool Open(bool readMode, const std::string& path, const std::string& unused, bool loadAll);

    void ReadCSVHead();
    void CSVBeginRead();
    bool CSVReadNextRow();
    // Field `column` of the current row; false (out unchanged) when the header lacks the
    // column, the row is too short, there is no current row or the table is not readable.
    bool CSVRead(const std::string& column, std::string& out);
    int FindField(const std::string& column) const;

    // First data row (never the header) whose `column` equals `value`, or -1.
    int CSVFindRow(const std::string& column, const std::string& value, bool dump = false);
    ROWVEC CSVGetRow(int row);   // row 0 is the header; empty when out of range
    std::vector<ROWVEC> CSVGetRows(const std::string& column, const std::string& value);

    // Sectioned searches: a section opens at a row whose column A equals value A and, for the
    // two Find forms, lasts until a row whose column A is non-empty and sorts after value A
    // (rows with an empty A belong to the section above); the GetRows form keeps only rows
    // whose A equals value A. Within a section, rows whose column B equals value B match.
    int CSVFindRow(const std::string& columnA, const std::string& valueA,
                   const std::string& columnB, const std::string& valueB);
    std::vector<int> CSVFindRows(const std::string& columnA, const std::string& valueA,
                                 const std::string& columnB, const std::string& valueB);
    std::vector<ROWVEC> CSVGetRows(const std::string& columnA, const std::string& valueA,
                                   const std::string& columnB, const std::string& valueB);

    // Write side (mode 2). Open attaches no file; AttachOutput does.
    bool AttachOutput(const std::string& path);
    void SetCurrentRow(const ROWVEC& row);   // the row the next CSVWriteNextRow writes
    void CSVWriteNextRow();

    // Parses `length` bytes of one line into `out` (cleared first).
    static void RowParse(const char* text, size_t length, ROWVEC& out);
    void getLine(std::string& out);
    bool copyData(const std::string& path);
    bool isFileExist(const char* name) const;
    void dump() const;

    static std::vector<std::string> split(const std::string& text, const std::string& delimiter);
    static int replace(std::string& text, const std::string& from, const std::string& to);

    const ROWVEC& header() const { return header_; }
    int mode() const { return mode_; }
    size_t storedRowCount() const { return rows_.size(); }   // header included

private:
    bool atEnd();
    void closeFile();
    const std::string* fieldOf(const std::string& column) const;   // in the current row

    int mode_ = 0;             // 1 read, 2 write, 0 not opened
    int curRowIndex_ = -1;
    std::ofstream output_;
    FILE* file_ = nullptr;
    ROWVEC header_;
    ROWVEC* curRow_ = nullptr; // &diskRow_ while reading from disk, else an element of rows_
    ROWVEC diskRow_;
    bool inMemory_ = false;
    std::vector<ROWVEC> rows_; // row 0 is the header line; never resized after Open
};
