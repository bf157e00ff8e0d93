// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "tools/tool/MusicJson.h"

#include <cstdio>

#include "Game/Core/music/KMusicCell.h"

namespace tool {

// Turns music cells into JSON members through the caller's writer, and sends a finished buffer to
// stdout; nothing is printed before printJson is called.
void writeCellMembers(JsonWriter& w, const KMusicCell& cell) {
    w.Key("flag");
    w.Int(cell.GetPlayFlag());
    w.Key("time");
    w.Int(cell.GetTime());
    w.Key("symbols");
    w.StartArray();
    for (const auto& s : cell.GetSymbols())
        w.String(s->GetPath().c_str(), static_cast<rapidjson::SizeType>(s->GetPath().size()));
    w.EndArray();
    w.Key("rests");
    w.StartArray();
    // Walks the symbols in the same order as above, so entry i of both arrays tells of one symbol.
    for (const auto& s : cell.GetSymbols()) w.Bool(s->IsRest());
    w.EndArray();
    w.Key("links");
    w.StartArray();
    for (int link : cell.GetLinks()) w.Int(link);
    w.EndArray();
}

void printJson(const rapidjson::StringBuffer& buffer) {
    std::fwrite(buffer.GetString(), 1, buffer.GetSize(), stdout);
    std::fputc('\n', stdout);
    // Without the flush, a redirected stdout could keep the line buffered until exit.
    std::fflush(stdout);
}

}  // namespace tool
