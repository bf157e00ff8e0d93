// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "engine/scene/KeyNames.h"

#include <mutex>
#include <vector>

namespace eng {

namespace {

// Maps key names to integer codes and back through one process-wide vector, where a name's index
// plus kKeyNamedBase is its code. Both lookups hold the same mutex, and entries are only appended,
// so a code keeps its meaning.
std::mutex& namesLock() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& names() {
    static std::vector<std::string> n;
    return n;
}

}  // namespace

KeyCode keyCodeForName(const std::string& name) {
    if (name.empty()) return -1;
    std::lock_guard<std::mutex> lock(namesLock());
    std::vector<std::string>& all = names();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == name) return kKeyNamedBase + static_cast<KeyCode>(i);
    // With two names stored, a new one takes index 2 and code 1002.
    all.push_back(name);
    return kKeyNamedBase + static_cast<KeyCode>(all.size() - 1);
}

std::string keyNameOf(KeyCode code) {
    std::lock_guard<std::mutex> lock(namesLock());
    const std::vector<std::string>& all = names();
    if (code < kKeyNamedBase || static_cast<size_t>(code - kKeyNamedBase) >= all.size()) return {};
    return all[static_cast<size_t>(code - kKeyNamedBase)];
}

}  // namespace eng
