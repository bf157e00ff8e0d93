// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/model/BattleField.h"

#include <cassert>

#include "Game/Core/model/DisplayTaskNode.h"
#include "Game/Core/model/TableNode.h"
#include "Game/Core/music/CMusicManager.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicPlayer.h"
#include "Game/DB/CSV/CAnimation_Data.h"
#include "Game/DB/CSV/CDataManager.h"
#include "Game/Logic/CBattleSettlement.h"
#include "Game/Logic/CBlockCell.h"
#include "engine/base/Log.h"
#include "Base/Xstring.h"

namespace {

// Holds the state of one battle and answers which section and block of the song are in play. A
// set-up resets the field, runs the installed command hook, keeps the playable sections and takes
// the starting tempo and speed from the first of them. Two separate counters move through the
// song: curIndex_ counts blocks across all sections, builderIndex_ picks the current section, and
// lookups wrap both so the song can repeat. Touch results are passed to the observers in the order
// they were added.
bool animTimeFromTable(int id, float* seconds) {
    auto* row = dynamic_cast<CAnimation_Row*>(CDataManager::GetInstance()->GetDBRow(DB_ANIMATION, Xstring::NumtoStr(id)));
    if (!row) return false;
    *seconds = row->getTime();
    return true;
}

}  // namespace

// Only a failing cell asks the field for a position code. The code uses the builder index at the
// moment of construction, so build the cell before moving to another section.
CBlockCell::CBlockCell(int kind_, int a_, int b_, bool fail_, const std::string& text_, int blockNumber)
    : kind(kind_), a(a_), b(b_), fail(fail_), text(text_) {
    if (fail) positionCode = BattleField::getInstance()->getPositionCode(blockNumber);
}

BattleField* BattleField::getInstance() {
    static BattleField* instance = new BattleField();   // kept for the process
    return instance;
}

BattleField::BattleField() : animTime_(animTimeFromTable) {
    tasksNode_ = BattleNode::create();
    add_child(tasksNode_);
}

BattleField::~BattleField() = default;

// An empty function restores the table lookup, so a caller can undo its own source.
void BattleField::setAnimTimeSource(AnimTimeSource source) {
    animTime_ = source ? std::move(source) : AnimTimeSource(animTimeFromTable);
}

// The settlement, the animation time source and the command hook are left alone, so they survive
// from one battle to the next.
void BattleField::reset() {
    phase_ = PHASE_PREPARED;
    dead_ = false;
    reserved_ = false;
    observers_.clear();
    namedNodes_.clear();
    level_ = CLevelInfo();
    rows_ = 4;
    columns_ = 4;
    speed_ = 3.0f;
    movedDistance_ = 0.0f;
    originalSpeed_ = 3.0f;
    baseBeats_ = 0.25f;
    baseBpm_ = 0;
    player_.reset();
    curIndex_ = 0;
    maxTouchSize_ = 6;
    builderIndex_ = 0;
    lastTileTime_ = 0.0f;
    deadRow_.reset();
    deadLattice_ = 0;
    touchTimesChanged_ = false;
    setLastUpdateTime(0.0f);
    // This drops the field's references to the old task list and the named nodes. The name map
    // holds plain pointers and is cleared as well, so no name outlives its node.
    remove_all_children();
    // The previous task list went with the other children, and the task methods use tasksNode_
    // without a null check.
    tasksNode_ = BattleNode::create();
    add_child(tasksNode_);
    builders_.clear();
    animIndex_.clear();
    animOffset_.clear();
    touchTimes_.clear();
}

// A song that fails to load becomes an empty section list, which the set-up below refuses like a
// song without blocks.
bool BattleField::setupData(const CLevelInfo& level, bool) {
    CMusicDeduce* song = CMusicManager::GetInstance()->LoadMusic(level.id);
    return setupWithBuilders(level, song ? song->GetMusicBuilders() : std::vector<KMusicBlockBuilder*>());
}

