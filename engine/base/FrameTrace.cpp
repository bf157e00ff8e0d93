// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/base/FrameTrace.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "engine/base/MainThread.h"

namespace eng::frametrace {

namespace {

// Adds up named time spans for the main thread and turns them into one line of text per frame.
// note() merges spans into g_entries by name, and endFrame() takes the list, sorts it and formats
// it. The entries have no lock; note() keeps other threads out by returning early.
struct Entry {
    std::string what;
    double ms = 0;
    int count = 0;
};

const char* g_setting = std::getenv("NOTEBLITZ_FRAME_TRACE");
// Any non-empty value turns tracing on, so "0" does too, with a threshold of 0.
bool g_on = g_setting && *g_setting;
std::vector<Entry> g_entries;

}  // namespace

bool enabled() { return g_on; }
double thresholdMs() { return g_setting ? std::atof(g_setting) : 0.0; }
void setEnabled(bool on) {
    g_on = on;
    g_entries.clear();
}

double nowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void note(const char* what, double ms, const std::string& detail) {
    // What workers do belongs to no frame (and the entries are the main thread's alone).
    if (!g_on || !MainThread::isMainThread()) return;
    std::string name = what;
    if (!detail.empty()) name += " " + detail;
    // Two notes of 2 ms for "load" with detail "a.png" become one entry, "load a.png", of 4 ms and
    // count 2.
    for (Entry& e : g_entries) {
        if (e.what == name) {
            e.ms += ms;
            ++e.count;
            return;
        }
    }
    g_entries.push_back({std::move(name), ms, 1});
}

std::string endFrame() {
    std::vector<Entry> entries;
    entries.swap(g_entries);
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.ms > b.ms; });
    std::string out;
    for (const Entry& e : entries) {
        // The cut applies to the sum: three notes of 0.04 ms make 0.12 and print as "0.1 (x3)".
        if (e.ms < 0.1) continue;
        char buf[64];
        if (e.count > 1)
            std::snprintf(buf, sizeof buf, " %.1f (x%d)", e.ms, e.count);
        else
            std::snprintf(buf, sizeof buf, " %.1f", e.ms);
        if (!out.empty()) out += ", ";
        out += e.what + buf;
    }
    return out;
}

}  // namespace eng::frametrace
