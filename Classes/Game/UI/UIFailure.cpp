// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UIFailure.h"

#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameEngine.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/UI/UIMenuKit.h"
#include "Game/UI/UIScreenKit.h"
#include "engine/base/Log.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"
#include "engine/ui/SceneLoader.h"
#include "engine/ui/Timeline.h"

namespace {

// Builds the card shown over the battle when a run fails, in two stages. init loads the scene
// file, claims touches, wires the two buttons and looks the texts up by name; Notify later copies
// the level record in and fills those nodes. A lookup can give null, so the node pointers are
// tested before use. buttonEvent works from what Notify stored, so a retry needs Notify to have
// run first.
const char* const kScoreFont = "fonts/big_noodle_titling.ttf";
const char* const kTextFont = "fonts/Dax-Medium.otf";

// A size of 0, the default, keeps the size laid out in the scene file and changes only the font.
// Gives null when no text of that name is found.
eng::Text* setFont(eng::Node* root, const char* name, const char* font, float size = 0.f) {
    auto* text = uikit::find<eng::Text>(root, name);
    if (!text) return nullptr;
    text->setFontName(font);
    if (size > 0.f) text->setFontSize(size);
    return text;
}

}  // namespace

UIFailure* UIFailure::create() {
    auto* screen = new UIFailure();
    if (!screen->init()) {
        delete screen;
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

bool UIFailure::init() {
    if (!UIBase::init()) return false;
    uikit::stillBattleBeneath();

    eng::Director* director = eng::Director::getInstance();
    root_ = eng::SceneLoader::createNode("failv4.csb");
    if (root_) {
        addChild(root_);
        // The factor is the window width over the file's own width: a window 541 wide gives 541 /
        // 1082 = 0.5.
        uikit::fitToScreen(root_, director->getWinSize().width / kFileWidth);
    } else {
        eng::logError("UIFailure: failv4.csb could not be loaded");
    }

    auto* touch = eng::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [this](eng::Touch* t, eng::Event* e) { return onTouchBegan(t, e); };
    director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touch, this);

    // Without the scene file the screen still counts as built: it claims touches, but the node
    // pointers stay null.
    if (!root_) return true;
    if (eng::Timeline* timeline = eng::SceneLoader::createTimeline("failv4.csb")) {
        root_->runAction(timeline);
        // Plays the file's animation once from frame 0; false means no loop.
        timeline->gotoFrameAndPlay(0, false);
    }
    const std::pair<const char*, int> buttons[] = {{"fail_again", kTagAgain}, {"back", kTagBack}};
    for (const auto& [name, tag] : buttons) {
        auto* button = uikit::find<eng::Button>(root_, name);
        if (!button) continue;
        // Both buttons share one handler, and the tag is how buttonEvent tells them apart.
        button->setTag(tag);
        button->addClickEventListener([this](eng::Ref* sender) { buttonEvent(sender); });
    }
    menukit::attachButtonKeys(this,
                              {uikit::find<eng::Button>(root_, "fail_again"), uikit::find<eng::Button>(root_, "back")});
    stageText_ = setFont(root_, "stage", kTextFont);
    setFont(root_, "fail", kTextFont, 170);
    scoreText_ = setFont(root_, "score", kScoreFont, 320);
    bestText_ = setFont(root_, "Text_2", kScoreFont, 80);
    bestLabel_ = setFont(root_, "Text_1", kTextFont);
    reasonText_ = uikit::find<eng::Text>(root_, "fail_hint");
    // This card shows no reward or experience: the numbers are hidden here, their icons further
    // down.
    for (const char* name : {"reward_num", "exp_num"}) {
        if (eng::Text* text = setFont(root_, name, kScoreFont, 122)) text->setVisible(false);
    }
    bestMark_ = uikit::find<eng::Node>(root_, "bestsp");
    if (bestMark_) {
        bestMark_->setPositionX(200);
        bestMark_->setAnchorPoint(eng::Vec2(0, 0));
        bestMark_->setVisible(false);
    }
    for (const char* name : {"reward_icon", "exp_icon"}) {
        if (eng::Node* node = uikit::find<eng::Node>(root_, name)) node->setVisible(false);
    }

    if (CLogic* game = uikit::logic()) game->showFeedback(false);
    return true;
}

bool UIFailure::onTouchBegan(eng::Touch*, eng::Event*) { return true; }

void UIFailure::Notify(void* data) {
    if (!data) return;
    // Copied, because buttonEvent reads the record and the level long after this call has
    // returned.
    record_ = *static_cast<const CLevelRecord*>(data);
    if (stageText_) stageText_->setString(uikit::stageText(record_));
    if (scoreText_) scoreText_->setString(std::to_string(record_.score));
    // Shows the larger of the two, so the best never reads below the score: score 900 with best
    // 700 shows 900.
    if (bestText_) bestText_->setString(std::to_string(record_.bestScore > record_.score ? record_.bestScore : record_.score));
    // Equality is the test, so the record's best must already include this run; a tie with an
    // earlier best shows the mark too.
    if (bestMark_ && scoreText_ && record_.score == record_.bestScore) {
        uikit::placeBestMark(bestMark_, scoreText_);
        // A new best is worth saying even on a run without a star; a score of 0 is no best.
        bestMark_->setVisible(record_.score > 0);
    }
    levelId_ = record_.level;
    uikit::attachNotSavedNotice(this, record_);

    // What ended the run, as the judgement booked it; without a failure booked (a card shown
    // by other means) the general rule stays.
    if (reasonText_) {
        CLogic* game = uikit::logic();
        const CBattleSettlement* settlement = game ? game->GetBattleSettlement() : nullptr;
        const CBlockCell* last = settlement && settlement->GetLastCell().fail ? &settlement->GetLastCell() : nullptr;
        // A failure booked with a text other than these two leaves reason null, and the file's own
        // hint stands.
        const char* reason = !last ? nullptr : last->text == "wrong" ? kWrongTile : last->text == "miss" ? kMissedTile : nullptr;
        if (reason) {
            reasonText_->setString(reason);
            reasonText_->setFontSize(kReasonFontSize);
        }
    }
    if (eng::Node* panel = uikit::find<eng::Node>(root_, "panel"); panel && !summary_) {
        // Set once, so a second Notify refreshes the texts without stacking another star row and
        // song bar on the panel.
        summary_ = true;
        uikit::addStarRow(panel, kStarRowY, record_.stars);
        uikit::addSongBar(panel, kSongBarY, uikit::battleProgress(), eng::Color4B(255, 110, 120, 255));
    }
    // A new best is the score itself: the ribbon says it, a second "BEST" would repeat it.
    const bool newBest = record_.score == record_.bestScore && record_.score > 0;
    // Score 500 with best 500 hides both label and number; 0 with 0 keeps them.
    if (bestLabel_) bestLabel_->setVisible(!newBest);
    if (bestText_) bestText_->setVisible(!newBest);
}

void UIFailure::buttonEvent(eng::Ref* sender) {
    auto* widget = dynamic_cast<eng::Node*>(sender);
    if (!widget) return;
    CLogic* game = uikit::logic();
    switch (widget->getTag()) {
    case kTagAgain:
        CSingleton<GameEngine>::GetInstance()->PopScene();
        if (game) game->TouchLevel(levelId_);
        uikit::reportGameEnd(record_, uikit::kEndRetry);
        break;
    case kTagBack:
        if (game) game->TouchHome();
        break;
    default:
        break;
    }
}
