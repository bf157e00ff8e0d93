// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The model of one battle: the table of rows that scrolls down, the song that drives it (its
// sections, called builders, each a list of blocks), the tempo, the distance scrolled, the
// touch history and the phase. Views draw it; timed commands change it; nothing here draws
// or sounds by itself.
//
// Units: distances in rows (a standard row is 1.0 high), speeds in rows per second, times in
// seconds of the battle clock.
//
// Hooks the game shell wires up: the settlement that books the battle (setSettlement; the
// logic owns it), the source of animation lengths (setAnimTimeSource; by default the
// animation table's "Time" column) and what a set-up asks of the commands, which sit above
// the model (setCommandSetUp; installBattleCommands installs it).
//
// Thread contract: main thread only; the field, its nodes and the command queue are touched
// only from the frame update and touch handlers.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Game/Core/model/BattleNode.h"
#include "Game/Logic/BattleTypes.h"
#include "Game/Core/model/RowNode.h"
#include "Game/Core/model/TouchJudge.h"
#include "Game/Logic/CLevelInfo.h"

class BackgroundTaskNode;
class CBattleSettlement;
class KMusicBlock;
class KMusicBlockBuilder;
class KMusicPlayer;

class BattleField : public BattleNode {
public:
    static BattleField* getInstance();   // created on first use, kept for the process

    // Prepares a battle of `level`: resets the field and the queue, registers the judges,
    // loads the level's song and starts the settlement. False, with a log line, when the song
    // has no block to play (the field is then left reset).
    bool setupData(const CLevelInfo& level, bool flag);
    // The same with the song's sections given (the builders stay owned by the caller and must
    // outlive the battle).
    bool setupWithBuilders(const CLevelInfo& level, const std::vector<KMusicBlockBuilder*>& builders);
    void reset();

    void setSettlement(CBattleSettlement* settlement) { settlement_ = settlement; }   // not owned
    CBattleSettlement* getSettlement() const { return settlement_; }
    // Run by every set-up after the field is reset: empties the command queue and registers
    // the judges, in their calling order.
    using CommandSetUp = std::function<void(BattleField& field)>;
    void setCommandSetUp(CommandSetUp setUp) { commandSetUp_ = std::move(setUp); }
    // Duration in seconds of animation `id`; false when there is no such animation.
    using AnimTimeSource = std::function<bool(int id, float* seconds)>;
    void setAnimTimeSource(AnimTimeSource source);

    // ---- State.
    int getPhase() const { return phase_; }
    void setPhase(int phase) { phase_ = phase; }
    bool getIsDead() const { return dead_; }
    void setIsDead(bool dead) { dead_ = dead; }
    const CLevelInfo& getLevel() const { return level_; }
    int getRow() const { return rows_; }
    int getColumn() const { return columns_; }
    float getSpeed() const { return speed_; }
    void setSpeed(float s) { speed_ = s; }
    float getOriginalSpeed() const { return originalSpeed_; }
    void setOriginalSpeed(float s) { originalSpeed_ = s; }
    float getMovedDistance() const { return movedDistance_; }
    void setMovedDistance(float d) { movedDistance_ = d; }
    // The distance scrolled at battle time `t`, extrapolated at the current speed.
    float getMovedDistanceAt(float t) const { return movedDistance_ + (t - getLastUpdateTime()) * speed_; }
    float getBaseBeats() const { return baseBeats_; }
    void setBaseBeats(float b) { baseBeats_ = b; }
    int getBaseBpm() const { return baseBpm_; }
    void setBaseBpm(int bpm) { baseBpm_ = bpm; }
    KMusicPlayer* getPlayer() const { return player_.get(); }
    int getCurIndex() const { return curIndex_; }
    void setCurIndex(int index) { curIndex_ = index; }
    int getMaxTouchSize() const { return maxTouchSize_; }
    int getBuilderIndex() const { return builderIndex_; }
    void addBuilderIndex() { ++builderIndex_; }
    float getLastTileTime() const { return lastTileTime_; }
    void setLastTileTime(float t) { lastTileTime_ = t; }
    RowNode* getDeadRow() const { return deadRow_.get(); }
    void setDeadRow(RowNode* row) { deadRow_ = row; }
    int getDeadLattice() const { return deadLattice_; }
    void setDeadLattice(int lattice) { deadLattice_ = lattice; }
    bool getTouchTimesChanged() const { return touchTimesChanged_; }
    void setTouchTimesChanged(bool changed) { touchTimesChanged_ = changed; }

