// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KMusicBlockBuilder.h"

#include <cctype>

#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/KMusicMark.h"
#include "engine/base/Log.h"

namespace {

// Logs the failure with the rest of the item from where parsing stopped.
bool parseFailure(const char* from, const char* end, std::string* error) {
    // The length goes to the log as the precision of %.*s, so printing stops at the end of the
    // item.
    int length = static_cast<int>(end - from);
    eng::log(eng::LogLevel::Debug, "parse error: %.*s", length, from);
    if (error) *error = "parse error: " + std::string(from, end);
    return false;
}

}  // namespace

KMusicBlockBuilder::~KMusicBlockBuilder() {
    clear();
}

std::string KMusicBlockBuilder::EraseSpace(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The cast matters: isspace is undefined for negative values, which a plain char may hold for
    // bytes above 127.
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

// Splits at any single character of the delimiters. "a,,b" cut at "," gives "a" and "b" with
// skipEmpty, and "a", "", "b" without it.
void KMusicBlockBuilder::tokenize(const std::string& text, std::vector<std::string>& out,
                                  const std::string& delimiters, bool skipEmpty) {
    size_t from = 0;
    while (true) {
        size_t at = text.find_first_of(delimiters, from);
        size_t stop = at == std::string::npos ? text.size() : at;
        if (!skipEmpty || stop > from) out.push_back(text.substr(from, stop - from));
        if (at == std::string::npos) break;
        from = at + 1;
    }
}

// All or nothing: cells and marks are collected in local lists and appended once the whole text
// has parsed, so a failure leaves the caller's lists as they were.
bool KMusicBlockBuilder::parseMusicCells(const std::string& text, std::vector<KMusicCell*>& cells,
                                         std::vector<KMusicMark*>& marks, std::string* error) {
    std::vector<KMusicCell*> newCells;
    std::vector<KMusicMark*> newMarks;
    std::vector<KMusicMark*> open;  // innermost last
    // Mark positions count from the start of the caller's list, so cells already in it shift them.
    const unsigned base = static_cast<unsigned>(cells.size());
    auto produced = [&] { return base + static_cast<unsigned>(newCells.size()); };
    auto fail = [&](const char* from, const char* end) {
        releaseCells(newCells);
        releaseMarks(newMarks);
        return parseFailure(from, end, error);
    };

    std::vector<std::string> groups;
    tokenize(EraseSpace(text), groups, ";", true);
    for (const std::string& group : groups) {
        std::vector<std::string> items;
        tokenize(group, items, ",", true);
        for (const std::string& item : items) {
            const char* cursor = item.data();
            const char* end = item.data() + item.size();

            if (KMusicMark::IsBegin(cursor, end)) {
                auto* mark = new KMusicMark();
                cursor = mark->Parse(cursor, end);
                // Positions form a half-open range. A mark opened before the third cell and closed
                // after the fifth gets start 2 and end 5, covering cells 2, 3 and 4.
                mark->SetStartPos(produced());
                open.push_back(mark);
                newMarks.push_back(mark);
            }
            if (KMusicCell::IsBeginWith(cursor, end)) {
                auto* cell = new KMusicCell();
                const char* next = cell->Parse(cursor, end);
                if (!next) {
                    // This cell is not in newCells yet, so fail would not release it.
                    cell->release();
                    return fail(cursor, end);
                }
                newCells.push_back(cell);
                cursor = next;
            }
            if (KMusicMark::IsEnd(cursor, end)) {
                // A closer with nothing open is a typo in the score, not something to guess at.
                if (open.empty()) return fail(cursor, end);
                // The innermost open mark closes first, which lets marks nest.
                open.back()->SetEndPos(produced());
                open.pop_back();
                ++cursor;
            }
            // An item holds at most one opener, one cell and one closer, in that order; anything
            // left over rejects the whole text.
            if (cursor < end) return fail(cursor, end);
        }
    }
    cells.insert(cells.end(), newCells.begin(), newCells.end());
    marks.insert(marks.end(), newMarks.begin(), newMarks.end());
    return true;
}

void KMusicBlockBuilder::releaseCells(std::vector<KMusicCell*>& cells) {
    for (KMusicCell* cell : cells) cell->release();
    cells.clear();
}

void KMusicBlockBuilder::releaseMarks(std::vector<KMusicMark*>& marks) {
    for (KMusicMark* mark : marks) delete mark;
    marks.clear();
}

// Both texts are parsed into locals before any member list is touched, so a failure keeps the
// previous cells and blocks and changes just parseError_. After a success there are no blocks
// until BuildBlockList runs.
bool KMusicBlockBuilder::ParseMusicBlocks(const std::string& touch, const std::string& accompany) {
    std::vector<KMusicCell*> touchCells, accompanyCells;
    std::vector<KMusicMark*> touchMarks, accompanyMarks;
    parseError_.clear();
    if (!parseMusicCells(touch, touchCells, touchMarks, &parseError_)) return false;
    if (!parseMusicCells(accompany, accompanyCells, accompanyMarks, &parseError_)) {
        releaseCells(touchCells);
        releaseMarks(touchMarks);
        return false;
    }

    // Each accompaniment cell goes to the touch cell it starts in, so it sounds when that
    // tile is tapped, offset from it by the difference of their starts.
    size_t next = 0;
    int accompanyStart = 0;
    int touchStart = 0;
    for (KMusicCell* cell : touchCells) {
        int touchEnd = touchStart + cell->GetTime();
        // With touch cells of 4 and 4 ticks and accompaniment of 2, 4 and 2, the accompaniment
        // starts at 0, 2 and 6. The first touch cell takes the first two at offsets 0 and 2; the
        // second, starting at 4, takes the last at offset 2.
        while (next < accompanyCells.size() && touchStart <= accompanyStart && accompanyStart < touchEnd) {
            KMusicCell* low = accompanyCells[next++];
            cell->AttatchLowCells(low, accompanyStart - touchStart);
            accompanyStart += low->GetTime();
        }
        touchStart = touchEnd;
    }

    // The old blocks point into the old cells; none may outlive them.
    clear();
    touchCells_ = std::move(touchCells);
    touchMarks_ = std::move(touchMarks);
    accompanyCells_ = std::move(accompanyCells);
    accompanyMarks_ = std::move(accompanyMarks);
    return true;
}

// Finds the next usable, non-empty mark that starts at or after firstCell. The index stays on the
// mark found, not past it; the caller's next firstCell, that mark's end, rules it out. When
// nothing fits, the index is unchanged and the result is null.
KMusicMark* KMusicBlockBuilder::GetNextMark(unsigned& index, unsigned firstCell) const {
    for (unsigned i = index; i < touchMarks_.size(); ++i) {
        KMusicMark* mark = touchMarks_[i];
        if (mark->IsInUse() && mark->GetEndPos() > mark->GetStartPos() && mark->GetStartPos() >= firstCell) {
            index = i;
            return mark;
        }
    }
    return nullptr;
}

void KMusicBlockBuilder::appendBlock(KMusicBlock* block, std::vector<KMusicBlock*>& out) {
    blocks_.push_back(block);
    out.push_back(block);
    // The block is already in the list, so ids start at 1.
    block->SetBlockID(static_cast<int>(blocks_.size()));
}

// Deletes the blocks of the previous call, so pointers handed out then become invalid; new ones
// are appended to out without clearing it. Each touch cell lands in exactly one block, in order.
int KMusicBlockBuilder::BuildBlockList(std::vector<KMusicBlock*>& out, int longTicks) {
    clearMusicBlock();
    unsigned markIndex = 0;
    KMusicMark* mark = GetNextMark(markIndex, 0);
    const unsigned count = static_cast<unsigned>(touchCells_.size());
    unsigned i = 0;
    while (i < count) {
        KMusicCell* cell = touchCells_[i];
        auto* block = new KMusicBlock();
        // Cells ahead of the mark's start fall through to the branches below and get blocks of
        // their own.
        if (mark && i >= mark->GetStartPos()) {
            block->SetMark(mark);
            const bool held = mark->GetMarkType() == KMusicMark::CELL_MARK_ACCOMPANY;
            for (; i < count && i < mark->GetEndPos(); ++i) {
                KMusicCell* member = touchCells_[i];
                if (held) {
                    block->AddAccompanyCell(member->GetSccompanys());
                    // Without this the same accompaniment would hang on both the touch cell and
                    // the block.
                    member->ClearSccompanys();
                }
                block->AddCell(member);
            }
            appendBlock(block, out);
            // i is now past the block, so marks nested inside it are skipped: after a mark over 2
            // to 5, one starting at 3 is below firstCell 5.
            mark = GetNextMark(markIndex, i);
        } else if (cell->GetTime() > longTicks && !cell->IsStopCells()) {
            // A sounding cell outside any mark is treated as held when it is strictly longer than
            // longTicks: at a limit of 8, 9 ticks qualify and 8 do not. Its mark is kept in
            // longMarks_, apart from the parsed ones, because it lasts only as long as the blocks.
            auto* longMark = new KMusicMark();
            longMark->SetMarkType(KMusicMark::CELL_MARK_ACCOMPANY);
            longMarks_.push_back(longMark);
            block->SetMark(longMark);
            block->AddAccompanyCell(cell->GetSccompanys());
            cell->ClearSccompanys();
            block->AddCell(cell);
            appendBlock(block, out);
            ++i;
        } else {
            block->AddCell(cell);
            appendBlock(block, out);
            ++i;
        }
    }
    return 1;
}

// Parsed marks and cells stay, so the block list can be rebuilt from them.
void KMusicBlockBuilder::clearMusicBlock() {
    for (KMusicBlock* block : blocks_) delete block;
    blocks_.clear();
    releaseMarks(longMarks_);
}

// Blocks go after the cells they point to, which relies on KMusicBlock's destructor not touching
// its cells.
void KMusicBlockBuilder::clear() {
    releaseCells(touchCells_);
    releaseCells(accompanyCells_);
    releaseMarks(touchMarks_);
    releaseMarks(accompanyMarks_);
    clearMusicBlock();
}
