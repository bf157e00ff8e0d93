// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/FrameStats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace host {

// Reduces the recorded frame times to totals and percentiles: line() prints what summary()
// computes, and quantile() sorts its own copy, so the times stay in recorded order.
double quantile(std::vector<double> values, double q) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    // Ranks count from 1: with 10 values, q 0.50 gives rank 5 (index 4) and q 0.99 rounds 9.9 up
    // to rank 10 (index 9).
    const double rank = std::ceil(q * static_cast<double>(values.size()));
    // A q of 0 gives rank 0, and subtracting 1 from that as a size_t would wrap.
    const size_t index = rank < 1 ? 0 : static_cast<size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

FrameSummary FrameStats::summary() const {
    FrameSummary s;
    s.frames = static_cast<long>(times_.size());
    for (double t : times_) {
        s.seconds += t;
        s.maxMs = std::max(s.maxMs, t * 1000.0);
        if (t > interval_ + slack_) ++s.late;
    }
    // With nothing recorded the sum is 0, so fps stays 0 instead of dividing by zero.
    s.fps = s.seconds > 0 ? static_cast<double>(s.frames) / s.seconds : 0;
    s.p50Ms = quantile(times_, 0.50) * 1000.0;
    s.p99Ms = quantile(times_, 0.99) * 1000.0;
    return s;
}

std::string FrameStats::line() const {
    const FrameSummary s = summary();
    char buf[256];
    std::snprintf(buf, sizeof buf,
                  "frames=%ld seconds=%.3f fps=%.3f p50_ms=%.3f p99_ms=%.3f max_ms=%.3f late=%ld", s.frames,
                  s.seconds, s.fps, s.p50Ms, s.p99Ms, s.maxMs, s.late);
    return buf;
}

}  // namespace host
