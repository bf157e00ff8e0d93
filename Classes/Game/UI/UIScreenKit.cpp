#include "Game/UI/UIScreenKit.h"

#include <cstdio>

#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CLevelRecord.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/scene/Director.h"
#include "engine/ui/Layout.h"

namespace uikit {

namespace {

GameEndSink& sink() {
    static GameEndSink s;
    return s;
}

void reportToUsage(const CLevelRecord& record, int action) {
    CLogic* game = logic();
    ReportGameEnd(record, game ? game->GetBattleTime() : 0, action);
}

}  // namespace

void fitToScreen(eng::Node* root, float scale) {
    if (!root || scale <= 0.f) return;
    const eng::Size visible = eng::Director::getInstance()->getVisibleSize();
    root->setContentSize(eng::Size(visible.width / scale, visible.height / scale));
    eng::doLayout(root);
    root->setScale(scale);
}

void setBright(eng::Node* node, bool bright) {
    if (node) node->setColor(bright ? kBrightColor : kDimColor);
}

bool isBright(const eng::Node* node) {
    if (!node) return false;
    return node->getColor() == kBrightColor;
}

CLogic* logic() { return CSingleton<GameClient>::GetInstance()->GetGameLogic(); }

void reportGameEnd(const CLevelRecord& record, int action) {
    if (sink()) {
        sink()(record, action);
        return;
    }
    reportToUsage(record, action);
}

void setGameEndSink(GameEndSink s) { sink() = std::move(s); }

std::string stageText(const CLevelRecord& record) {
    char text[256];
    if (record.level == CLevelManager::kFreeLevel) {
        std::snprintf(text, sizeof text, "Stage %s  %s", "X", record.musicName.c_str());
    } else {
        std::snprintf(text, sizeof text, "Stage %d  %s", record.level, record.musicName.c_str());
    }
    return text;
}

eng::Node* attachNotSavedNotice(eng::Node* screen, const CLevelRecord& record) {
    if (!screen) return nullptr;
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

}  // namespace uikit