bool BattleField::setupWithBuilders(const CLevelInfo& level, const std::vector<KMusicBlockBuilder*>& builders) {
    reset();
    assert(commandSetUp_ && "the battle commands must be installed before a battle is set up");
    // The hook must follow the reset, which clears the observer list; run earlier, its
    // registrations would be lost.
    if (commandSetUp_) commandSetUp_(*this);
    level_ = level;
    builders_.clear();
    for (KMusicBlockBuilder* b : builders) {
        // Tempo and speed divide by it: such a section would play at an infinite speed.
        if (KMusicBlockBuilder::IsPlayableBaseBeats(b->getBaseBeats())) {
            builders_.push_back(b);
        } else {
            eng::logError("battle setup: music row %d has BaseBeats %g; section refused", b->getID(),
                          static_cast<double>(b->getBaseBeats()));
        }
    }

    // Counted after the filter, so a non-zero total also proves that builders_ has a front element
    // to read below.
    size_t blocks = 0;
    for (const KMusicBlockBuilder* b : builders_) blocks += b->GetBlocks().size();
    if (blocks == 0) {
        // Rows are cut from blocks; a song without any would scroll blank rows forever.
        eng::logError("battle setup: song %d of level %d has no blocks", level.id, level.bgm);
        // A second reset, because the hook has already run and sections may have been stored.
        reset();
        return false;
    }

    buildAnimIndex();
    KMusicBlockBuilder* first = builders_.front();
    baseBeats_ = first->getBaseBeats();
    player_ = std::make_unique<KMusicPlayer>();
    player_->SetBpm(first->getBPM());
    baseBpm_ = first->getBPM();
    // Rows per second: at 120 BPM with 0.5 base beats, 120 / 60 / 0.5 gives 4.
    speed_ = static_cast<float>(static_cast<double>(baseBpm_) / 60.0 / static_cast<double>(baseBeats_));
    originalSpeed_ = speed_;

    assert(settlement_ && "the settlement must be wired before a battle is set up");
    if (settlement_) settlement_->GiveBattle(level.bgm, baseBpm_, baseBeats_);

    setNode("tableNode", TableNode::create());
    return true;
}

// Pushes exactly one entry per section to both lists, so they stay parallel to builders_. A
// section without a usable animation, or shorter than it, keeps -10 and -1.
void BattleField::buildAnimIndex() {
    for (const KMusicBlockBuilder* builder : builders_) {
        const int bpm = builder->getBPM();
        const std::vector<KMusicBlock*>& blocks = builder->GetBlocks();
        int index = -10;
        float offset = -1.0f;
        float length = 0.0f;
        const int id = builder->GetBridgeAniID();
        if (id != 0 && bpm > 0 && animTime_ && animTime_(id, &length)) {
            // The bridge starts at the block from which the rest of the section lasts at least
            // as long as the animation, so that it ends with the section.
            float accumulated = 0.0f;
            for (int i = static_cast<int>(blocks.size()) - 1; i >= 0; --i) {
                // Block time to seconds: 64 at 120 BPM is 64 * 60 / 120 / 32 = 1 second. With five
                // such blocks and a 2.5 second animation, the backward walk stops at block 2 with
                // 3 seconds accumulated, so the offset is 0.5.
                accumulated += static_cast<float>(blocks[static_cast<size_t>(i)]->GetBlockTime()) * 60 / static_cast<float>(bpm) / 32;
                if (length <= accumulated) {
                    index = i;
                    offset = accumulated - length;
                    break;
                }
            }
        }
        animIndex_.push_back(index);
        animOffset_.push_back(offset);
    }
}

KMusicBlockBuilder* BattleField::getBuilder() const {
    if (builders_.empty()) return nullptr;
    // The index itself keeps growing; with 3 sections, index 4 selects section 1.
    return builders_[static_cast<size_t>(builderIndex_) % builders_.size()];
}

KMusicBlockBuilder* BattleField::getNextBuilder() const {
    if (builders_.empty()) return nullptr;
    return builders_[static_cast<size_t>(builderIndex_ + 1) % builders_.size()];
}

KMusicBlockBuilder* BattleField::getFirstBuilder() const { return builders_.empty() ? nullptr : builders_.front(); }

const std::vector<KMusicBlock*>& BattleField::getBlocks() const {
    static const std::vector<KMusicBlock*> kNone;
    KMusicBlockBuilder* b = getBuilder();
    return b ? b->GetBlocks() : kNone;
}

// The row's index is looked up in the section current now, so the same row can give another block
// after a section change.
KMusicBlock* BattleField::getBlockOf(const RowNode* row) const {
    const int index = row->getMusicIndex();
    const std::vector<KMusicBlock*>& blocks = getBlocks();
    if (index < 0 || index >= static_cast<int>(blocks.size())) return nullptr;
    return blocks[static_cast<size_t>(index)];
}

