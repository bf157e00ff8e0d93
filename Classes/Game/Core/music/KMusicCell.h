// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One note cell of a score: a note, a group of notes, or a rest, with its duration in ticks
// (1/32 beat; seconds = ticks * 60 / (32 * bpm)).
//
// Lifetime: a cell is reference counted because the note player hands it to the engine's
// scheduler as the target of its step timers, which may outlive the builder's hold on it.
// The builder that parsed the cell owns the creator's reference and releases it in
// KMusicBlockBuilder::clear. A cell owns its symbols; it does not own the accompaniment cells
// attached to it (their builder does).
//
// Thread contract: main thread only, like every engine object.

#include <memory>
#include <vector>

#include "Game/Core/music/KMusicSymbol.h"
#include "engine/base/Ref.h"

class KMusicCell : public eng::Ref {
public:
    enum PlayFlag {
        PLAY_NONE = 0,  // never left by a successful parse; such a cell never finishes playing
        PLAY_REST = 1,
        PLAY_SINGLE = 2,
        PLAY_CHORD = 4,  // a "(...)" group whose separators are all "."
        PLAY_ARPEGGIO = 8,
        PLAY_LEGATO = 16,
        PLAY_MARKED = 32,  // "!" before a single note; sounds like PLAY_SINGLE
        PLAY_WAV = 64,
        PLAY_WAV2 = 128,
        PLAY_ECHO = 256,
        PLAY_LONG_APPOGGIATURA = 512,
        PLAY_SHORT_APPOGGIATURA = 1024,
    };

    // Link values written between the symbols of a group, one per separator.
    enum Link {
        LINK_CHORD = 4,  // "." : the next symbol sounds with this one
        LINK_ARPEGGIO = 8,
        LINK_LEGATO = 16,
        LINK_WAV = 64,
        LINK_WAV2 = 128,
        LINK_ECHO = 256,
        LINK_LONG_APPOGGIATURA = 512,
        LINK_SHORT_APPOGGIATURA = 1024,
    };

    KMusicCell() = default;
    ~KMusicCell() override;

    // ---- Parsing. Ranges are [begin, end) of one score item, white space already removed.
    static bool IsBeginWith(const char* begin, const char* end);
    // Fills this cell from the cell at begin; returns the position after it, or null when the
    // text is not a well-formed cell (the cell is then in no defined state; discard it).
    const char* Parse(const char* begin, const char* end);
    static int parseStopMark(const char* begin, const char* end);   // sum of rest letters
    static bool isAllStopMark(const char* begin, const char* end);  // last character is a rest letter
    static int parseTime(const char* begin, const char* end);       // sum of duration letters
    bool parseMultiSym(const char* begin, const char* end);

    // ---- Content.
    const std::vector<std::unique_ptr<KMusicSymbol>>& GetSymbols() const { return symbols_; }
    const std::vector<int>& GetLinks() const { return links_; }
    int GetTime() const { return time_; }
    void SetTime(int ticks) { time_ = ticks; }
    int GetPlayFlag() const { return playFlag_; }
    void SetPlayFlag(int flag) { playFlag_ = flag; }
    // A rest whose attached accompaniment (if any) is all rests too: nothing sounds during it.
    bool IsStopCells() const;

    // ---- Accompaniment attached by the builder.
    const std::vector<KMusicCell*>& GetSccompanys() const { return sccompanys_; }
    void AttatchLowCells(KMusicCell* cell, int offset);  // offset in ticks from this cell's start
    void ClearSccompanys() { sccompanys_.clear(); }
    int GetDelayFromParent() const { return delayFromParent_; }
    void SetDelayFromParent(int ticks) { delayFromParent_ = ticks; }
    // The attachment offset, kept when the cell moves into a block's accompaniment list.
    int GetDelayTime() const { return delayTime_; }
    void SetDelayTime(int ticks) { delayTime_ = ticks; }

    // ---- Block membership.
    int GetBlockID() const { return blockID_; }
    void SetBlockID(int id) { blockID_ = id; }  // 1-based within the section

    // ---- Playback state. Reset and SetStartTime reach the attached accompaniment too.
    int GetStartTime() const { return startTime_; }
    void SetStartTime(int ticks);
    void Reset();  // clears done and elapsed
    float getGain() const { return gain_; }
    void setGain(float gain) { gain_ = gain; }
    bool IsDone() const { return done_; }
    float GetElapsed() const { return elapsed_; }
    int GetStepIndex() const { return stepIndex_; }
    int GetBpm() const { return bpm_; }

    // ---- Playback, defined with the note player. Play advances the cell by `seconds` at
    // `bpm` and returns true once the cell and all its attached accompaniment have sounded.
    bool Play(float seconds, int bpm);
    bool doPlay(int ticksPastDue);
    bool playSimple(int ticks);
    bool playLegato(int ticks);
    bool playArpeggio(int ticks);
    bool playEcho(int ticks);
    bool playWav(int ticks);
    bool playLAppoggiatura(int ticks);
    bool playSAppoggiatura(int ticks);
    void playingAppoggiatura(float seconds);  // timer step
    void playingWav(float seconds);           // timer step

private:
    void addSymbol(std::unique_ptr<KMusicSymbol> symbol) { symbols_.push_back(std::move(symbol)); }

    std::vector<std::unique_ptr<KMusicSymbol>> symbols_;  // empty for a rest cell
    std::vector<int> links_;                              // one per separator written
    std::vector<KMusicCell*> sccompanys_;                 // not owned
    int startTime_ = 0;                                   // ticks into the sequence the player was handed
    int time_ = 0;                                        // duration, ticks
    int delayFromParent_ = 0;  // ticks after the parent's start; 0 once moved into a block
    int delayTime_ = 0;        // attachment offset, survives the move into a block
    float gain_ = 1.0f;        // applied by the fallback player only
    int playFlag_ = PLAY_NONE;
    int stepIndex_ = 0;  // next symbol of a stepped play style
    bool done_ = false;  // own sound started
    int bpm_ = 0;        // tempo of the last update
    int blockID_ = 0;
    float elapsed_ = 0.0f;  // seconds since handed to the player
};
