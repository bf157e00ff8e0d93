// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One sounding unit of a cell: a piano sample, or a silent rest standing in a group.

#include <string>

class KMusicSymbol {
public:
    KMusicSymbol() = default;

    // Parsing. Each takes the symbol's written name [begin, end).
    // A name matches when some note name begins with it (see KMusicNoteTable).
    static bool IsBeginWith(const char* begin, const char* end);
    // Sets the path from the matched note name; returns end, or null when nothing matches.
    const char* Parse(const char* begin, const char* end);
    // Accepts exactly one rest letter and makes this a silent rest; returns end, or null.
    const char* parseStopMark(const char* begin, const char* end);

    const std::string& GetPath() const { return path_; }
    bool IsRest() const { return isRest_; }

    // Playback. Defined with the note player, which reaches the mixer; only the gain is used.
    // A rest symbol sounds nothing. Always true.
    bool SimplePlay(float first, float second, float gain);
    bool SimplePlay();

private:
    std::string path_;     // "res/music/<name>.mp3"
    bool isRest_ = false;  // set by parseStopMark; a rest never reaches the mixer
};
