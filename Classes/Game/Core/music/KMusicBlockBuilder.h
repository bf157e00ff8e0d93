// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One section of a song: its tapped part and accompaniment parsed from score text, the
// accompaniment attached to the tapped cells it starts in, and the tapped cells cut into
// blocks, one per tile.
//
// Score notation, in short: items separated by ";" or ","; an item is an optional mark opener
// ("1<" "2<" "3<" "5<" "6<"), one cell, and an optional closer ">". A cell is a note name or a
// "(...)" group with its duration in brackets ("c1[KL]", "(c1.e1.g1)[J]"), or rest letters
// ("QR"). Duration letters H..P and rest letters Q..Y are worth 256 down to 1 tick.
//
// Ownership: the builder owns every cell, mark and block it holds, including the marks it
// makes for long cells. Thread contract: main thread only.

#include <string>
#include <vector>

class KMusicBlock;
class KMusicCell;
class KMusicMark;

class KMusicBlockBuilder {
public:
    KMusicBlockBuilder() = default;
    ~KMusicBlockBuilder();
    KMusicBlockBuilder(const KMusicBlockBuilder&) = delete;
    KMusicBlockBuilder& operator=(const KMusicBlockBuilder&) = delete;

    // Parses one score text, appending to `cells` (each holding one reference the caller now
    // owns) and `marks` (owned by the caller). An empty text succeeds. On failure logs
    // "parse error: <rest of the item>", returns false and leaves both lists as they were;
    // `error`, when given, receives the same message.
    static bool parseMusicCells(const std::string& text, std::vector<KMusicCell*>& cells,
                                std::vector<KMusicMark*>& marks, std::string* error = nullptr);
    static std::string EraseSpace(const std::string& text);
    static void tokenize(const std::string& text, std::vector<std::string>& out,
                         const std::string& delimiters, bool skipEmpty);

    // Parses both texts and attaches each accompaniment cell to the touch cell during which it
    // starts. False if either text fails; the builder then keeps what it held.
    bool ParseMusicBlocks(const std::string& touch, const std::string& accompany);
    // The parser's message for the last failed ParseMusicBlocks; empty after a success.
    const std::string& GetParseError() const { return parseError_; }
    // Rebuilds the blocks; a cell longer than `longTicks` (and not silent) becomes a held tile.
    // New blocks are appended to `out` too. Always 1.
    int BuildBlockList(std::vector<KMusicBlock*>& out, int longTicks);
    // The first touch mark from `index` on that is in use, encloses a cell and starts at or
    // after `firstCell`; `index` is set to its position. Null when there is none.
    KMusicMark* GetNextMark(unsigned& index, unsigned firstCell) const;

    const std::vector<KMusicBlock*>& GetBlocks() const { return blocks_; }
    const std::vector<KMusicCell*>& GetTouchCells() const { return touchCells_; }
    const std::vector<KMusicMark*>& GetTouchMarks() const { return touchMarks_; }
    const std::vector<KMusicCell*>& GetAccompanyCells() const { return accompanyCells_; }
    const std::vector<KMusicMark*>& GetAccompanyMarks() const { return accompanyMarks_; }

    void clearMusicBlock();
    void clear();

    // Beats per tile row; tempo and scoring divide by it, and a row's length in ticks
    // (beats * 32) must fit an int, so a section outside (0, 1e6] cannot be played.
    static bool IsPlayableBaseBeats(float beats) { return beats > 0.0f && beats <= 1e6f; }
    float getBaseBeats() const { return baseBeats_; }
    void setBaseBeats(float beats) { baseBeats_ = beats; }
    const std::string& getName() const { return name_; }
    void setName(const std::string& name) { name_ = name; }
    int getBPM() const { return bpm_; }
    void setBPM(int bpm) { bpm_ = bpm; }
    int getID() const { return id_; }
    void setID(int id) { id_ = id; }
    int GetAniID() const { return aniID_; }
    void SetAniID(int id) { aniID_ = id; }
    int GetBridgeAniID() const { return bridgeAniID_; }
    void SetBridgeAniID(int id) { bridgeAniID_ = id; }

    // Releases what parseMusicCells handed out.
    static void releaseCells(std::vector<KMusicCell*>& cells);
    static void releaseMarks(std::vector<KMusicMark*>& marks);

private:
    void appendBlock(KMusicBlock* block, std::vector<KMusicBlock*>& out);

    std::vector<KMusicCell*> touchCells_;
    std::vector<KMusicMark*> touchMarks_;  // in the order they were opened
    std::vector<KMusicCell*> accompanyCells_;
    std::vector<KMusicMark*> accompanyMarks_;  // kept, without effect
    std::vector<KMusicBlock*> blocks_;
    std::vector<KMusicMark*> longMarks_;  // made for long cells; live as long as the blocks
    std::string parseError_;
    float baseBeats_ = 0.0f;
    std::string name_;
    int bpm_ = 0;
    int id_ = 0;  // song number * 100 + section
    int aniID_ = 0;
    int bridgeAniID_ = 0;
};
