// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/view/BattleMainLayer.h"

#include <algorithm>
#include <cmath>

#include "Game/Core/command/CmdManager.h"
#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/DisplayTaskNode.h"
#include "Game/Core/model/RowNode.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/music/CMusicDeduce.h"
#include "Game/Core/music/CMusicManager.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicPlayer.h"
#include "Game/Core/view/BattleRowLayer.h"
#include "Game/Core/view/BattleTableLayer.h"
#include "Game/Core/view/ColumnKeyInput.h"
#include "Game/Core/view/PlayHintLayer.h"
#include "Game/Engine/BattleSeam.h"
#include "Game/Engine/CAnimationManager.h"
#include "engine/render/Label.h"
#include "engine/scene/Actions.h"
#include "engine/ui/Timeline.h"

namespace {

constexpr float kFrameStep = 1.0f / 60.0f;
// Upper bound, in rows per second, of the song rate that the tap rate is measured against in
// updateBGSprite.
constexpr float kMaxBaseRate = 5.0f;

BattleField* field() {
    return BattleField::getInstance();
}
CAnimationManager* animations() {
    return CSingleton<CAnimationManager>::GetInstance();
}

}  // namespace

eng::Scene* BattleMainLayer::createScene() {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(create(nullptr));
    return scene;
}

BattleMainLayer* BattleMainLayer::create(BattleNode* node) {
    auto* layer = new BattleMainLayer();
    // Bound before init runs; a null node falls back to the battle field singleton. The layer is
    // autoreleased, so the caller must add it to a parent or retain it.
    layer->bindBattleNode(node ? node : field());
    layer->init();
    layer->autorelease();
    return layer;
}

bool BattleMainLayer::init() {
    BattleLayer::init();
    clock_ = 0;
    stepSum_ = 0;
    stepCount_ = 0;

    auto* tableNode = dynamic_cast<TableNode*>(field()->getNode("tableNode"));
    table_ = BattleTableLayer::create(tableNode);
    table_->setTouchesQueuedHook([this] { judgeQueuedTouches(); });
    addChild(table_, 20);
    addChild(ColumnKeyInput::create(table_));
    playHints_ = PlayHintLayer::create(table_);
    addChild(playHints_, 30);

    loopLayer_ = eng::Layer::create();
    transitionLayer_ = eng::Layer::create();
    addChild(transitionLayer_, 2);
    addChild(loopLayer_, 1);

    KMusicBlockBuilder* builder = field()->getBuilder();
    const int id = builder ? builder->GetAniID() : 0;
    if (id != 0) {
        field()->pushTask(BackgroundTaskNode::create(BG_ANIM_LOOP, id));
        eng::Node* animation = animations()->PlayerAnimation(loopLayer_, id, true);
        tinted_ = getAnimSprite(animation);
        currentAnim_ = id;
        fitCellsTo(animation);
    } else {
        fitCellsTo(nullptr);
    }
    scheduleUpdate();
    return true;
}

void BattleMainLayer::update(float) {
    BattleField* f = field();
    // The engine's frame time is not used: the battle moves one fixed step per drawn frame.
    float step = kFrameStep;
    // The clock moves in this phase only. In the others the commands and the table below still
    // run, but at an unchanged clock.
    if (f->getPhase() == PHASE_RUNNING) {
        stepSum_ += step;
        stepCount_ += 1;
        // The summands are all kFrameStep, so the mean stays 1/60 s, apart from float rounding,
        // however many frames have run.
        step = stepSum_ / static_cast<float>(stepCount_);
        clearStart();
        clock_ += step;
    }
    // Old hints go before TimeAlignment adds new ones. Moving on to PHASE_ALIGNED makes this
    // happen once per resume; the new hints then stay until the first running frame clears them.
    if (f->getPhase() == PHASE_RESUMED) {
        clearStart();
        TimeAlignment();
        f->setPhase(PHASE_ALIGNED);
    }
    // A run ended by a touch judged between frames shows its end a frame later, as when the
    // touch was judged in this frame's commands below.
    const bool diedBetweenFrames = diedBetweenFrames_;
    // The flag delays the end by one frame. If a touch judged between frames 10 and 11 ends the
    // run, frame 11 clears the flag and runs as usual, and frame 12 shows the failure and
    // unschedules the update, so displayDead is called once.
    diedBetweenFrames_ = false;
    if (f->getIsDead() && !diedBetweenFrames) {
        unscheduleUpdate();
        table_->displayDead();
        if (tinted_) tinted_->stopAllActions();
        stopAllActions();
        return;
    }
    CmdManager::getInstance()->update(clock_);
    table_->updateDisplay(clock_);
    if (KMusicPlayer* player = f->getPlayer()) player->UpdateTime(step);
    checkBGAnimation();
    updateBGSprite(clock_);
}

