// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Shared by the music tests: the reference score texts and an owner for parsed cells.

#include <string>
#include <vector>

#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/KMusicMark.h"

namespace musictest {

inline const char* const kTouch =
    "c2[K],d2[K];e2[K],c2[K];c2[K],d2[K];e2[K],c2[K];e2[K],f2[K];g2[J];e2[K],f2[K];g2[J];g2[L],a2[L],"
    "g2[L],f2[L];e2[K],c2[K];g2[L],a2[L],g2[L],f2[L];e2[K],c2[K];d2[K],g1[K];c2[J];d2[K],g1[K];c2[J];";
inline const char* const kAccompany =
    "c1[L],g1[KL];g1[J];c1[L],g1[KL];g1[J];c1[L],g1[KL];c1[L],e1[KL];c1[L],g1[KL];c1[L],e1[KL];"
    "(c1.f1.a1)[J];c1[L],g1[L],e1[K];(c1.f1.a1)[J];c1[L],g1[L],e1[K];g[L],b[L],f1[K];(c1.e1.g1)[J];"
    "g[L],b[L],f1[K];(c1.e1.g1)[J];";

// The cells and marks of one parsed text, released when the test ends.
struct Parsed {
    bool ok = false;
    std::string error;
    std::vector<KMusicCell*> cells;
    std::vector<KMusicMark*> marks;

    explicit Parsed(const std::string& text) {
        ok = KMusicBlockBuilder::parseMusicCells(text, cells, marks, &error);
    }
    ~Parsed() {
        KMusicBlockBuilder::releaseCells(cells);
        KMusicBlockBuilder::releaseMarks(marks);
    }
    Parsed(const Parsed&) = delete;
    Parsed& operator=(const Parsed&) = delete;

    int totalTicks() const {
        int sum = 0;
        for (const KMusicCell* c : cells) sum += c->GetTime();
        return sum;
    }
};

// "c1" for "res/music/c1.mp3", so expectations read like the score.
inline std::string noteOf(const KMusicSymbol& symbol) {
    const std::string& p = symbol.GetPath();
    const std::string head = "res/music/", tail = ".mp3";
    if (p.size() < head.size() + tail.size() || p.compare(0, head.size(), head) != 0) return "?" + p;
    return p.substr(head.size(), p.size() - head.size() - tail.size());
}

inline std::vector<std::string> notesOf(const KMusicCell& cell) {
    std::vector<std::string> out;
    for (const auto& s : cell.GetSymbols()) out.push_back(noteOf(*s) + (s->IsRest() ? "(rest)" : ""));
    return out;
}

}  // namespace musictest
