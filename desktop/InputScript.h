// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Scripted input for the headless host: one event per line,
//
//   FRAME down|move|up ID X Y     a touch (X and Y in design points from the lower left)
//   FRAME key CODE                a key release (6 back, 18 menu, 21 home)
//   FRAME press KEY               a key pressed / released on the keyboard, KEY an SDL key name
//   FRAME release KEY             ("Escape", "D", "Space", "Left"); handled as the window
//                                 handles that key
//   FRAME background              the app goes to the background / comes back (the window
//   FRAME foreground              losing and regaining focus)
//
// FRAME is the number (from 0) of the frame whose input dispatch delivers the event. Text from
// '#' to the end of a line is a comment; blank lines are ignored. Lines need not be sorted by
// frame; events of one frame keep their line order.

#include <SDL.h>

#include <string>
#include <vector>

#include "engine/scene/Event.h"

namespace eng {
class EventDispatcher;
}

namespace host {

class HostBackend;

struct ScriptEvent {
    enum class Kind { Down, Move, Up, Key, Press, Release, Background, Foreground };
    long frame = 0;
    Kind kind = Kind::Down;
    int id = 0;            // touches
    float x = 0.f, y = 0.f;
    eng::KeyCode key = 0;  // Kind::Key
    SDL_Keycode sdlKey = SDLK_UNKNOWN;   // Kind::Press, Kind::Release
    int line = 0;          // where it came from
};

// Parses the whole text. On a bad line returns false with `error` = "<name>:<line>: <what>".
bool parseInputScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>& out,
                      std::string& error);
bool loadInputScript(const std::string& path, std::vector<ScriptEvent>& out, std::string& error);

// Feeds a parsed script to the dispatcher's queue frame by frame.
class InputScriptPlayer {
public:
    explicit InputScriptPlayer(std::vector<ScriptEvent> events);
    // Queues every event of `frame` (in line order) for the frame's dispatch. Key presses and
    // releases go through `backend` as the SDL events they stand for, background and
    // foreground through its focus handling; without a backend they are skipped.
    void queueFrame(long frame, eng::EventDispatcher& dispatcher, HostBackend* backend = nullptr);
    bool finished() const { return next_ >= events_.size(); }

private:
    std::vector<ScriptEvent> events_;   // stably sorted by frame
    size_t next_ = 0;
};

}  // namespace host
