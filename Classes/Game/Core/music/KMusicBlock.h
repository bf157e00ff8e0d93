// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The music of one tile: the touch cells it plays, the mark that shaped it (null for a plain
// single-cell block) and, for a held tile, the accompaniment moved out of its cells so that
// the hold can sound it mark by mark.
//
// A block owns nothing: its cells and mark belong to the builder that made it, which also
// owns the block.

#include <vector>

class KMusicCell;
class KMusicMark;
class KMusicPlayer;

class KMusicBlock {
public:
    KMusicBlock() = default;

    void AddCell(KMusicCell* cell);
    // Moves accompaniment in: each cell now sounds on its own (delayFromParent 0) and keeps its
    // offset from its touch cell in delayTime.
    void AddAccompanyCell(const std::vector<KMusicCell*>& cells);

    std::vector<KMusicCell*> GetCells() const { return cells_; }
    std::vector<KMusicCell*> GetAccompanyCells() const { return accompany_; }
    int GetCellCount() const { return static_cast<int>(cells_.size()); }
    int GetAccompanyCount() const { return static_cast<int>(accompany_.size()); }
    int GetBlockTime() const;  // ticks

    KMusicMark* GetMark() const { return mark_; }
    void SetMark(KMusicMark* mark) { mark_ = mark; }
    void SetBlockID(int id);  // written into every cell

    // True when the block has cells and every one is a stop cell (nothing sounds).
    bool CheckStopMark() const;

    // Index in range: that cell alone, from now. Index -1: every cell, one after another at
    // their written durations. Any other index: nothing. Always 0.
    int Play(KMusicPlayer* player, int index);
    int PlayWithGain(KMusicPlayer* player, int index, float gain);
    // The same over the accompaniment list.
    int PlayAccompany(KMusicPlayer* player, int index);
    int PlayAccompanyWithGain(KMusicPlayer* player, int index, float gain);

private:
    std::vector<KMusicCell*> cells_;  // playing order
    KMusicMark* mark_ = nullptr;
    std::vector<KMusicCell*> accompany_;  // moved accompaniment, in order
};
