// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UIBattleMaster.h"

#include <algorithm>
#include <cstdio>

#include "Game/Engine/BattleSeam.h"
#include "Game/Engine/CResourceManager.h"
#include "Game/Engine/CLogic.h"
#include "Game/Logic/CLevelRecord.h"
#include "Game/Logic/HUDCell.h"
#include "Game/UI/UIManager.h"
#include "Game/UI/UIMenuKit.h"
#include "Game/UI/UIPause.h"
#include "Game/UI/UIScreenKit.h"
#include "engine/base/Log.h"
#include "engine/base/Random.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Actions.h"
#include "engine/scene/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/EventListener.h"
#include "engine/scene/Scheduler.h"
#include "engine/ui/Layout.h"
#include "engine/ui/SceneLoader.h"
#include "engine/ui/Timeline.h"

namespace {

const char* const kScoreFont = "fonts/big_noodle_titling.ttf";
const char* const kInfoFont = "fonts/Dax-Medium.otf";
constexpr eng::Color3B kScoreLabelColor{166, 166, 166};
constexpr float kInfoFileHeight = 405.f;   // the information panel's height in its file

// The star timeline's range for each star count.
struct StarRange {
    // Frame numbers, passed to gotoFrameAndPlay as they stand.
    int start, end;
};
// Indexed by star count minus one, so 2 stars play frames 70 to 139. The caller must rule out
// counts outside 1 to 3 first.
constexpr StarRange kStarRanges[] = {{0, 60}, {70, 139}, {150, 219}};

const char* const kStarPicture = "res/UI/Common/pictures/star.png";
const char* const kStarSlotPicture = "res/UI/Common/pictures/star_slot.png";
using uikit::kPlatePicture;
constexpr float kProgressHeight = 10.f;       // points: a bar a player sees at a glance
constexpr float kPlatePad = 22.f;             // points of plate left and right of its content
constexpr float kEarnedStarSize = 34.f;       // points across one small star
constexpr float kEarnedOffset = 62.f;         // from the centre line to the first star, before a score
constexpr float kEarnedGap = 10.f;            // points between the digits and the first star

// Pictures gathers its list from these names, so a scene file newly loaded by init or showBurst
// has to be added here too, or its images are left out.
const std::vector<std::string> kSceneFiles = {"BattleLayer.csb", "BattleInfo.csb", "size_position.csb", "star.csb",
                                              "crazy_circle.csb"};

}  // namespace

std::vector<std::string> UIBattleMaster::Pictures() {
    return CResourceManager::ScenePictures(kSceneFiles, {kStarPicture, kStarSlotPicture, kPlatePicture});
}

// The screen joins the autorelease pool only after init has succeeded, so a failed one can be
// deleted directly without a second release later.
UIBattleMaster* UIBattleMaster::create() {
    auto* screen = new UIBattleMaster();
    if (!screen->init()) {
        delete screen;
        return nullptr;
    }
    screen->autorelease();
    return screen;
}

