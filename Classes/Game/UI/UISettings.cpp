// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UISettings.h"

#include <cmath>

#include "Game/Core/music/KNoteOutput.h"
#include "Game/Engine/CLogic.h"
#include "Game/Logic/PlayHints.h"
#include "Game/Logic/PlayerPrefs.h"
#include "Game/Logic/ReportConsent.h"
#include "Game/UI/UIManager.h"
#include "Game/UI/UIMenuKit.h"
#include "Game/UI/UIScreenKit.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"
#include "engine/scene/KeyNames.h"

namespace {

constexpr float kRowHeight = 78.f;   // at most
constexpr float kGroupGap = 18.f;    // between the volumes, the keys and the switches
// Measured to the centre of the first row, as buildRow takes its y as a centre.
constexpr float kFirstRowFromTop = 200.f;
constexpr float kBottomArea = 190.f;  // the message line and the Back button under the rows
constexpr float kMargin = 36.f;
constexpr float kSliderWidth = 150.f;
constexpr const char* kTextFont = "fonts/Dax-Medium.otf";
// The note a volume change plays, from the middle of the keyboard.
constexpr const char* kPreviewNote = "res/music/c3.mp3";

// Rounded to the nearest whole number, so a stored 0.7 that is slightly off as a float still reads
// "70 %".
std::string percent(float v) {
    return std::to_string(static_cast<int>(std::lround(v * 100))) + " %";
}
const char* onOff(bool on) {
    return on ? "On" : "Off";
}
bool isVolumeRow(int row) {
    return row == UISettings::kNoteVolume || row == UISettings::kEffectsVolume;
}
// Relies on the four key rows standing together in the Row enum; activate also takes the column
// from the distance to kKey1.
bool isKeyRow(int row) {
    return row >= UISettings::kKey1 && row <= UISettings::kKey4;
}

}  // namespace

