// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The client: the spine the application hooks call into. StartGame brings up the engine
// wrapper, the tables and the logic; SleepGame/AwakeGame follow the application into the
// background and back. It also owns the wall clock the game measures with.
//
// It is an engine object only so that the per-frame scheduler can call update(); the
// singleton registry owns it.
//
// Thread contract: main thread only, except the clock readings (GetGameSecond,
// GetGameMillisecond, GetSystemTime and the static helpers), which are safe anywhere.

#include <cstdint>
#include <ctime>
#include <string>

#include "Base/CSingleton.h"
#include "engine/base/Ref.h"

class CLogic;

class GameClient : public eng::Ref, public CSingleton<GameClient> {
public:
    GameClient() = default;
    ~GameClient() override;

    void StartGame();
    void initEngine();
    void initDB();
    void initNet();
    void initLogic();
    void startLogic();
    void update(float dt);

    void initManager();
    void endManager();
    void restateManager();
    CLogic* GetGameLogic() const { return logic_; }

    // Seconds since the Unix epoch.
    static long GetGameSecond();
    // Seconds * 1000 + microseconds / 1000 in signed 32-bit arithmetic: the value wraps about
    // every 49.7 days. Only differences of two readings mean anything; take them with
    // GetMillisecondSpan, which keeps the 32-bit wrap (a plain subtraction of the two longs
    // would not, on a 64-bit long).
    static long GetGameMillisecond();
    static long MillisecondsFrom(long seconds, long microseconds);
    static int32_t GetMillisecondSpan(long earlier, long later);
    // Local date as "year.month.day", no leading zeros (2015.6.9).
    static std::string GetSystemTime();
    static std::string FormatDate(const std::tm& local);

    void SleepGame();
    void AwakeGame();

private:
    CLogic* logic_ = nullptr;   // owned
};
