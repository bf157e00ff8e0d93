// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The game's states: start-up (title screen), home (level select) and battle. A state does
// its work on entry; GameStateController decides when that is.
//
// Thread contract: main thread only.

#include <functional>
#include <string>

struct KPlayerBeginInfo;

class GameState {
public:
    GameState() = default;
    // The controller deletes states through this base.
    virtual ~GameState() = default;
    GameState(const GameState&) = delete;
    GameState& operator=(const GameState&) = delete;

    virtual void init() {}
    virtual void onEnter() { ready_ = true; }
    virtual void onExit() { exited_ = true; }
    virtual const char* name() const = 0;

    bool isExited() const { return exited_; }
    void setExited(bool exited) { exited_ = exited; }
    bool isReady() const { return ready_; }
    void setReady(bool ready) { ready_ = ready; }

private:
    bool exited_ = false;
    bool ready_ = true;
};

class CGameStartupState : public GameState {
public:
    void onEnter() override;
    void onExit() override { GameState::onExit(); }
    const char* name() const override { return "startup"; }

    // Today's date against the stored first-start date: true when `today` is a later day
    // ("year.month.day" texts, compared year, then month, then day).
    static bool IsLaterDay(const std::string& today, const std::string& stored);
};

class CGameHomeState : public GameState {
public:
    void onEnter() override;
    void onExit() override { GameState::onExit(); }
    const char* name() const override { return "home"; }
};

class CGameBattleState : public GameState {
public:
    // Starts decoding the battle's pictures on the image worker at once: the state enters a
    // scheduler tick (0.1 s) later, and what is decoded by then costs the entry frame nothing.
    explicit CGameBattleState(int level);
    void onEnter() override;
    void onExit() override { GameState::onExit(); }
    const char* name() const override { return "battle"; }
    int GetLevel() const { return level_; }

    static constexpr int kBackgroundFrames = 113;

    // Queues, once, the pictures every battle draws (the tile sheets', the table's, the
    // HUD's) and keeps them cached; the start-up state calls it so that they are decoded long
    // before a level is chosen.
    static void preloadBattlePictures();

    // Where the start of a battle is reported; the usage reports unless one is set (a test
    // records it here). An empty function restores the usage reports.
    using BeginReporter = std::function<void(const KPlayerBeginInfo&)>;
    static void setBeginReporter(BeginReporter reporter);

private:
    void loadResources();
    void preloadPictures();
    int level_;
};