// Construction in two steps: a failed init deletes the screen and gives null. On success the
// screen is autoreleased, so it must be given a parent or retained to live on.
UISettings* UISettings::create() {
    auto* screen = new UISettings();
    if (!screen->init()) {
        delete screen;
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

namespace {

constexpr const char* kFixedKeys = "Esc, P or Space pauses a battle; Backspace leaves it";

// Applies the same state to a node and everything below it, so the pause on entering and the
// resume on leaving walk the tree in the same way.
void pauseTree(eng::Node* node, bool pause) {
    if (pause) {
        node->pause();
    } else {
        node->resume();
    }
    for (eng::Node* child : node->getChildren()) pauseTree(child, pause);
}

// The parent is switched on its own, not through pauseTree, because a walk from there would also
// stop this screen, which is one of its children.
void pauseBeneath(eng::Node* self, bool pause) {
    eng::Node* parent = self->getParent();
    if (!parent) return;
    if (pause) {
        parent->pause();
    } else {
        parent->resume();
    }
    // Only what lies beneath: a veil over everything (the screen's fade-in) goes on to its end.
    for (eng::Node* sibling : parent->getChildren())
        if (sibling != self && sibling->getLocalZOrder() <= self->getLocalZOrder()) pauseTree(sibling, pause);
}

}  // namespace

void UISettings::onEnter() {
    UIBase::onEnter();
    pauseBeneath(this, true);
}

void UISettings::onExit() {
    // Done while the screen still has its parent, since pauseBeneath finds the nodes to wake
    // through it. Close comes through here too, by way of the removal.
    pauseBeneath(this, false);
    UIBase::onExit();
}

void UISettings::Open() {
    // One settings screen at a time: a second press of the key or button changes nothing while it
    // is registered.
    if (UIManager::GetInstance()->GetUI(UI_SETTINGS)) return;
    UIManager::GetInstance()->AddUI(UI_SETTINGS);
    // Looked up again because AddUI may not have produced a screen. The high order puts it over
    // the level select's own nodes.
    if (UIBase* shown = UIManager::GetInstance()->GetUI(UI_SETTINGS)) shown->setLocalZOrder(5000);
}

void UISettings::attachToLevelSelect(eng::Node* levelSelect, std::function<void()> play) {
    const eng::Size win = eng::Director::getInstance()->getVisibleSize();
    eng::Button* button = menukit::createButton("Settings", false, 170.f, 56.f, [] { Open(); });
    button->setPosition(100.f, win.height - 44.f);  // the top right holds the feedback button
    levelSelect->addChild(button);

    auto* keys = eng::EventListenerKeyboard::create();
    // The callback is captured by value, as the listener outlives this call. Only the keys handled
    // here are stopped; others travel on to further listeners.
    keys->onKeyPressed = [play](eng::KeyCode key, eng::Event* e) {
        if (menukit::isKey(key, "S") || menukit::isKey(key, "Tab")) {
            Open();
            e->stopPropagation();
        } else if (menukit::isActivate(key)) {
            if (play) play();
            e->stopPropagation();
        }
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys,
                                                                                               levelSelect);
}

bool UISettings::init() {
    if (!UIBase::init()) return false;
    const eng::Size win = eng::Director::getInstance()->getVisibleSize();
    addChild(menukit::createBackdrop(235));

    eng::Label* title = eng::Label::createWithTTF("Settings", menukit::kTitleFont, 110);
    title->setPosition(win.width / 2, win.height - 90);
    addChild(title);

    // Sized once, before buildRow stores into it by row number. Back has an entry too, though only
    // its node is filled.
    rows_.resize(kRowCount);
    const char* titles[kRowCount] = {"Note volume",  "Effects volume", "Column 1 key", "Column 2 key",
                                     "Column 3 key", "Column 4 key",   "Full screen",  "Frame rate",
                                     "Play hints",   "Usage reports", ""};
    // Rows shrink (never grow) so that the last of them, the message line and Back fit.
    const float room = win.height - kFirstRowFromTop - kBottomArea - 2 * kGroupGap;
    // Ten rows need nine steps, hence kBack - 1. On a screen 960 high the room is 960 - 200 - 190
    // - 36 = 534, so a row gets about 59 and the last one is centred at 190. From a height of 1128
    // on, rows have their full 78.
    rowHeight_ = std::fmin(kRowHeight, room / static_cast<float>(kBack - 1));
    float y = win.height - kFirstRowFromTop;
    for (int row = 0; row < kBack; ++row) {
        buildRow(row, titles[row], y);
        // No step after the last row: y must stay on its centre, since the message line and Back
        // are placed from it. The extra gap follows the second volume and the fourth key.
        if (row + 1 < kBack) y -= rowHeight_ + (row == kEffectsVolume || row == kKey4 ? kGroupGap : 0.f);
    }
    // Right under the rows, where it is seen: a refused key says why here.
    message_label_ = eng::Label::createWithTTF("", kTextFont, 26);
    message_label_->setPosition(win.width / 2, y - rowHeight_ / 2 - 30);
    addChild(message_label_);
    // Puts the list of fixed keys into the new label, so the line is not blank at the start.
    showMessage("");

    eng::Button* back = menukit::createButton("Back", true, win.width * 0.5f, 96.f, [this] { Close(); });
    // On low screens the place under the message would be too close to the edge, so the centre
    // never goes below 56. At a height of 960 the sum gives about 48 and 56 is used.
    back->setPosition(win.width / 2, std::fmax(y - rowHeight_ / 2 - 112, 56.f));
    back->setName("settings_back");
    addChild(back);
    // Lets setFocus reach Back like any row. Its value and fill stay null, which is why refresh
    // and GetRowText leave it out.
    rows_[kBack].node = back;

    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [this](eng::KeyCode key, eng::Event* e) { onKeyPressed(key, e); };
    keys->onKeyReleased = [this](eng::KeyCode key, eng::Event* e) { onKeyReleased(key, e); };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, this);

    // Needs every row built, because it writes to all the value labels and both fills.
    refresh();
    setFocus(kNoteVolume);
    return true;
}

// Builds one row centred on y and records its parts in rows_. Everything inside the band is placed
// in the band's own coordinates, which the touch handler uses as well.
void UISettings::buildRow(int row, const std::string& title, float y) {
    const eng::Size win = eng::Director::getInstance()->getVisibleSize();
    const float width = win.width - 2 * kMargin;
    RowView& view = rows_[static_cast<size_t>(row)];

    const float bandHeight = rowHeight_ - 10;
    eng::ColorLayer* band = eng::ColorLayer::create(eng::Color4B(40, 44, 70, 255), width, bandHeight);
    band->setPosition(kMargin, y - bandHeight / 2);
    addChild(band);
    view.node = band;

    eng::Label* name = eng::Label::createWithTTF(title, kTextFont, 30);
    name->setAnchorPoint(eng::Vec2(0.f, 0.5f));
    name->setPosition(20, bandHeight / 2);
    band->addChild(name);

    view.value = eng::Label::createWithTTF("", kTextFont, 30);
    view.value->setAnchorPoint(eng::Vec2(1.f, 0.5f));
    // Anchored on the right, so values of different length all end 20 from the band's edge.
    view.value->setPosition(width - 20, bandHeight / 2);
    band->addChild(view.value);

    if (isVolumeRow(row)) {
        // Track and fill, between the name and the value.
        const float x = width - 20 - 90 - kSliderWidth;
        eng::ColorLayer* track = eng::ColorLayer::create(eng::Color4B(90, 90, 120, 255), kSliderWidth, 14);
        track->setPosition(x, bandHeight / 2 - 7);
        band->addChild(track);
        eng::ColorLayer* fill = eng::ColorLayer::create(eng::Color4B(250, 200, 60, 255), kSliderWidth, 14);
        // With the anchor at the lower left, refresh can scale the fill in x and its left end
        // stays put.
        fill->setAnchorPoint(eng::Vec2(0.f, 0.f));
        track->addChild(fill);
        view.fill = fill;
    }

    // A tap on the row: where on a slider sets the level, elsewhere it acts like Return.
    auto* touch = eng::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this, row, band](eng::Touch* t, eng::Event*) {
        const eng::Vec2 local = band->convertToNodeSpace(t->getLocation());
        const eng::Size size = band->getContentSize();
        // Each row has its own listener; returning false for a point outside the band leaves the
        // touch to the others.
        if (local.x < 0 || local.y < 0 || local.x > size.width || local.y > size.height) return false;
        setFocus(row);
        if (isVolumeRow(row)) {
            const float x0 = size.width - 20 - 90 - kSliderWidth;
            // The slider takes touches up to 20 beyond either end, so 0 % and 100 % are easy to
            // hit.
            if (local.x >= x0 - 20 && local.x <= x0 + kSliderWidth + 20) {
                // Snaps to steps of kVolumeStep: 100 along the 150 is 0.67, or 6.7 steps, so it
                // becomes 0.7. A touch left of the track can give -0.1, which setVolume clamps to
                // 0.
                setVolume(row, std::round((local.x - x0) / kSliderWidth / kVolumeStep) * kVolumeStep);
                return true;
            }
            // Beside the slider a tap moves one step: up on its right, over the percentage, and
            // down on its left, over the name.
            adjust(row, local.x > x0 + kSliderWidth ? 1 : -1);
            return true;
        }
        activate(row);
        return true;
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, band);
}

