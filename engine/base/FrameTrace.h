// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A per-frame account of where the main thread's time went, for chasing late frames.
// Off unless NOTEBLITZ_FRAME_TRACE is set in the environment; when off every call costs one
// test of a flag. The host closes each frame (`endFrame`) and prints the account of the
// frames that were slow (see desktop/Host.cpp and docs/HOST.md).
//
//   NOTEBLITZ_FRAME_TRACE=<ms>   print the frames whose work took at least <ms> or that
//                                were late; 0 prints every frame
//
// Callable from any thread; only the main thread's notes are kept (a worker's time belongs to
// no frame).

#include <string>

namespace eng::frametrace {

bool enabled();
// The NOTEBLITZ_FRAME_TRACE value: frames whose work took at least this long are printed.
double thresholdMs();
// For tests: switches tracing on or off whatever the environment says.
void setEnabled(bool on);
// Adds `ms` to the frame's entry `what` (entries of one name add up; `what` must outlive the
// frame: a string literal, or pass `detail` for a name made at run time, such as a file).
void note(const char* what, double ms, const std::string& detail = {});
// The frame's entries ("what ms, what ms, ...", largest first, those under 0.1 ms left out)
// and a fresh start for the next frame.
std::string endFrame();
double nowMs();

// Notes the time from its construction to its destruction.
class Scope {
public:
    explicit Scope(const char* what) : what_(what), start_(enabled() ? nowMs() : -1) {}
    Scope(const char* what, std::string detail) : Scope(what) {
        if (start_ >= 0) detail_ = std::move(detail);
    }
    ~Scope() {
        if (start_ >= 0) note(what_, nowMs() - start_, detail_);
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

private:
    const char* what_;
    double start_;
    std::string detail_;
};

}  // namespace eng::frametrace
