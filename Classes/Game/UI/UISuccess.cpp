// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UISuccess.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "Base/Xstring.h"
#include "Game/Core/music/AuthorSongs.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameEngine.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Platform/NativeUtils.h"
#include "Game/UI/UIMenuKit.h"
#include "Game/UI/UIScreenKit.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/ScreenCapture.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"
#include "engine/ui/Notice.h"
#include "engine/ui/SceneLoader.h"
#include "engine/ui/Timeline.h"

namespace {

// Fills the result card from a level record and turns its four buttons into actions. The scene,
// timelines, touch listener and button tags are set up in init; Notify then copies the record,
// which the labels, star lights, best mark and later button presses all draw on. Clicks meet in
// buttonEvent, which branches on the tag. Share goes through a screen capture that ends in
// _onSocialShare, while next and back are put off to the scheduler. Notify has to come before a
// click for the level and the reports to be those of the run.
const char* const kScoreFont = "fonts/big_noodle_titling.ttf";
const char* const kTextFont = "fonts/Dax-Medium.otf";
const char* const kNextKey = "updateOnceBtnNext";
const char* const kBackKey = "updateOnceBtnBack";

// A size of 0 keeps the size from the scene file, and a name that is not there is skipped.
void setFont(eng::Node* root, const char* name, const char* font, float size = 0.f) {
    auto* text = uikit::find<eng::Text>(root, name);
    if (!text) return;
    text->setFontName(font);
    if (size > 0.f) text->setFontSize(size);
}

void hide(eng::Node* root, const char* name) {
    if (eng::Node* node = uikit::find<eng::Node>(root, name)) node->setVisible(false);
}

}  // namespace

