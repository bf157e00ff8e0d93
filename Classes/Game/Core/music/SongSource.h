// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A song as its author wrote it, with where every field stands in its file, the problems
// found in it and how hard it plays.
//
// A song file is a table with the music table's columns (Id, TID, BPM, Name, Touch, Accompany,
// Desc, BaseBeats, AniID, BridgeAniID) and one row per section, in the table dialect of
// CSVFile (one row per line, "," and ";" end a field outside quotes). The campaign's songs are
// read from the music table itself by song number. Both go through the same checks, so the
// tool, test-play, the shelf and the battle's entry agree on what is wrong and say it alike:
//
//     FILE:LINE:COLUMN: error: FIELD: MESSAGE
//
// Lines and columns are 1-based and count bytes; a problem with the whole file has no line.
//
// Thread contract: none of this touches shared state; any thread may check a song.

#include <memory>
#include <string>
#include <vector>

class CMusicDeduce;

struct SongIssue {
    bool error = true;
    std::string file;
    int line = 0;      // 0: the file as a whole
    int column = 0;    // 0: the line as a whole
    std::string message;

    std::string format() const;
};

struct SongSection {
    int id = 0;
    int tid = 0;
    int bpm = 0;
    std::string name;
    std::string touch;
    std::string accompany;
    std::string desc;
    float baseBeats = 0.0f;
    int aniId = 0;
    int bridgeAniId = 0;

    bool fieldsOk = true;          // false: a plain field is unusable; only the scores are checked
    int line = 0;                  // of the row in its file
    std::vector<int> touchColumns;      // file column of each byte of `touch`, and one past its end
    std::vector<int> accompanyColumns;  // the same for `accompany`
};

// Tiles to tap per second at the written tempo of each section, over one pass of the song.
struct SongDifficulty {
    int rows = 0;                  // tiles to tap (blank rows not counted)
    double seconds = 0.0;          // length of one pass
    double meanRowsPerSecond = 0.0;
    double busiestRowsPerSecond = 0.0;   // the most tiles that start in any 5 s, divided by 5
    std::string grade;             // "easy", "normal", "hard" or "expert"; empty when unknown
};

// How the grade is drawn from the busiest 5 s: the stretch a player must survive.
const char* difficultyGrade(double busiestRowsPerSecond);

struct SongSource {
    std::string file;              // as named to the reader
    std::string name;              // "Name" of the last section
    std::vector<SongSection> sections;
    std::vector<SongIssue> issues;
    SongDifficulty difficulty;

    int errorCount() const;
    int warningCount() const;
    bool playable() const { return !sections.empty() && errorCount() == 0; }
    const SongIssue* firstError() const;
};

// The song file a path names: the file itself, or the one ".csv" file of a folder. False with
// `error` when there is none (or more than one).
bool findSongFile(const std::string& path, std::string& file, std::string& error);

// Reads and checks a song file (findSongFile first). Problems go to `out.issues`; the result
// is out.playable().
bool loadSongFile(const std::string& path, SongSource& out);
// Reads and checks song `song` of a music table file (its rows song*100+1 .. song*100+14).
bool loadSongFromTable(const std::string& tableFile, int song, SongSource& out);

// Checks every row of a level table against a music table: the song a level plays (its Id)
// exists and has no error, and the star thresholds are whole numbers from 1 up that do not
// fall. The problems (placed in either file) go to `issues`; true when none is an error.
bool checkLevelTable(const std::string& levelFile, const std::string& musicFile, std::vector<SongIssue>& issues);

// Builds the playable song from checked sections, numbered `song` (section ids song*100+k),
// from section `firstSection` (1-based) on, with every tempo scaled by `speed`. Null when
// nothing is left to play.
std::unique_ptr<CMusicDeduce> buildSong(const SongSource& source, int song, int firstSection = 1, double speed = 1.0);

// Writes every issue to the engine log, errors as errors and warnings as warnings.
void logSongIssues(const SongSource& source);
