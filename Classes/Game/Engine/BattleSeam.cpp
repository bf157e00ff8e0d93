/*
 * Holds one shared BattleSeam, built empty on the first call.
 */
#include "Game/Engine/BattleSeam.h"

BattleSeam& battleSeam() {
    static BattleSeam seam;
    return seam;
}