std::string UISettings::GetRowText(int row) const {
    // Back has no value label, so it gives an empty string like a row out of range.
    if (row < 0 || row >= kBack || !rows_[static_cast<size_t>(row)].value) return {};
    return rows_[static_cast<size_t>(row)].value->getString();
}

// Rewrites every shown value from the stored settings rather than from what was last pressed, so a
// change that did not take is not shown as done. Call it after changing a setting or rebinding_.
void UISettings::refresh() {
    const PlayerPrefs::Values& v = PlayerPrefs::current();
    auto set = [this](int row, const std::string& text) {
        rows_[static_cast<size_t>(row)].value->setString(text);
    };
    set(kNoteVolume, percent(v.noteVolume));
    set(kEffectsVolume, percent(v.effectsVolume));
    // While no column is waiting, rebinding_ is -1 and matches none, so all four show their stored
    // keys.
    for (int c = 0; c < PlayerPrefs::kColumns; ++c)
        set(kKey1 + c, rebinding_ == c ? "press a key..." : v.keys[static_cast<size_t>(c)]);
    set(kFullscreen, onOff(v.fullscreen));
    set(kFrameRate, onOff(v.showFrameRate));
    set(kHints, onOff(PlayHints::enabled()));
    set(kUsageReports, onOff(ReportConsent::effective()));
    rows_[kNoteVolume].fill->setScaleX(v.noteVolume);
    rows_[kEffectsVolume].fill->setScaleX(v.effectsVolume);
}

void UISettings::setFocus(int row) {
    // Wraps at both ends; adding kRowCount keeps the remainder from going negative. Up from row 0
    // gives (-1 + 11) % 11 = 10, which is Back, and Down from Back gives 0.
    focus_ = (row + kRowCount) % kRowCount;
    for (int r = 0; r < kRowCount; ++r) {
        eng::Node* node = rows_[static_cast<size_t>(r)].node;
        if (!node) continue;
        if (r == kBack) {
            menukit::showFocus(node, r == focus_);
        } else {
            node->setColor(r == focus_ ? eng::Color3B(120, 120, 200) : eng::Color3B(40, 44, 70));
        }
    }
}

void UISettings::showMessage(const std::string& text) {
    // message_ keeps the text as given, so it is empty while the label shows the list of fixed
    // keys.
    message_ = text;
    if (!message_label_) return;
    // With nothing to say, the line lists the keys no setting changes.
    message_label_->setString(text.empty() ? kFixedKeys : text);
    message_label_->setTextColor(text.empty() ? eng::Color4B(170, 170, 190, 255) : eng::Color4B(255, 210, 120, 255));
}

void UISettings::setVolume(int row, float volume) {
    // Callers may pass a value one step out of range; this is where it is held to 0 to 1.
    volume = std::fmin(1.f, std::fmax(0.f, volume));
    if (row == kNoteVolume) {
        PlayerPrefs::setNoteVolume(volume);
    } else {
        PlayerPrefs::setEffectsVolume(volume);
    }
    refresh();
    // After the store, so that the note sounds at the new level.
    preview(row);
}