// A touch's note sounds when the touch arrives, not up to a frame later. Judging it now gives
// what the next frame would: the touch is stamped with the clock of the frame on screen, every
// command due at or before that clock has run, and the queue runs in time order, so the touch
// still comes before whatever falls due in the next step. A first tap, a tap after a return
// from the background and a finished run wait for the frame, whose update handles them first;
// under the pause overlay, whose scene is paused, they wait for the update that resumes it.
void BattleMainLayer::judgeQueuedTouches() {
    BattleField* f = field();
    if (f->getPhase() != PHASE_RUNNING || f->getIsDead() || isPaused()) return;
    CmdManager::getInstance()->update(clock_);
    diedBetweenFrames_ = f->getIsDead();
    // A correct tap hands its cell to the note player; a step of no time sounds its first note
    // now (cells already sounding have played what is due).
    if (KMusicPlayer* player = f->getPlayer()) player->UpdateTime(0);
}

void BattleMainLayer::onExit() {
    // -1 stands for no loop playing. Resetting it keeps a second exit from stopping the same
    // animation again.
    if (currentAnim_ != -1) {
        animations()->StopAnimation(currentAnim_);
        currentAnim_ = -1;
    }
    BattleLayer::onExit();
}

// ---- Return from the background -------------------------------------------------------------

void BattleMainLayer::TimeAlignment() {
    BattleField* f = field();
    auto* tbl = dynamic_cast<TableNode*>(f->getNode("tableNode"));
    if (!tbl || tbl->getSize() == 0) return;
    RowNode* lowest = tbl->getChildByIndex(0);
    const float speed = f->getSpeed();
    const float offset = tbl->getMoveDis() + speed * (clock_ - tbl->getLastUpdateTime());

    if (!lowest->getIsTouched()) {
        // The player was about to tap the lowest row: put it back on the bottom edge and restart
        // time at the last tap.
        const float t = f->getLastTileTime();
        const float moved = f->getMovedDistance() + (clock_ - f->getLastUpdateTime()) * speed;
        f->setLastUpdateTime(t);
        f->setMovedDistance(moved - offset);
        tbl->setLastUpdateTime(t);
        tbl->setMoveDis(0);
        clock_ = t;
    } else if (speed > 0) {
        float sum = 0;
        for (int i = 0; i < tbl->getSize(); ++i) {
            RowNode* row = tbl->getChildByIndex(i);
            if (!row->getIsTouched()) break;
            sum += row->getHeight();
        }
        // Bring the next row to tap one row above the bottom edge.
        if (sum - offset >= 2) clock_ += (sum - offset - 1) / speed;
    }

    CmdManager::getInstance()->update(clock_);
    table_->updateDisplay(clock_);

    const float cw = columnWidth();
    const float rh = rowHeight();
    for (const PosTypeData& tile : table_->getPosTypeData()) {
        const float size = tile.type == ROW_LONG ? 60.0f : 80.0f;
        eng::Label* label = eng::Label::createWithTTF("START", BattleTableLayer::kFont, size);
        // As on the first tile: the word sits inside its tile, clear of the edges.
        const float wide = label->getContentSize().width;
        if (wide > 0) label->setScale(std::min(1.f, 0.68f * cw / wide));
        if (tile.type == ROW_LONG)
            label->setPosition(tile.x + cw / 2, tile.y + label->getContentSize().height / 2 + 10);
        else if (tile.type == ROW_BIG)
            label->setPosition(tile.x + cw, tile.y + rh / 2);
        else
            label->setPosition(tile.x + cw / 2, tile.y + rh / 2);
        addChild(label, 999);
        hints_.push_back(label);
    }
}

// The list holds plain pointers to children of this layer, so it has to be emptied together with
// their removal. With no hints this costs next to nothing, which lets update call it in each
// running frame.
void BattleMainLayer::clearStart() {
    for (eng::Node* label : hints_) label->removeFromParent();
    hints_.clear();
}

// ---- Background -----------------------------------------------------------------------------

eng::Node* BattleMainLayer::getAnimSprite(eng::Node* animation) {
    if (!animation) return nullptr;
    // The order is a priority: with both "bg" and "loop" present, "bg" takes the tint. Direct
    // children are tried for all names before deeper nodes.
    static const char* const kNames[] = {"bg",     "loop",       "loop2", "bgB",     "loop1B",
                                         "loop2B", "bgani_1C_1", "loop1", "Sprite_1"};
    for (const char* name : kNames)
        if (eng::Node* child = animation->getChildByName(name)) return child;
    // Files made by our own tools may nest the tinted picture a level deeper.
    for (const char* name : kNames)
        if (eng::Node* child = eng::findNodeByName(animation, name); child && child != animation)
            return child;
    return nullptr;
}

