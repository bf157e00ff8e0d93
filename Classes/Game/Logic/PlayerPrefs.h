// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The player's own choices on a desktop: how loud the notes and the effects are, which keys play
// the four columns, full screen, and the frame-rate display. Kept in the settings store (each
// change flushed at once) and applied at start-up.
//
// Keys are named as the host names them (see engine/scene/KeyNames.h). Each column has one key
// the player may rebind (default D F J K) and fixed alternates that always play it: the arrow
// keys Left Down Up Right and the controller's face buttons X A Y B (laid out like the arrows).
//
// Thread contract: main thread only.

#include <array>
#include <functional>
#include <string>

namespace PlayerPrefs {

constexpr int kColumns = 4;

struct Values {
    float noteVolume = 1.f;     // 0..1, scales every note
    float effectsVolume = 1.f;  // 0..1, the engine's sound facility
    std::array<std::string, kColumns> keys{"D", "F", "J", "K"};
    bool fullscreen = false;
    bool showFrameRate = false;
};

// Settings-store keys.
constexpr const char* kNoteVolumeKey = "prefNoteVolume";
constexpr const char* kEffectsVolumeKey = "prefEffectsVolume";
constexpr const char* kKeyPrefix = "prefColumnKey";  // + column 0..3
constexpr const char* kFullscreenKey = "prefFullscreen";
constexpr const char* kFrameRateKey = "prefShowFrameRate";

// The values in the store (loaded on first use; bad or missing values give the defaults).
const Values& current();
// Reads the store again (after the host moved it, tests).
void reload();

// The column a key plays (its own binding or a fixed alternate), or -1.
int columnForKey(const std::string& key);
// The fixed alternates of a column ("Left", "Pad X").
std::array<std::string, 2> alternatesOf(int column);
// Binds `key` to `column`. Refused (false, with the reason in `why`) when another column plays
// that key already, or the key has a meaning of its own (pause, back, full screen, menus).
// Binding a column to the key it has is accepted and changes nothing.
bool rebind(int column, const std::string& key, std::string* why = nullptr);

void setNoteVolume(float volume);
void setEffectsVolume(float volume);
void setFullscreen(bool on);  // also asks the host to switch (see fullscreenHook)
void setShowFrameRate(bool on);

// Applies everything that takes effect outside the store: volumes, the frame-rate display and
// full screen. The host calls it once the game is up.
void apply();

// The host's switch for full screen; without one the choice is only stored.
using FullscreenHook = std::function<void(bool on)>;
void setFullscreenHook(FullscreenHook hook);

}  // namespace PlayerPrefs
