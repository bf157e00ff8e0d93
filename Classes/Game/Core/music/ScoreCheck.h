// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A strict reading of one score text, for authors: what the game's parser
// (KMusicBlockBuilder::parseMusicCells) would accept silently but an author almost certainly
// did not mean, with the offset where it starts.
//
// The game's parser stays as it is, so every stored song plays exactly as before; this check
// runs beside it (the tool, test-play, the shelf and the battle's entry) and never changes a
// result. Everything it calls an error either fails the game's parser or plays something other
// than what is written (a note of 0 ticks for "c2[Z]", a rest for "c1[K]Q", a mark that never
// closes and so forms no tile). Warnings are for what plays as written but is probably a slip.
//
// Offsets count bytes of the text as given, white space included, so a caller can turn them
// into a line and column of its file.

#include <string>
#include <vector>

struct ScoreIssue {
    bool error = true;     // false: a warning
    size_t offset = 0;     // where the problem starts in the text
    std::string message;   // what was found and what was expected
};

// Where a mark of the text opens and which cells it spans (end exclusive), in the cell
// numbering of the game's parser.
struct ScoreMark {
    int type = 0;          // the opener's digit: 1, 2, 3, 5 or 6
    size_t offset = 0;     // of the opener
    unsigned start = 0;
    unsigned end = 0;      // 0 while never closed
    bool nested = false;   // opened inside an open mark of a type other than 1
};

struct ScoreShape {
    std::vector<size_t> cellOffsets;   // one per cell, the offset of its first character
    std::vector<ScoreMark> marks;      // in the order they were opened
};

// Appends the problems of `text` to `out` and returns whether it holds no error. `shape`
// (optional) receives where the cells and marks are.
bool checkScore(const std::string& text, std::vector<ScoreIssue>& out, ScoreShape* shape = nullptr);

// Line and column (both 1-based, columns in bytes) of `offset` in `text`.
void scoreLineColumn(const std::string& text, size_t offset, int* line, int* column);
