// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Frame times for --stats and the frame benchmark. A frame's time runs from the start of its
// iteration of the host loop to the start of the next one: in the window that is the paced
// period (work plus the wait for the deadline), headless it is the frame's own cost. The first
// frame (start-up, the first screen built) and frames not drawn (in the background) are not
// recorded.
//
// late: frames longer than one interval (1/60 s). A paced frame gets `lateSlack` seconds of
// grace, since a deadline clock wakes a few tens of microseconds either side of its deadline;
// headless frames get none.
#include <string>
#include <vector>

namespace host {

struct FrameSummary {
    long frames = 0;
    double seconds = 0;
    double fps = 0;
    double p50Ms = 0, p99Ms = 0, maxMs = 0;
    long late = 0;
};

class FrameStats {
public:
    FrameStats(double interval, double lateSlack) : interval_(interval), slack_(lateSlack) {}
    void record(double seconds) { times_.push_back(seconds); }
    FrameSummary summary() const;
    // frames=<n> seconds=<s> fps=<f> p50_ms=<x> p99_ms=<y> max_ms=<z> late=<n>
    std::string line() const;
    const std::vector<double>& times() const { return times_; }

private:
    double interval_;
    double slack_;
    std::vector<double> times_;
};

// The q-quantile (0..1) of `values` by the nearest rank; 0 for none.
double quantile(std::vector<double> values, double q);

}  // namespace host