void BattleMainLayer::checkBGAnimation() {
    BattleField* f = field();
    if (f->getTaskSize() <= 0) return;
    eng::RefPtr<BackgroundTaskNode> task = f->getLastTask();
    f->popLastTask();
    if (!task) return;
    if (task->getAnimType() == BG_ANIM_LOOP) {
        if (currentAnim_ != -1) animations()->StopAnimation(currentAnim_);
        eng::Node* animation = animations()->PlayerAnimation(loopLayer_, task->getCSBID(), true);
        tinted_ = getAnimSprite(animation);
        currentAnim_ = task->getCSBID();
        fitCellsTo(animation);
        return;
    }
    animations()->PlayerAnimation(transitionLayer_, task->getCSBID(), false);
    transitionPlaying_ = true;
    AniEffectInfo* info = animations()->GetAnimation(task->getCSBID());
    const float length = info ? info->getLength() : 0.0f;
    runAction(eng::Sequence::create(
        {eng::DelayTime::create(length), eng::CallFunc::create([this] { transitionPlaying_ = false; })}));
}

void BattleMainLayer::fitCellsTo(eng::Node* loop) {
    // A loop drawn as a dark sky says so with a node named "darkField"; the white cells are
    // then drawn thinner, so the sky stays dark instead of washing out to grey.
    const bool dark = loop && eng::findNodeByName(loop, "darkField");
    BattleRowLayer::setCellOpacity(dark ? BattleRowLayer::kDarkFieldCells : 255);
}

AniEffectInfo* BattleMainLayer::currentEntry() const {
    return currentAnim_ == -1 ? nullptr : animations()->GetAnimation(currentAnim_);
}

float BattleMainLayer::getSpeedLimitByLevel(int level) {
    AniEffectInfo* e = currentEntry();
    if (!e) return 0.0f;
    // Spreads the limits evenly from the minimum to the maximum, as multiples of the song's row
    // rate. With 0.5 to 1.5 and 5 levels the step is 0.25, so level 2 has the limit 1.0. At least
    // two levels are assumed, which keeps the divisor above zero.
    const int levels = std::max(e->getLevel(), 2);
    return e->getLevelMin() +
           static_cast<float>(level) * (e->getLevelMax() - e->getLevelMin()) / static_cast<float>(levels - 1);
}

int BattleMainLayer::getLevelBySpeed(float rate, float base) {
    AniEffectInfo* e = currentEntry();
    if (!e) return 0;
    const int levels = std::max(e->getLevel(), 2);
    const float band = (e->getLevelMax() - e->getLevelMin()) / static_cast<float>(levels - 1);
    // Finds the first level whose limit lies above the rate. With the limits 0.5 to 1.5 in steps
    // of 0.25 and a base of 4, the thresholds are 2, 3, 4, 5 and 6: a rate of 3.5 gives level 2,
    // and 6 or more gives the top level, 4.
    for (int i = 0; i < levels; ++i)
        if (rate < (e->getLevelMin() + band * static_cast<float>(i)) * base) return i;
    return levels - 1;
}

eng::Color3B BattleMainLayer::getLevelColor(int level) {
    AniEffectInfo* e = currentEntry();
    if (!e) return eng::Color3B(255, 255, 255);
    const int levels = std::max(e->getLevel(), 2);
    // Level 0 is white and the top level is the entry's full color, with even steps between. For a
    // channel of 55 and 5 levels, level 2 gives 255 - 2 * 200 / 4 = 155. The clamp also absorbs a
    // bonus that would lead past the top level.
    const float l = static_cast<float>(std::clamp(level, 0, levels - 1));
    auto channel = [&](int c) {
        const float v = 255.0f - l * static_cast<float>(255 - c) / static_cast<float>(levels - 1);
        return static_cast<uint8_t>(std::clamp(static_cast<int>(v), 0, 255));
    };
    return eng::Color3B(channel(e->getColorR()), channel(e->getColorG()), channel(e->getColorB()));
}

void BattleMainLayer::tintTo(const eng::Color3B& color) {
    if (!tinted_) return;
    // Ends a tint still in progress, so that two fades never pull the color in different
    // directions.
    tinted_->stopAllActions();
    tinted_->runAction(
        eng::Sequence::create({eng::DelayTime::create(0.0f), eng::TintTo::create(0.5f, color)}));
}

