// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A change to the battle that happens at a given battle time. Commands wait in the queue
// (CmdManager) until the battle clock reaches their time; a superseded command is marked
// dropped and, for the kinds that honour it, does nothing when it comes due.

#include "engine/base/Ref.h"

class BaseTimeCmd : public eng::Ref {
public:
    ~BaseTimeCmd() override = default;
    virtual void execute() {}

    void setExeTime(float t) { exeTime_ = t; }
    float getExeTime() const { return exeTime_; }
    void setDrop(bool drop) { drop_ = drop; }
    bool isDrop() const { return drop_; }

protected:
    BaseTimeCmd() = default;

private:
    float exeTime_ = 0.0f;
    bool drop_ = false;
};