    // ---- The song. Section queries take the builder index modulo the number of sections.
    const std::vector<KMusicBlockBuilder*>& getBuilders() const { return builders_; }
    KMusicBlockBuilder* getBuilder() const;       // null without sections
    KMusicBlockBuilder* getNextBuilder() const;   // the following one, wrapping
    KMusicBlockBuilder* getFirstBuilder() const;
    const std::vector<KMusicBlock*>& getBlocks() const;  // the current section's; empty without sections
    // The block a row plays: the current section's block at the row's music index, or null.
    KMusicBlock* getBlockOf(const RowNode* row) const;
    int getAnimIndex() const;    // block index where the bridge animation starts, or -10
    float getOffset() const;     // seconds after that block's start, or -1
    const std::vector<int>& getAnimIndexList() const { return animIndex_; }
    const std::vector<float>& getAnimOffsetList() const { return animOffset_; }
    // Row generation at the current index: the song repeats once every block was generated.
    int getRealIndex() const;
    KMusicBlock* getBlockByCurIndex() const;
    float getBeatsByCurIndex() const;
    // Position of the failing cell: pass number, section number and block number (the last
    // given as music index + 1) in one decimal code.
    int getPositionCode(int blockNumber) const;

    // ---- Named nodes.
    void setNode(const std::string& name, BattleNode* node);
    BattleNode* getNode(const std::string& name) const;

    // ---- Background tasks, newest last.
    void pushTask(BackgroundTaskNode* task);
    int getTaskSize() const;
    BackgroundTaskNode* getLastTask() const;
    void popLastTask();

    // ---- Touch history: the latest correct taps, oldest first.
    void addTouchTime(float t);
    int getTouchSize() const { return static_cast<int>(touchTimes_.size()); }
    float getFirstTime() const { return touchTimes_.empty() ? -1.0f : touchTimes_.front(); }
    const std::vector<float>& getTouchList() const { return touchTimes_; }

    // ---- Judgement: every observer, in registration order.
    void touchCorect(RowNode* row, float time, int lattice, float offset);
    void touchWrong(RowNode* row, float time, int lattice, float offset);
    void touchCorectFinish(RowNode* row, float time, int lattice);
    void addObserver(std::unique_ptr<TouchObserver> observer);

private:
    BattleField();
    ~BattleField() override;
    void buildAnimIndex();
    // Which section and block the current index falls on.
    bool locate(int* builder, int* block) const;

    int phase_ = PHASE_PREPARED;
    bool dead_ = false;
    [[maybe_unused]] bool reserved_ = false;
    std::vector<std::unique_ptr<TouchObserver>> observers_;
    std::map<std::string, BattleNode*> namedNodes_;
    CLevelInfo level_;
    int rows_ = 4;
    int columns_ = 4;
    float speed_ = 3.0f;
    float movedDistance_ = 0.0f;
    float originalSpeed_ = 3.0f;
    float baseBeats_ = 0.25f;
    int baseBpm_ = 0;
    std::unique_ptr<KMusicPlayer> player_;
    int curIndex_ = 0;
    int maxTouchSize_ = 6;
    int builderIndex_ = 0;
    float lastTileTime_ = 0.0f;
    eng::RefPtr<RowNode> deadRow_;   // kept alive so the ending can still show it
    int deadLattice_ = 0;
    bool touchTimesChanged_ = false;
    BattleNode* tasksNode_ = nullptr;   // a child of the field
    std::vector<KMusicBlockBuilder*> builders_;
    std::vector<int> animIndex_;
    std::vector<float> animOffset_;
    std::vector<float> touchTimes_;

    CBattleSettlement* settlement_ = nullptr;
    AnimTimeSource animTime_;
    CommandSetUp commandSetUp_;
};
