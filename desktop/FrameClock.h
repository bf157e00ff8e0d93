// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The window's frame deadlines on a performance counter: frame n is due at
// start + n * interval, computed from the frame count so no rounding accumulates (60 frames a
// second on average, with no drift, whatever the counter's frequency). A frame that starts
// late is absorbed by the next deadline; one that starts more than a whole interval late (a
// dragged window, a debugger, a long load) restarts the schedule from now, so the loop never
// races through a burst of frames to catch up.
#include <cstdint>

namespace host {

class FrameClock {
public:
    FrameClock(uint64_t frequency, double interval) : frequency_(frequency), interval_(interval) {}
    void start(uint64_t now);
    // The counter value at which the next frame is due.
    uint64_t nextDeadline() const { return deadline(frame_ + 1); }
    // The next frame begins at `now`. Returns true when the schedule was restarted (a stall).
    bool frameStarted(uint64_t now);
    double interval() const { return interval_; }
    uint64_t ticksPerFrame() const {
        return static_cast<uint64_t>(static_cast<double>(frequency_) * interval_);
    }

private:
    uint64_t deadline(uint64_t frame) const;

    uint64_t frequency_;
    double interval_;
    uint64_t base_ = 0;   // counter value of frame 0 of the current schedule
    uint64_t frame_ = 0;  // frames begun since base_
};

}  // namespace host
