// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One song: the builders of its sections, read from the music table, in section order.
//
// Song m owns the music rows keyed m*100+1 .. m*100+14; missing rows are skipped, and a
// section whose score does not parse stays in the song with no blocks.

#include <string>
#include <vector>

class KMusicBlockBuilder;

class CMusicDeduce {
public:
    CMusicDeduce() = default;
    ~CMusicDeduce();
    CMusicDeduce(const CMusicDeduce&) = delete;
    CMusicDeduce& operator=(const CMusicDeduce&) = delete;

    static constexpr int kMaxSections = 14;

    void ParseMusic(int song);
    // One section from its fields, as ParseMusic adds each row of the table; BaseBeats must be
    // playable (KMusicBlockBuilder::IsPlayableBaseBeats).
    void AddSection(int id, int bpm, const std::string& name, const std::string& touch, const std::string& accompany,
                    float baseBeats, int aniId, int bridgeAniId);
    std::vector<KMusicBlockBuilder*> GetMusicBuilders() const { return builders_; }
    const std::string& GetMusicName() const { return name_; }  // "Name" of the last section read
    void clearMusicBuilders();

private:
    std::vector<KMusicBlockBuilder*> builders_;  // owned
    std::string name_;
};
