// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KMusicMark.h"

#include <cassert>

namespace {

// Recognises the openers and closer of score marks and maps an opener's digit to its mark type.
// IsBegin and Parse share this one mapping, so they accept the same digits; "4<" is refused by
// both.
bool openerType(char digit, KMusicMark::CellMark* type) {
    switch (digit) {
        case '1':
            *type = KMusicMark::CELL_MARK_NONE;
            return true;
        case '2':
            *type = KMusicMark::CELL_MARK_GROUP;
            return true;
        case '3':
            *type = KMusicMark::CELL_MARK_BIG;
            return true;
        case '5':
            *type = KMusicMark::CELL_MARK_DOUBLE;
            return true;
        case '6':
            *type = KMusicMark::CELL_MARK_ACCOMPANY;
            return true;
        default:
            return false;
    }
}

}  // namespace

bool KMusicMark::IsBegin(const char* begin, const char* end) {
    CellMark type;
    return end - begin >= 2 && begin[1] == '<' && openerType(begin[0], &type);
}

bool KMusicMark::IsEnd(const char* begin, const char* end) {
    return begin < end && *begin == '>';
}

// Callers must check IsBegin first: with asserts disabled, an unknown digit would leave type_
// unchanged and still skip two characters.
const char* KMusicMark::Parse(const char* begin, const char* end) {
    assert(IsBegin(begin, end));
    openerType(begin[0], &type_);
    return begin + 2;
}
