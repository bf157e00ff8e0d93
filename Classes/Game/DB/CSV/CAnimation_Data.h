// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Animation.csv: background loops and section bridges, keyed by "Id". "Animation" names the
// scene file; the Level* / Upgrade* / Color* columns drive the speed tint of the battle
// background.

#include "Game/DB/CSV/CSVROW_DATA.h"

class CAnimation_Row : public CSVROW_DATA {
public:
    NB_CSV_INT(Id)
    NB_CSV_TEXT(Name)
    NB_CSV_TEXT(Animation)
    NB_CSV_FLOAT(Time)
    NB_CSV_FLOAT(Length)
    NB_CSV_INT(Level)
    NB_CSV_FLOAT(LevelMin)
    NB_CSV_FLOAT(LevelMax)
    NB_CSV_FLOAT(UpgradeTime)
    NB_CSV_INT(UpgradeLevel)
    NB_CSV_HEX(ColorR)
    NB_CSV_HEX(ColorG)
    NB_CSV_HEX(ColorB)
};

class CAnimation_Data : public CSVFile {
public:
    CAnimation_Row* findAnimation(const std::string& key) { return CSVFindTypedRow<CAnimation_Row>(this, "Id", key); }
};
