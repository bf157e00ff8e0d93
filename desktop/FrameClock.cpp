// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/FrameClock.h"

#include <cmath>

namespace host {

void FrameClock::start(uint64_t now) {
    base_ = now;
    frame_ = 0;
}

uint64_t FrameClock::deadline(uint64_t frame) const {
    // Exact in a double up to ~1e15 ticks: years of frames at a nanosecond counter.
    return base_ + static_cast<uint64_t>(std::llround(static_cast<double>(frame) *
                                                      static_cast<double>(frequency_) * interval_));
}

bool FrameClock::frameStarted(uint64_t now) {
    const uint64_t due = deadline(frame_ + 1);
    if (now > due && now - due > ticksPerFrame()) {
        start(now);
        return true;
    }
    ++frame_;
    return false;
}

}  // namespace host
