// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The battle's note player: the cells handed to it by tapped blocks, advanced every frame.
//
// Blocks only append cells (AddCell); the per-frame advance and the play styles belong to the
// playback side (UpdateTime and KMusicCell::Play), defined with the music manager.
//
// Thread contract: main thread only.

#include <vector>

class KMusicCell;

class KMusicPlayer {
public:
    KMusicPlayer() { cells_.reserve(1000); }  // AddCell during play must not allocate

    void SetBpm(int bpm) { bpm_ = bpm; }
    int GetBpm() const { return bpm_; }
    // Not owned; a cell may be added again while it is still in the list.
    void AddCell(KMusicCell* cell) { cells_.push_back(cell); }
    const std::vector<KMusicCell*>& GetCells() const { return cells_; }

    // Advances every cell by `seconds` and drops (after Reset) those that have sounded.
    void UpdateTime(float seconds);

private:
    int bpm_ = 0;
    [[maybe_unused]] int reserved1_ = 0;  // kept for the playback side
    [[maybe_unused]] int reserved2_ = 0;
    std::vector<KMusicCell*> cells_;
};
