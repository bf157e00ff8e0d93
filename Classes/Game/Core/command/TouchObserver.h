// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The judges. The battle field hands every correct press, wrong press and release to every
// observer in registration order (installBattleCommands registers them at each set-up); each
// acts on its own row kinds only. TouchBlockObserver comes first and also carries the battle's
// progress: it starts the scrolling, counts innings and switches section and tempo.

#include "Game/Core/model/TouchJudge.h"

class TouchBlockObserver : public TouchObserver {
public:
    void touchCorect(RowNode* row, float time, int lattice, float offset) override;
    void touchWrong(RowNode* row, float time, int lattice, float offset) override;
};

class TouchBigBlockObserver : public TouchObserver {
public:
    void touchCorect(RowNode* row, float time, int lattice, float offset) override;
    void touchWrong(RowNode* row, float time, int lattice, float offset) override;
};

class DoubleBlockObserver : public TouchObserver {
public:
    static constexpr float kDoubleWindow = 0.2f;
    void touchCorect(RowNode* row, float time, int lattice, float offset) override;
    void touchWrong(RowNode* row, float time, int lattice, float offset) override;
};

class LongBlockObserver : public TouchObserver {
public:
    void touchCorect(RowNode* row, float time, int lattice, float offset) override;
    void touchWrong(RowNode* row, float time, int lattice, float offset) override;
    void touchCorectFinish(RowNode* row, float time, int lattice) override;
};
