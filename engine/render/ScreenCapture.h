// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Screen capture and the system message box.
// Main thread only.
#include <functional>
#include <string>

namespace eng {

// Captures the next frame the current renderer draws into a PNG. A relative `fileName` goes
// into the writable directory. The completion runs on the main thread with the outcome and the
// full path; without a renderer it is told of the failure on a later frame.
void captureScreen(std::function<void(bool succeeded, const std::string& path)> completion,
                   const std::string& fileName);

// A dialog with `text` and `title` over the window (blocking until dismissed); without a
// window, a log line.
void showMessageBox(const std::string& text, const std::string& title);

}  // namespace eng
