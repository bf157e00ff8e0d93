// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/Autoplay.h"

#include <SDL.h>

#include <cmath>
#include <cstdio>

#include "Base/CSingleton.h"
#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/RowNode.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/view/BattleLayer.h"
#include "Game/Core/view/BattleMainLayer.h"
#include "Game/Core/view/BattleRowLayer.h"
#include "Game/Core/view/BattleTableLayer.h"
#include "Game/Engine/BattleSeam.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
#include "Game/Engine/GameEngine.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/Logic/CLevelRecord.h"
#include "Game/Logic/PlayerPrefs.h"
#include "Game/UI/UIFailure.h"
#include "Game/UI/UIManager.h"
#include "Game/UI/UIMaster.h"
#include "Game/UI/UIShelf.h"
#include "Game/Core/music/AuthorSongs.h"
#include "Game/UI/UIStartup.h"
#include "Game/UI/UISuccess.h"
#include "desktop/HostBackend.h"
#include "desktop/TestPlay.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"

namespace host {

namespace {

// Size of the finger pool, so finger numbers run from 0 to 9; when all are down, freeFinger
// returns -1 and the press is dropped.
constexpr int kFingers = 10;
constexpr long kSettleFrames = 20;      // a new screen is left to settle this long before a tap
constexpr long kResultFrames = 90;      // the result screen's stars play out before it is left
constexpr long kStuckFrames = 60 * 60;  // a screen with nothing to do for a minute: give up
constexpr float kHoldMargin = 0.05f;    // rows held beyond a long tile's height
constexpr int kLastNumberedLevel = 20;
// The hall's level number, which follows level 20 when all levels are played and ends that run.
constexpr int kHallLevel = 999;
constexpr SDL_TouchID kTouchDevice = 4242;  // the bot's own touch device, apart from real ones

// Turns each press into an SDL finger event on the queue. It ignores the column, since a touch is
// told apart by its position alone.
class TouchInjector : public PressInjector {
public:
    explicit TouchInjector(HostBackend& backend) : backend_(backend) {}
    void down(int finger, const eng::Vec2& at, int) override { push(SDL_FINGERDOWN, finger, at); }
    void move(int finger, const eng::Vec2& at) override { push(SDL_FINGERMOTION, finger, at); }
    void up(int finger, const eng::Vec2& at, int) override { push(SDL_FINGERUP, finger, at); }

private:
    void push(Uint32 type, int finger, const eng::Vec2& design) {
        // SDL finger coordinates are fractions of the window, so the design point is first mapped
        // to window units and then divided by the window size: x 270 in a window 540 wide becomes
        // 0.5. The size is read for each event, so a resized window still gets the right
        // fractions.
        const eng::Vec2 window = backend_.designToWindow(design);
        const eng::Size size = backend_.windowSize();
        SDL_Event e{};
        e.type = type;
        e.tfinger.timestamp = SDL_GetTicks();
        e.tfinger.touchId = kTouchDevice;
        // Finger 0 is sent as id 1 and finger 9 as id 10. Down, motion and up must carry the same
        // id to count as one touch.
        e.tfinger.fingerId = finger + 1;
        e.tfinger.x = window.x / size.width;
        e.tfinger.y = window.y / size.height;
        e.tfinger.pressure = 1.f;
        e.tfinger.windowID = backend_.windowId();
        if (SDL_PushEvent(&e) < 0) eng::logError("autoplay: cannot push a touch (%s)", SDL_GetError());
    }
    // Held by reference, so the backend must outlive the injector.
    HostBackend& backend_;
};

// Battle presses as the column keys the player has bound (SDL_KEYDOWN / KEYUP); screen taps
// stay touches. A column has one key: a press in a column whose key is still down lets it go
// first, and the finger that held it then has nothing left to release.
class KeyInjector : public PressInjector {
public:
    explicit KeyInjector(HostBackend& backend) : touches_(backend), windowId_(backend.windowId()) {}
    void down(int finger, const eng::Vec2& at, int column) override {
        // A column outside the range, such as the -1 that tapScreen passes, marks a press that
        // belongs to no column and goes out as a touch. The up call tests the same range, so a
        // press and its release take the same route.
        if (column < 0 || column >= PlayerPrefs::kColumns) {
            touches_.down(finger, at, column);
            return;
        }
        if (holder_[column] >= 0) push(SDL_KEYUP, column);
        holder_[column] = finger;
        push(SDL_KEYDOWN, column);
    }
    // A key has no position, so a finger that is holding a column's key has its movement dropped;
    // other fingers, such as one dragging the level map, are passed on as touches.
    void move(int finger, const eng::Vec2& at) override {
        for (int c = 0; c < PlayerPrefs::kColumns; ++c)
            if (holder_[c] == finger) return;
        touches_.move(finger, at);
    }
    void up(int finger, const eng::Vec2& at, int column) override {
        if (column < 0 || column >= PlayerPrefs::kColumns) {
            touches_.up(finger, at, column);
            return;
        }
        // If finger 0 held column 2 and finger 1 then pressed it, the holder is now 1, so finger
        // 0's late release stops here and does not lift the key under finger 1.
        if (holder_[column] != finger) return;
        holder_[column] = -1;
        push(SDL_KEYUP, column);
    }

private:
    void push(Uint32 type, int column) {
        // The binding is looked up by name at each event, so the keys used are those in the
        // current preferences.
        const std::string& name = PlayerPrefs::current().keys[static_cast<size_t>(column)];
        SDL_Event e{};
        e.type = type;
        e.key.timestamp = SDL_GetTicks();
        e.key.windowID = windowId_;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = SDL_GetKeyFromName(name.c_str());
        e.key.keysym.scancode = SDL_GetScancodeFromKey(e.key.keysym.sym);
        // An unbound or unknown key name gives SDLK_UNKNOWN; the event is logged and not sent.
        if (e.key.keysym.sym == SDLK_UNKNOWN) {
            eng::logError("autoplay: the key \"%s\" of column %d has no SDL key", name.c_str(), column + 1);
            return;
        }
        if (SDL_PushEvent(&e) < 0) eng::logError("autoplay: cannot push a key (%s)", SDL_GetError());
    }
    TouchInjector touches_;
    Uint32 windowId_;
    // The finger holding each column's key, or -1 when the key is up.
    int holder_[PlayerPrefs::kColumns] = {-1, -1, -1, -1};
};

// Without a driver of its own (the desktop) the relay prints each new target, so that a
// script can follow it; nothing presses it.
class PrintedRelay : public PressRelay {
public:
    void publish(const RelayTarget& t) override {
        if (t.count == 0 || t.seq == printed_) return;
        printed_ = t.seq;
        std::printf("autoplay: relay %ld: row %ld", t.seq, t.row);
        for (int i = 0; i < t.count; ++i)
            std::printf(", column %d at %.1f,%.1f", t.column[i] + 1, static_cast<double>(t.at[i].x),
                        static_cast<double>(t.at[i].y));
        std::printf("%s\n", t.hold ? " (hold)" : "");
        std::fflush(stdout);
    }
    long pressed() const override { return 0; }

private:
    long printed_ = 0;
};

std::unique_ptr<PressRelay> g_relay = std::make_unique<PrintedRelay>();

// Null when there is no game client yet, so callers must check the result.
CLogic* logic() {
    GameClient* client = CSingleton<GameClient>::GetInstance();
    return client ? client->GetGameLogic() : nullptr;
}

// Takes the middle of the node's own box to world space: a node of 100 by 40 gives its local point
// (50, 20).
eng::Vec2 centreOf(eng::Node* node) {
    const eng::Size size = node->getContentSize();
    return node->convertToWorldSpace(eng::Vec2(size.width / 2, size.height / 2));
}

const char* screenName(int screen) {
    static const char* names[] = {"nothing",    "the title",          "the level select", "the shelf",
                                  "the battle", "the success screen", "the failure screen"};
    return names[screen];
}

}  // namespace

void setPressRelay(std::unique_ptr<PressRelay> relay) {
    g_relay = std::move(relay);
}

std::unique_ptr<PressInjector> createTouchInjector(HostBackend& backend) {
    return std::make_unique<TouchInjector>(backend);
}

std::unique_ptr<PressInjector> createInjector(HostOptions::Autoplay mode, HostBackend& backend) {
    // One case a kind of press.
    switch (mode) {
        case HostOptions::Autoplay::Keys:
            return std::make_unique<KeyInjector>(backend);
        case HostOptions::Autoplay::Off:
        case HostOptions::Autoplay::Touches:
        case HostOptions::Autoplay::Relay:  // its screen taps; the battle's presses are relayed
            return createTouchInjector(backend);
    }
    return createTouchInjector(backend);
}

Autoplay::Autoplay(const HostOptions& options, std::unique_ptr<PressInjector> injector, HostBackend* backend)
    : all_(options.autoplayAll),
      level_(options.playPath.empty() ? options.level : testPlayLevel()),
      testPlay_(!options.playPath.empty()),
      shelfSong_(options.shelfSong),
      injector_(std::move(injector)),
      fingers_(kFingers),
      setupFailures_(battleSetupFailures()),
      backend_(backend),
      relay_(options.autoplay == HostOptions::Autoplay::Relay) {}

Autoplay::~Autoplay() = default;

Autoplay::Screen Autoplay::currentScreen(BattleMainLayer** battle) const {
    *battle = nullptr;
    UIManager* ui = CSingleton<UIManager>::GetInstance();
    if (dynamic_cast<UISuccess*>(ui->GetUI(UI_SUCCESS))) return Screen::Success;
    if (dynamic_cast<UIFailure*>(ui->GetUI(UI_FAILURE))) return Screen::Failure;
    if (eng::Node* content = CSingleton<GameEngine>::GetInstance()->GetCurScene()) {
        if (auto* layer = dynamic_cast<BattleMainLayer*>(content)) *battle = layer;
        for (eng::Node* child : content->getChildren())
            if (auto* layer = dynamic_cast<BattleMainLayer*>(child)) *battle = layer;
        if (*battle) return Screen::Battle;
    }
    if (dynamic_cast<UIStartup*>(ui->GetUI(UI_STARTUP))) return Screen::Title;
    if (dynamic_cast<UIShelf*>(ui->GetUI(UI_SHELF))) return Screen::Shelf;
    if (dynamic_cast<UIMaster*>(ui->GetUI(UI_MASTER))) return Screen::LevelSelect;
    return Screen::None;
}

void Autoplay::afterFrame(long frame) {
    if (finished_) return;
    frame_ = frame;
    // The game went back to the map: choosing the level again would bounce for ever.
    if (battleSetupFailures() != setupFailures_) {
        finish(1, "level " + std::to_string(level_) + " has no music to play (its song in the music table is "
                  "missing, empty or damaged)");
        return;
    }
    releaseDue();
    BattleMainLayer* battle = nullptr;
    const Screen screen = currentScreen(&battle);
    if (screen != screen_) onScreenChanged(screen);
    if (screen != Screen::Battle && frame_ - screenSince_ > kStuckFrames) {
        finish(1, std::string("nothing to do on ") + screenName(static_cast<int>(screen)) + " for a minute");
        return;
    }
    switch (screen) {
        case Screen::Title:
            playTitle();
            break;
        case Screen::LevelSelect:
            playLevelSelect();
            break;
        case Screen::Shelf:
            playShelf();
            break;
        case Screen::Battle:
            playBattle(battle);
            break;
        case Screen::Success:
            playResult(true);
            break;
        case Screen::Failure:
            playResult(false);
            break;
        case Screen::None:
            break;
    }
}

void Autoplay::onScreenChanged(Screen screen) {
    screen_ = screen;
    screenSince_ = frame_;
    nextAction_ = frame_ + kSettleFrames;
    scrollSteps_ = 0;
    dragged_ = false;
    stopped_ = false;
    for (int f = 0; f < kFingers; ++f)
        if (fingers_[static_cast<size_t>(f)].down) release(f);
}

int Autoplay::freeFinger() const {
    for (int f = 0; f < kFingers; ++f)
        if (!fingers_[static_cast<size_t>(f)].down) return f;
    return -1;
}

// Records the press before sending it, as the release needs the same position and column. An
// upFrame of 0 or more is the frame at which releaseDue lifts the finger; -1 keeps it down until
// other code releases it. The row is set only for held tiles, so that playBattle can find them.
void Autoplay::press(int finger, const eng::Vec2& at, int column, const RowNode* row, long upFrame) {
    Finger& f = fingers_[static_cast<size_t>(finger)];
    f.down = true;
    f.at = at;
    f.column = column;
    f.row = row;
    f.upFrame = upFrame;
    injector_->down(finger, at, column);
}

// Does nothing for a finger that is up, so callers may release the whole pool. The slot is reset
// only after the injector has used its position and column.
void Autoplay::release(int finger) {
    Finger& f = fingers_[static_cast<size_t>(finger)];
    if (!f.down) return;
    injector_->up(finger, f.at, f.column);
    f = Finger();
}

void Autoplay::releaseDue() {
    for (int f = 0; f < kFingers; ++f) {
        const Finger& finger = fingers_[static_cast<size_t>(f)];
        if (finger.down && finger.upFrame >= 0 && finger.upFrame <= frame_) release(f);
    }
}

void Autoplay::tapScreen(const eng::Vec2& at) {
    const int f = freeFinger();
    if (f < 0) return;
    // Column -1 makes this a touch even when battle presses are keys; it is lifted two frames
    // later.
    press(f, at, -1, nullptr, frame_ + 2);
}

// Lifts every finger first so that no touch or key stays down after the run. Status 0 reports to
// stdout and the others to stderr; here 1 means the play fell short or got stuck, and 2 that the
// requested level does not exist or is locked.
void Autoplay::finish(int status, const std::string& message) {
    for (int f = 0; f < kFingers; ++f) release(f);
    if (!message.empty()) {
        if (status == 0) {
            std::printf("autoplay: %s\n", message.c_str());
            std::fflush(stdout);
        } else {
            std::fprintf(stderr, "noteblitz: autoplay: %s\n", message.c_str());
        }
    }
    status_ = status;
    finished_ = true;
}

void Autoplay::playTitle() {
    // A test-play goes into its battle by itself; a tap here would ask for the map instead.
    if (testPlay_ || frame_ < nextAction_) return;
    const eng::Size design = eng::Director::getInstance()->getVisibleSize();
    tapScreen(eng::Vec2(design.width / 2, design.height / 2));
    nextAction_ = frame_ + 60;  // the fade takes 22 frames; tap again only if it did not start
}

void Autoplay::playLevelSelect() {
    auto* master = dynamic_cast<UIMaster*>(CSingleton<UIManager>::GetInstance()->GetUI(UI_MASTER));
    CLogic* game = logic();
    if (testPlay_ || !master || !game || frame_ < nextAction_) return;
    if (!shelfSong_.empty()) {
        // The way to the shelf is the panel's button.
        eng::Node* shelf = UIBase::seekNodeByName(master, "shelf");
        if (!shelf) {
            finish(1, "the level select has no button for the shelf");
            return;
        }
        tapScreen(centreOf(shelf));
        nextAction_ = frame_ + 60;
        return;
    }

    if (level_ != kHallLevel && (level_ < 1 || level_ > kLastNumberedLevel)) {
        finish(2, "there is no level " + std::to_string(level_) + " (levels 1 to 20, and 999 for the hall)");
        return;
    }
    // The level select opens the levels up to the highest reached, and the hall from level 20 on.
    const bool open = level_ == kHallLevel
                          ? game->GetMaxLevel() >= kLastNumberedLevel
                          : level_ <= game->GetMaxLevel() && game->GetLevelRecord(level_) != nullptr;
    if (!open) {
        finish(2, "level " + std::to_string(level_) + " is locked (the highest open level is " +
                      std::to_string(game->GetMaxLevel()) + "); play the levels before it first");
        return;
    }
    eng::Button* button = master->GetLevelButton(level_);
    if (!button) {
        finish(1, "the level select has no button for level " + std::to_string(level_));
        return;
    }
    const eng::Size design = eng::Director::getInstance()->getVisibleSize();
    // Clear of the header above and of the level panel (and the sound notice) below.
    const float low = UIMaster::kPanelHeight + UIMaster::kNoticeHeight + 60.f, high = design.height - 180.f;
    if (scrollSteps_ > 0) {
        // A drag in progress: one step a frame, then lift the finger.
        for (int f = 0; f < kFingers; ++f) {
            Finger& finger = fingers_[static_cast<size_t>(f)];
            if (!finger.down) continue;
            finger.at.y += scrollStep_;
            injector_->move(f, finger.at);
            if (--scrollSteps_ == 0) {
                release(f);
                nextAction_ = frame_ + 10;
            }
            return;
        }
        scrollSteps_ = 0;
        return;
    }
    const eng::Vec2 at = centreOf(button);
    // A button the map cannot bring further in (the hall's, at its very end in a tall window)
    // is tapped where it stands once a drag no longer moves it, if it is clear of the panel.
    const bool stuckInView = dragged_ && std::fabs(at.y - draggedFrom_) < 1.f &&
                             at.y > UIMaster::kPanelHeight + UIMaster::kNoticeHeight && at.y < design.height;
    if ((at.y >= low && at.y <= high) || stuckInView) {
        dragged_ = false;
        tapScreen(at);
        nextAction_ = frame_ + 120;  // the battle state takes over; tap again only if it did not
        return;
    }
    // Off screen: drag the map towards it, as a player would, a screen's half at a time. A
    // finger moving up pulls the map up and brings what lies below into view.
    const float distance = design.height / 2 - at.y;
    const float stroke = std::max(-design.height / 2, std::min(design.height / 2, distance));
    const int f = freeFinger();
    if (f < 0) return;
    press(f, eng::Vec2(design.width / 2, design.height / 2 - stroke / 2), -1, nullptr, -1);
    dragged_ = true;
    draggedFrom_ = at.y;
    scrollSteps_ = 10;
    scrollStep_ = stroke / 10;
}

void Autoplay::playShelf() {
    auto* shelf = dynamic_cast<UIShelf*>(CSingleton<UIManager>::GetInstance()->GetUI(UI_SHELF));
    if (!shelf || frame_ < nextAction_) return;
    for (int row = 0; row < shelf->GetRowCount(); ++row) {
        const AuthorSongs::Song* song = shelf->GetSong(row);
        if (!song || song->key != shelfSong_) continue;
        if (!song->music) {
            const SongIssue* error = song->source.firstError();
            finish(2, "the shelf song " + shelfSong_ + " cannot be played: " + (error ? error->format() : "no music"));
            return;
        }
        eng::Node* node = shelf->GetRowNode(row);
        if (!node) {
            finish(1, "the shelf song " + shelfSong_ + " is not among the rows on show");
            return;
        }
        level_ = song->level;
        tapScreen(centreOf(node));
        nextAction_ = frame_ + 120;
        return;
    }
    finish(2, "there is no song " + shelfSong_ + " on the shelf (" + AuthorSongs::instance().shelfFolder() + ")");
}

void Autoplay::playBattle(BattleMainLayer* battle) {
    BattleField* field = BattleField::getInstance();
    BattleTableLayer* view = battle->getTableLayer();
    if (!view) return;
    if (field->getIsDead()) {
        for (int f = 0; f < kFingers; ++f) release(f);
        if (relay_) relayBattle(Target(), true);
        return;
    }
    // The stamp a touch dispatched now gets: the clock of the frame on screen.
    const float now = view->getLastTime();

    // Long tiles are held until the table has scrolled their whole height past the press.
    for (int f = 0; f < kFingers; ++f) {
        const Finger& finger = fingers_[static_cast<size_t>(f)];
        if (!finger.down || !finger.row) continue;
        const float held = field->getMovedDistanceAt(now) - finger.row->getTouchBeginDis();
        if (finger.row->getIsTouched() && held >= finger.row->getHeight() + kHoldMargin) release(f);
    }

    CBattleSettlement* settlement = field->getSettlement();
    const int topStars = field->getLevel().starThree;
    if (!stopped_ && settlement && topStars > 0 && settlement->GetInnings() >= topStars) {
        stopped_ = true;
        eng::logInfo("autoplay: level %d: every star earned; the next row is let go", level_);
    }
    if (stopped_) {
        if (relay_) relayBattle(Target(), false);
        return;
    }

    Target target;
    if (!findTarget(battle, target)) return;
    if (relay_) {
        relayBattle(target, false);
        return;
    }
    if (!target.row || !target.reachable) return;
    for (const auto& [column, at] : target.presses) {
        const int f = freeFinger();
        if (f < 0) return;
        press(f, at, column, target.hold ? target.row : nullptr, target.hold ? -1 : frame_ + 1);
    }
}

bool Autoplay::findTarget(BattleMainLayer* battle, Target& target) const {
    BattleField* field = BattleField::getInstance();
    BattleTableLayer* view = battle->getTableLayer();
    if (!view) return false;
    TableNode* table = view->getTableNode();
    // The lowest row still to play, once its lower end is on screen.
    const auto& rows = view->getRows();
    const eng::Size design = eng::Director::getInstance()->getVisibleSize();
    for (int i = 0; i < table->getSize() && static_cast<size_t>(i) < rows.size(); ++i) {
        RowNode* row = table->getChildByIndex(i);
        if (row->getIsTouched()) continue;
        for (const Finger& finger : fingers_)
            if (finger.down && finger.row == row) return false;  // pressed, the judgement not yet run
        const RowType type = row->getType();
        unsigned lattice = row->getLattice();
        if (type == ROW_BIG) lattice &= ~(lattice - 1);  // one column of the two, tapped again and again
        if (type == ROW_DOUBLE || type == ROW_DOUBLE_LONG) lattice &= ~row->getResultLat();
        target.row = row;
        target.lattice = lattice;
        target.hold = type == ROW_LONG || type == ROW_ACCOMPANY;
        target.reachable = true;
        const float y = BattleLayer::rowHeight() *
                        0.5f;  // inside the lowest row unit: long tiles take a press only there
        for (int c = 0; c < field->getColumn(); ++c) {
            if (!(lattice & (1u << c))) continue;
            const eng::Vec2 at = rows[static_cast<size_t>(i)]->convertToWorldSpace(
                eng::Vec2((static_cast<float>(c) + 0.5f) * BattleLayer::columnWidth(), y));
            if (at.y < 2.f || at.y > design.height - 2.f) target.reachable = false;
            target.presses.emplace_back(c, at);
        }
        return true;  // one row a frame: the next is judged after this one
    }
    return true;
}

void Autoplay::relayBattle(const Target& target, bool dead) {
    // A press the driver made is judged on the next frame or the one after; a row still the
    // target some frames later wants another press (a big tile) or did not take that one.
    constexpr long kRepressFrames = 6;
    RelayTarget next = relayed_;
    next.dead = dead;
    if (target.row && (target.row != relayRow_ || target.lattice != relayLattice_)) {
        if (target.row != relayRow_) ++next.row;
        ++next.seq;
        relayRow_ = target.row;
        relayLattice_ = target.lattice;
        relayPressedFrame_ = -1;
    } else if (target.row && g_relay && next.seq > 0 && g_relay->pressed() >= next.seq) {
        if (relayPressedFrame_ < 0) relayPressedFrame_ = frame_;
        if (frame_ - relayPressedFrame_ >= kRepressFrames) {
            ++next.seq;
            relayPressedFrame_ = -1;
        }
    }
    next.count = 0;
    next.hold = target.hold;
    if (target.row && target.reachable && !dead && backend_) {
        for (const auto& [column, at] : target.presses) {
            if (next.count == 2) break;
            next.column[next.count] = column;
            next.at[next.count] = backend_->designToWindow(at);
            ++next.count;
        }
    }
    relayed_ = next;
    if (g_relay) g_relay->publish(relayed_);
}

void Autoplay::playResult(bool success) {
    if (frame_ - screenSince_ < kResultFrames || frame_ < nextAction_) return;
    UIManager* ui = CSingleton<UIManager>::GetInstance();
    CLevelRecord record;
    if (auto* s = dynamic_cast<UISuccess*>(ui->GetUI(UI_SUCCESS))) record = s->GetRecord();
    if (auto* f = dynamic_cast<UIFailure*>(ui->GetUI(UI_FAILURE))) record = f->GetRecord();
    const std::string what = testPlay_ || !shelfSong_.empty() ? "\"" + record.musicName + "\"" : "level " + std::to_string(level_);
    const std::string summary = what + ": " + std::to_string(record.stars) +
                                " star(s), score " + std::to_string(record.score) + ", best " +
                                std::to_string(record.bestScore);
    if (!record.saved) {
        finish(1, summary + " -- the result could not be saved");
        return;
    }
    if (!success || record.stars < 3) {
        finish(1, summary + " -- short of every star");
        return;
    }
    if (!all_ || level_ == kHallLevel || testPlay_ || !shelfSong_.empty()) {
        finish(0, summary);
        return;
    }
    std::printf("autoplay: %s\n", summary.c_str());
    std::fflush(stdout);
    auto* screen = dynamic_cast<UISuccess*>(ui->GetUI(UI_SUCCESS));
    eng::Node* next = screen ? UIBase::seekNodeByName(screen->GetRoot(), "next") : nullptr;
    if (!next) {
        finish(1, "the success screen has no next button");
        return;
    }
    tapScreen(centreOf(next));
    level_ = level_ == kLastNumberedLevel ? kHallLevel : level_ + 1;
    nextAction_ = frame_ + 120;
}

}  // namespace host
