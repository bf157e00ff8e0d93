// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The autoplay bot (--autoplay): it looks at what the game shows after each frame and presses
// where a player would, through SDL's event queue, so every press takes the player's path
// (the backend's event handling, the dispatcher, the screens' and the table view's listeners,
// the judgement, the notes). It taps the title screen, scrolls the level select to the chosen
// level and taps it, plays the battle without a fault, and leaves the result screen, exiting or
// going on to the next level.
//
// The game has no won ending: a run lasts until a row is missed. So the bot plays until the
// level's top star count is earned, then stops tapping; the next row scrolls away and the run
// ends on the success screen with every star.
//
// Main thread only; the host calls afterFrame once per drawn frame.
#include <memory>
#include <string>
#include <vector>

#include "desktop/HostOptions.h"
#include "engine/base/Geometry.h"

class BattleMainLayer;
class RowNode;

namespace host {

class HostBackend;

// How the bot's presses reach the host's event queue. A finger goes down, moves and comes up
// at design points; `column` is the battle column the press plays (0 to 3), or -1 for a tap on
// a screen (a button, the title, a scroll). The touch injector turns every press into finger
// events; another injector may turn battle presses into something else (key presses for the
// column keys) and leave screen taps to the touch injector.
class PressInjector {
public:
    virtual ~PressInjector() = default;
    virtual void down(int finger, const eng::Vec2& at, int column) = 0;
    virtual void move(int finger, const eng::Vec2& at) = 0;
    virtual void up(int finger, const eng::Vec2& at, int column) = 0;
};

// --autoplay=relay: the bot still taps the screens itself, but the battle press it wants next
// is published, never made, so that an outside driver makes it (the browser benchmark touches
// the page there through the DevTools protocol, at a moment of its choosing) and the touch
// takes the player's whole path, from the browser's event on. The target is where the press
// goes on the frame just drawn: it moves as the table scrolls, and is published after every
// battle frame.
struct RelayTarget {
    long seq = 0;     // numbers the presses the battle wants; 0 before the first
    long row = 0;     // numbers the rows targeted: a second seq for the same row is a
                      // press the row still wants (a big tile's next tap, a press not taken)
    int count = 0;    // points to press together now: 1, 2 (a double row), 0 (none in reach)
    eng::Vec2 at[2];  // window points (CSS pixels in a page)
    int column[2] = {-1, -1};
    bool hold = false;  // a long tile: keep it pressed until the target changes
    bool dead = false;  // the battle ended on a fault
};

class PressRelay {
public:
    virtual ~PressRelay() = default;
    virtual void publish(const RelayTarget& target) = 0;
    // The last seq the driver has pressed (0: none); a row still untouched a few frames after
    // its press gets a new seq.
    virtual long pressed() const = 0;
};

// Where --autoplay=relay publishes; by default each new target goes to stdout as
// "autoplay: relay SEQ: row ROW, column C at X,Y". Main thread, before the host starts.
void setPressRelay(std::unique_ptr<PressRelay> relay);

// Finger events (SDL_FINGERDOWN / MOTION / UP) at the window position of the design point.
std::unique_ptr<PressInjector> createTouchInjector(HostBackend& backend);
// The injector for an --autoplay mode.
std::unique_ptr<PressInjector> createInjector(HostOptions::Autoplay mode, HostBackend& backend);

class Autoplay {
public:
    Autoplay(const HostOptions& options, std::unique_ptr<PressInjector> injector,
             HostBackend* backend = nullptr);
    ~Autoplay();
    // Looks at the frame just drawn and pushes the presses due now.
    void afterFrame(long frame);
    // The bot is done (the last result shown, or it gave up); the host ends the loop.
    bool finished() const { return finished_; }
    // 0: every level played to all its stars; 1: a run ended short of them or the bot got stuck;
    // 2: the level asked for is locked or does not exist.
    int exitStatus() const { return status_; }

private:
    enum class Screen { None, Title, LevelSelect, Shelf, Battle, Success, Failure };
    struct Finger {
        bool down = false;
        eng::Vec2 at;
        int column = -1;
        const RowNode* row = nullptr;  // the row it holds (long tiles), or null
        long upFrame = -1;             // release at this frame (taps)
    };

    // The press the battle wants next: the lowest untouched row once its lower end is on screen.
    struct Target {
        RowNode* row = nullptr;  // null: nothing to press now
        bool reachable = false;  // every point is on screen
        bool hold = false;
        unsigned lattice = 0;                            // the columns pressed
        std::vector<std::pair<int, eng::Vec2>> presses;  // column, design point
    };

    Screen currentScreen(BattleMainLayer** battle) const;
    bool findTarget(BattleMainLayer* battle, Target& target) const;
    void relayBattle(const Target& target, bool dead);
    void onScreenChanged(Screen screen);
    void tapScreen(const eng::Vec2& at);
    void playTitle();
    void playLevelSelect();
    void playShelf();
    void playBattle(BattleMainLayer* battle);
    void playResult(bool success);
    void releaseDue();
    int freeFinger() const;
    void press(int finger, const eng::Vec2& at, int column, const RowNode* row, long upFrame);
    void release(int finger);
    void finish(int status, const std::string& message);

    bool all_;
    int level_;  // the level being played or to be started
    bool testPlay_;  // --play: the battle comes by itself, and its result ends the run
    std::string shelfSong_;  // --shelf NAME: the song of the shelf to play, by its file name
    std::unique_ptr<PressInjector> injector_;
    std::vector<Finger> fingers_;
    long frame_ = 0;
    Screen screen_ = Screen::None;
    long screenSince_ = 0;  // frame the current screen appeared
    long nextAction_ = 0;   // no new screen tap before this frame
    int scrollSteps_ = 0;   // the level-select drag in progress (frames left)
    float scrollStep_ = 0;
    bool dragged_ = false;     // a drag towards the level's button was made
    float draggedFrom_ = 0;    // where the button stood before it
    bool stopped_ = false;  // the battle's stars are earned: no more taps
    bool finished_ = false;
    int status_ = 0;
    int setupFailures_ = 0;   // battleSetupFailures() when the bot started
    // --autoplay=relay
    HostBackend* backend_ = nullptr;  // window points of the published targets
    bool relay_ = false;
    RelayTarget relayed_;  // the last published
    const RowNode* relayRow_ = nullptr;
    unsigned relayLattice_ = 0;
    long relayPressedFrame_ = -1;  // first frame the driver's press of relayed_.seq was seen
};

}  // namespace host
