#include "Game/Engine/BattleSeam.h"

#include "Game/Core/model/BattleField.h"
#include "Game/Core/view/BattleMainLayer.h"

BattleSeam& battleSeam() {
    static BattleSeam seam;
    return seam;
}

void connectBattleSeam() {
    BattleSeam& seam = battleSeam();
    if (!seam.setupField)
        seam.setupField = [](const CLevelInfo& info) { BattleField::getInstance()->setupData(info, false); };
    if (!seam.getPhase) seam.getPhase = [] { return BattleField::getInstance()->getPhase(); };
    if (!seam.setPhase) seam.setPhase = [](int phase) { BattleField::getInstance()->setPhase(phase); };
    if (!seam.createScene) installBattleScene();
}
