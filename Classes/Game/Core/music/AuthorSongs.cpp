// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/AuthorSongs.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

#include "Game/Core/music/CMusicDeduce.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

// Keeps the songs of the shelf folder and at most one test-play song, each under a level number by
// which callers ask for it. Loading the shelf reads the saved records, then parses and builds
// every song; a reload or a test-play does the same for one song. Finished games raise a song's
// best results, and only shelf songs have theirs written to disk. Built music is owned by a
// separate list and songs merely point to it, so replacing a song's music does not destroy the
// music already playing.
AuthorSongs& AuthorSongs::instance() {
    static AuthorSongs songs;
    return songs;
}

// Songs are held by unique_ptr, so the pointer survives growth of songs_, but not a loadShelf or
// clear that drops the song.
AuthorSongs::Song* AuthorSongs::find(int level) {
    for (auto& s : songs_)
        if (s->level == level) return s.get();
    return nullptr;
}

const AuthorSongs::Song* AuthorSongs::song(int level) const {
    return const_cast<AuthorSongs*>(this)->find(level);
}

CMusicDeduce* AuthorSongs::music(int level) const {
    const Song* s = song(level);
    return s ? s->music : nullptr;
}

// Null music marks a song that cannot be played; the reasons are in its source issues.
void AuthorSongs::load(Song& song) {
    SongSource source;
    loadSongFile(song.path, source);
    if (source.playable()) {
        std::unique_ptr<CMusicDeduce> built = buildSong(source, song.level, song.firstSection, song.speed);
        if (built) {
            // The plain pointer is taken before the move, which empties `built` but leaves the
            // music at its address.
            song.music = built.get();
            music_.push_back(std::move(built));
        } else {
            // The file itself is fine but building failed, so the reason is added here, before
            // source is moved into the song.
            source.issues.push_back({true, source.file, 0, 0,
                                     "the song has " + std::to_string(source.sections.size()) +
                                         " section(s); there is no section " + std::to_string(song.firstSection)});
            song.music = nullptr;
        }
    } else {
        song.music = nullptr;
    }
    song.source = std::move(source);
}

// Reuses the existing test-play entry, so repeated test-plays keep their level number and their
// best results. The level is returned even when the song fails to load.
int AuthorSongs::setTestPlay(const std::string& path, int firstSection, double speed) {
    Song* s = nullptr;
    for (auto& each : songs_)
        if (each->testPlay) s = each.get();
    if (!s) {
        songs_.push_back(std::make_unique<Song>());
        s = songs_.back().get();
        s->level = nextLevel_++;
        s->testPlay = true;
    }
    s->key = path;
    s->path = path;
    s->firstSection = firstSection;
    s->speed = speed;
    load(*s);
    logSongIssues(s->source);
    return s->level;
}

bool AuthorSongs::reload(int level) {
    Song* s = find(level);
    if (!s) return false;
    // Loading into a copy leaves the listed song untouched on failure, and on success carries over
    // its level, key and best results.
    Song fresh = *s;
    load(fresh);
    logSongIssues(fresh.source);
    if (!fresh.music) {
        // The old music plays on until the file is fixed; the new problems are what to show.
        s->source = std::move(fresh.source);
        return false;
    }
    *s = std::move(fresh);
    return true;
}

// Only stored here; the music changes at the next load of the song.
void AuthorSongs::setFirstSection(int level, int section) {
    if (Song* s = find(level)) s->firstSection = section;
}

namespace {

// Fills `out` from the records file. A missing file counts as success with no records, while an
// unreadable or malformed one is logged and returns false.
bool readRecords(const std::string& path, std::map<std::string, std::pair<int, int>>& out) {
    std::string text, error;
    const eng::FileReadStatus status = eng::readRegularFile(path, eng::kTableFileLimit, text, &error);
    if (status == eng::FileReadStatus::Missing) return true;
    if (status != eng::FileReadStatus::Ok) {
        eng::logError("shelf: cannot read %s: %s", path.c_str(), error.c_str());
        return false;
    }
    rapidjson::Document doc;
    // The iterative parser keeps deeply nested input from using up the call stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(text.c_str(), text.size());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("songs") || !doc["songs"].IsObject()) {
        const std::string aside = eng::moveFileAside(path);
        eng::logError("shelf: %s is not a records store; moved aside to %s, records start afresh", path.c_str(),
                      aside.c_str());
        return false;
    }
    const rapidjson::Value& songs = doc["songs"];   // const iterators compare without ambiguity in C++20
    for (auto it = songs.MemberBegin(); it != songs.MemberEnd(); ++it) {
        const rapidjson::Value& v = it->value;
        if (!v.IsObject()) continue;
        // Missing or non-integer values count as 0, and the results are clamped below: a score of
        // -5 becomes 0 and 7 stars become 3.
        const int score = v.HasMember("best_score") && v["best_score"].IsInt() ? v["best_score"].GetInt() : 0;
        const int stars = v.HasMember("best_stars") && v["best_stars"].IsInt() ? v["best_stars"].GetInt() : 0;
        out[std::string(it->name.GetString(), it->name.GetStringLength())] = {std::max(score, 0),
                                                                               std::clamp(stars, 0, 3)};
    }
    return true;
}

}  // namespace

