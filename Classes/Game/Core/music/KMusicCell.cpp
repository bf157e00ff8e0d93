// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KMusicCell.h"

#include <algorithm>
#include <cstring>

#include "Game/Core/music/KMusicNoteTable.h"

namespace {

// Turns one score item into a KMusicCell and keeps its attached accompaniment in step with it.
// Parse first tries the item as a rest, then splits it into symbols and a bracketed duration; the
// separators between symbols become links and can also choose the play flag. For "(c1.e1)[K]" that
// gives two symbols, one chord link and 32 ticks. Symbols and links are appended, not replaced, so
// Parse needs a fresh cell.
constexpr char kSeparators[] = ".~@&^$%!";

// The values must equal the PlayFlag numbers, because parseMultiSym stores a link straight into
// playFlag_. A separator listed above without a case here would give 0, which is PLAY_NONE.
int linkValue(char c) {
    switch (c) {
        case '.':
            return KMusicCell::LINK_CHORD;
        case '~':
            return KMusicCell::LINK_LEGATO;
        case '@':
            return KMusicCell::LINK_ARPEGGIO;
        case '&':
            return KMusicCell::LINK_WAV;
        case '^':
            return KMusicCell::LINK_WAV2;
        case '$':
            return KMusicCell::LINK_ECHO;
        case '%':
            return KMusicCell::LINK_LONG_APPOGGIATURA;
        case '!':
            return KMusicCell::LINK_SHORT_APPOGGIATURA;
        default:
            return 0;
    }
}

bool isSeparator(char c) {
    // strchr also finds the terminating NUL, so a NUL byte has to be ruled out first.
    return c != '\0' && std::strchr(kSeparators, c) != nullptr;
}

// The opening "[" of a cell's duration and the "]" after it, or end when missing.
const char* findOpen(const char* begin, const char* end) {
    return std::find(begin, end, '[');
}

// A "(...)" group: it opens the text and its ")" sits right before the duration bracket.
bool isGroup(const char* begin, const char* open) {
    return open - begin >= 2 && *begin == '(' && open[-1] == ')';
}

}  // namespace

KMusicCell::~KMusicCell() = default;

// Tests the shape only: "(c1)[K" passes here, yet Parse rejects it for want of a "]".
bool KMusicCell::IsBeginWith(const char* begin, const char* end) {
    if (begin >= end) return false;
    if (std::any_of(begin, end, KMusicNoteTable::IsRestLetter)) return true;
    const char* open = findOpen(begin, end);
    if (open == end) return false;
    if (*begin == '!') ++begin;
    if (isGroup(begin, open)) return true;
    return KMusicSymbol::IsBeginWith(begin, open);
}

const char* KMusicCell::Parse(const char* begin, const char* end) {
    int rest = parseStopMark(begin, end);
    if (rest > 0) {
        playFlag_ = PLAY_REST;
        time_ = rest;
    }
    // Rest letters at the end make the whole item a rest, whatever else was written in it.
    if (isAllStopMark(begin, end)) return end;

    const char* open = findOpen(begin, end);
    if (open == end) return nullptr;
    const char* close = std::find(open + 1, end, ']');
    if (close == end) return nullptr;
    // Replaces what the rest letters set above: in "(c1.R)[K]" the R first gives 128 ticks, but
    // the bracket's 32 is what remains.
    playFlag_ = PLAY_SINGLE;

    // "!" is also a separator, so left in place it would end an empty first name.
    if (*begin == '!') {
        playFlag_ = PLAY_MARKED;
        ++begin;
    }
    const char* symBegin = begin;
    const char* symEnd = open;
    if (isGroup(begin, open)) {
        if (playFlag_ == PLAY_SINGLE) playFlag_ = PLAY_CHORD;
        symBegin = begin + 1;
        symEnd = open - 1;
    }
    if (!parseMultiSym(symBegin, symEnd)) return nullptr;

    time_ = parseTime(open + 1, close);
    return close + 1;
}

int KMusicCell::parseStopMark(const char* begin, const char* end) {
    int sum = 0;
    for (const char* p = begin; p < end; ++p) sum += KMusicNoteTable::RestTicks(*p);
    return sum;
}

bool KMusicCell::isAllStopMark(const char* begin, const char* end) {
    return begin < end && KMusicNoteTable::IsRestLetter(end[-1]);
}

int KMusicCell::parseTime(const char* begin, const char* end) {
    int sum = 0;
    for (const char* p = begin; p < end; ++p) sum += KMusicNoteTable::DurationTicks(*p);
    return sum;
}

bool KMusicCell::parseMultiSym(const char* begin, const char* end) {
    // The first name is read even when empty: a bare "[K]" is the lowest key.
    const char* cursor = begin;
    do {
        const char* sep = std::find_if(cursor, end, isSeparator);
        auto symbol = std::make_unique<KMusicSymbol>();
        if (!symbol->Parse(cursor, sep) && !symbol->parseStopMark(cursor, sep)) return false;
        addSymbol(std::move(symbol));
        if (sep < end) {
            int link = linkValue(*sep);
            links_.push_back(link);
            // Chord links leave the flag alone, so the last other link decides: "c1~e1.g1" ends as
            // legato, 16.
            if (link != LINK_CHORD) playFlag_ = link;
            cursor = sep + 1;
        } else {
            cursor = end;
        }
    } while (cursor < end);
    return true;
}

bool KMusicCell::IsStopCells() const {
    if (playFlag_ != PLAY_REST) return false;
    return std::all_of(sccompanys_.begin(), sccompanys_.end(),
                       [](const KMusicCell* c) { return c->GetPlayFlag() == PLAY_REST; });
}

// Stores the pointer without retaining it, so the cell must outlive the attachment.
void KMusicCell::AttatchLowCells(KMusicCell* cell, int offset) {
    cell->SetDelayFromParent(offset);
    cell->SetDelayTime(offset);
    sccompanys_.push_back(cell);
}

void KMusicCell::SetStartTime(int ticks) {
    startTime_ = ticks;
    // The accompaniment gets the parent's own start, as Play subtracts the offset separately:
    // parent at 64, offset 16, due at tick 80.
    for (KMusicCell* c : sccompanys_) c->SetStartTime(ticks);
}

void KMusicCell::Reset() {
    done_ = false;
    elapsed_ = 0.0f;
    for (KMusicCell* c : sccompanys_) c->Reset();
}
