// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KMusicNoteTable.h"

#include <cassert>
#include <cstring>

namespace KMusicNoteTable {
namespace {

// One octave per line, as a pianist reads them.
// clang-format off
const char* const kNames[kNoteCount] = {
    "A-3", "#A-3", "B-3",
    "C-2", "#C-2", "D-2", "#D-2", "E-2", "F-2", "#F-2", "G-2", "#G-2", "A-2", "#A-2", "B-2",
    "C-1", "#C-1", "D-1", "#D-1", "E-1", "F-1", "#F-1", "G-1", "#G-1", "A-1", "#A-1", "B-1",
    "c",   "#c",   "d",   "#d",   "e",   "f",   "#f",   "g",   "#g",   "a",   "#a",   "b",
    "c1",  "#c1",  "d1",  "#d1",  "e1",  "f1",  "#f1",  "g1",  "#g1",  "a1",  "#a1",  "b1",
    "c2",  "#c2",  "d2",  "#d2",  "e2",  "f2",  "#f2",  "g2",  "#g2",  "a2",  "#a2",  "b2",
    "c3",  "#c3",  "d3",  "#d3",  "e3",  "f3",  "#f3",  "g3",  "#g3",  "a3",  "#a3",  "b3",
    "c4",  "#c4",  "d4",  "#d4",  "e4",  "f4",  "#f4",  "g4",  "#g4",  "a4",  "#a4",  "b4",
    "c5",
};
// clang-format on

// Both letter scales halve from 8 beats down to 1/32 beat.
int scaleTicks(char c, char first) {
    int step = c - first;
    return step >= 0 && step <= 8 ? 256 >> step : 0;
}

}  // namespace

const char* GetName(int index) {
    assert(index >= 0 && index < kNoteCount);
    return kNames[index];
}

int FindNote(const char* name, size_t length) {
    if (length == 0) return 0;  // every entry begins with the empty name
    for (int i = 0; i < kNoteCount; ++i) {
        // A prefix match that never reads past the entry: an entry shorter than the name, or a
        // name carrying a NUL byte, does not match.
        if (std::strlen(kNames[i]) >= length && std::memcmp(kNames[i], name, length) == 0) return i;
    }
    return -1;
}

std::string AssetPath(const char* name, size_t length) {
    std::string path = "res/music/";
    path.append(name, length);
    path += ".mp3";
    return path;
}

int DurationTicks(char c) {
    return scaleTicks(c, 'H');
}
int RestTicks(char c) {
    return scaleTicks(c, 'Q');
}

}  // namespace KMusicNoteTable
