// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The desktop stand-in for the app's Java half: registers, through the engine's static-method
// facility, the methods of "com/brelom/util/NativeUtil" that the desktop can give, with
// desktop meanings. A method the desktop cannot give is not registered, so the native side
// sees it as missing.

#include <functional>
#include <string>

namespace host {

struct JavaSideOptions {
    // Shows a message box (title, text); the window backend supplies a real dialog.
    // Unset: the text goes to the log.
    std::function<void(const std::string& title, const std::string& text)> messageBox;
    // Poll the network interfaces every this many milliseconds; 0 disables polling.
    int networkPollMs = 2000;
};

void registerJavaSide(const JavaSideOptions& options);
// Stops the network poller (joins its thread). Safe to call twice.
void unregisterJavaSide();

// Exposed for tests.
namespace javaside {
std::string readDmi(const char* field);                    // /sys/class/dmi/id/<field>, trimmed
std::string osReleaseValue(const std::string& text, const std::string& key);
std::string languageFromLocale(const std::string& locale); // "de_DE.UTF-8" -> "de"; "C" -> ""
int networkTypeNow();                                       // 1 when a non-loopback interface is up
std::string picturesDirectory();                            // XDG pictures dir, created
std::string loadOrCreateUuid(const std::string& file);      // made once, kept durably
// Moves the decoded-note cache (res/ under the files directory, its place until now) to the
// cache directory; removes the old copy when it cannot be moved or the new one exists.
void moveNoteCache(const std::string& filesDir, const std::string& cacheDir);
}  // namespace javaside

}  // namespace host
