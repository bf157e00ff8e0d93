#include "Game/UI/UIScreenKit.h"

#include <cstdio>

#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
#include "Game/Engine/GameEngine.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/Logic/CLevelManager.h"
#include "Game/Logic/CLevelRecord.h"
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

namespace {
void pauseTree(eng::Node* node) {
    node->pause();
    for (eng::Node* child : node->getChildren()) pauseTree(child);
}
}  // namespace

void stillBattleBeneath() {
    if (GameEngine* engine = CSingleton<GameEngine>::GetInstance())
        if (eng::Node* scene = engine->GetCurScene()) pauseTree(scene);
}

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

}  // namespace uikit
