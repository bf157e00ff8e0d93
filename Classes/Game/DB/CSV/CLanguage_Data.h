// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// language.csv: one row per text, one column per language, keyed by "PID" (no accessor).

#include "Game/DB/CSV/CSVROW_DATA.h"

class CLanguage_Row : public CSVROW_DATA {
public:
    NB_CSV_TEXT(TID)
    NB_CSV_TEXT(CN)
    NB_CSV_TEXT(EN)
    NB_CSV_TEXT(DE)
    NB_CSV_TEXT(FR)
    NB_CSV_TEXT(NL)
    NB_CSV_TEXT(NO)
    NB_CSV_TEXT(PO)
    NB_CSV_TEXT(TR)
    NB_CSV_TEXT(ES)
    NB_CSV_TEXT(IT)
};

class CLanguage_Data : public CSVFile {
public:
    CLanguage_Row* findLanguage(const std::string& key) { return CSVFindTypedRow<CLanguage_Row>(this, "PID", key); }
};
