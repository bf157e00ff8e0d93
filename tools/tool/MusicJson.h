// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// JSON shapes shared by the song-author commands (score, song).

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

class KMusicCell;

namespace tool {

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// Writes the members of one cell: "flag", "time", "symbols", "rests", "links". The caller
// opens and closes the object, so it can add members of its own.
void writeCellMembers(JsonWriter& w, const KMusicCell& cell);

// Prints the buffer and a newline to stdout.
void printJson(const rapidjson::StringBuffer& buffer);

}  // namespace tool
