// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/DB/CSV/CSVROW_DATA.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>

// Converts between a row's text fields and typed values. Each reader and writer finds its column
// through field(), which asks the table for the position by name and then checks it against this
// row's own length. A failed lookup gives nullptr, which readers turn into zero or empty text and
// writers ignore. No converted value is kept, so a read after a write parses the text just
// written.
const std::string* CSVROW_DATA::field(const char* column) const {
    if (!table_) return nullptr;
    int pos = table_->FindField(column);
    if (pos < 0 || static_cast<size_t>(pos) >= fields_.size()) return nullptr;
    return &fields_[static_cast<size_t>(pos)];
}

std::string* CSVROW_DATA::field(const char* column) {
    return const_cast<std::string*>(static_cast<const CSVROW_DATA*>(this)->field(column));
}

int CSVROW_DATA::readInt(const char* column) const {
    const std::string* f = field(column);
    // Parsing stops at the first character that is not part of the number: "12abc" gives 12, "abc"
    // gives 0.
    return f ? static_cast<int>(std::atol(f->c_str())) : 0;
}

float CSVROW_DATA::readFloat(const char* column) const {
    const std::string* f = field(column);
    if (!f) return 0.0f;
    // Converting a double beyond float's range is undefined: a table's "1e39" stays the largest float.
    const double v = std::strtod(f->c_str(), nullptr);
    // "inf" is clamped here too, while "nan" fails both comparisons and is returned as NaN.
    if (v > FLT_MAX) return FLT_MAX;
    if (v < -FLT_MAX) return -FLT_MAX;
    return static_cast<float>(v);
}

int CSVROW_DATA::readHex(const char* column) const {
    const std::string* f = field(column);
    return f ? static_cast<int>(std::strtol(f->c_str(), nullptr, 16)) : 0;
}

std::string CSVROW_DATA::readText(const char* column) const {
    const std::string* f = field(column);
    return f ? *f : std::string();
}

void CSVROW_DATA::writeInt(const char* column, int v) {
    if (std::string* f = field(column)) *f = std::to_string(v);
}

void CSVROW_DATA::writeFloat(const char* column, float v) {
    if (std::string* f = field(column)) {
        char buf[64];
        // Six decimals are kept, so 0.0000001 is stored as "0.000000" and reads back as 0.
        std::snprintf(buf, sizeof buf, "%f", static_cast<double>(v));
        *f = buf;
    }
}

void CSVROW_DATA::writeHex(const char* column, int v) {
    if (std::string* f = field(column)) {
        char buf[16];
        // No "0x" prefix is written: 255 becomes "ff".
        std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(v));
        *f = buf;
    }
}

void CSVROW_DATA::writeText(const char* column, const std::string& v) {
    if (std::string* f = field(column)) *f = v;
}
