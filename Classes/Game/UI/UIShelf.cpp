// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UIShelf.h"

#include <algorithm>

#include "Game/Core/music/AuthorSongs.h"
#include "Game/Engine/CLogic.h"
#include "Game/UI/UIManager.h"
#include "Game/UI/UIMenuKit.h"
#include "Game/UI/UIScreenKit.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"

namespace {

constexpr float kRowHeight = 112.f;
constexpr float kMargin = 28.f;
const char* const kTextFont = "fonts/Dax-Medium.otf";

// Long errors are cut for their row; the whole text shows under the list.
std::string cut(const std::string& text, size_t length) {
    // The result, dots included, is at most `length`: 60 characters cut to 40 keep 37 and gain
    // three dots. `length` must be at least 3, or the subtraction wraps round; the callers pass 40
    // to 70.
    return text.size() <= length ? text : text.substr(0, length - 3) + "...";
}

}  // namespace

// A failed init deletes the screen and gives null. Otherwise it is autoreleased and needs a parent
// or a retain to stay alive.
UIShelf* UIShelf::create() {
    auto* screen = new UIShelf();
    if (!screen->init()) {
        delete screen;
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

// Carries the level from Open to init, since AddUI is given nothing but the screen's id. 0 stands
// for no wish.
int UIShelf::s_openFocus = 0;

void UIShelf::Open(int focusLevel) {
    if (UIManager::GetInstance()->GetUI(UI_SHELF)) return;
    // Must be set before AddUI, because init reads it while the screen is being made.
    s_openFocus = focusLevel;
    UIManager::GetInstance()->AddUI(UI_SHELF);
    if (UIBase* shown = UIManager::GetInstance()->GetUI(UI_SHELF)) shown->setLocalZOrder(5000);
}

bool UIShelf::init() {
    if (!UIBase::init()) return false;
    const eng::Size win = eng::Director::getInstance()->getVisibleSize();
    addChild(menukit::createBackdrop(240));

    eng::Label* title = eng::Label::createWithTTF("My songs", menukit::kTitleFont, 96);
    title->setPosition(win.width / 2, win.height - 80);
    addChild(title);

    AuthorSongs& songs = AuthorSongs::instance();
    // The shelf is loaded anew each time the screen is built, so songs added to the folder since
    // the last visit turn up.
    songs.loadShelf(eng::FileUtil::instance().getWritablePath());
    // Only the level numbers are kept, in shelf order; a row is an index into them. The song
    // itself is looked up again at each use, and a lookup that gives null is handled there.
    for (const AuthorSongs::Song* song : songs.shelf()) levels_.push_back(song->level);

    eng::Label* where = eng::Label::createWithTTF(cut(songs.shelfFolder(), 56), kTextFont, 22);
    where->setPosition(win.width / 2, win.height - 150);
    where->setTextColor(eng::Color4B(180, 190, 230, 255));
    addChild(where);

    const float top = win.height - 190;
    // A fixed set of row nodes is made once and reused: scrolling moves first_, and refresh writes
    // other songs into the same labels. The nodes start out blank and are filled by the setFocus
    // call at the end.
    for (int i = 0; i < kRowsShown; ++i) {
        auto* row = eng::ColorLayer::create(eng::Color4B(40, 36, 90, 200), win.width - 2 * kMargin, kRowHeight - 10);
        // Placed by the lower edge, hence i + 1: the first row starts 112 under `top`. It is 102
        // high, which leaves 10 between rows.
        row->setPosition(kMargin, top - static_cast<float>(i + 1) * kRowHeight);
        std::vector<eng::Label*> labels;
        const float sizes[3] = {34, 24, 22};
        for (int line = 0; line < 3; ++line) {
            eng::Label* label = eng::Label::createWithTTF("", line == 0 ? menukit::kTitleFont : kTextFont, sizes[line]);
            label->setAnchorPoint(eng::Vec2(0.f, 0.5f));
            // The three lines are centred at 82, 52 and 22 above the row's lower edge.
            label->setPosition(16.f, kRowHeight - 30.f - static_cast<float>(line) * 30.f);
            row->addChild(label);
            labels.push_back(label);
        }
        addChild(row);
        rowNodes_.push_back(row);
        rowLabels_.push_back(labels);
    }
    detail_ = eng::Label::createWithTTF("", kTextFont, 20);
    // Just under the last row place, whether or not the list is long enough to fill it.
    detail_->setPosition(win.width / 2, top - kRowsShown * kRowHeight - 30);
    detail_->setTextColor(eng::Color4B(255, 160, 150, 255));
    addChild(detail_);

    eng::Button* back = menukit::createButton("Back", false, win.width * 0.4f, 80.f, [this] { Close(); });
    back->setPosition(win.width * 0.27f, 70);
    addChild(back);
    eng::Button* play = menukit::createButton("Play", true, win.width * 0.4f, 80.f, [this] { playFocused(); });
    play->setPosition(win.width * 0.73f, 70);
    addChild(play);

    // A tap on a row plays it; anywhere else the backdrop takes the touch.
    auto* touch = eng::EventListenerTouchOneByOne::create();
    // The listener sits above the Back and Play buttons, so it has to let touches through to them.
    touch->setSwallowTouches(false);
    // Claims each touch so that its end is reported; which row was meant is decided where the
    // finger lifts.
    touch->onTouchBegan = [](eng::Touch*, eng::Event*) { return true; };
    touch->onTouchEnded = [this](eng::Touch* t, eng::Event*) {
        for (size_t i = 0; i < rowNodes_.size(); ++i) {
            const eng::Vec2 at = rowNodes_[i]->convertToNodeSpace(t->getLocation());
            const eng::Size size = rowNodes_[i]->getContentSize();
            // Hidden rows still have a place and a size, so a tap on the empty part of a short
            // list must be ruled out here.
            if (rowNodes_[i]->isVisible() && at.x >= 0 && at.y >= 0 && at.x < size.width && at.y < size.height) {
                // The index counts places on screen; adding first_ turns it into a row of the
                // whole list.
                setFocus(first_ + static_cast<int>(i));
                playFocused();
                return;
            }
        }
    };
    // On a node of its own above the backdrop, which swallows every touch it hears first.
    eng::Node* input = eng::Node::create();
    addChild(input, 100);
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, input);
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](eng::KeyCode key, eng::Event* e) { onKeyPressed(key, e); };
    keys->onKeyReleased = [this](eng::KeyCode key, eng::Event* e) { onKeyReleased(key, e); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    const auto at = std::find(levels_.begin(), levels_.end(), s_openFocus);
    // Also the first refresh of the rows, so it has to come after rowNodes_, rowLabels_ and
    // detail_ exist. A level that is not on the shelf gives the first row.
    setFocus(at == levels_.end() ? 0 : static_cast<int>(at - levels_.begin()));
    s_openFocus = 0;
    return true;
}

// Gives the row's three lines uncut, for any row of the list, scrolled into view or not. A song
// without music lists its error count and first error in place of stars and difficulty.
std::string UIShelf::GetRowText(int row) const {
    const AuthorSongs::Song* song =
        row >= 0 && row < GetRowCount() ? AuthorSongs::instance().song(levels_[static_cast<size_t>(row)]) : nullptr;
    if (!song) return "";
    std::string out = song->key + ": " + (song->source.name.empty() ? song->key : song->source.name);
    if (!song->music) {
        const SongIssue* error = song->source.firstError();
        out += "\n" + std::to_string(song->source.errorCount()) + " error(s)\n" + (error ? error->format() : "");
        return out;
    }
    out += "\n" + uikit::starsText(song->bestStars) + "   Best " + std::to_string(song->bestScore);
    out += "\n" + uikit::difficultyText(song->source.difficulty);
    return out;
}

const AuthorSongs::Song* UIShelf::GetSong(int row) const {
    if (row < 0 || row >= GetRowCount()) return nullptr;
    return AuthorSongs::instance().song(levels_[static_cast<size_t>(row)]);
}

eng::Node* UIShelf::GetRowNode(int row) const {
    // Only rows now in view have a node. With first_ at 3, row 5 is shown by node 2, and rows 0 to
    // 2 give null.
    if (row < first_ || row >= first_ + kRowsShown || row >= GetRowCount()) return nullptr;
    return rowNodes_[static_cast<size_t>(row - first_)];
}

// Redraws every row place from first_, focus_ and the shelf. Both colours and texts are set each
// time because a place may have shown a broken song before and a playable one now.
void UIShelf::refresh() {
    const AuthorSongs& songs = AuthorSongs::instance();
    for (int i = 0; i < kRowsShown; ++i) {
        const int row = first_ + i;
        eng::Node* node = rowNodes_[static_cast<size_t>(i)];
        std::vector<eng::Label*>& labels = rowLabels_[static_cast<size_t>(i)];
        const AuthorSongs::Song* song = row < GetRowCount() ? songs.song(levels_[static_cast<size_t>(row)]) : nullptr;
        // Places past the end of the list are hidden, except that on an empty shelf the first one
        // stays to hold the hint on adding songs.
        node->setVisible(song != nullptr || (row == 0 && levels_.empty()));
        if (!song) {
            if (row == 0 && levels_.empty()) {
                labels[0]->setString("No songs yet");
                labels[1]->setString("Put a song file (.csv) or a folder holding one");
                labels[2]->setString("in the folder above; see docs/SONGS.md");
            }
            continue;
        }
        // Missing music is the mark of a song that could not be used; playFocused tests the same
        // thing, so a row shown with errors never starts.
        const bool broken = song->music == nullptr;
        labels[0]->setString(cut((song->source.name.empty() ? song->key : song->source.name + "  (" + song->key + ")"), 40));
        if (broken) {
            const SongIssue* error = song->source.firstError();
            labels[1]->setString(cut(song->key + ": " + std::to_string(song->source.errorCount()) + " error(s)", 48));
            labels[1]->setTextColor(eng::Color4B(255, 150, 140, 255));
            labels[2]->setString(cut(error ? error->message : "", 52));
        } else {
            labels[1]->setString(uikit::starsText(song->bestStars) + "   Best " + std::to_string(song->bestScore));
            labels[1]->setTextColor(eng::Color4B(255, 214, 90, 255));
            labels[2]->setString(uikit::difficultyText(song->source.difficulty));
        }
        labels[2]->setTextColor(eng::Color4B(200, 210, 255, 255));
        // Focus is shown twice, by opacity and by colour. setColor leaves the opacity alone, so
        // both are set.
        node->setOpacity(row == focus_ ? 255 : 140);
        static_cast<eng::ColorLayer*>(node)->setColor(row == focus_ ? eng::Color3B(90, 80, 200) : eng::Color3B(40, 36, 90));
    }
    // On an empty shelf focus_ is 0 and so is the count, which leaves this null and the detail
    // line blank.
    const AuthorSongs::Song* focused = focus_ < GetRowCount() ? songs.song(levels_[static_cast<size_t>(focus_)]) : nullptr;
    const SongIssue* error = focused && !focused->music ? focused->source.firstError() : nullptr;
    // Up to 70 characters of the formatted error, against 52 of the bare message in the row. A
    // playable song clears the line.
    detail_->setString(error ? cut(error->format(), 70) : "");
}

void UIShelf::setFocus(int row) {
    // Stops at the ends instead of wrapping, which lets the page keys overshoot freely. The inner
    // max keeps the upper bound at 0 for an empty shelf, as std::clamp must not get a bound below
    // the lower one.
    focus_ = std::clamp(row, 0, std::max(0, GetRowCount() - 1));
    if (focus_ < first_) first_ = focus_;
    // Scrolls just far enough to make the focused row the last one in view. If five rows were
    // shown, focus 7 would give first_ 3, so rows 3 to 7.
    if (focus_ >= first_ + kRowsShown) first_ = focus_ - kRowsShown + 1;
    refresh();
}

void UIShelf::playFocused() {
    // The count test covers the empty shelf, where the hint row can be tapped but has no level
    // behind it.
    if (closed_ || focus_ >= GetRowCount()) return;
    const int level = levels_[static_cast<size_t>(focus_)];
    const AuthorSongs::Song* song = AuthorSongs::instance().song(level);
    if (!song || !song->music) return;   // its error is on show; there is nothing to play
    if (CLogic* game = uikit::logic()) game->TouchLevel(level);
}

void UIShelf::Close() {
    // Back and the Back key can both lead here; the flag makes the second call do nothing, and the
    // key handlers and playFocused check it too.
    if (closed_) return;
    closed_ = true;
    removeFromParentAndCleanup(true);
}

void UIShelf::onKeyPressed(eng::KeyCode key, eng::Event* event) {
    if (event) event->stopPropagation();   // the level select beneath takes no keys
    if (closed_) return;
    // The mouse wheel arrives as key presses, so one notch moves the focus one row just as the
    // arrows do.
    if (menukit::isKey(key, "Down") || menukit::isKey(key, "Wheel Down")) setFocus(focus_ + 1);
    else if (menukit::isKey(key, "Up") || menukit::isKey(key, "Wheel Up")) setFocus(focus_ - 1);
    else if (menukit::isKey(key, "PageDown")) setFocus(focus_ + kRowsShown);
    else if (menukit::isKey(key, "PageUp")) setFocus(focus_ - kRowsShown);
    else if (menukit::isActivate(key)) playFocused();
}

void UIShelf::onKeyReleased(eng::KeyCode key, eng::Event* event) {
    if (event) event->stopPropagation();
    // Closes on the release, not the press: with the screen gone after the press, the release
    // would go to whatever listens beneath.
    if (!closed_ && key == eng::kKeyBack) Close();
}
