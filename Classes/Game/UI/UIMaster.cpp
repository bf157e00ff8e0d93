#include "Game/UI/UIMaster.h"

#include <algorithm>

#include "Game/Engine/CLogic.h"
#include "Game/Logic/CLevelRecord.h"
#include "Game/UI/UIMenuKit.h"
#include "Game/UI/UIScreenKit.h"
#include "Game/UI/SoundNotice.h"
#include "Game/UI/UISettings.h"
#include "engine/base/Log.h"
#include "engine/scene/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"
#include "engine/storage/Settings.h"
#include "engine/ui/SceneLoader.h"

namespace {
const char* const kFadeOutKey = "lightFadeOutLogic";
const char* const kFadeInKey = "lightFadeInLogic";
constexpr float kFadeInterval = 0.01f;
constexpr float kLightDrop = 150.f;   // the beam rises from below the button it marks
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

std::string UIMaster::levelName(const char* prefix, int level) { return prefix + std::to_string(level); }

eng::Button* UIMaster::GetLevelButton(int level) const {
    if (level == kHallLevel) return uikit::find<eng::Button>(root_, "button_hall");
    return uikit::find<eng::Button>(root_, levelName("button", level));
}

bool UIMaster::init() {
    if (!UIBase::init()) return false;

    eng::Director* director = eng::Director::getInstance();
    root_ = eng::SceneLoader::createNode("Level.csb");
    if (!root_) {
        eng::logError("UIMaster: Level.csb could not be loaded");
        return true;
    }
    addChild(root_);
    if (CLogic* game = uikit::logic()) {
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
    if (scrollView_) scrollView_->setInnerContainerPosition(eng::Vec2(0, settings.getFloat(kPosKey, kDefaultPos)));
    if (light_) {
        const float stored = std::clamp(settings.getFloat(kLightOpacityKey, 255.f), 0.f, 255.f);
        light_->setOpacity(static_cast<uint8_t>(stored));
    }

    refresh();
    if (highlight_) highlight_->setVisible(false);
    FeedBackLogic();
    HallButtonEvent();
    UISettings::attachToLevelSelect(this, curLevel_);
    SoundNotice::attach(this);
    return true;
}

void UIMaster::onExit() {
    savePosition(true);
    UIBase::onExit();
}

bool UIMaster::onTouchBegan(eng::Touch*, eng::Event*) { return true; }

void UIMaster::onKeyReleased(eng::KeyCode key, eng::Event*) {
    if (menukit::isBack(key)) eng::Director::getInstance()->end();
}

void UIMaster::refresh() {
    showLight();
    CLogic* game = uikit::logic();
    for (int i = 1; i <= kLevelCount; ++i) {
        eng::Button* button = GetLevelButton(i);
        if (!button) continue;
        CLevelRecord* record = game && i <= maxLevel_ ? game->GetLevelRecord(i) : nullptr;
        const bool open = record != nullptr;
        if (eng::Node* lock = uikit::find<eng::Node>(button, levelName("lock_", i))) lock->setVisible(!open);
        // The lock stands in for the number; a number showing through it reads as a glitch.
        if (eng::Node* number = uikit::find<eng::Node>(button, levelName("num_", i))) number->setVisible(open);
        if (eng::Node* badge = uikit::find<eng::Node>(button, levelName("level1_", i))) badge->setVisible(open);
        // A locked level takes no taps (the press would look like it does something); the map
        // under it still scrolls.
        button->setTouchEnabled(open);
        if (!open) continue;
        button->addTouchEventListener([this](eng::Ref* sender, eng::TouchEventType type) { buttonTouchEvent(sender, type); });
        button->setUserData(record);
        button->setSwallowTouches(false);
        record_ = record;
        setStar(i);
    }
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
    if (earned >= 1 && earned <= 3) {
        for (int k = 0; k < 3; ++k) {
            if (!stars[k]) continue;
            stars[k]->setVisible(true);
            uikit::setBright(stars[k], k < earned);
        }
    }
    if (level <= kLevelCount && record_->bestScore > 0) {
        uikit::setBright(uikit::find<eng::Node>(root_, levelName("level0_", level)), false);
        uikit::setBright(uikit::find<eng::Node>(root_, levelName("level1_", level)), false);
    }
}

int UIMaster::GetMarkedLevel() const {
    CLogic* game = uikit::logic();
    if (!game || curLevel_ < 1 || curLevel_ > kLevelCount) return curLevel_;
    const CLevelRecord* played = game->GetLevelRecord(curLevel_);
    if (!played || played->bestStars <= 0) return curLevel_;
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
    if (!button) return;
    if (particle_) particle_->setPosition(button->getPosition());
    if (light_) light_->setPosition(button->getPosition() - eng::Vec2(0, kLightDrop));
}

void UIMaster::buttonTouchEvent(eng::Ref* sender, eng::TouchEventType type) {
    auto* button = dynamic_cast<eng::Widget*>(sender);
    if (!button || !button->getParent()) return;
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
        if (highlight_) highlight_->setVisible(false);
        const auto* record = static_cast<const CLevelRecord*>(button->getUserData());
        const bool stayed = world.y > pressPos_.y - kPressSlack && world.y <= pressPos_.y + kPressSlack;
        if (stayed && record) {
            if (CLogic* game = uikit::logic()) game->TouchLevel(record->level);
        }
        break;
    }
    case eng::TouchEventType::Cancelled:
        if (highlight_) highlight_->setVisible(false);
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
    if (eng::Button* button = GetLevelButton(GetMarkedLevel())) {
        const float y = button->getParent()->convertToWorldSpace(button->getPosition()).y;
        if (y < 0) {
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
    if (!posDirty_) return;
    settings.setFloat(kPosKey, scrollView_->getInnerContainerPosition().y);
    settings.flush();
    posDirty_ = false;
}

void UIMaster::lightFadeOutLogic(float) {
    unschedule(kFadeInKey);
    lightOpacity_ -= 2;
    if (lightOpacity_ < 0) {
        lightOpacity_ = 0;
        unschedule(kFadeOutKey);
    }
    applyLightOpacity();
}

void UIMaster::lightFadeInLogic(float) {
    lightOpacity_ += 2;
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
    hall->setTouchEnabled(open);
    if (!open) return;
    hall->addClickEventListener([](eng::Ref*) {
        if (CLogic* game = uikit::logic()) game->TouchLevel(kHallLevel);
    });
}