void AuthorSongs::loadShelf(const std::string& home) {
    home_ = home;
    shelfFolder_ = eng::joinPath(home, kShelfFolder);
    std::map<std::string, std::pair<int, int>> records;
    readRecords(eng::joinPath(home, kRecordsFile), records);

    std::vector<std::string> names;
    std::error_code ec;
    // With the error code passed in, a missing folder gives an empty shelf instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(shelfFolder_, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        std::error_code kindError;
        if (entry.is_directory(kindError) || entry.path().extension() == ".csv") names.push_back(name);
    }
    // Directory order is unspecified; sorting fixes the shelf order and the order in which new
    // songs get their levels.
    std::sort(names.begin(), names.end());

    std::vector<std::unique_ptr<Song>> kept;
    // The test-play song survives a rescan. Moving it out leaves a null entry in songs_, which is
    // why the search through `old` checks each pointer.
    for (auto& s : songs_)
        if (s->testPlay) kept.push_back(std::move(s));
    std::vector<std::unique_ptr<Song>> old = std::move(songs_);
    songs_ = std::move(kept);
    for (const std::string& name : names) {
        auto s = std::make_unique<Song>();
        for (auto& o : old)
            if (o && !o->testPlay && o->key == name) s->level = o->level;   // a level stays its song's
        // 0 means no level was inherited from an earlier scan, so the song is new.
        if (s->level == 0) s->level = nextLevel_++;
        s->key = name;
        s->path = eng::joinPath(shelfFolder_, name);
        load(*s);
        // Records are matched by file or folder name, so a renamed song starts without one.
        if (auto it = records.find(name); it != records.end()) {
            s->bestScore = it->second.first;
            s->bestStars = it->second.second;
        }
        songs_.push_back(std::move(s));
    }
    int broken = 0;
    for (const auto& s : songs_)
        if (!s->testPlay && !s->music) ++broken;
    if (!names.empty())
        eng::logInfo("shelf: %zu song(s) in %s, %d with errors", names.size(), shelfFolder_.c_str(), broken);
}

std::vector<const AuthorSongs::Song*> AuthorSongs::shelf() const {
    std::vector<const Song*> out;
    for (const auto& s : songs_)
        if (!s->testPlay) out.push_back(s.get());
    return out;
}

// Hands back the best results including this run; for an unknown level those are simply the run's
// own.
void AuthorSongs::book(int level, int score, int stars, int* bestScore, int* bestStars) {
    Song* s = find(level);
    if (!s) {
        *bestScore = score;
        *bestStars = stars;
        return;
    }
    if (s->testPlay) {
        // A test-play keeps the best of this run only: nothing of it is written anywhere.
        s->bestScore = std::max(s->bestScore, score);
        s->bestStars = std::max(s->bestStars, stars);
        *bestScore = s->bestScore;
        *bestStars = s->bestStars;
        return;
    }
    // Compared before the maxima are raised. Score and stars improve independently: a best of 900
    // with 2 stars and a run of 800 with 3 gives 900 with 3.
    const bool better = score > s->bestScore || stars > s->bestStars;
    s->bestScore = std::max(s->bestScore, score);
    s->bestStars = std::max(s->bestStars, stars);
    *bestScore = s->bestScore;
    *bestStars = s->bestStars;
    if (better) saveRecords();
}

void AuthorSongs::saveRecords() const {
    // The home folder is empty until loadShelf sets it, and then there is nowhere to write.
    if (home_.empty()) return;
    const std::string path = eng::joinPath(home_, kRecordsFile);
    // Records of songs not on the shelf right now are kept: a song taken away and brought back
    // finds its record again.
    std::map<std::string, std::pair<int, int>> records;
    readRecords(path, records);
    // Songs with no result yet add no entry; the others replace what was read for their key.
    for (const auto& s : songs_)
        if (!s->testPlay && (s->bestScore > 0 || s->bestStars > 0)) records[s->key] = {s->bestScore, s->bestStars};

    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
    w.StartObject();
    w.Key("songs");
    w.StartObject();
    for (const auto& [key, record] : records) {
        w.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        w.StartObject();
        w.Key("best_score");
        w.Int(record.first);
        w.Key("best_stars");
        w.Int(record.second);
        w.EndObject();
    }
    w.EndObject();
    w.EndObject();
    std::string error;
    // A failed write is only logged; the best results stay in memory and go out with the next
    // save.
    if (!eng::writeFileDurably(path, buffer.GetString(), buffer.GetSize(), error))
        eng::logError("shelf: the records were not saved: %s", error.c_str());
}

// A song of 3 sections needs 3, 6 and 9; one without music counts as a single section, giving 1, 2
// and 3.
void AuthorSongs::starThresholds(const Song& song, int* one, int* two, int* three) {
    int sections = 0;
    if (song.music) sections = static_cast<int>(song.music->GetMusicBuilders().size());
    sections = std::max(sections, 1);
    *one = sections;
    *two = 2 * sections;
    *three = 3 * sections;
}

int AuthorSongs::takeReturnToShelf() {
    const int level = lastPlayed_;
    // Cleared on reading, so the return happens once and a second call gives 0. Test-plays and
    // songs no longer listed give 0 too.
    lastPlayed_ = 0;
    const Song* s = song(level);
    return s && !s->testPlay ? level : 0;
}

// Level numbers start over, so old ones must not be used afterwards. The music in music_ is left
// alone, and pointers to it stay valid.
void AuthorSongs::clear() {
    lastPlayed_ = 0;
    songs_.clear();
    home_.clear();
    shelfFolder_.clear();
    nextLevel_ = kFirstLevel;
}
