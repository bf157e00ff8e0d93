#pragma once
// Number <-> text conversions with standard stream rules: decimal without leading zeros,
// bool as 0 or 1; parsing takes the leading number and gives 0 when the text has none.

#include <sstream>
#include <string>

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
        if (!(in >> value)) return T{};
        return value;
    }
};
