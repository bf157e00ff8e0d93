// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Shared by the battle tests: songs written as score text, a field set up from them, notes
// caught before the mixer, and the HUD payloads the settlement sends.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/command/CmdManager.h"
#include "Game/Core/command/TouchCmds.h"
#include "Game/Core/model/BattleField.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/music/CMusicManager.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicPlayer.h"
#include "Game/Core/music/KNoteOutput.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/Logic/CLevelManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Random.h"
#include "engine/platform/FileUtil.h"
#include "engine/scene/Scheduler.h"
#include "engine/storage/Settings.h"

namespace battletest {

// A song's sections built straight from score text.
class Song {
public:
    // `longTicks` < 0: the game's threshold, int(beats * 32).
    Song&& add(const std::string& touch, const std::string& accompany, int bpm, float beats, int ani = 0,
               int bridge = 0, int longTicks = -1) {
        auto b = std::make_unique<KMusicBlockBuilder>();
        EXPECT_TRUE(b->ParseMusicBlocks(touch, accompany)) << touch;
        std::vector<KMusicBlock*> scratch;
        b->BuildBlockList(scratch, longTicks < 0 ? static_cast<int>(beats * 32) : longTicks);
        b->setBPM(bpm);
        b->setBaseBeats(beats);
        b->SetAniID(ani);
        b->SetBridgeAniID(bridge);
        builders_.push_back(std::move(b));
        return std::move(*this);
    }
    std::vector<KMusicBlockBuilder*> builders() const {
        std::vector<KMusicBlockBuilder*> out;
        for (const auto& b : builders_) out.push_back(b.get());
        return out;
    }

private:
    std::vector<std::unique_ptr<KMusicBlockBuilder>> builders_;
};

// "c1" for "res/music/c1.mp3".
inline std::string noteName(const std::string& path) {
    const size_t head = std::string("res/music/").size();
    return path.size() > head + 4 ? path.substr(head, path.size() - head - 4) : path;
}

class NoteCatcher : public KNoteOutput {
public:
    bool mixerPlay(const std::string& path) override {
        notes.push_back(noteName(path));
        return true;
    }
    bool mixerPreload(const std::string&) override { return true; }
    void mixerPreloadFinished() override {}
    bool enginePreload(const std::string&) override { return true; }
    void enginePlay(const std::string&, float) override {}
    std::vector<std::string> notes;
};

class HudCatcher : public ISettlementScreens {
public:
    void presentScreen(int screen) override { shown.push_back(screen); }
    bool deliverToScreen(int screen, void* payload) override {
        if (screen == kSettlementHUD) {
            if (payload)
                huds.push_back(*static_cast<HUDCell*>(payload));
            else
                ++started;
            return true;
        }
        for (int s : shown)
            if (s == screen) {
                records.push_back(*static_cast<CLevelRecord*>(payload));
                return true;
            }
        return false;
    }
    std::vector<int> shown;
    std::vector<HUDCell> huds;
    std::vector<CLevelRecord> records;
    int started = 0;
};

// The fixture tables under tests/battle/data, a private writable directory and settings file,
// the field wired to a settlement, notes caught.
class BattleTest : public ::testing::Test {
protected:
    void SetUp() override {
        static eng::Scheduler& scheduler = *new eng::Scheduler;   // outlives the music manager
        KNoteOutput::setScheduler(&scheduler);
        KNoteOutput::setCurrent(&notes_);
        // No note preloading in these tests: drop the music manager's start timer, which would
        // otherwise still be pending when the process exits.
        CMusicManager::GetInstance();
        scheduler.unscheduleAll();
        std::string pattern = (std::filesystem::temp_directory_path() / "nb-battle-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        eng::FileUtil::instance().setResourceRoot(NB_TEST_DATA_DIR);
        eng::FileUtil::instance().addSearchPath("res");
        eng::FileUtil::instance().setWritablePath(dir_);
        eng::Settings::instance().openFile(dir_ + "/settings.json");
        CDataManager::GetInstance()->LoadData(DB_LEVEL, "level.csv");
        CDataManager::GetInstance()->LoadData(DB_MUSIC, "music.csv");
        CDataManager::GetInstance()->LoadData(DB_ANIMATION, "Animation.csv");
        CLevelManager::GetInstance()->SetMaxLevel(1);
        eng::seedRandom(7);
        TableNode::setPrevLattice(1);
        settlement_.setScreens(&hud_);
        settlement_.setGameEndReporter([this](const CLevelRecord& r, long long) { reported_.push_back(r); });
        field()->setSettlement(&settlement_);
        installBattleCommands();
    }
    void TearDown() override {
        field()->reset();
        q()->reset();
        field()->setSettlement(nullptr);
        field()->setAnimTimeSource(nullptr);
        eng::AutoreleasePool::current().drain();
        KNoteOutput::setCurrent(nullptr);
        eng::Settings::instance().openFile("");
        CDataManager::GetInstance()->UnloadData(DB_LEVEL);
        CDataManager::GetInstance()->UnloadData(DB_MUSIC);
        CDataManager::GetInstance()->UnloadData(DB_ANIMATION);
        std::filesystem::remove_all(dir_);
    }

    static BattleField* field() { return BattleField::getInstance(); }
    static CmdManager* q() { return CmdManager::getInstance(); }
    static TableNode* table() { return static_cast<TableNode*>(field()->getNode("tableNode")); }
    static RowNode* row(int i) { return table()->getChildByIndex(i); }

    // The rig keeps the song for the battle.
    void start(Song&& song, int bgm = 1) {
        song_ = std::move(song);
        CLevelInfo level;
        level.id = bgm;
        level.bgm = bgm;
        ASSERT_TRUE(field()->setupWithBuilders(level, song_.builders()));
    }
    // Runs the queue up to `t` and the note player by the time since the last call.
    void advance(float t) {
        q()->update(t);
        if (KMusicPlayer* p = field()->getPlayer()) p->UpdateTime(t - playerTime_);
        playerTime_ = t;
    }
    void press(float t, RowNode* r, int bit, float offset = 1.0f) {
        q()->push(TouchCmdFactory::getInstance()->create(t, r, bit, offset, TILE_TOUCH_PRESS));
        advance(t);
    }
    void release(float t, RowNode* r) {
        q()->push(TouchCmdFactory::getInstance()->create(t, r, 1, 0.0f, TILE_TOUCH_RELEASE));
        advance(t);
    }
    // The lowest tile of a row, as a column bit.
    static int tileOf(const RowNode* r) { return static_cast<int>(r->getLattice() & (~r->getLattice() + 1)); }
    static int emptyOf(const RowNode* r) {
        for (int k = 0; k < 4; ++k)
            if (!(r->getLattice() & (1u << k))) return 1 << k;
        return 0;
    }
    // Presses every tile of the lowest untouched row at `t`.
    void tapNext(float t) {
        for (int i = 0; i < table()->getSize(); ++i) {
            RowNode* r = row(i);
            if (r->getIsTouched()) continue;
            for (int k = 0; k < 4; ++k)
                if (r->getLattice() & (1u << k)) press(t, r, 1 << k);
            return;
        }
    }
    // Taps the first playable row at `t`, which starts the scrolling.
    void begin(float t = 0.0f) { press(t, row(1), tileOf(row(1))); }

    Song song_;
    NoteCatcher notes_;
    HudCatcher hud_;
    CBattleSettlement settlement_;
    std::vector<CLevelRecord> reported_;
    std::string dir_;
    float playerTime_ = 0.0f;
};

}  // namespace battletest
