// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz-tool song [--res DIR] NUMBER | FILE: every problem of one song (of the music table or
// a song file) with its place, its difficulty, and how it is cut into blocks section by section.
#include <cmath>
#include <cstdio>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unordered_map>
#include <vector>

#include "Game/Core/music/CMusicDeduce.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/KMusicMark.h"
#include "Game/Core/music/SongSource.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "tools/tool/MusicJson.h"
#include "tools/tool/ToolCommand.h"
#include "tools/tool/ToolInput.h"

namespace tool {
namespace {

// Checks one song, or the level table, and reports the result as JSON together with an exit
// status. runSong parses the arguments, loads the song into a SongSource by table number or by
// path, and copies its issues to stderr. A source that is not playable ends in fail, which prints
// a short JSON object; otherwise the song is built and writeBuilder prints each builder's cells
// and blocks. The helpers write into one shared JsonWriter, so each relies on its caller having
// opened the right object or array. Status 0 means success, 1 a failed check and 2 wrong usage.
void writeString(JsonWriter& w, const std::string& s) {
    w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
}

// Writes the touch cells first and the blocks second, because a block names its touch cells by
// their position in the touch_cells array.
void writeBuilder(JsonWriter& w, const KMusicBlockBuilder& b) {
    w.StartObject();
    w.Key("id");
    w.Int(b.getID());
    w.Key("bpm");
    w.Int(b.getBPM());
    w.Key("base_beats");
    w.Double(b.getBaseBeats());
    w.Key("ani_id");
    w.Int(b.GetAniID());
    w.Key("bridge_ani_id");
    w.Int(b.GetBridgeAniID());

    std::unordered_map<const KMusicCell*, int> indexOf;
    w.Key("touch_cells");
    w.StartArray();
    for (const KMusicCell* cell : b.GetTouchCells()) {
        // The size is read before the new key is inserted, so numbering starts at 0: three
        // distinct cells get 0, 1 and 2, matching their places in the JSON array.
        indexOf[cell] = static_cast<int>(indexOf.size());
        w.StartObject();
        writeCellMembers(w, *cell);
        w.Key("attached");
        w.StartArray();
        for (const KMusicCell* low : cell->GetSccompanys()) {
            w.StartObject();
            writeCellMembers(w, *low);
            w.Key("delay");
            w.Int(low->GetDelayFromParent());
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();

    w.Key("blocks");
    w.StartArray();
    // Block ids count from 1, unlike the cell indexes, which count from 0.
    int id = 0;
    for (const KMusicBlock* block : b.GetBlocks()) {
        w.StartObject();
        w.Key("id");
        w.Int(++id);
        w.Key("time");
        w.Int(block->GetBlockTime());
        w.Key("mark");
        // A block may have no mark. The key is still written, with null, so every block has the
        // same members.
        if (block->GetMark())
            w.Int(block->GetMark()->GetMarkType());
        else
            w.Null();
        w.Key("stop");
        w.Bool(block->CheckStopMark());
        w.Key("cells");
        w.StartArray();
        // at() throws for a cell that is not among the builder's touch cells, so a broken
        // reference stops the command instead of printing a wrong index.
        for (const KMusicCell* cell : block->GetCells()) w.Int(indexOf.at(cell));
        w.EndArray();
        w.Key("accompany");
        w.StartArray();
        // Accompanying cells are written out in full, since indexOf covers only the top-level
        // touch cells and has no number for these.
        for (const KMusicCell* low : block->GetAccompanyCells()) {
            w.StartObject();
            writeCellMembers(w, *low);
            w.Key("delay_time");
            w.Int(low->GetDelayTime());
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

// Adds a member to the object that is already open, so it must be called between StartObject and
// EndObject.
void writeIssues(JsonWriter& w, const SongSource& source) {
    w.Key("issues");
    w.StartArray();
    for (const SongIssue& issue : source.issues) writeString(w, issue.format());
    w.EndArray();
}

void writeDifficulty(JsonWriter& w, const SongDifficulty& d) {
    w.Key("difficulty");
    w.StartObject();
    w.Key("rows");
    w.Int(d.rows);
    w.Key("seconds");
    // Rounds to two decimals by scaling: 12.3456 becomes 1234.56, then 1235, then 12.35. The two
    // rates below are treated the same way.
    w.Double(std::round(d.seconds * 100.0) / 100.0);
    w.Key("rows_per_second");
    w.Double(std::round(d.meanRowsPerSecond * 100.0) / 100.0);
    w.Key("busiest_rows_per_second");
    w.Double(std::round(d.busiestRowsPerSecond * 100.0) / 100.0);
    w.Key("grade");
    writeString(w, d.grade);
    w.EndObject();
}

// Prints the failure object and returns 1, so runSong can return the result directly as its exit
// status. A negative song means the source was named by path, and the song member is then left
// out.
int fail(const SongSource& source, int song) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("ok");
    w.Bool(false);
    if (song >= 0) {
        w.Key("song");
        w.Int(song);
    }
    w.Key("file");
    writeString(w, source.file);
    w.Key("error");
    const SongIssue* first = source.firstError();
    // A source can be unplayable without holding an error, in which case firstError gives null and
    // a general message is put together from the file name.
    writeString(w, first ? first->format() : source.file + ": error: nothing to play");
    writeIssues(w, source);
    w.EndObject();
    printJson(buffer);
    return 1;
}

// Accepts plain digits only, so a sign or a space makes the text a path candidate instead. On
// failure out is left untouched, which keeps the caller's -1.
bool parseSongNumber(const std::string& text, int* out) {
    // Seven digits give at most 9999999, which fits an int, so atoi below cannot overflow.
    if (text.empty() || text.size() > 7) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *out = std::atoi(text.c_str());
    return true;
}

int runSong(const std::vector<std::string>& args) {
    std::string root;
    std::string target;
    bool usage = false;
    bool levels = false;
    // Options and the target may come in any order. A second target, an unknown option or a final
    // --res without a value falls through to the usage flag, while --help returns at once whatever
    // else was given.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--help") {
            std::printf("usage: noteblitz-tool song [--res DIR] NUMBER | FILE | FOLDER | --levels\n"
                        "Checks one song (NUMBER: of the resource root's music table; FILE: a song file;\n"
                        "FOLDER: the folder holding one) and prints its problems, difficulty, sections and\n"
                        "blocks as JSON; problems also go to stderr as FILE:LINE:COLUMN: error|warning: ...\n"
                        "--levels checks every row of level.csv: the song it plays and its star thresholds.\n"
                        "Exit status 1 on any error. docs/SONGS.md explains every field.\n");
            return 0;
        } else if (args[i] == "--levels") {
            levels = true;
        } else if (args[i] == "--res" && i + 1 < args.size()) {
            root = args[++i];
        } else if (args[i].rfind("--res=", 0) == 0) {
            // The prefix --res= is six characters long. With nothing after it root stays empty,
            // and the default root is used later.
            root = args[i].substr(6);
        } else if (target.empty() && (args[i].rfind("--", 0) != 0 || args[i].size() == 2)) {
            target = args[i];
        } else {
            usage = true;
        }
    }
    if (levels) {
        // Every level of the level table: the song it plays, and its star thresholds.
        if (usage || !target.empty()) {
            // The level check covers the whole table, so a song target beside --levels is refused
            // rather than ignored.
            std::fprintf(stderr, "usage: noteblitz-tool song [--res DIR] --levels\n");
            return 2;
        }
        eng::setLogLevel(eng::LogLevel::Warn);
        if (root.empty()) root = defaultResourceRoot();
        std::vector<SongIssue> issues;
        // The exit status follows this result and not the length of the issue list, so the two
        // must not be taken as equivalent.
        const bool ok = checkLevelTable(eng::joinPath(root, "res/DB/level.csv"), eng::joinPath(root, "res/DB/music.csv"), issues);
        for (const SongIssue& issue : issues) std::fprintf(stderr, "%s\n", issue.format().c_str());
        rapidjson::StringBuffer buffer;
        JsonWriter w(buffer);
        w.StartObject();
        w.Key("ok");
        w.Bool(ok);
        w.Key("issues");
        w.StartArray();
        for (const SongIssue& issue : issues) writeString(w, issue.format());
        w.EndArray();
        w.EndObject();
        printJson(buffer);
        return ok ? 0 : 1;
    }
    int song = -1;
    // Digits always win over a path: 12 is song 12, and a file of that name has to be given as
    // ./12. Likewise a folder called songs needs a slash, as in songs/, to be taken as a path.
    const bool byNumber = parseSongNumber(target, &song);
    // A song is named by its number in the table, or by a path (which holds a "/" or a ".").
    if (usage || target.empty() ||
        (!byNumber && target.find('/') == std::string::npos && target.find('.') == std::string::npos)) {
        std::fprintf(stderr, "usage: noteblitz-tool song [--res DIR] NUMBER | FILE | FOLDER\n");
        return 2;
    }
    // The problems are in the JSON and on stderr; table and file chatter would only bury them.
    eng::setLogLevel(eng::LogLevel::Warn);

    SongSource source;
    if (byNumber) {
        if (root.empty()) root = defaultResourceRoot();
        const std::string table = eng::joinPath(root, "res/DB/music.csv");
        std::error_code ec;
        // The error_code overload returns false instead of throwing when the path is missing or
        // cannot be examined; a folder of that name is refused too.
        if (!std::filesystem::is_regular_file(table, ec)) {
            source.file = table;
            // The issue is added by hand so that fail can report it through the same list as a
            // loading problem.
            source.issues.push_back({true, table, 0, 0, "music table not found"});
            return fail(source, song);
        }
        loadSongFromTable(table, song, source);
    } else {
        loadSongFile(target, source);
    }
    // Done before the playable test, so warnings on a good song reach stderr as well as the
    // problems of a rejected one.
    for (const SongIssue& issue : source.issues) std::fprintf(stderr, "%s\n", issue.format().c_str());
    if (!source.playable()) return fail(source, song);

    // A song loaded by path has no table number, so 1 is passed for the build and no song member
    // appears in the JSON.
    std::unique_ptr<CMusicDeduce> deduce = buildSong(source, byNumber ? song : 1);
    // Empties the pool once building is over. Everything printed below is reached through deduce,
    // so it has to be kept alive by that object and not by the pool.
    eng::AutoreleasePool::current().drain();
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("ok");
    w.Bool(true);
    if (byNumber) {
        w.Key("song");
        w.Int(song);
    }
    w.Key("file");
    writeString(w, source.file);
    w.Key("name");
    writeString(w, deduce->GetMusicName());
    w.Key("warnings");
    // Warnings do not stop a playable song: ok stays true and the exit status stays 0, so a caller
    // that cares must look at this count.
    w.Int(source.warningCount());
    writeIssues(w, source);
    writeDifficulty(w, source.difficulty);
    w.Key("builders");
    w.StartArray();
    for (const KMusicBlockBuilder* b : deduce->GetMusicBuilders()) writeBuilder(w, *b);
    w.EndArray();
    w.EndObject();
    printJson(buffer);
    return 0;
}

// The constructor runs during static initialisation, before main, and hands over runSong with its
// help text. Nothing in this file calls runSong directly.
const ToolCommandRegistrar registrar(
    {"song", "song [--res DIR] NUMBER | FILE | FOLDER | --levels",
     "check one song (of the music table, or a song file) and print its problems, difficulty, sections and "
     "blocks as JSON",
     runSong});

}  // namespace
}  // namespace tool
