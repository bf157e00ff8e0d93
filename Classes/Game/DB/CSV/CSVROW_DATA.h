// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Base of the typed table rows. A row is a copy of one table line plus a pointer to the table
// it came from, which resolves column names to positions; the row must not outlive its table
// (UnloadData / RestartDataMgr destroy tables).
//
// Getters convert by column kind and fall back to the kind's default (0, 0.0, "") when the
// header lacks the column or the row is shorter than the header. Setters change only this
// row object, never the table or its file.

#include <string>

#include "Game/DB/CSV/CSVFile.h"
#include "engine/base/Ref.h"

class CSVROW_DATA : public eng::Ref {
public:
    void SetRowData(CSVFile* table, ROWVEC fields) { table_ = table; fields_ = std::move(fields); }
    const ROWVEC& GetFields() const { return fields_; }

protected:
    CSVROW_DATA() = default;

    const std::string* field(const char* column) const;
    std::string* field(const char* column);

    int readInt(const char* column) const;      // atol rules
    float readFloat(const char* column) const;  // strtod, narrowed
    int readHex(const char* column) const;      // strtol base 16, "0x" accepted
    std::string readText(const char* column) const;
    void writeInt(const char* column, int v);
    void writeFloat(const char* column, float v);
    void writeHex(const char* column, int v);
    void writeText(const char* column, const std::string& v);

private:
    ROWVEC fields_;
    CSVFile* table_ = nullptr;   // not owned
};

// Finds the first row whose `keyColumn` equals `key` and hands out a typed copy of it with one
// pending release in the autorelease pool; null when no row matches.
template <typename Row>
Row* CSVFindTypedRow(CSVFile* table, const char* keyColumn, const std::string& key) {
    int n = table->CSVFindRow(keyColumn, key, false);
    if (n < 0) return nullptr;
    Row* row = new Row;
    row->SetRowData(table, table->CSVGetRow(n));
    row->autorelease();
    return row;
}

// One column = a virtual getter and setter named after it, in column order.
#define NB_CSV_INT(Name) \
    virtual int get##Name() const { return readInt(#Name); } \
    virtual void set##Name(int v) { writeInt(#Name, v); }
#define NB_CSV_FLOAT(Name) \
    virtual float get##Name() const { return readFloat(#Name); } \
    virtual void set##Name(float v) { writeFloat(#Name, v); }
#define NB_CSV_HEX(Name) \
    virtual int get##Name() const { return readHex(#Name); } \
    virtual void set##Name(int v) { writeHex(#Name, v); }
#define NB_CSV_TEXT(Name) \
    virtual std::string get##Name() const { return readText(#Name); } \
    virtual void set##Name(const std::string& v) { writeText(#Name, v); }