bool UIBattleMaster::init() {
    if (!UIBase::init()) return false;

    eng::Director* director = eng::Director::getInstance();
    const eng::Size win = director->getWinSize();
    const float scale = win.width / uikit::kFileWidth;

    root_ = eng::SceneLoader::createNode("BattleLayer.csb");
    if (root_) {
        addChild(root_);
        root_->setContentSize(director->getVisibleSize());
        eng::doLayout(root_);
        // The score stands on a plate of its own: a band across the whole top dimmed the sky
        // unevenly and cut into the background's pictures.
        if (auto* band = uikit::find<eng::Node>(root_, "topShade")) band->setVisible(false);
        plate_ = eng::NineSliceSprite::create(kPlatePicture, eng::Rect(), eng::Rect(30, 30, 60, 20));
        if (plate_) {
            plate_->setAnchorPoint(eng::Vec2(0.f, 1.f));
            plate_->setPosition(win.width / 2, win.height - kProgressHeight - 6);
            root_->addChild(plate_, -1);
        }
        if (auto* left = uikit::find<eng::Widget>(root_, "Button_left")) left->setVisible(false);
        if (auto* right = uikit::find<eng::Widget>(root_, "Button_right")) right->setVisible(false);

        scoreShadow_ = uikit::find<eng::Text>(root_, "scoreBg");
        if (scoreShadow_) {
            scoreShadow_->setPosition(win.width / 2, win.height - 27);
            scoreShadow_->setFontSize(100);
            scoreShadow_->setScale(0.8f);
            scoreShadow_->setLocalZOrder(0);
            scoreShadow_->setString(" ");
        }
        scoreText_ = uikit::find<eng::Text>(root_, "score_num");
        if (scoreText_) {
            scoreText_->setColor(kScoreColor);
            scoreText_->setFontSize(100);
            scoreText_->setAnchorPoint(eng::Vec2(0.5f, 1.f));
            scoreText_->setPosition(win.width / 2, win.height - 24);
            scoreText_->setScale(0.8f);
            scoreText_->setString(" ");
            scoreText_->setLocalZOrder(1);
        }
        if (auto* bpm = uikit::find<eng::Node>(root_, "bpm_num")) bpm->setVisible(false);
        if (auto* label = uikit::find<eng::Text>(root_, "score")) {
            label->setString("Score :");
            label->setVisible(false);
            label->setColor(kScoreLabelColor);
            label->setFontSize(32);
        }
    } else {
        eng::logError("UIBattleMaster: BattleLayer.csb could not be loaded");
    }

    // Declines every touch: the HUD lies over the table view and must not take its taps.
    eng::EventDispatcher* dispatcher = director->getEventDispatcher();
    auto* touch = eng::EventListenerTouchOneByOne::create();
    touch->setSwallowTouches(true);
    touch->onTouchBegan = [](eng::Touch*, eng::Event*) { return false; };
    touch->onTouchMoved = [](eng::Touch*, eng::Event*) {};
    touch->onTouchEnded = [](eng::Touch*, eng::Event*) {};
    dispatcher->addEventListenerWithSceneGraphPriority(touch, this);

    info_ = eng::SceneLoader::createNode("BattleInfo.csb");
    if (info_) {
        addChild(info_);
        info_->setScale(scale);
        info_->setScaleY(win.height / 4 / kInfoFileHeight);
        info_->setLocalZOrder(-1);
        musicText_ = uikit::find<eng::Text>(info_, "text_music");
        bestText_ = uikit::find<eng::Text>(info_, "highscore");
        if (musicText_) musicText_->setFontName(kInfoFont);
        if (bestText_) bestText_->setFontName(kInfoFont);
        for (const char* name : {"Button_2", "Button_1"}) {
            if (auto* button = uikit::find<eng::Button>(info_, name)) {
                button->setScaleX(1.2f);
                // The panel's pills are tips, not controls: a tap on them belongs to the tiles.
                button->setTouchEnabled(false);
            }
        }
    }

    buildProgressAndStars(win);
    fitPlate();

    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyReleased = [this](eng::KeyCode key, eng::Event* e) { onKeyReleased(key, e); };
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
    UIPause::attachTrigger(this);

    starDisplay_ = eng::SceneLoader::createNode("size_position.csb");
    if (starDisplay_) {
        // Sized like the other screens' files so its percent layout finds the top of the screen.
        uikit::fitToScreen(starDisplay_, scale);
        addChild(starDisplay_);
        starTimeline_ = eng::SceneLoader::createTimeline("star.csb");
        if (starTimeline_) starDisplay_->runAction(starTimeline_);
        starNode_ = uikit::find<eng::Node>(starDisplay_, "ProjectNode_4");
        if (starNode_) starNode_->setVisible(false);
    }
    return true;
}

