// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KMusicBlock.h"

#include <algorithm>

#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/KMusicPlayer.h"

namespace {

// One cell from now, or the whole list in rhythm. Shared by the touch cells and the moved
// accompaniment, which play the same way.
void playList(const std::vector<KMusicCell*>& cells, KMusicPlayer* player, int index, const float* gain) {
    if (index == -1) {
        // No reset here: a cell still sounding from an earlier tap keeps its state until the
        // player retires it.
        int start = 0;
        for (KMusicCell* cell : cells) {
            cell->SetStartTime(start);
            start += cell->GetTime();
            if (gain) cell->setGain(*gain);
            player->AddCell(cell);
        }
        return;
    }
    if (index < 0 || index >= static_cast<int>(cells.size())) return;
    KMusicCell* cell = cells[static_cast<size_t>(index)];
    // A cell played alone sounds at once, even if an earlier whole-block play left it a start
    // time further into the block.
    cell->SetStartTime(0);
    cell->Reset();
    if (gain) cell->setGain(*gain);
    player->AddCell(cell);
}

}  // namespace

void KMusicBlock::AddCell(KMusicCell* cell) {
    cells_.push_back(cell);
}

void KMusicBlock::AddAccompanyCell(const std::vector<KMusicCell*>& cells) {
    for (KMusicCell* cell : cells) {
        cell->SetDelayFromParent(0);
        accompany_.push_back(cell);
    }
}

int KMusicBlock::GetBlockTime() const {
    int ticks = 0;
    for (const KMusicCell* cell : cells_) ticks += cell->GetTime();
    return ticks;
}

void KMusicBlock::SetBlockID(int id) {
    for (KMusicCell* cell : cells_) cell->SetBlockID(id);
}

bool KMusicBlock::CheckStopMark() const {
    return !cells_.empty() &&
           std::all_of(cells_.begin(), cells_.end(), [](const KMusicCell* c) { return c->IsStopCells(); });
}

int KMusicBlock::Play(KMusicPlayer* player, int index) {
    playList(cells_, player, index, nullptr);
    return 0;
}

int KMusicBlock::PlayWithGain(KMusicPlayer* player, int index, float gain) {
    playList(cells_, player, index, &gain);
    return 0;
}

int KMusicBlock::PlayAccompany(KMusicPlayer* player, int index) {
    return PlayAccompanyWithGain(player, index, 1.0f);
}

int KMusicBlock::PlayAccompanyWithGain(KMusicPlayer* player, int index, float gain) {
    playList(accompany_, player, index, &gain);
    return 0;
}
