// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/UI/UIScreenKit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "Game/Core/music/AuthorSongs.h"
#include "Game/Core/music/SongSource.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
#include "Game/Engine/GameEngine.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CLevelRecord.h"
#include "Game/UI/UIBattleMaster.h"
#include "Game/UI/UIManager.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Layout.h"

namespace uikit {

namespace {

// Holds the one replaceable report target behind reportGameEnd and setGameEndSink. As a
// function-local static it is built on first use, so no caller can reach it before it exists. It
// starts empty, and empty means that reports go to reportToUsage.
GameEndSink& sink() {
    static GameEndSink s;
    return s;
}

// The default target. Without a running game logic the battle time is reported as 0, and the
// report is still sent.
void reportToUsage(const CLevelRecord& record, int action) {
    CLogic* game = logic();
    ReportGameEnd(record, game ? game->GetBattleTime() : 0, action);
}

}  // namespace

void fitToScreen(eng::Node* root, float scale) {
    // The scale is a divisor below, so zero and negative values are turned away along with a null
    // root.
    if (!root || scale <= 0.f) return;
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    // Size first, then layout, then scale: percent positions resolve against the enlarged size,
    // and scaling brings the result back to the visible area. A visible width of 540 at scale 0.5
    // gives the root 1080 units, which are drawn 540 wide.
    root->setContentSize(eng::Size(visible.width / scale, visible.height / scale));
    eng::doLayout(root);
    root->setScale(scale);
}

void setBright(eng::Node* node, bool bright) {
    if (node) node->setColor(bright ? kBrightColor : kDimColor);
}

// Compares the exact colour that setBright writes, so a node tinted in some other way counts as
// dim, as does null.
bool isBright(const eng::Node* node) {
    if (!node) return false;
    return node->getColor() == kBrightColor;
}

CLogic* logic() { return CSingleton<GameClient>::GetInstance()->GetGameLogic(); }

namespace {
// Parent first, then the whole subtree. It covers the nodes present at the time of the call; a
// child added later is not paused by it.
void pauseTree(eng::Node* node) {
    node->pause();
    for (eng::Node* child : node->getChildren()) pauseTree(child);
}
}  // namespace

void stillBattleBeneath() {
    if (GameEngine* engine = CSingleton<GameEngine>::GetInstance())
        if (eng::Node* scene = engine->GetCurScene()) pauseTree(scene);
}

// Author levels drop out before the sink is looked at, so a replacement sink does not hear of them
// either.
void reportGameEnd(const CLevelRecord& record, int action) {
    if (AuthorSongs::isAuthorLevel(record.level)) return;   // the usage reports count the campaign only
    if (sink()) {
        sink()(record, action);
        return;
    }
    reportToUsage(record, action);
}

// An empty function turns the test in reportGameEnd false again, which brings the usage report
// back.
void setGameEndSink(GameEndSink s) { sink() = std::move(s); }

std::string difficultyText(const SongDifficulty& d) {
    // This test must come first, since the next lines read the grade's first character.
    if (d.grade.empty()) return "";
    char text[160];
    // Subtracting 32 turns a lower-case ASCII letter into its capital: "easy" starts with 101,
    // which becomes 69, "E". The grade must therefore start with a lower-case letter. The rest
    // follows from the second character on, and a one-letter grade just adds nothing there.
    std::snprintf(text, sizeof text, "%c%s  %.1f tiles/s, busiest %.1f", d.grade[0] - 32, d.grade.c_str() + 1,
                  d.meanRowsPerSecond, d.busiestRowsPerSecond);
    return text;
}

std::string starsText(int stars) {
    // In words: the text fonts have no star glyph.
    return std::to_string(std::clamp(stars, 0, 3)) + (stars == 1 ? " star of 3" : " stars of 3");
}


// The free level is tested first, so its number is never printed; author songs show their bare
// name. A name too long for the buffer is cut by snprintf rather than overrunning it.
std::string stageText(const CLevelRecord& record) {
    char text[256];
    if (record.level == CLevelManager::kFreeLevel) {
        std::snprintf(text, sizeof text, "Stage %s  %s", "X", record.musicName.c_str());
    } else if (AuthorSongs::isAuthorLevel(record.level)) {
        std::snprintf(text, sizeof text, "%s", record.musicName.c_str());
    } else {
        std::snprintf(text, sizeof text, "Stage %d  %s", record.level, record.musicName.c_str());
    }
    return text;
}

eng::Node* attachNotSavedNotice(eng::Node* screen, const CLevelRecord& record) {
    if (!screen) return nullptr;
    // The old band goes before the saved test, so a second call never stacks two bands, and a call
    // with a record that is saved by now clears the notice.
    if (eng::Node* old = screen->getChildByTag(kNotSavedTag)) old->removeFromParent();
    if (record.saved) return nullptr;
    const eng::Size win = eng::Director::getInstance()->getVisibleSize();
    constexpr float kBandHeight = 48.f;
    eng::ColorLayer* band = eng::ColorLayer::create(eng::Color4B(120, 0, 0, 210), win.width, kBandHeight);
    band->setPosition(0, 40);
    band->setTag(kNotSavedTag);
    eng::Label* label = eng::Label::createWithTTF(kNotSavedText, "fonts/Dax-Medium.otf", 24);
    label->setTextColor(eng::Color4B(255, 235, 235, 255));
    label->setPosition(win.width / 2, kBandHeight / 2);
    band->addChild(label);
    screen->addChild(band, 1000);
    return band;
}

float battleProgress() {
    // The cast gives null both when no HUD is up and when the screen found is of another type;
    // either way the progress is 0.
    auto* hud = dynamic_cast<UIBattleMaster*>(UIManager::GetInstance()->GetUI(UI_BATTLE_MASTER));
    return hud ? hud->GetProgress() : 0.f;
}

std::string percentText(float progress) {
    // The small addition makes up for float error before rounding down: a product that lands at
    // 28.99999 instead of 29 still shows 29. Progress outside 0 to 1 is clamped first.
    const int percent = static_cast<int>(std::floor(std::clamp(progress, 0.f, 1.f) * 100.f + 1e-4f));
    return std::to_string(percent) + " %";
}

namespace {
const char* const kSummaryFont = "fonts/Dax-Medium.otf";
// The bar runs from -300 to 220 around the card's centre. The caption ends 24 units left of it and
// the percentage starts 24 units right of it.
constexpr float kBarLeft = -300.f, kBarWidth = 520.f, kBarHeight = 26.f;   // file units
constexpr eng::Color4B kSummaryText{226, 220, 255, 255};
}  // namespace

void addSongBar(eng::Node* panel, float y, float progress, const eng::Color4B& fill) {
    if (!panel) return;
    eng::Label* caption = eng::Label::createWithTTF("Song", kSummaryFont, 40);
    caption->setTextColor(kSummaryText);
    caption->setAnchorPoint(eng::Vec2(1.f, 0.5f));
    caption->setPosition(kBarLeft - 24, y);
    panel->addChild(caption, 2);

    auto* track = eng::ColorLayer::create(eng::Color4B(8, 4, 30, 150), kBarWidth, kBarHeight);
    track->setName("song_bar");
    track->setPosition(kBarLeft, y - kBarHeight / 2);
    panel->addChild(track, 2);
    auto* bar = eng::ColorLayer::create(fill, kBarWidth, kBarHeight);
    bar->setName("song_fill");
    // Anchored at its left end, the fill shrinks towards the left when scaled, so it grows from
    // the track's start.
    bar->setAnchorPoint(eng::Vec2(0, 0));
    bar->setScaleX(std::clamp(progress, 0.f, 1.f));
    track->addChild(bar);

    eng::Label* percent = eng::Label::createWithTTF(percentText(progress), kSummaryFont, 40);
    percent->setName("song_percent");
    percent->setTextColor(kSummaryText);
    percent->setAnchorPoint(eng::Vec2(0.f, 0.5f));
    percent->setPosition(kBarLeft + kBarWidth + 24, y);
    panel->addChild(percent, 2);
}

// The plate is sized from the label's text at the time of the call, so set the text first. A label
// of 200 by 50 with the default pad gets a plate of 228 by 54. If the plate cannot be made, the
// label stays as it was.
void backWithPlate(eng::Node* label, float pad) {
    if (!label) return;
    eng::NineSliceSprite* plate = eng::NineSliceSprite::create(kPlatePicture, eng::Rect(), eng::Rect(30, 30, 60, 20));
    if (!plate) return;
    const eng::Size text = label->getContentSize();
    plate->setPreferredSize(eng::Size(text.width + 2 * pad, text.height * 0.8f + pad));
    plate->setAnchorPoint(eng::Vec2(0.5f, 0.5f));
    plate->setPosition(text.width / 2, text.height / 2);
    // A negative order draws the child behind its parent's own text.
    label->addChild(plate, -1);
    label->setCascadeOpacityEnabled(true);
}

void placeBestMark(eng::Node* mark, eng::Node* score) {
    // Positions are compared directly below, which only makes sense when both nodes share a
    // parent.
    if (!mark || !score || mark->getParent() != score->getParent()) return;
    // Beside the digits, never over them: the ribbon starts just right of the score, level with
    // the upper half of the digits. A score too wide for the card pushes it to the card's edge
    // rather than over the number.
    const float halfWidth = score->getContentSize().width * score->getScaleX() / 2;
    const float height = score->getContentSize().height * score->getScaleY();
    const eng::Size ribbon = mark->getContentSize();
    float left = score->getPositionX() + halfWidth + 12;
    if (eng::Node* card = find<eng::Node>(mark->getParent(), "card")) {
        const float edge = card->getPositionX() + card->getContentSize().width / 2 - 12;
        // The card's right edge less 12 is the furthest the ribbon's right end may reach. With no
        // node named "card" the ribbon simply follows the score.
        left = std::min(left, edge - ribbon.width);
    }
    mark->setAnchorPoint(eng::Vec2(0, 0.5f));
    mark->setPosition(left, score->getPositionY() + height / 6);
}

void addStarRow(eng::Node* panel, float y, int stars) {
    if (!panel) return;
    auto* row = eng::Node::create();
    row->setName("star_row");
    row->setPosition(0, y);
    panel->addChild(row, 2);
    // The comparison needs no clamp: 0 or less lights none, 3 or more lights all three. The stars
    // sit at x -130, 0 and 130.
    for (int i = 0; i < 3; ++i) {
        eng::Sprite* star = eng::Sprite::create(i < stars ? "res/UI/Common/pictures/star.png"
                                                          : "res/UI/Common/pictures/star_slot.png");
        // A picture that fails to load leaves a gap; the others keep their places because each
        // position comes from the index.
        if (!star) continue;
        star->setScale(0.8f);
        star->setPosition(static_cast<float>(i - 1) * 130.f, 0);
        row->addChild(star);
    }
}

}  // namespace uikit
