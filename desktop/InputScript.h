#pragma once
// Scripted input for the headless host: one event per line,
//
//   FRAME down|move|up ID X Y     a touch (X and Y in design points from the lower left)
//   FRAME key CODE                a key release (6 back, 18 menu, 21 home)
//
// FRAME is the number (from 0) of the frame whose input dispatch delivers the event. Text from
// '#' to the end of a line is a comment; blank lines are ignored. Lines need not be sorted by
// frame; events of one frame keep their line order.

#include <string>
#include <vector>

#include "engine/scene/Event.h"

namespace eng {
class EventDispatcher;
}

namespace host {

struct ScriptEvent {
    enum class Kind { Down, Move, Up, Key };
    long frame = 0;
    Kind kind = Kind::Down;
    int id = 0;            // touches
    float x = 0.f, y = 0.f;
    eng::KeyCode key = 0;  // Kind::Key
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
    // Queues every event of `frame` (in line order).
    void queueFrame(long frame, eng::EventDispatcher& dispatcher);
    bool finished() const { return next_ >= events_.size(); }

private:
    std::vector<ScriptEvent> events_;   // stably sorted by frame
    size_t next_ = 0;
};

}  // namespace host
