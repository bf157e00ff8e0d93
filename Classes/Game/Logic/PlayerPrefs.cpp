// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Logic/PlayerPrefs.h"

#include <algorithm>
#include <cmath>

#include "Game/Core/music/KNoteOutput.h"
#include "engine/audio/SimpleAudio.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/storage/Settings.h"

namespace PlayerPrefs {

namespace {

// Holds the player's settings in memory, and checks, applies and saves changes to them. The first
// access loads them from the settings store, with defaults in place of column keys that cannot be
// used. The setters then update this cached copy, pass the value to the part of the game it
// concerns and write it through with a flush. apply reads the store again and pushes out the
// volumes, the frame rate display and the screen mode.
Values g_values;
bool g_loaded = false;
FullscreenHook g_fullscreen;

constexpr std::array<const char*, kColumns> kArrows{"Left", "Down", "Up", "Right"};
constexpr std::array<const char*, kColumns> kPadButtons{"Pad X", "Pad A", "Pad Y", "Pad B"};
// Keys that already mean something on a desktop: pause, the back key, full screen, the menus.
constexpr const char* kReserved[] = {"P",         "Space",    "Escape",   "Backspace", "Return",   "Keypad Enter", "F11",
                                     "Tab",       "AC Back",  "Pad Start", "Pad Back", "Left Alt", "Right Alt"};

float clampVolume(float v) {
    // std::clamp would let a NaN through, so a non-finite value, infinities included, becomes full
    // volume.
    return std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 1.f;
}

std::string keyStoreName(int column) {
    return kKeyPrefix + std::to_string(column);
}

void load() {
    eng::Settings& s = eng::Settings::instance();
    Values v;
    v.noteVolume = clampVolume(s.getFloat(kNoteVolumeKey, 1.f));
    v.effectsVolume = clampVolume(s.getFloat(kEffectsVolumeKey, 1.f));
    v.fullscreen = s.getBool(kFullscreenKey, false);
    v.showFrameRate = s.getBool(kFrameRateKey, false);
    // A stored binding that clashes with an earlier column or a reserved key (an edited file)
    // falls back to the default, so every column keeps a key of its own.
    const Values defaults;
    for (int c = 0; c < kColumns; ++c) {
        const std::string key = s.getString(keyStoreName(c), defaults.keys[c]);
        bool usable = !key.empty();
        for (const char* r : kReserved) usable = usable && key != r;
        for (int other = 0; other < kColumns; ++other) {
            if (other == c) continue;
            // A column may be bound to its own arrow or pad button but not to another's, because
            // columnForKey accepts those alternates whatever key is bound.
            usable = usable && key != kArrows[other] && key != kPadButtons[other];
            if (other < c) usable = usable && key != v.keys[other];
        }
        if (!usable)
            eng::logWarn("settings: column key \"%s\" for column %d cannot be used; keeping %s", key.c_str(),
                         c + 1, defaults.keys[c].c_str());
        // The default may itself be taken: if column 0 has stored column 1's default, column 1
        // still receives it here, and the second pass then changes column 1 to "Down".
        v.keys[c] = usable ? key : defaults.keys[c];
    }
    // A default key taken by an earlier stored binding: give this column its default only if
    // free, otherwise leave it to its arrow and pad alternates.
    for (int c = 0; c < kColumns; ++c)
        for (int other = 0; other < c; ++other)
            if (v.keys[c] == v.keys[other]) v.keys[c] = kArrows[c];
    g_values = v;
    g_loaded = true;
}

void ensureLoaded() {
    if (!g_loaded) load();
}

void store(const std::function<void(eng::Settings&)>& write) {
    eng::Settings& s = eng::Settings::instance();
    write(s);
    s.flush();
}

}  // namespace

const Values& current() {
    ensureLoaded();
    return g_values;
}

void reload() {
    load();
}

int columnForKey(const std::string& key) {
    ensureLoaded();
    if (key.empty()) return -1;
    for (int c = 0; c < kColumns; ++c)
        if (g_values.keys[c] == key || key == kArrows[c] || key == kPadButtons[c]) return c;
    return -1;
}

std::array<std::string, 2> alternatesOf(int column) {
    if (column < 0 || column >= kColumns) return {};
    return {kArrows[column], kPadButtons[column]};
}

bool rebind(int column, const std::string& key, std::string* why) {
    ensureLoaded();
    auto refuse = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    if (column < 0 || column >= kColumns) return refuse("no such column");
    if (key.empty()) return refuse("that key has no name");
    for (const char* r : kReserved)
        if (key == r) return refuse(key + " is taken by the game");
    // The lookup covers arrows and pad buttons as well as bound keys: "Left" for column 2 finds
    // owner 0 and is refused, with the message naming column 1 because it counts from 1.
    const int owner = columnForKey(key);
    // Also true for the column's own arrow or pad button: these already play it, so the bound key
    // stays and nothing is saved.
    if (owner == column) return true;
    if (owner >= 0) return refuse(key + " already plays column " + std::to_string(owner + 1));
    g_values.keys[column] = key;
    store([&](eng::Settings& s) { s.setString(keyStoreName(column), key); });
    return true;
}

void setNoteVolume(float volume) {
    ensureLoaded();
    // Clamped once, so the cached copy, the note output and the store all get the same number.
    g_values.noteVolume = clampVolume(volume);
    KNoteOutput::setNoteVolume(g_values.noteVolume);
    store([](eng::Settings& s) { s.setFloat(kNoteVolumeKey, g_values.noteVolume); });
}

void setEffectsVolume(float volume) {
    ensureLoaded();
    g_values.effectsVolume = clampVolume(volume);
    eng::SimpleAudio::instance().setEffectsVolume(g_values.effectsVolume);
    store([](eng::Settings& s) { s.setFloat(kEffectsVolumeKey, g_values.effectsVolume); });
}

void setFullscreen(bool on) {
    ensureLoaded();
    g_values.fullscreen = on;
    store([on](eng::Settings& s) { s.setBool(kFullscreenKey, on); });
    // With no hook set the choice is only cached and saved; a later apply hands it over once there
    // is a hook.
    if (g_fullscreen) g_fullscreen(on);
}

void setShowFrameRate(bool on) {
    ensureLoaded();
    g_values.showFrameRate = on;
    eng::Director::getInstance()->setDisplayStats(on);
    store([on](eng::Settings& s) { s.setBool(kFrameRateKey, on); });
}

void apply() {
    load();
    KNoteOutput::setNoteVolume(g_values.noteVolume);
    eng::SimpleAudio::instance().setEffectsVolume(g_values.effectsVolume);
    eng::Director::getInstance()->setDisplayStats(g_values.showFrameRate);
    if (g_fullscreen) g_fullscreen(g_values.fullscreen);
}

void setFullscreenHook(FullscreenHook hook) {
    // Setting the hook does not call it, so it must be in place before apply for the stored screen
    // mode to be passed on.
    g_fullscreen = std::move(hook);
}

}  // namespace PlayerPrefs
