// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The 88 piano keys by name, lowest first, and the letters of the score notation.
//
// The order of the names is part of the notation: a written name matches the first entry
// that begins with it, so "C" means the lowest C and an empty name means the lowest key.

#include <cstddef>
#include <string>

namespace KMusicNoteTable {

constexpr int kNoteCount = 88;

// Name of key `index` (0 = "A-3", 39 = "c1", 87 = "c5"); asserts the index is in range.
const char* GetName(int index);

// Position of the first key whose name begins with the `length` bytes at `name`, or -1.
int FindNote(const char* name, size_t length);

// The sample a note name (or a rest letter inside a group) stands for: "res/music/<name>.mp3".
std::string AssetPath(const char* name, size_t length);

// Ticks of a duration letter H..P (256 down to 1); 0 for any other character.
int DurationTicks(char c);
// Ticks of a rest letter Q..Y (256 down to 1); 0 for any other character.
int RestTicks(char c);
inline bool IsRestLetter(char c) {
    return c >= 'Q' && c <= 'Y';
}

}  // namespace KMusicNoteTable
