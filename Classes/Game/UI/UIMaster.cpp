// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UIMaster.h"

#include <algorithm>

#include <cstdio>
#include <map>

#include "Game/Core/music/AuthorSongs.h"
#include "Game/Core/music/SongSource.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/Engine/CLogic.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CLevelRecord.h"
#include "Game/UI/UIMenuKit.h"
#include "Game/UI/UIShelf.h"
#include "Game/UI/UIScreenKit.h"
#include "Game/UI/SoundNotice.h"
#include "Game/UI/UISettings.h"
#include "engine/base/Log.h"
#include "engine/scene/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"
#include "engine/render/Sprite.h"
#include "engine/storage/Settings.h"
#include "engine/ui/SceneLoader.h"

namespace {
// Runs the level-select map: paints open and locked levels from the game's records and keeps a
// fixed panel below the map for the chosen level. init sets up the scene, listeners and panel,
// after which touches, scrolling and keys drive the rest. Two levels are tracked side by side: the
// marked one, worked out from progress, carries the light, while selected_ carries the highlight
// and the panel text. Taps, the Play button and the hall button start a level through
// CLogic::TouchLevel. The scroll position is kept in the settings, updated while dragging and
// flushed later.
const char* const kFadeOutKey = "lightFadeOutLogic";
const char* const kFadeInKey = "lightFadeInLogic";
constexpr float kFadeInterval = 0.01f;
constexpr float kLightDrop = 150.f;   // the beam rises from below the button it marks
constexpr float kHeaderHeight = 260.f; // file units: "header" covers the top of the screen
const char* const kTextFont = "fonts/Dax-Medium.otf";

// The song of a campaign level, read once per run: what the panel shows of it.
struct LevelSong {
    std::string name;
    SongDifficulty difficulty;
};

// Looks a level's song up in a cache that lives as long as the program. The reference stays valid
// while further levels are added, because std::map does not move its entries.
const LevelSong& levelSong(int level) {
    static std::map<int, LevelSong> songs;
    static const LevelSong none;
    if (auto it = songs.find(level); it != songs.end()) return it->second;
    // Only once both tables are known: a table is held from its first use on, and one opened
    // before its file is registered would stay empty.
    CDataManager* data = CDataManager::GetInstance();
    const char* table = data->getDataFile(DB_MUSIC);
    // Nothing is cached on this path, so a call made after both tables are registered still reads
    // the song.
    if (!table || !data->getDataFile(DB_LEVEL)) return none;
    const CLevelInfo info = CLevelManager::GetInstance()->GetLevelInfo(level);
    // The entry is made before the lookup succeeds, so a level without a song is remembered with
    // an empty name and not read again.
    LevelSong& song = songs[level];
    if (info.id > 0) {
        SongSource source;
        loadSongFromTable(table, info.id, source);
        song.name = source.name;
        song.difficulty = source.difficulty;
    }
    return song;
}

}  // namespace

