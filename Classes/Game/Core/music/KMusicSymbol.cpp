// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KMusicSymbol.h"

#include <string>

#include "Game/Core/music/KMusicNoteTable.h"

bool KMusicSymbol::IsBeginWith(const char* begin, const char* end) {
    return KMusicNoteTable::FindNote(begin, static_cast<size_t>(end - begin)) >= 0;
}

const char* KMusicSymbol::Parse(const char* begin, const char* end) {
    size_t length = static_cast<size_t>(end - begin);
    int index = KMusicNoteTable::FindNote(begin, length);
    if (index < 0) return nullptr;
    // The samples are named after the table, so a short written name ("C", or nothing at all)
    // sounds the key it resolved to.
    const char* name = KMusicNoteTable::GetName(index);
    path_ = KMusicNoteTable::AssetPath(name, std::char_traits<char>::length(name));
    isRest_ = false;
    return end;
}

const char* KMusicSymbol::parseStopMark(const char* begin, const char* end) {
    if (end - begin != 1 || !KMusicNoteTable::IsRestLetter(*begin)) return nullptr;
    path_ = KMusicNoteTable::AssetPath(begin, 1);
    isRest_ = true;
    return end;
}
