// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// music.csv: one row per song section, keyed by "Id" (no accessor). Song m owns the rows
// m*100+1 .. m*100+14; "Touch" and "Accompany" hold score texts.

#include "Game/DB/CSV/CSVROW_DATA.h"

class CMusic_Row : public CSVROW_DATA {
public:
    NB_CSV_INT(TID)
    NB_CSV_INT(BPM)
    NB_CSV_TEXT(Name)
    NB_CSV_TEXT(Touch)
    NB_CSV_TEXT(Accompany)
    NB_CSV_TEXT(Desc)
    NB_CSV_FLOAT(BaseBeats)
    NB_CSV_INT(AniID)
    NB_CSV_INT(BridgeAniID)
};

class CMusic_Data : public CSVFile {
public:
    CMusic_Row* findMusic(const std::string& key) { return CSVFindTypedRow<CMusic_Row>(this, "Id", key); }
};