// The screen is autoreleased only after init succeeds, so on the failing path it can be deleted
// directly.
UISuccess* UISuccess::create() {
    auto* screen = new UISuccess();
    if (!screen->init()) {
        delete screen;
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

// A scene file that fails to load does not make init fail: the screen still comes up and claims
// touches, and the widget pointers stay null, which is why later code tests them before use.
bool UISuccess::init() {
    if (!UIBase::init()) return false;
    uikit::stillBattleBeneath();

    eng::Director* director = eng::Director::getInstance();
    root_ = eng::SceneLoader::createNode("passv4.csb");
    if (root_) {
        addChild(root_);
        uikit::fitToScreen(root_, director->getVisibleSize().width / uikit::kFileWidth);

        passTimeline_ = eng::SceneLoader::createTimeline("passv4.csb");
        if (passTimeline_) root_->runAction(passTimeline_);
        static const char* const kLights[3] = {"star1light", "star2light", "star3light"};
        for (int i = 0; i < 3; ++i) {
            // Each star has a timeline of its own, since each runs on its own light and they are
            // started separately.
            starTimelines_[i] = eng::SceneLoader::createTimeline("starv4.csb");
            starLights_[i] = uikit::find<eng::Node>(root_, kLights[i]);
            // Kept until the record says how many stars to light.
            if (starTimelines_[i]) starTimelines_[i]->retain();
        }
        // Plays once from frame 0 and does not loop.
        if (passTimeline_) passTimeline_->gotoFrameAndPlay(0, false);
    } else {
        eng::logError("UISuccess: passv4.csb could not be loaded");
    }

    auto* touch = eng::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);

    if (root_) {
        const std::pair<const char*, int> buttons[] = {
            {"share", kTagShare}, {"next", kTagNext}, {"back", kTagBack}, {"again", kTagAgain}};
        for (const auto& [name, tag] : buttons) {
            auto* button = uikit::find<eng::Button>(root_, name);
            if (!button) continue;
            // The tag set here is what buttonEvent switches on, so one handler serves the four
            // buttons.
            button->setTag(tag);
            button->addClickEventListener([this](eng::Ref* sender) { buttonEvent(sender); });
        }
        menukit::attachButtonKeys(this, {uikit::find<eng::Button>(root_, "next"), uikit::find<eng::Button>(root_, "again"),
                                         uikit::find<eng::Button>(root_, "back"), uikit::find<eng::Button>(root_, "share")});
        stageText_ = uikit::find<eng::Text>(root_, "stage");
        scoreText_ = uikit::find<eng::Text>(root_, "score");
        bestText_ = uikit::find<eng::Text>(root_, "Text_3");
        bestMark_ = uikit::find<eng::Node>(root_, "bestsp");
        setFont(root_, "stage", kTextFont);
        setFont(root_, "pass", kTextFont, 170);
        setFont(root_, "score", kScoreFont, 320);
        if (bestMark_) {
            bestMark_->setVisible(false);
            bestMark_->setPositionX(100);
        }
        setFont(root_, "Text_3", kScoreFont, 80);
        setFont(root_, "Text_2", kTextFont);
        setFont(root_, "reward_num", kScoreFont, 122);
        setFont(root_, "exp_num", kScoreFont, 122);
        for (const char* name : {"reward_num", "exp_num", "reward_icon", "exp_icon"}) hide(root_, name);
    }

    screenshotTaken_ = false;
    if (CLogic* game = uikit::logic()) game->showFeedback(false);
    return true;
}

// Gives back the retain taken in init, which also frees the timelines of stars that were never
// lit.
UISuccess::~UISuccess() {
    for (eng::Timeline* timeline : starTimelines_) {
        if (timeline) timeline->release();
    }
}

bool UISuccess::onTouchBegan(eng::Touch*, eng::Event*) { return true; }

// The pointer is cast unchecked, so the caller must pass a CLevelRecord. The record is copied, and
// the caller's own need not outlive the call.
void UISuccess::Notify(void* data) {
    if (!data) return;
    record_ = *static_cast<const CLevelRecord*>(data);
    if (stageText_) stageText_->setString(uikit::stageText(record_));
    if (scoreText_) scoreText_->setString(std::to_string(record_.score));
    // Shows the larger of the two values: a score of 900 with a stored best of 750 shows 900.
    if (bestText_) bestText_->setString(std::to_string(record_.bestScore > record_.score ? record_.bestScore : record_.score));

    // The range check also keeps the index inside the three-element arrays; any other count lights
    // nothing.
    if (record_.stars >= 1 && record_.stars <= 3) {
        for (int i = 0; i < record_.stars; ++i) {
            if (!starLights_[i] || !starTimelines_[i]) continue;
            // A timeline that already has a target was started by an earlier Notify, so it is
            // rewound instead of being run a second time.
            if (!starTimelines_[i]->getTarget()) starLights_[i]->runAction(starTimelines_[i]);
            starTimelines_[i]->gotoFrameAndPlay(0, false);
        }
    }
    levelId_ = record_.level;
    uikit::attachNotSavedNotice(this, record_);
    // A score of 900 with a best of 900 gets the mark, 800 with 900 does not, and neither does 0
    // with 0.
    const bool newBest = record_.score == record_.bestScore && record_.score > 0;
    if (bestMark_ && newBest) {
        // Comes after the score label has its new text, because the mark is placed with the help
        // of that label.
        placeBestMark();
        bestMark_->setVisible(true);
    }
    // The ribbon already says the score is the best: one "BEST" on the card is enough.
    for (const char* name : {"Text_2", "Text_3"})
        if (eng::Node* node = uikit::find<eng::Node>(root_, name)) node->setVisible(!newBest);
    // summary_ is set only once the panel is found, and from then on a repeated Notify adds no
    // second bar.
    if (eng::Node* panel = uikit::find<eng::Node>(root_, "panel"); panel && !summary_) {
        summary_ = true;
        uikit::addSongBar(panel, kSongBarY, uikit::battleProgress(), eng::Color4B(255, 210, 63, 255));
    }
}

void UISuccess::placeBestMark() { uikit::placeBestMark(bestMark_, scoreText_); }

// Share has three cases: a picture already taken is reused, a press during a capture is counted,
// and otherwise a new capture starts. Each press is reported, whichever case it falls into and
// whether or not the capture succeeds.
void UISuccess::buttonEvent(eng::Ref* sender) {
    auto* widget = dynamic_cast<eng::Node*>(sender);
    if (!widget) return;
    switch (widget->getTag()) {
    case kTagShare:
        if (screenshotTaken_) {
            _onSocialShare(true, screenshotName_);
        } else if (capturing_) {
            ++pendingShares_;
        } else {
            char name[64];
            // The name carries the time in seconds; the cast to long matches %ld whatever type
            // time_t is.
            std::snprintf(name, sizeof name, "screenShot_%ld.png", static_cast<long>(std::time(nullptr)));
            screenshotName_ = name;
            capturing_ = true;
            // The capture completes on a later frame; the screen stays alive until then.
            eng::RefPtr<UISuccess> keep(this);
            eng::captureScreen(
                [keep](bool succeeded, const std::string& path) {
                    // Cleared first, so that after a failed capture the next press can start
                    // another.
                    keep->capturing_ = false;
                    keep->_onSocialShare(succeeded, path);
                    // Answers the presses counted meanwhile. Two extra presses during a good
                    // capture make three shares in all; after a failed one the counter just runs
                    // down to 0, and the player sees a single notice.
                    for (; keep->pendingShares_ > 0; --keep->pendingShares_) {
                        if (keep->screenshotTaken_) keep->_onSocialShare(true, keep->screenshotName_);
                    }
                },
                screenshotName_);
        }
        uikit::reportGameEnd(record_, uikit::kEndShare);
        break;
    case kTagNext:
        uikit::reportGameEnd(record_, uikit::kEndNext);
        // With a delay of 0 the scheduler makes the change, so the scene is not popped from inside
        // the button's own click callback.
        scheduleOnce([this](float dt) { updateOnceBtnNext(dt); }, kNextKey, 0.f);
        break;
    case kTagBack:
        scheduleOnce([this](float dt) { updateOnceBtnBack(dt); }, kBackKey, 0.f);
        break;
    case kTagAgain:
        uikit::reportGameEnd(record_, uikit::kEndAgain);
        CSingleton<GameEngine>::GetInstance()->PopScene();
        if (CLogic* game = uikit::logic()) game->TouchLevel(levelId_);
        break;
    default:
        break;
    }
}

// Level 7 leads to 8, and level 20 to kFreeLevel. The author test is reached only by ids above
// kLastLevel, so author levels must be numbered above it to get there.
void UISuccess::updateOnceBtnNext(float) {
    CSingleton<GameEngine>::GetInstance()->PopScene();
    CLogic* game = uikit::logic();
    if (levelId_ < kLastLevel) {
        if (game) game->TouchLevel(levelId_ + 1);
    } else if (levelId_ == kLastLevel) {
        if (game) game->TouchLevel(CLevelManager::kFreeLevel);
    } else if (AuthorSongs::isAuthorLevel(levelId_)) {
        if (game) game->TouchHome();   // an author's song has no next level: back to the shelf
    } else {
        eng::showMessageBox("The Last", "OK");
    }
}

// Unlike next and again, this neither pops the scene nor reports; it leaves the change to
// TouchHome.
void UISuccess::updateOnceBtnBack(float) {
    if (CLogic* game = uikit::logic()) game->TouchHome();
}

// Reached from the capture callback and from later presses that reuse the picture. The file name
// may be absolute or a bare name, and both end up as a full path.
void UISuccess::_onSocialShare(bool succeeded, std::string fileName) {
    eng::log(eng::LogLevel::Debug, "the pic is saved: %s,file name:%s", succeeded ? "success" : "field", fileName.c_str());
    // Without a picture there is nothing to share; the next press tries the capture again.
    if (!succeeded) {
        eng::showNotice("Could not save the picture");
        return;
    }
    // Set only on success, which is what lets later presses skip the capture.
    screenshotTaken_ = true;

    // Read back from the label, so the number shared is the one on screen; the record stands in
    // when there is no label.
    const int score = scoreText_ ? Xstring::StrToNum<int>(scoreText_->getString()) : record_.score;
    std::string path = fileName;
    if (!eng::FileUtil::isAbsolutePath(fileName)) {
        if (fileName.find('/') != std::string::npos) {
            eng::logError("The existence of a relative path is not guaranteed!");
        }
        // Joined without a separator, so the writable path has to end in one.
        path = eng::FileUtil::instance().getWritablePath() + fileName;
    }
    NativeUtils::socialShare(score, record_.musicName, path);
}
