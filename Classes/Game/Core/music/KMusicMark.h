// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A run of cells of one score text that forms a special tile: "2<" ... ">" and its kin.

class KMusicMark {
public:
    enum CellMark {
        CELL_MARK_NONE = 0,         // "1<": recorded, never forms a block
        CELL_MARK_GROUP = 2,        // "2<": one tap plays the enclosed cells in rhythm
        CELL_MARK_BIG = 3,          // "3<": a big tile, one tap per enclosed cell
        CELL_MARK_DOUBLE_LONG = 4,  // never written in a score; the row generator still knows it
        CELL_MARK_DOUBLE = 5,       // "5<": two tiles in one row
        CELL_MARK_ACCOMPANY = 6,    // "6<", and every long cell: a held tile
    };

    KMusicMark() = default;

    // Whether [begin, end) starts with one of the openers "1<" "2<" "3<" "5<" "6<".
    static bool IsBegin(const char* begin, const char* end);
    // Whether [begin, end) starts with the closer ">".
    static bool IsEnd(const char* begin, const char* end);
    // Takes the type from the opener at begin (IsBegin must hold); returns the position after it.
    const char* Parse(const char* begin, const char* end);

    CellMark GetMarkType() const { return type_; }
    void SetMarkType(CellMark type) { type_ = type; }
    // Cell indices into the cells of the same text; end is exclusive. A mark never closed keeps
    // end 0, so it encloses nothing.
    unsigned GetStartPos() const { return start_; }
    void SetStartPos(unsigned pos) { start_ = pos; }
    unsigned GetEndPos() const { return end_; }
    void SetEndPos(unsigned pos) { end_ = pos; }
    bool IsInUse() const { return type_ != CELL_MARK_NONE; }

private:
    CellMark type_ = CELL_MARK_NONE;
    unsigned start_ = 0;
    unsigned end_ = 0;
};
