// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Number <-> text conversions with standard stream rules: decimal without leading zeros,
// bool as 0 or 1; parsing takes the leading number and gives 0 when the text has none. A
// number out of the type's range gives the type's limit on that side (the stream's own
// answer), so a later clamp sees how large it was.

#include <limits>
#include <sstream>
#include <string>
#include <type_traits>

class Xstring {
public:
    template <typename T>
    static std::string NumtoStr(T value) {
        std::ostringstream out;
        out << value;
        return out.str();
    }

    template <typename T>
    static T StrToNum(const std::string& text) {
        std::istringstream in(text);
        T value{};
        if (in >> value) return value;
        // The stream fails both on no number (value 0) and on one out of range (value at the
        // limit). bool is excluded: "2" also sets it true, and that is no number of range.
        if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
            if (value == std::numeric_limits<T>::max() || value == std::numeric_limits<T>::lowest()) return value;
        }
        return T{};
    }
};