void UIBattleMaster::buildProgressAndStars(const eng::Size& win) {
    auto* track = eng::ColorLayer::create(eng::Color4B(18, 14, 44, 200), win.width, kProgressHeight);
    track->setPosition(0, win.height - kProgressHeight);
    addChild(track, 10);
    auto* fill = eng::ColorLayer::create(eng::Color4B(kScoreColor.r, kScoreColor.g, kScoreColor.b, 255), win.width,
                                         kProgressHeight);
    fill->setAnchorPoint(eng::Vec2(0, 0));
    fill->setScaleX(0.f);
    track->addChild(fill);
    progressFill_ = fill;
    schedule([this](float dt) { updateProgress(dt); }, "hudProgress");
    // The bar follows the battle, whose own frames show it: a still battle (paused, over)
    // needs none for it.
    eng::Director::getInstance()->getScheduler()->setQuiet(this, true);

    // Right of the score digits (which stay centred), level with their middle.
    earnedRow_ = eng::Node::create();
    earnedRow_->setPosition(win.width / 2 + kEarnedOffset, win.height - 24 - 40);
    addChild(earnedRow_, 2);
    for (int i = 0; i < 3; ++i) {
        const float x = static_cast<float>(i) * (kEarnedStarSize + 2);
        if (eng::Sprite* slot = eng::Sprite::create(kStarSlotPicture)) {
            slot->setScale(kEarnedStarSize / std::max(1.f, slot->getContentSize().width));
            slot->setPosition(x, 0);
            earnedRow_->addChild(slot);
        }
        if (eng::Sprite* star = eng::Sprite::create(kStarPicture)) {
            star->setScale(kEarnedStarSize / std::max(1.f, star->getContentSize().width));
            star->setPosition(x, 0);
            star->setVisible(false);
            earnedRow_->addChild(star, 1);
            earned_[i] = star;
        }
    }
}

eng::Node* UIBattleMaster::GetPlate() const { return plate_; }

void UIBattleMaster::fitPlate() {
    if (!plate_ || !scoreText_) return;
    // Hugs the digits and the small stars right of them; the digits stay in the middle of
    // the screen, so the plate reaches further to the right.
    const float half = std::max(scoreText_->getContentSize().width * scoreText_->getScaleX() / 2, 12.f);
    const float stars = kEarnedGap + 3 * (kEarnedStarSize + 2);
    const float height = scoreText_->getContentSize().height * scoreText_->getScaleY() * 0.82f + 10;
    plate_->setPreferredSize(eng::Size(2 * half + stars + 2 * kPlatePad, height));
    plate_->setPositionX(scoreText_->getPositionX() - half - kPlatePad);
    plate_->setVisible(scoreText_->isVisible() || (earnedRow_ && earnedRow_->isVisible()));
}

// Lights the stars below the count and puts out the others, so 2 shows indices 0 and 1. A lower
// count darkens stars again, and counts below 0 or above 3 need no clamping.
void UIBattleMaster::showEarned(int stars) {
    for (int i = 0; i < 3; ++i)
        if (earned_[i]) earned_[i]->setVisible(i < stars);
}

void UIBattleMaster::updateProgress(float) {
    const BattleSeam& battle = battleSeam();
    if (!battle.getProgress) return;
    // Only while a run is on: before the first tap the field may still hold the last battle's
    // distance, and once a run has ended the field forgets its rows while the result card
    // reads what the bar showed last.
    if (battle.getPhase && battle.getPhase() == PHASE_PREPARED) return;
    progress_ = std::clamp(battle.getProgress(), 0.f, 1.f);
    if (progressFill_) progressFill_->setScaleX(progress_);
}

// The cast is unchecked, so a non-null pointer must point to a HUDCell. The cell is read during
// the call and no pointer to it is kept.
void UIBattleMaster::Notify(void* data) {
    if (data) {
        onCell(*static_cast<const HUDCell*>(data));
    } else {
        onPlayStarted();
    }
}

