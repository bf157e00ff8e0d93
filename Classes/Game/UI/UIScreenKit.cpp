#include "Game/UI/UIScreenKit.h"

#include <algorithm>
#include <cstdio>

#include "Game/Core/music/SongSource.h"

#include "Game/Core/music/AuthorSongs.h"
#include "Game/Engine/CLogic.h"
#include "Game/Engine/GameClient.h"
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

void reportGameEnd(const CLevelRecord& record, int action) {
    if (AuthorSongs::isAuthorLevel(record.level)) return;   // the usage reports count the campaign only
    if (sink()) {
        sink()(record, action);
        return;
    }
    reportToUsage(record, action);
}

void setGameEndSink(GameEndSink s) { sink() = std::move(s); }

std::string difficultyText(const SongDifficulty& d) {
    if (d.grade.empty()) return "";
    char text[160];
    std::snprintf(text, sizeof text, "%c%s  %.1f tiles/s, busiest %.1f", d.grade[0] - 32, d.grade.c_str() + 1,
                  d.meanRowsPerSecond, d.busiestRowsPerSecond);
    return text;
}

std::string starsText(int stars) {
    // In words: the text fonts have no star glyph.
    return std::to_string(std::clamp(stars, 0, 3)) + (stars == 1 ? " star of 3" : " stars of 3");
}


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

}  // namespace uikit