void BattleMainLayer::updateBGSprite(float clock) {
    BattleField* f = field();
    const std::vector<float>& taps = f->getTouchList();
    AniEffectInfo* entry = currentEntry();
    if (transitionPlaying_ || static_cast<int>(taps.size()) < f->getMaxTouchSize() || !entry || !tinted_)
        return;
    // Both rates are measured up to the present clock, not up to the last tap, so they sink while
    // the player pauses. With a list of 11 taps and a span of 2 s the average is 10 / 2 = 5 taps
    // per second.
    const float span = clock - f->getFirstTime();
    const float sinceSecond = clock - taps[taps.size() - 2];
    if (span <= 0 || sinceSecond <= 0) return;
    const float average = static_cast<float>(f->getMaxTouchSize() - 1) / span;
    const float recent = 1.0f / sinceSecond;

    KMusicBlockBuilder* first = f->getFirstBuilder();
    if (!first || first->getBaseBeats() <= 0) return;
    // Rows per second of the song's first section: 120 BPM with 0.5 base beats per row gives 120 /
    // 60 / 0.5 = 4.
    const double rows =
        static_cast<double>(first->getBPM()) / 60.0 / static_cast<double>(first->getBaseBeats());
    const float base = static_cast<float>(std::min(rows, static_cast<double>(kMaxBaseRate)));

    // The band for staying is wider than the level itself, so small changes in tapping do not make
    // the tint flicker. With a base of 4 and limits of 0.75 and 1.0 around level 2, the average
    // may range from 3 - 1.2 = 1.8 to 4 + 0.4 = 4.4.
    const int prev = std::max(speedLevel_ - 1, 0);
    const bool inside = average >= getSpeedLimitByLevel(prev) * base - base * 0.3f &&
                        average <= getSpeedLimitByLevel(speedLevel_) * base + base * 0.1f;
    if (inside) {
        // Holding a level long enough earns extra levels of tint.
        if (speedLevel_ != 0 && bonusLevel_ == 0 && clock - levelStart_ > entry->getUpgradeTime()) {
            // Only the color moves up: speedLevel_ keeps its value, so the bands stay the same,
            // and a nonzero bonus is not given again until the level changes.
            bonusLevel_ = entry->getUpgradeLevel();
            tintTo(getLevelColor(speedLevel_ + bonusLevel_));
        }
        return;
    }
    // A change needs the long average and the latest taps to agree on its direction, and then
    // takes the smaller move. From level 1, results of 3 and 2 lead to level 2, while 3 and 1
    // change nothing.
    const int a = getLevelBySpeed(average, base);
    const int b = getLevelBySpeed(recent, base);
    int next = speedLevel_;
    if (a > speedLevel_ && b > speedLevel_)
        next = std::min(a, b);
    else if (a < speedLevel_ && b < speedLevel_)
        next = std::max(a, b);
    if (next == speedLevel_) return;
    tintTo(getLevelColor(next));
    speedLevel_ = next;
    levelStart_ = clock;
    bonusLevel_ = 0;
}

void installBattleScene() {
    installBattleCommands();
    BattleSeam& seam = battleSeam();
    if (!seam.setupField)
        seam.setupField = [](const CLevelInfo& info) { return BattleField::getInstance()->setupData(info, false); };
    if (!seam.getPhase) seam.getPhase = [] { return BattleField::getInstance()->getPhase(); };
    if (!seam.setPhase) seam.setPhase = [](int phase) { BattleField::getInstance()->setPhase(phase); };
    if (!seam.createScene) seam.createScene = [] { return static_cast<eng::Node*>(BattleMainLayer::createScene()); };
    if (!seam.getProgress) seam.getProgress = [] { return firstPassProgress(*BattleField::getInstance()); };
    if (!seam.getPictures)
        seam.getPictures = [] {
            return std::vector<std::string>{BattleTableLayer::kGlowPicture, BattleRowLayer::kWhiteCellPicture};
        };
    if (!seam.getAnimationIds) {
        seam.getAnimationIds = [](const CLevelInfo& info) {
            std::vector<int> ids;
            // The song the battle field plays for this level.
            for (const KMusicBlockBuilder* builder : CMusicManager::GetInstance()->LoadMusic(info.id)->GetMusicBuilders()) {
                for (int id : {builder->GetAniID(), builder->GetBridgeAniID()}) {
                    if (id != 0 && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
                }
            }
            return ids;
        };
    }
}

float firstPassProgress(const BattleField& field) {
    // In rows, as the table scrolls: every block of every section once is one pass.
    double total = 0;
    // Each section is converted with its own row length, since base beats may differ. With 0.5
    // base beats a row has 16 ticks, so a block of 128 counts as 8 rows. If the whole pass has 40
    // rows, a moved distance of 10 gives 0.25; later passes stay at 1.
    for (const KMusicBlockBuilder* builder : field.getBuilders()) {
        const double rowTicks = static_cast<double>(builder->getBaseBeats()) * 32;
        if (rowTicks <= 0) continue;
        for (const KMusicBlock* block : builder->GetBlocks()) total += block->GetBlockTime() / rowTicks;
    }
    if (total <= 0) return 0.0f;
    return static_cast<float>(std::clamp(field.getMovedDistance() / total, 0.0, 1.0));
}
