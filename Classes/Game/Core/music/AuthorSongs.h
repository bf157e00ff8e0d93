// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Songs that are not the campaign's: the one a test-play names (noteblitz --play) and those on
// the player's shelf ($XDG_DATA_HOME/noteblitz/songs/). Each is played as a level of its own,
// numbered from kFirstLevel on, where no table row lives, so the campaign's rules never see it:
// it is never locked, it unlocks nothing, and its results stay out of the campaign's records.
//
// A shelf song's best score and stars are kept in a store of their own (kRecordsFile, JSON,
// written durably), keyed by the song's file or folder name, so a song keeps its record when
// others are added or removed. A test-play keeps none.
//
// The music of a song that is replaced (a reload after an edit) is kept until the process
// ends: a battle that is still on screen may point into it.
//
// Thread contract: main thread only.

#include <memory>
#include <string>
#include <vector>

#include "Game/Core/music/SongSource.h"

class CMusicDeduce;

class AuthorSongs {
public:
    static constexpr int kFirstLevel = 100000;
    static constexpr const char* kRecordsFile = "shelf-records.json";
    static constexpr const char* kShelfFolder = "songs";

    static bool isAuthorLevel(int level) { return level >= kFirstLevel; }
    static AuthorSongs& instance();

    struct Song {
        int level = 0;
        std::string key;          // the file or folder name on the shelf; the path for a test-play
        std::string path;         // what was read
        bool testPlay = false;
        int firstSection = 1;     // 1-based, of the file
        double speed = 1.0;
        SongSource source;        // with its problems and difficulty
        CMusicDeduce* music = nullptr;   // null while the song cannot be played
        int bestScore = 0;
        int bestStars = 0;
    };

    // Reads and checks a test-play song and gives it its level; a second call replaces the
    // song (the level stays). The level is returned even when the song has errors: they are in
    // song(level)->source, and nothing plays until they are fixed.
    int setTestPlay(const std::string& path, int firstSection, double speed);
    // Reads the song again from its file, keeping its level, section and speed. False (the
    // old music kept) when it now has errors; they are logged either way.
    bool reload(int level);
    void setFirstSection(int level, int section);

    // Lists the shelf folder anew: every entry ending in ".csv" and every folder, in name
    // order, broken ones included. Levels are given in that order. Reads the records store of
    // `home` (the writable directory) first.
    void loadShelf(const std::string& home);
    std::vector<const Song*> shelf() const;
    const std::string& shelfFolder() const { return shelfFolder_; }

    const Song* song(int level) const;
    CMusicDeduce* music(int level) const;

    // The battle of `level` ended with `score` and `stars`: keeps the best of a shelf song and
    // writes the store. Returns the best score and stars to show.
    void book(int level, int score, int stars, int* bestScore, int* bestStars);

    // Stars of an author song: one for one pass, two for two, three for three.
    static void starThresholds(const Song& song, int* one, int* two, int* three);

    // The shelf song whose battle was last entered, until takeReturnToShelf hands it out once:
    // the map then opens the shelf again at that song, where the player came from.
    void setLastPlayed(int level) { lastPlayed_ = level; }
    int takeReturnToShelf();

    void clear();   // forgets every song (tests)

private:
    Song* find(int level);
    void load(Song& song);
    void saveRecords() const;

    std::vector<std::unique_ptr<Song>> songs_;
    std::vector<std::unique_ptr<CMusicDeduce>> music_;   // every song ever built; see above
    std::string home_;
    std::string shelfFolder_;
    int nextLevel_ = kFirstLevel;
    int lastPlayed_ = 0;
};
