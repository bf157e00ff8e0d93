// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KMusicPlayer.h"

#include "Game/Core/music/KMusicCell.h"

void KMusicPlayer::UpdateTime(float seconds) {
    // Erasing from a vector with reserved room never allocates; the cell after a finished one
    // moves into its place and is visited next.
    for (size_t i = 0; i < cells_.size();) {
        KMusicCell* cell = cells_[i];
        if (cell->Play(seconds, bpm_)) {
            cell->Reset();
            cells_.erase(cells_.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}