int BattleField::getAnimIndex() const {
    if (animIndex_.empty()) return -10;
    return animIndex_[static_cast<size_t>(builderIndex_) % animIndex_.size()];
}

float BattleField::getOffset() const {
    if (animOffset_.empty()) return -1.0f;
    return animOffset_[static_cast<size_t>(builderIndex_) % animOffset_.size()];
}

// Walks the sections, subtracting each block count until the rest fits. With sections of 4 and 6
// blocks, index 7 is block 3 of section 1, and 13 wraps to 3, block 3 of section 0. Empty sections
// are passed over; on false the outputs are untouched.
bool BattleField::locate(int* builder, int* block) const {
    int total = 0;
    for (const KMusicBlockBuilder* b : builders_) total += static_cast<int>(b->GetBlocks().size());
    if (total == 0) return false;
    int c = curIndex_ < total ? curIndex_ : curIndex_ % total;
    for (size_t i = 0; i < builders_.size(); ++i) {
        const int count = static_cast<int>(builders_[i]->GetBlocks().size());
        if (c < count) {
            *builder = static_cast<int>(i);
            *block = c;
            return true;
        }
        c -= count;
    }
    return false;
}

int BattleField::getRealIndex() const {
    int b = 0, k = 0;
    return locate(&b, &k) ? k : 0;
}

KMusicBlock* BattleField::getBlockByCurIndex() const {
    int b = 0, k = 0;
    if (!locate(&b, &k)) return nullptr;
    return builders_[static_cast<size_t>(b)]->GetBlocks()[static_cast<size_t>(k)];
}

float BattleField::getBeatsByCurIndex() const {
    int b = 0, k = 0;
    if (!locate(&b, &k)) return baseBeats_;
    return builders_[static_cast<size_t>(b)]->getBaseBeats();
}

int BattleField::getPositionCode(int blockNumber) const {
    return CBlockCell::PositionCode(builderIndex_, static_cast<int>(builders_.size()), blockNumber);
}

// Rebinding a name changes the map only: the node registered before remains a child of the field.
void BattleField::setNode(const std::string& name, BattleNode* node) {
    if (node) {
        BattleNode* parent = node->getParent();
        assert((parent == nullptr || parent == this) && "false");
        if (parent == nullptr) add_child(node);
    }
    namedNodes_[name] = node;
}

BattleNode* BattleField::getNode(const std::string& name) const {
    auto it = namedNodes_.find(name);
    return it == namedNodes_.end() ? nullptr : it->second;
}

void BattleField::pushTask(BackgroundTaskNode* task) { tasksNode_->add_child(task); }

int BattleField::getTaskSize() const { return static_cast<int>(tasksNode_->getAllChildren().size()); }

// The cast relies on pushTask being the one place that fills this list.
BackgroundTaskNode* BattleField::getLastTask() const {
    const auto& tasks = tasksNode_->getAllChildren();
    return tasks.empty() ? nullptr : static_cast<BackgroundTaskNode*>(tasks.back());
}

void BattleField::popLastTask() {
    const auto& tasks = tasksNode_->getAllChildren();
    if (!tasks.empty()) tasksNode_->remove_child(tasks.back());
}

// A sliding window: at the limit of 6, a seventh tap pushes out the oldest.
void BattleField::addTouchTime(float t) {
    if (static_cast<int>(touchTimes_.size()) >= maxTouchSize_) touchTimes_.erase(touchTimes_.begin());
    touchTimes_.push_back(t);
    touchTimesChanged_ = true;
}

void BattleField::addObserver(std::unique_ptr<TouchObserver> observer) { observers_.push_back(std::move(observer)); }

// An observer must not add observers or reset the field from inside these calls, since that would
// change the list being iterated.
void BattleField::touchCorect(RowNode* row, float time, int lattice, float offset) {
    for (auto& o : observers_) o->touchCorect(row, time, lattice, offset);
}

void BattleField::touchWrong(RowNode* row, float time, int lattice, float offset) {
    for (auto& o : observers_) o->touchWrong(row, time, lattice, offset);
}

void BattleField::touchCorectFinish(RowNode* row, float time, int lattice) {
    for (auto& o : observers_) o->touchCorectFinish(row, time, lattice);
}
