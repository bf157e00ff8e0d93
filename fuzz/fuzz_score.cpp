// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Score texts come from the music table, which song authors edit by hand: any byte string
// must parse or fail cleanly, and a failure must hand nothing back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/KMusicMark.h"
#include "Game/Core/music/ScoreCheck.h"
#include "engine/base/Log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        eng::setLogLevel(eng::LogLevel::Warn);
        return true;
    }();
    (void)quiet;

    std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<KMusicCell*> cells;
    std::vector<KMusicMark*> marks;
    bool ok = KMusicBlockBuilder::parseMusicCells(text, cells, marks);
    if (!ok && (!cells.empty() || !marks.empty())) std::abort();
    // The author's strict reading never passes what the game refuses, counts the same cells,
    // and places every problem and cell inside the text.
    std::vector<ScoreIssue> issues;
    ScoreShape shape;
    const bool strict = checkScore(text, issues, &shape);
    if (strict && (!ok || shape.cellOffsets.size() != cells.size())) std::abort();
    for (const ScoreIssue& issue : issues)
        if (issue.offset > text.size() || issue.message.empty()) std::abort();
    for (size_t offset : shape.cellOffsets)
        if (offset >= text.size()) std::abort();
    for (const KMusicMark* m : marks)
        if (m->GetStartPos() > cells.size() || m->GetEndPos() > cells.size()) std::abort();
    KMusicBlockBuilder::releaseCells(cells);
    KMusicBlockBuilder::releaseMarks(marks);

    // The same text as a whole section, split at the first '|' into touch and accompaniment,
    // so attachment and block building see arbitrary cells and marks too.
    size_t bar = text.find('|');
    std::string touch = text.substr(0, bar);
    std::string accompany = bar == std::string::npos ? std::string() : text.substr(bar + 1);
    KMusicBlockBuilder builder;
    if (builder.ParseMusicBlocks(touch, accompany)) {
        std::vector<KMusicBlock*> blocks;
        builder.BuildBlockList(blocks, 32);
        size_t covered = 0;
        for (const KMusicBlock* b : blocks) covered += static_cast<size_t>(b->GetCellCount());
        if (covered != builder.GetTouchCells().size()) std::abort();
    }
    return 0;
}