void UIBattleMaster::onCell(const HUDCell& cell) {
    const std::string score = std::to_string(cell.score);
    if (scoreText_) scoreText_->setString(score);
    if (scoreShadow_) scoreShadow_->setString(score);
    showHighestScore(cell.level);
    if (musicText_) {
        char text[256];
        std::snprintf(text, sizeof text, "Music : %s", cell.musicName.c_str());
        musicText_->setString(text);
    }

    if (cell.stars != starsShown_) {
        starsShown_ = cell.stars;
        if (starTimeline_ && cell.stars >= 1 && cell.stars <= 3) {
            const StarRange& range = kStarRanges[cell.stars - 1];
            starTimeline_->gotoFrameAndPlay(range.start, range.end, false);
        }
    }
    const bool animating = starTimeline_ && starTimeline_->isPlaying();
    if (starNode_) starNode_->setVisible(animating);
    if (scoreText_) scoreText_->setVisible(!animating);
    if (scoreShadow_) scoreShadow_->setVisible(!animating);
    // The small stars go with the score: while the big ones play, they would say it twice.
    showEarned(cell.stars);
    if (earnedRow_) {
        earnedRow_->setVisible(!animating);
        // Just right of the digits, however many there are.
        if (scoreText_) {
            const float half = scoreText_->getContentSize().width * scoreText_->getScaleX() / 2;
            earnedRow_->setPositionX(scoreText_->getPositionX() + half + kEarnedGap + kEarnedStarSize / 2);
        }
    }
    fitPlate();

    if (cell.lastKind == kBigTileKind && (cell.touchPos.x != 0.f || cell.touchPos.y != 0.f)) showBurst(cell);
}

void UIBattleMaster::showBurst(const HUDCell& cell) {
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    const eng::Vec2 at = convertToNodeSpace(cell.touchPos);

    if (eng::Node* circle = eng::SceneLoader::createNode("crazy_circle.csb")) {
        if (eng::Timeline* timeline = eng::SceneLoader::createTimeline("crazy_circle.csb")) {
            circle->runAction(timeline);
            timeline->gotoFrameAndPlay(0, false);
        }
        circle->setPosition(at);
        addChild(circle);
        circle->runAction(eng::Sequence::create({eng::DelayTime::create(kBurstLife), eng::RemoveSelf::create()}));
    }

    eng::Label* label = eng::Label::createWithTTF("+" + std::to_string(cell.lastPoints), kScoreFont, 100);
    const float halfWidth = label->getContentSize().width / 2;
    const float x = eng::random() % 2 == 0 ? static_cast<float>(eng::random() % 90) + halfWidth
                                           : win.width - static_cast<float>(eng::random() % 90) - halfWidth;
    const float y = at.y + static_cast<float>(eng::random() % 200) + 30;
    label->setPosition(x, y);
    uikit::backWithPlate(label);   // the sky may be as pale as the digits
    addChild(label);
    label->runAction(eng::Sequence::create({eng::ScaleTo::create(0.018f, 1.2f), eng::ScaleTo::create(0.2f, 1.f),
                                            eng::Spawn::create({eng::MoveBy::create(0.8f, eng::Vec2(0, 50)),
                                                                eng::FadeOut::create(0.8f)})}));
    label->runAction(eng::Sequence::create({eng::DelayTime::create(kBurstLife), eng::RemoveSelf::create()}));
}

// A repeated call changes nothing, because the removed nodes are no longer found. init kept no
// member pointers to them, so none is left dangling.
void UIBattleMaster::onPlayStarted() {
    if (info_) info_->setVisible(false);
    if (!root_) return;
    for (const char* name : {"Button_left", "Button_right", "bpm_num"}) {
        if (eng::Node* node = uikit::find<eng::Node>(root_, name)) node->removeFromParentAndCleanup(true);
    }
}

// Reads the record afresh for every cell. Without the game logic or a record for the level, the
// number and text shown last stay as they are.
void UIBattleMaster::showHighestScore(int level) {
    CLogic* game = uikit::logic();
    const CLevelRecord* record = game ? game->GetLevelRecord(level) : nullptr;
    if (!record) return;
    bestScore_ = record->bestScore;
    if (bestText_) {
        char text[64];
        std::snprintf(text, sizeof text, "Best Score : %d", bestScore_);
        bestText_->setString(text);
    }
}

void UIBattleMaster::onKeyReleased(eng::KeyCode key, eng::Event*) {
    // Escape pauses a run (UIPause::attachTrigger); once it is over it leaves, as the back key.
    const bool over = UIManager::GetInstance()->GetUI(UI_SUCCESS) || UIManager::GetInstance()->GetUI(UI_FAILURE);
    if (key == eng::kKeyBack || (over && menukit::isKey(key, "Escape"))) {
        if (CLogic* game = uikit::logic()) game->TouchHome();
    } else if (key == eng::kKeyMenu || key == eng::kKeyHome) {
        eng::Director::getInstance()->end();
    }
}
