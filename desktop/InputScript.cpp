// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "desktop/HostBackend.h"
#include "engine/platform/FileUtil.h"
#include "engine/scene/EventDispatcher.h"

namespace host {

namespace {

// Accepts the token only if strtol consumes all of it: "12x" leaves end at 'x' and is refused.
// errno is cleared first because strtol sets it on overflow but never resets it, so an old error
// would reject a good number. On failure out keeps its value.
bool toLong(const std::string& s, long& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

// Works like toLong, with one more check: strtof reads "nan" and "inf" without setting errno, so
// isfinite is what keeps them out of the touch coordinates.
bool toFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const float v = std::strtof(s.c_str(), &end);
    if (errno != 0 || *end != '\0' || !std::isfinite(v)) return false;
    out = v;
    return true;
}

}  // namespace

// Events gather in a local list that replaces out only after the last line has passed, so a bad
// line leaves the caller's events as they were. Text with nothing but comments succeeds with an
// empty script.
bool parseInputScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>& out,
                      std::string& error) {
    std::vector<ScriptEvent> events;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // Cutting before the split keeps the field counts below exact: "5 key 6 # back" yields
        // three fields. It also means the '#' key cannot be given by that character.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;) f.push_back(w);
        if (f.empty()) continue;

        // Always returns false, so a caller can set the message and leave in one statement. lineNo
        // also counts blank and comment lines and so matches an editor's numbering.
        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(lineNo) + ": " + what;
            return false;
        };
        ScriptEvent ev;
        ev.line = lineNo;
        if (!toLong(f[0], ev.frame) || ev.frame < 0) return fail("frame must be a number >= 0, not \"" + f[0] + "\"");
        if (f.size() < 2) return fail("missing event kind (down, move, up, key, press, release, background or foreground)");
        const std::string& kind = f[1];
        if (kind == "press" || kind == "release") {
            if (f.size() < 3) return fail("expected: FRAME " + kind + " KEY (an SDL key name)");
            // Key names may hold spaces ("Left Shift", "Keypad Enter").
            std::string keyName = f[2];
            // The split dropped the spaces, so the words are joined again with one each: "Left",
            // "Shift" becomes "Left Shift". Stray words after a key name therefore end up in the
            // name and fail the lookup.
            for (size_t i = 3; i < f.size(); ++i) keyName += " " + f[i];
            ev.sdlKey = SDL_GetKeyFromName(keyName.c_str());
            if (ev.sdlKey == SDLK_UNKNOWN) return fail("unknown key name \"" + keyName + "\" (SDL key names: Escape, D, Space, Left)");
            ev.kind = kind == "press" ? ScriptEvent::Kind::Press : ScriptEvent::Kind::Release;
        } else if (kind == "background" || kind == "foreground") {
            if (f.size() != 2) return fail("expected: FRAME " + kind);
            ev.kind = kind == "background" ? ScriptEvent::Kind::Background : ScriptEvent::Kind::Foreground;
        } else if (kind == "key") {
            long code = 0;
            if (f.size() != 3) return fail("expected: FRAME key CODE");
            if (!toLong(f[2], code) || code < 0 || code > 100000) return fail("bad key code \"" + f[2] + "\"");
            ev.kind = ScriptEvent::Kind::Key;
            ev.key = static_cast<eng::KeyCode>(code);
        } else if (kind == "down" || kind == "move" || kind == "up") {
            if (f.size() != 5) return fail("expected: FRAME " + kind + " ID X Y");
            long id = 0;
            // The upper bound also makes the later cast from long to int lossless.
            if (!toLong(f[2], id) || id < 0 || id > 1000000) return fail("bad touch id \"" + f[2] + "\"");
            if (!toFloat(f[3], ev.x)) return fail("bad X \"" + f[3] + "\"");
            if (!toFloat(f[4], ev.y)) return fail("bad Y \"" + f[4] + "\"");
            ev.id = static_cast<int>(id);
            ev.kind = kind == "down" ? ScriptEvent::Kind::Down
                      : kind == "move" ? ScriptEvent::Kind::Move
                                       : ScriptEvent::Kind::Up;
        } else {
            return fail("unknown event kind \"" + kind + "\" (down, move, up, key, press, release, background or foreground)");
        }
        events.push_back(ev);
    }
    out = std::move(events);
    return true;
}

// The path doubles as the script's name, so parse errors start with it, as in "demo.txt:3: ".
bool loadInputScript(const std::string& path, std::vector<ScriptEvent>& out, std::string& error) {
    // A command-line path: relative to the working directory, not to the resource search paths.
    std::string text;
    if (eng::readRegularFile(path, eng::kInputScriptFileLimit, text, &error) != eng::FileReadStatus::Ok) {
        error = "cannot read the input script: " + error;
        return false;
    }
    return parseInputScript(text, path, out, error);
}

// queueFrame stops at the first later event, so it needs ascending frames. The sort must be
// stable: a down and an up both on frame 5 have to stay in line order.
InputScriptPlayer::InputScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {
    std::stable_sort(events_.begin(), events_.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
}

// next_ only moves forward, so an event is delivered once. With events at frames 3, 5 and 9, a
// first call for frame 5 delivers two and leaves the third.
void InputScriptPlayer::queueFrame(long frame, eng::EventDispatcher& dispatcher, HostBackend* backend) {
    // Events of frames already passed (a script starting below the first frame asked) go now.
    while (next_ < events_.size() && events_[next_].frame <= frame) {
        // The cursor advances before the kind is looked at, so events skipped for lack of a
        // backend still count towards finished().
        const ScriptEvent& ev = events_[next_++];
        switch (ev.kind) {
            case ScriptEvent::Kind::Down: dispatcher.queueTouch(eng::TouchPhase::Began, ev.id, {ev.x, ev.y}); break;
            case ScriptEvent::Kind::Move: dispatcher.queueTouch(eng::TouchPhase::Moved, ev.id, {ev.x, ev.y}); break;
            case ScriptEvent::Kind::Up: dispatcher.queueTouch(eng::TouchPhase::Ended, ev.id, {ev.x, ev.y}); break;
            case ScriptEvent::Kind::Key: dispatcher.queueKey(ev.key, false); break;
            case ScriptEvent::Kind::Press:
            case ScriptEvent::Kind::Release: {
                if (!backend) break;
                // Zeroing the event leaves its repeat field at 0, so a scripted press does not
                // look like keyboard auto-repeat.
                SDL_Event e{};
                e.type = ev.kind == ScriptEvent::Kind::Press ? SDL_KEYDOWN : SDL_KEYUP;
                e.key.timestamp = SDL_GetTicks();
                e.key.windowID = backend->windowId();
                e.key.state = ev.kind == ScriptEvent::Kind::Press ? SDL_PRESSED : SDL_RELEASED;
                e.key.keysym.sym = ev.sdlKey;
                e.key.keysym.scancode = SDL_GetScancodeFromKey(ev.sdlKey);
                // Modifiers are not tracked between events: "D" pressed while a scripted "Left
                // Shift" is down still carries no shift flag.
                e.key.keysym.mod = KMOD_NONE;
                // Handed over directly rather than through SDL's own event queue, which keeps keys
                // in script order with the touches around them.
                backend->handleEvent(e, dispatcher);
                break;
            }
            case ScriptEvent::Kind::Background:
            case ScriptEvent::Kind::Foreground:
                if (backend) backend->setBackground(ev.kind == ScriptEvent::Kind::Background);
                break;
        }
    }
}

}  // namespace host