void UISettings::preview(int row) {
    KNoteOutput* output = KNoteOutput::current();
    // A false from the mixer falls through to the engine, so a note volume change is still heard
    // that way.
    if (row == kNoteVolume && output->mixerPlay(kPreviewNote)) return;
    // The effects go through the engine's sound facility (as do the notes without the mixer).
    output->enginePlay(kPreviewNote, 0.6f);
}

void UISettings::adjust(int row, int direction) {
    const PlayerPrefs::Values& v = PlayerPrefs::current();
    if (isVolumeRow(row)) {
        const float now = row == kNoteVolume ? v.noteVolume : v.effectsVolume;
        // Works in whole steps so float error does not build up: 0.7 / 0.1 may come out just under
        // 7, but plus 1 and rounded it is 8, giving 0.8. At full volume the result is 1.1, which
        // setVolume brings back to 1.
        setVolume(row, std::round(now / kVolumeStep + static_cast<float>(direction)) * kVolumeStep);
    } else if (row == kFullscreen || row == kFrameRate || row == kHints || row == kUsageReports) {
        activate(row);
    }
}

void UISettings::activate(int row) {
    const PlayerPrefs::Values& v = PlayerPrefs::current();
    // Clears the last message first, so that the branches below can set a new one that stays.
    showMessage("");
    if (isKeyRow(row)) {
        // From here on onKeyPressed takes the next named key for this column instead of moving the
        // focus. Choosing another key row meanwhile moves the wait to that column.
        rebinding_ = row - kKey1;
        showMessage("Press the key for column " + std::to_string(rebinding_ + 1) + " (Escape: keep it)");
    } else if (row == kFullscreen) {
        PlayerPrefs::setFullscreen(!v.fullscreen);
    } else if (row == kFrameRate) {
        PlayerPrefs::setShowFrameRate(!v.showFrameRate);
    } else if (row == kHints) {
        PlayHints::setEnabled(!PlayHints::enabled());
    } else if (row == kUsageReports) {
        flipUsageReports();
    } else if (row == kBack) {
        Close();
        // Returns before refresh because Close takes the screen out of its parent, which may
        // release it.
        return;
    }
    refresh();
}

void UISettings::flipUsageReports() {
    const bool was = ReportConsent::effective();
    ReportConsent::answer(!was);
    // --reports decides this run; the answer is kept for the runs after it.
    if (ReportConsent::effective() == was) showMessage("This run follows --reports; kept for the next start");
}

void UISettings::Close() {
    // A screen can be asked to close by its button, by Return on Back and by Escape. The flag lets
    // the first one through and also makes the key handlers ignore what comes after.
    if (closed_) return;
    closed_ = true;
    removeFromParentAndCleanup(true);
}

void UISettings::onKeyPressed(eng::KeyCode key, eng::Event* event) {
    // The level select beneath takes no keys while this screen is up.
    if (event) event->stopPropagation();
    if (closed_) return;
    if (rebinding_ >= 0) {
        // Cancelling here would reset rebinding_ at once, and the release of the same key would
        // then find no rebinding and close the whole screen.
        if (menukit::isBack(key)) return;  // handled on release: cancels
        const std::string name = eng::keyNameOf(key);
        // A key without a name cannot be stored, so the wait simply goes on.
        if (name.empty()) return;
        std::string why;
        const int column = rebinding_;
        // On a refusal rebinding_ keeps its column, so the next press is another try; only success
        // or Escape ends the wait.
        if (PlayerPrefs::rebind(column, name, &why)) {
            rebinding_ = -1;
            showMessage("Column " + std::to_string(column + 1) + " plays on " + name);
        } else {
            showMessage(why + "; press another key");
        }
        refresh();
        return;
    }
    if (menukit::isKey(key, "Up")) {
        setFocus(focus_ - 1);
    } else if (menukit::isKey(key, "Down") || menukit::isKey(key, "Tab")) {
        setFocus(focus_ + 1);
    } else if (menukit::isKey(key, "Left")) {
        adjust(focus_, -1);
    } else if (menukit::isKey(key, "Right")) {
        adjust(focus_, 1);
    } else if (menukit::isActivate(key)) {
        activate(focus_);
    }
}

// One release does one thing: it cancels a waiting rebinding and stays on the screen, or with none
// waiting it closes.
void UISettings::onKeyReleased(eng::KeyCode key, eng::Event* event) {
    if (event) event->stopPropagation();
    if (closed_ || !menukit::isBack(key)) return;
    if (rebinding_ >= 0) {
        rebinding_ = -1;
        showMessage("");
        refresh();
        return;
    }
    Close();
}