UIMaster* UIMaster::create() {
    auto* screen = new UIMaster();
    if (!screen->init()) {
        delete screen;
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

// Node names in the scene file are a prefix and the level number: "lock_" and 7 give "lock_7".
std::string UIMaster::levelName(const char* prefix, int level) { return prefix + std::to_string(level); }

eng::Button* UIMaster::GetLevelButton(int level) const {
    // The hall's button has a name of its own, so it cannot be found by number like the others.
    if (level == kHallLevel) return uikit::find<eng::Button>(root_, "button_hall");
    return uikit::find<eng::Button>(root_, levelName("button", level));
}

bool UIMaster::init() {
    if (!UIBase::init()) return false;

    eng::Director* director = eng::Director::getInstance();
    root_ = eng::SceneLoader::createNode("Level.csb");
    if (!root_) {
        eng::logError("UIMaster: Level.csb could not be loaded");
        // A missing file still gives a screen, but one without map, panel or listeners; the later
        // steps all need root_.
        return true;
    }
    addChild(root_);
    if (CLogic* game = uikit::logic()) {
        // Taken once here; refresh, isOpen and GetMarkedLevel work from these copies and not from
        // the live values.
        maxLevel_ = game->GetMaxLevel();
        curLevel_ = game->GetCurLevel();
    }
    uikit::fitToScreen(root_, director->getVisibleSize().width / uikit::kFileWidth);

    scrollView_ = uikit::find<eng::ScrollView>(root_, "ScrollView");
    if (scrollView_) {
        scrollView_->addEventListener(
            [this](eng::Ref* sender, eng::ScrollEventType type) { scrollViewTouchEvent(sender, type); });
    }
    particle_ = uikit::find<eng::Node>(root_, "partical_4");
    light_ = uikit::find<eng::Node>(root_, "light_3");
    highlight_ = uikit::find<eng::Node>(root_, "highlight");
    if (particle_) {
        particle_->setAnchorPoint(eng::Vec2(0.5f, 0.f));
        auto* drift = eng::MoveBy::create(10.f, eng::Vec2(0, 100));
        // Ten seconds up by 100 units and ten seconds back, repeated, so one full sway takes 20
        // seconds and ends where it began.
        particle_->runAction(eng::RepeatForever::create(eng::Sequence::create({drift, drift->reverse()})));
    }
    if (light_) light_->setAnchorPoint(eng::Vec2(0.5f, 0.f));

    eng::EventDispatcher* dispatcher = director->getEventDispatcher();
    auto* touch = eng::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(touch, this);
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::KeyCode key, eng::Event* e) { onKeyReleased(key, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);

    eng::Settings& settings = eng::Settings::instance();
    // Set here and again after fitScrollView, which changes the height of the view and moves its
    // container.
    if (scrollView_) scrollView_->setInnerContainerPosition(eng::Vec2(0, settings.getFloat(kPosKey, kDefaultPos)));
    if (light_) {
        // Clamped before the cast, since converting a float outside 0 to 255 to a byte is
        // undefined: a stored 300 becomes 255.
        const float stored = std::clamp(settings.getFloat(kLightOpacityKey, 255.f), 0.f, 255.f);
        light_->setOpacity(static_cast<uint8_t>(stored));
    }

    // Needs maxLevel_ and curLevel_ from above: they decide which buttons open and where the light
    // stands.
    refresh();
    // Hidden only until selectLevel, further down, puts it on the chosen level.
    if (highlight_) highlight_->setVisible(false);
    FeedBackLogic();
    HallButtonEvent();
    UISettings::attachToLevelSelect(this, [this] { playSelected(); });
    auto* select = eng::EventListenerKeyboard::create();
    // Selection keys act on press, while the listener above handles the back key on release.
    select->onKeyPressed = [this](eng::KeyCode key, eng::Event* e) { onSelectKey(key, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(select, this);
    // The panel must exist before selectLevel, which fills its texts, and the view must be fitted
    // before it too, because centring uses the fitted height.
    buildPanel();
    fitScrollView();
    // Above the panel, below the map: it covers neither a button nor the panel's text.
    SoundNotice::attach(this, kPanelHeight);
    // Where the map was left, moved only as far as it takes to show the marked level.
    if (scrollView_) scrollView_->setInnerContainerPosition(eng::Vec2(0, settings.getFloat(kPosKey, kDefaultPos)));
    const int marked = GetMarkedLevel();
    // Falls back to level 1 when the marked level has no button, as with a current level of 0.
    selectLevel(GetLevelButton(marked) ? marked : 1);
    // Back from a shelf song's battle: the shelf again, at that song.
    if (const int song = AuthorSongs::instance().takeReturnToShelf()) UIShelf::Open(song);
    return true;
}

void UIMaster::onExit() {
    // Writes the position if it changed since the last flush; without this, a move made by keys
    // could be lost, as it is only noted in memory.
    savePosition(true);
    UIBase::onExit();
}

bool UIMaster::onTouchBegan(eng::Touch*, eng::Event*) { return true; }

void UIMaster::onKeyReleased(eng::KeyCode key, eng::Event*) {
    // Back on this screen ends the program; there is no screen to return to from here.
    if (menukit::isBack(key)) eng::Director::getInstance()->end();
}

void UIMaster::refresh() {
    showLight();
    CLogic* game = uikit::logic();
    for (int i = 1; i <= kLevelCount; ++i) {
        eng::Button* button = GetLevelButton(i);
        if (!button) continue;
        // Open means within maxLevel_ and with a record. With maxLevel_ at 5, level 6 is locked
        // without its record being asked for.
        CLevelRecord* record = game && i <= maxLevel_ ? game->GetLevelRecord(i) : nullptr;
        const bool open = record != nullptr;
        // A locked level keeps its number, with a small lock at its foot, so the map reads as a
        // road of numbered stops.
        if (eng::Node* lock = uikit::find<eng::Node>(button, levelName("lock_", i))) {
            lock->setVisible(!open);
            lock->setScale(0.42f);
            lock->setPosition(eng::Vec2(150.f, 40.f));
        }
        if (eng::Node* number = uikit::find<eng::Node>(button, levelName("num_", i))) {
            number->setVisible(true);
            number->setOpacity(open ? 255 : 150);
        }
        button->setColor(open ? eng::Color3B(255, 255, 255) : eng::Color3B(130, 128, 160));
        if (eng::Node* badge = uikit::find<eng::Node>(button, levelName("level1_", i))) badge->setVisible(open);
        // A locked level takes no taps (the press would look like it does something); the map
        // under it still scrolls.
        button->setTouchEnabled(open);
        if (!open) continue;
        button->addTouchEventListener([this](eng::Ref* sender, eng::TouchEventType type) { buttonTouchEvent(sender, type); });
        // The button keeps a pointer to the game's own record, not a copy, so that record must
        // outlive the button. buttonTouchEvent reads the level number from it.
        button->setUserData(record);
        // The press is passed on as well, so a drag that begins on a button can still scroll the
        // map; buttonTouchEvent then tells a tap from a drag.
        button->setSwallowTouches(false);
        // setStar takes its record from this member and not as an argument, so it must be set just
        // before the call.
        record_ = record;
        setStar(i);
    }
    // The hall's stars depend only on its record; whether it can be entered is settled in
    // HallButtonEvent.
    if (CLevelRecord* hall = game ? game->GetLevelRecord(kHallLevel) : nullptr) {
        record_ = hall;
        setStar(kHallLevel);
    }
}

void UIMaster::setStar(int level) {
    if (!record_) return;
    eng::Node* stars[3];
    for (int k = 0; k < 3; ++k) stars[k] = uikit::find<eng::Node>(root_, "star" + std::to_string(k + 1) + "_" + std::to_string(level));
    const int earned = record_->bestStars;
    // With 2 stars the first two nodes are bright and the third is dimmed. A count of 0, or one
    // above 3, leaves the star nodes as they were.
    if (earned >= 1 && earned <= 3) {
        for (int k = 0; k < 3; ++k) {
            if (!stars[k]) continue;
            stars[k]->setVisible(true);
            uikit::setBright(stars[k], k < earned);
        }
    }
    // A score is enough here, even without a star, so a level that was played but not won has its
    // badges dimmed too.
    if (level <= kLevelCount && record_->bestScore > 0) {
        uikit::setBright(uikit::find<eng::Node>(root_, levelName("level0_", level)), false);
        uikit::setBright(uikit::find<eng::Node>(root_, levelName("level1_", level)), false);
    }
}

// Picks the level to play next. Normally that is the current one; once it has a star, the
// following level is taken if it is open and not yet won. With level 3 won and 4 open without
// stars the answer is 4; if 4 has stars already, it stays 3.
int UIMaster::GetMarkedLevel() const {
    CLogic* game = uikit::logic();
    // A current level outside 1 to kLevelCount, the hall included, is given back unchanged, so
    // callers must cope with a number that has no button.
    if (!game || curLevel_ < 1 || curLevel_ > kLevelCount) return curLevel_;
    const CLevelRecord* played = game->GetLevelRecord(curLevel_);
    if (!played || played->bestStars <= 0) return curLevel_;
    // After the last numbered level comes the hall, which is marked until it has a star of its
    // own.
    if (curLevel_ == kLevelCount) {
        // The hall opens with the level count, not with a record of its own.
        if (maxLevel_ < kLevelCount) return curLevel_;
        const CLevelRecord* hall = game->GetLevelRecord(kHallLevel);
        return hall && hall->bestStars > 0 ? curLevel_ : kHallLevel;
    }
    const int next = curLevel_ + 1;
    const CLevelRecord* opened = next <= maxLevel_ ? game->GetLevelRecord(next) : nullptr;
    if (!opened || opened->bestStars > 0) return curLevel_;   // locked, or already won
    return next;
}

void UIMaster::showLight() {
    const int marked = GetMarkedLevel();
    eng::Node* button = nullptr;
    if (marked >= 1 && marked <= kLevelCount) {
        button = GetLevelButton(marked);
    } else if (marked == kHallLevel) {
        button = GetLevelButton(kHallLevel);
    }
    // Without a button to point at, the light and the particles stay where they are.
    if (!button) return;
    if (particle_) particle_->setPosition(button->getPosition());
    // The button's position is used as it stands, so the light has to share the button's
    // coordinate space.
    if (light_) light_->setPosition(button->getPosition() - eng::Vec2(0, kLightDrop));
}

void UIMaster::buttonTouchEvent(eng::Ref* sender, eng::TouchEventType type) {
    auto* button = dynamic_cast<eng::Widget*>(sender);
    if (!button || !button->getParent()) return;
    // This is where the button is on the screen, not where the finger is. It changes only when the
    // map scrolls beneath the touch, and that is what marks a drag.
    const eng::Vec2 world = button->getParent()->convertToWorldSpace(button->getPosition());
    switch (type) {
    case eng::TouchEventType::Began:
        pressPos_ = world;
        if (highlight_) {
            highlight_->setPosition(button->getPosition());
            highlight_->setVisible(true);
        }
        break;
    case eng::TouchEventType::Ended: {
        showSelection();   // the highlight goes back to the selection
        const auto* record = static_cast<const CLevelRecord*>(button->getUserData());
        // If the button was at height 400 on press, it may end at up to 400 + kPressSlack and
        // still count as a tap; at exactly 400 - kPressSlack it no longer does.
        const bool stayed = world.y > pressPos_.y - kPressSlack && world.y <= pressPos_.y + kPressSlack;
        if (stayed && record) {
            if (CLogic* game = uikit::logic()) game->TouchLevel(record->level);
        }
        break;
    }
    case eng::TouchEventType::Cancelled:
        showSelection();
        break;
    default:
        break;
    }
}

void UIMaster::scrollViewTouchEvent(eng::Ref*, eng::ScrollEventType type) {
    if (type == eng::ScrollEventType::ScrollingEnded) {
        savePosition(true);
        return;
    }
    if (type != eng::ScrollEventType::Scrolling) return;
    // The light fades by where the marked button is: below the screen's bottom edge it fades out,
    // above it in. At exactly 0 both timers are stopped.
    if (eng::Button* button = GetLevelButton(GetMarkedLevel())) {
        const float y = button->getParent()->convertToWorldSpace(button->getPosition()).y;
        if (y < 0) {
            // The key names the timer, so the other branch and the fade itself can stop it.
            schedule([this](float dt) { lightFadeOutLogic(dt); }, kFadeOutKey, kFadeInterval);
        } else {
            unschedule(kFadeOutKey);
        }
        if (y > 0) {
            schedule([this](float dt) { lightFadeInLogic(dt); }, kFadeInKey, kFadeInterval);
        } else {
            unschedule(kFadeInKey);
        }
    }
    savePosition(false);
}

void UIMaster::savePosition(bool durable) {
    if (!scrollView_) return;
    eng::Settings& settings = eng::Settings::instance();
    if (!durable) {
        // Every scroll step updates the value; the file is written when the drag ends (and when
        // the screen goes), so a drag does not sync the disk on every frame.
        settings.setFloat(kPosKey, scrollView_->getInnerContainerPosition().y);
        posDirty_ = true;
        return;
    }
    // With nothing moved since the last flush there is nothing to write, so leaving the screen
    // right after a drag does not touch the file twice.
    if (!posDirty_) return;
    settings.setFloat(kPosKey, scrollView_->getInnerContainerPosition().y);
    settings.flush();
    posDirty_ = false;
}

void UIMaster::lightFadeOutLogic(float) {
    // The opposite fade is stopped first; otherwise the two would undo each other's steps.
    unschedule(kFadeInKey);
    lightOpacity_ -= 2;
    // From 255 the value reaches 1 after 127 steps; the next would give -1, which is held at 0 and
    // ends the timer.
    if (lightOpacity_ < 0) {
        lightOpacity_ = 0;
        unschedule(kFadeOutKey);
    }
    applyLightOpacity();
}

void UIMaster::lightFadeInLogic(float) {
    lightOpacity_ += 2;
    // From 0 the value is 254 after 127 steps and goes on; the next gives 256, held at 255 so that
    // it fits the byte in applyLightOpacity.
    if (lightOpacity_ > 254) {
        lightOpacity_ = 255;
        unschedule(kFadeInKey);
    }
    applyLightOpacity();
}

void UIMaster::applyLightOpacity() {
    const auto opacity = static_cast<uint8_t>(lightOpacity_);
    if (light_) light_->setOpacity(opacity);
    if (particle_) particle_->setOpacity(opacity);
}

bool UIMaster::isOpen(int level) const {
    CLogic* game = uikit::logic();
    if (!game) return false;
    // The hall goes by the highest level reached alone; a numbered level needs a record as well.
    if (level == kHallLevel) return maxLevel_ >= kLevelCount;
    return level <= maxLevel_ && game->GetLevelRecord(level) != nullptr;
}

void UIMaster::buildPanel() {
    const eng::Size win = eng::Director::getInstance()->getVisibleSize();
    auto* panel = eng::ColorLayer::create(eng::Color4B(12, 10, 40, 230), win.width, kPanelHeight);
    // The panel takes its own taps: a press on it is no press on the map behind.
    auto* swallow = eng::EventListenerTouchOneByOne::create();
    swallow->setSwallowTouches(true);
    swallow->onTouchBegan = [panel](eng::Touch* t, eng::Event*) {
        // Only the height is tested, because the panel spans the full width. A touch above it is
        // refused here and so stays free for the map.
        return panel->convertToNodeSpace(t->getLocation()).y < kPanelHeight &&
               panel->convertToNodeSpace(t->getLocation()).y >= 0;
    };
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(swallow, panel);
    panelTitle_ = eng::Label::createWithTTF("", menukit::kTitleFont, 46);
    panelTitle_->setAnchorPoint(eng::Vec2(0.f, 0.5f));
    panelTitle_->setPosition(24.f, kPanelHeight - 34.f);
    panel->addChild(panelTitle_);
    panelStars_ = eng::Label::createWithTTF("", kTextFont, 26);
    panelStars_->setAnchorPoint(eng::Vec2(0.f, 0.5f));
    panelStars_->setPosition(24.f, kPanelHeight - 80.f);
    panelStars_->setTextColor(eng::Color4B(255, 214, 90, 255));
    panel->addChild(panelStars_);
    panelDifficulty_ = eng::Label::createWithTTF("", kTextFont, 24);
    panelDifficulty_->setAnchorPoint(eng::Vec2(0.f, 0.5f));
    panelDifficulty_->setPosition(24.f, kPanelHeight - 118.f);
    panelDifficulty_->setTextColor(eng::Color4B(200, 210, 255, 255));
    panel->addChild(panelDifficulty_);
    eng::Button* shelf = menukit::createButton("My songs", false, 170.f, 56.f, [] { UIShelf::Open(); });
    shelf->setPosition(win.width - 104.f, kPanelHeight - 40.f);
    shelf->setName("shelf");
    panel->addChild(shelf);
    // Runs the same check as the other ways into playSelected, so Play on a locked level only
    // explains why.
    eng::Button* play = menukit::createButton("Play", true, 170.f, 56.f, [this] { playSelected(); });
    play->setPosition(win.width - 104.f, 42.f);
    play->setName("play");
    panel->addChild(play);
    // A high order keeps the panel drawn over the map, which was added with the default one.
    addChild(panel, 500);
    // A plain pointer: the node tree owns the panel once it is added.
    panel_ = panel;
}

void UIMaster::fitScrollView() {
    if (!scrollView_ || !root_) return;
    // Between the header and the panel (and the sound notice, when it shows), so no button
    // scrolls under the title or the panel.
    const float scale = root_->getScale() > 0.f ? root_->getScale() : 1.f;
    const eng::Size win = eng::Director::getInstance()->getVisibleSize();
    // The panel is not scaled with the map, so its height is divided by the scale to get file
    // units. For a window 1920 high at scale 1.5, the view gets 1920 / 1.5 - 260 = 1020, less this
    // bottom part.
    const float bottom = (kPanelHeight + (SoundNotice::noSoundDevice() ? kNoticeHeight : 0.f)) / scale;
    const float height = win.height / scale - kHeaderHeight - bottom;
    const float innerY = scrollView_->getInnerContainerPosition().y;
    // The top edge of the content is noted before the resize and restored after it, even if the
    // inner height changes. With innerY -500 and an inner height of 3000 the top is 2500; if the
    // height stays 3000, innerY is set back to -500.
    const float top = innerY + scrollView_->getInnerContainerSize().height;
    scrollView_->setPosition(eng::Vec2(0.f, bottom));
    scrollView_->setContentSize(eng::Size(scrollView_->getContentSize().width, height));
    scrollView_->setInnerContainerPosition(eng::Vec2(0.f, top - scrollView_->getInnerContainerSize().height));
}

// Also undoes a press: buttonTouchEvent moves the highlight to the pressed button, and this brings
// it back when the touch ends.
void UIMaster::showSelection() {
    eng::Button* button = GetLevelButton(selected_);
    if (highlight_ && button) {
        highlight_->setPosition(button->getPosition());
        highlight_->setVisible(true);
    }
}

void UIMaster::selectLevel(int level) {
    // A level without a button is ignored, and the earlier selection stands.
    if (!GetLevelButton(level)) return;
    selected_ = level;
    showSelection();
    updatePanel();
    eng::Button* button = GetLevelButton(level);
    if (!scrollView_ || !button) return;
    // Centred in the view when it can be; the view keeps its range.
    const float view = scrollView_->getContentSize().height;
    const float y = button->getPosition().y;
    // Height of the button within the view. With a view of 1000, a button at 1500 and the
    // container at -200 this is 1300, above the limit of 800, so the container moves to 500 - 1500
    // = -1000 and the button lands at 500.
    const float shown = scrollView_->getInnerContainerPosition().y + y;
    if (shown < view * 0.2f || shown > view * 0.8f) {
        scrollView_->setInnerContainerPosition(eng::Vec2(0.f, view / 2 - y));
        // Noted in memory only, so stepping through levels with the keys does not write the file
        // each time.
        savePosition(false);
    }
}

void UIMaster::moveSelection(int steps) {
    // Built from the buttons that exist, with the hall last, so a step passes over a missing
    // number.
    std::vector<int> order;
    for (int i = 1; i <= kLevelCount; ++i)
        if (GetLevelButton(i)) order.push_back(i);
    if (GetLevelButton(kHallLevel)) order.push_back(kHallLevel);
    if (order.empty()) return;
    auto at = std::find(order.begin(), order.end(), selected_);
    const int index = at == order.end() ? 0 : static_cast<int>(at - order.begin());
    // Held at both ends rather than wrapping round: with 21 entries, index 18 plus 5 stops at 20.
    const int next = std::clamp(index + steps, 0, static_cast<int>(order.size()) - 1);
    selectLevel(order[static_cast<size_t>(next)]);
}

void UIMaster::playSelected() {
    if (!isOpen(selected_)) {
        // The message borrows the difficulty line; the next updatePanel puts the difficulty back.
        if (panelDifficulty_) panelDifficulty_->setString("Locked: win the level before it first");
        return;
    }
    if (CLogic* game = uikit::logic()) game->TouchLevel(selected_);
}

void UIMaster::onSelectKey(eng::KeyCode key, eng::Event* e) {
    int steps = 0;
    if (menukit::isKey(key, "Down") || menukit::isKey(key, "Wheel Down")) steps = 1;
    if (menukit::isKey(key, "Up") || menukit::isKey(key, "Wheel Up")) steps = -1;
    if (menukit::isKey(key, "PageDown")) steps = 5;
    if (menukit::isKey(key, "PageUp")) steps = -5;
    if (menukit::isKey(key, "M")) {
        UIShelf::Open();
        e->stopPropagation();
        return;
    }
    // Keys not handled here are left to travel on to other listeners.
    if (steps == 0) return;
    moveSelection(steps);
    e->stopPropagation();
}

void UIMaster::updatePanel() {
    // The three labels are made together in buildPanel, so testing the title covers the others.
    if (!panelTitle_) return;
    const bool open = isOpen(selected_);
    const LevelSong& song = levelSong(selected_);
    const std::string number = selected_ == kHallLevel ? "Last stage" : "Level " + std::to_string(selected_);
    // The song's name is added only when it is known, so before the tables are ready the title is
    // just the number.
    panelTitle_->setString(number + (song.name.empty() ? "" : "  " + song.name));
    CLogic* game = uikit::logic();
    const CLevelRecord* record = game && open ? game->GetLevelRecord(selected_) : nullptr;
    if (!open) {
        // Level 7, when locked, asks for level 6 to be won.
        panelStars_->setString(selected_ == kHallLevel ? "Locked: reach level 20 to open it"
                                                       : "Locked: win level " + std::to_string(selected_ - 1) + " to open it");
    } else if (record && (record->bestScore > 0 || record->bestStars > 0)) {
        panelStars_->setString(uikit::starsText(record->bestStars) + "   Best " + std::to_string(record->bestScore));
    } else {
        // Also reached when an open level has no record, which can happen for the hall.
        panelStars_->setString(uikit::starsText(0) + "   Not played yet");
    }
    panelDifficulty_->setString(uikit::difficultyText(song.difficulty));
}

// Joins title, stars and difficulty, one to a line, as the panel shows them now, a locked message
// included.
std::string UIMaster::GetPanelText() const {
    if (!panelTitle_) return "";
    return panelTitle_->getString() + "\n" + panelStars_->getString() + "\n" + panelDifficulty_->getString();
}

void UIMaster::FeedBackLogic() {
    auto* button = uikit::find<eng::Button>(root_, "Button_feedBack");
    if (!button) return;
    button->addClickEventListener([](eng::Ref*) {
        if (CLogic* game = uikit::logic()) game->showFeedback(true);
    });
}

void UIMaster::HallButtonEvent() {
    auto* hall = GetLevelButton(kHallLevel);
    if (!hall) return;
    const bool open = maxLevel_ >= kLevelCount;
    if (eng::Node* lock = uikit::find<eng::Node>(hall, "lock_999")) lock->setVisible(!open);
    // As on the level buttons, the lock stands in for the title rather than lying over it.
    if (eng::Node* title = uikit::find<eng::Node>(hall, "hall_title")) title->setVisible(open);
    // When locked, the button takes no touches and gets no listener.
    hall->setTouchEnabled(open);
    if (!open) return;
    // refresh wires only the numbered levels, so the hall starts its level from here, by its fixed
    // number and without a stored record.
    hall->addClickEventListener([](eng::Ref*) {
        if (CLogic* game = uikit::logic()) game->TouchLevel(kHallLevel);
    });
}
