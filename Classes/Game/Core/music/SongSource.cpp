// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/SongSource.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <system_error>

#include "Game/Core/music/CMusicDeduce.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/ScoreCheck.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"

// Section index
//   [issues]   SongIssue, counting
//   [table]    reading the table dialect with the column of every byte
//   [fields]   the plain fields of a row
//   [music]    the scores, the section rules and the difficulty
//   [build]    from checked sections to a playable song

// ---- [issues] ----------------------------------------------------------------------------

std::string SongIssue::format() const {
    // The result reads like a compiler message, "file:line:column: error: text". A line of 0
    // stands for a problem of the whole file and leaves out both numbers; a column of 0 leaves out
    // only the column.
    std::string out = file;
    if (line > 0) {
        out += ":" + std::to_string(line);
        if (column > 0) out += ":" + std::to_string(column);
    }
    out += error ? ": error: " : ": warning: ";
    out += message;
    return out;
}

int SongSource::errorCount() const {
    return static_cast<int>(std::count_if(issues.begin(), issues.end(), [](const SongIssue& i) { return i.error; }));
}

int SongSource::warningCount() const { return static_cast<int>(issues.size()) - errorCount(); }

// The pointer aims into issues, so it is good only until that vector grows, is sorted or is
// destroyed. Once finish has sorted the list, this is the error nearest the top of the file.
const SongIssue* SongSource::firstError() const {
    for (const SongIssue& issue : issues)
        if (issue.error) return &issue;
    return nullptr;
}

void logSongIssues(const SongSource& source) {
    for (const SongIssue& issue : source.issues) {
        if (issue.error)
            eng::logError("%s", issue.format().c_str());
        else
            eng::logWarn("%s", issue.format().c_str());
    }
}

namespace {

// readHeader refuses a table that lacks one of these. RowReader depends on that: it looks names up
// with at(), which throws for an unknown one, so a new column read there has to be added here too.
const char* const kColumns[] = {"Id", "TID", "BPM", "Name", "Touch", "Accompany", "Desc", "BaseBeats", "AniID",
                                "BridgeAniID"};
// The loops and bridges the shipped animation table holds.
const int kLoopIds[] = {1, 2, 3, 4};
const int kBridgeIds[] = {11, 12};
// Width of the sliding window in checkMusic that finds the densest stretch of a song; the grade
// comes from that stretch, not from the mean.
constexpr double kBusyWindowSeconds = 5.0;
constexpr int kMinFirstSectionBlocks = 16;

void addIssue(SongSource& song, bool error, int line, int column, std::string message) {
    song.issues.push_back({error, song.file, line, column, std::move(message)});
}

// ---- [table] -----------------------------------------------------------------------------

struct Field {
    std::string text;
    // Holds text.size() + 1 entries once splitRow is done, so an offset just past the text still
    // has a column. For the line "a""b" with its outer quotes, the text is a"b and the columns are
    // 2, 3, 5 and 7. An empty vector means the field was never read.
    std::vector<int> columns;   // column of each byte of text, then one past the last
    int start = 1;              // column where the field begins
};

struct Row {
    int line = 0;
    std::vector<Field> fields;
};

// The dialect of CSVFile::RowParse, keeping where each byte came from.
void splitRow(const std::string& line, Row& row) {
    // The quote state starts afresh with each line, and splitTable cuts at line feeds before it
    // looks at quotes, so a quoted field cannot run over a line end.
    bool inQuotes = false;
    Field field;
    field.start = 1;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        const int column = static_cast<int>(i) + 1;
        // The character is dropped even inside quotes, but i still counts it, so the columns of
        // the bytes after it stay true to the file.
        if (c == '\r' || c == '\n') continue;
        if (c == '"') {
            if (!inQuotes) {
                inQuotes = true;
            } else if (i + 1 < line.size() && line[i + 1] == '"') {
                field.text += '"';
                field.columns.push_back(column);
                // Steps over the second quote of the pair, which would otherwise be taken as the
                // closing one.
                ++i;
            } else {
                inQuotes = false;
            }
        } else if ((c == ',' || c == ';') && !inQuotes) {
            // The separator's own column becomes the entry one past the last byte, so a problem at
            // the end of a score points at the comma or semicolon, after any closing quote.
            field.columns.push_back(column);
            row.fields.push_back(std::move(field));
            field = Field();
            field.start = column + 1;
        } else {
            field.text += c;
            field.columns.push_back(column);
        }
    }
    field.columns.push_back(static_cast<int>(line.size()) + 1);
    // The last field counts only when it has text: "1,2," gives two fields and a blank line gives
    // none. A row whose last column is empty therefore comes out one field short, and readSection
    // reports the count.
    if (!field.text.empty()) row.fields.push_back(std::move(field));
}

std::vector<Row> splitTable(const std::string& text) {
    std::vector<Row> rows;
    size_t from = 0;
    int line = 0;
    // With <= an empty text or one ending in a line feed still gets a last, empty line, which
    // yields no row. The break on end == text.size() is what ends the loop.
    while (from <= text.size()) {
        size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        ++line;
        Row row;
        row.line = line;
        splitRow(text.substr(from, end - from), row);
        // Blank lines are dropped but were already counted, so row.line matches the file. Later
        // code relies on a kept row having at least one field when it calls fields.front().
        if (!row.fields.empty()) rows.push_back(std::move(row));
        if (end == text.size()) break;
        from = end + 1;
    }
    return rows;
}

// ---- [fields] ----------------------------------------------------------------------------

std::string quotedText(const std::string& s) {
    std::string shown = s.size() > 40 ? s.substr(0, 40) + "..." : s;
    return "\"" + shown + "\"";
}

bool wholeNumber(const std::string& text, long* out) {
    // Nine digits at most keep the value below 1,000,000,000, so it fits a 32-bit int and callers
    // may cast the long without loss. Signs and spaces are refused, leading zeros are accepted,
    // and *out is left alone on failure.
    if (text.empty() || text.size() > 9) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *out = std::strtol(text.c_str(), nullptr, 10);
    return true;
}

bool decimalNumber(const std::string& text, double* out) {
    if (text.empty() || text.size() > 32) return false;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod must have used the whole text, so "1.5x" and a lone "." fail here. A leading space or
    // minus sign gets past it and is refused by the character check below.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return false;
    // strtod takes "inf", hex and exponents; a table number is digits with one optional point.
    for (char c : text)
        if (!((c >= '0' && c <= '9') || c == '.')) return false;
    *out = value;
    return true;
}

// Reads one row by column name, so the table may list its columns in any order. It only holds
// references: the song, the row and the map must outlive it.
struct RowReader {
    SongSource& song;
    const Row& row;
    const std::map<std::string, size_t>& columnOf;

    const Field* field(const char* name) const {
        const size_t index = columnOf.at(name);
        // Null when the row ends before this column. readSection compares the field counts before
        // it reads anything, so it can use the result without a check.
        return index < row.fields.size() ? &row.fields[index] : nullptr;
    }
    int columnAt(const char* name) const {
        const Field* f = field(name);
        return f ? f->start : 0;
    }
    void problem(bool error, const char* name, std::string message) const {
        addIssue(song, error, row.line, columnAt(name), std::string(name) + ": " + message);
    }
    const std::string& text(const char* name) const {
        // Static because the function returns a reference; a local empty string would be gone by
        // the time the caller used it.
        static const std::string empty;
        const Field* f = field(name);
        return f ? f->text : empty;
    }
    bool integer(const char* name, long* out, const char* expected) const {
        // On failure the problem is reported here with the column of the field, so the caller only
        // has to clear its ok flag and must not use *out.
        if (wholeNumber(text(name), out)) return true;
        problem(true, name, std::string("expected ") + expected + ", found " + quotedText(text(name)));
        return false;
    }
};

bool readSection(SongSource& song, const Row& row, const std::map<std::string, size_t>& columnOf,
                 SongSection& section) {
    // Reads on after a bad field, so an author sees the faults of a row in one pass; the result is
    // false when any of them was an error. Leaving early on a wrong field count also leaves
    // section.line unset, which is why the callers set it themselves.
    RowReader r{song, row, columnOf};
    const size_t header = columnOf.size();
    // One unquoted comma shifts the fields after it, so none can be matched to its column any
    // more. The return also leaves touchColumns empty, the sign by which checkMusic skips the
    // section. columnOf.size() is the header's field count because readHeader refuses repeated
    // names.
    if (row.fields.size() != header) {
        addIssue(song, true, row.line, 0,
                 "the row has " + std::to_string(row.fields.size()) + " fields where the header has " +
                     std::to_string(header) +
                     ": quote Name, Touch, Accompany and Desc, since \",\" and \";\" outside quotes end a field");
        return false;
    }
    // The scores are copied before the other fields are judged, so checkMusic can still report
    // their problems when, say, the BPM is wrong.
    const Field* touch = r.field("Touch");
    const Field* accompany = r.field("Accompany");
    section.touch = touch->text;
    section.touchColumns = touch->columns;
    section.accompany = accompany->text;
    section.accompanyColumns = accompany->columns;
    bool ok = true;
    long value = 0;
    if (r.integer("Id", &value, "the section's number m*100+k (k = 1 to 14)")) {
        section.id = static_cast<int>(value);
        // An id joins song and section: 1203 is section 3 of song 12. 1200 fails because its
        // section would be 0.
        if (value % 100 < 1 || value % 100 > CMusicDeduce::kMaxSections) {
            r.problem(true, "Id", "the last two digits number the section and run from 01 to 14, found " +
                                      quotedText(r.text("Id")));
            ok = false;
        }
    } else {
        ok = false;
    }
    if (r.integer("TID", &value, "the song's number")) section.tid = static_cast<int>(value);
    else ok = false;
    if (r.integer("BPM", &value, "a whole number of beats per minute")) {
        section.bpm = static_cast<int>(value);
        if (value < 1) {
            r.problem(true, "BPM", "expected at least 1 beat per minute, found " + quotedText(r.text("BPM")));
            ok = false;
        } else if (value > 600) {
            r.problem(false, "BPM", quotedText(r.text("BPM")) + " beats per minute scroll faster than a player can tap");
        }
    } else {
        ok = false;
    }
    double beats = 0.0;
    if (decimalNumber(r.text("BaseBeats"), &beats) && KMusicBlockBuilder::IsPlayableBaseBeats(static_cast<float>(beats))) {
        section.baseBeats = static_cast<float>(beats);
    } else {
        r.problem(true, "BaseBeats",
                  "expected the beats one row stands for, a number above 0 such as 1 or 0.5, found " +
                      quotedText(r.text("BaseBeats")));
        ok = false;
    }
    auto listed = [](long v, const int* begin, const int* end) { return std::find(begin, end, v) != end; };
    if (r.integer("AniID", &value, "a background loop, 1 to 4")) {
        section.aniId = static_cast<int>(value);
        if (!listed(value, std::begin(kLoopIds), std::end(kLoopIds))) {
            r.problem(true, "AniID", "expected a background loop, 1 to 4, found " + quotedText(r.text("AniID")));
            ok = false;
        }
    } else {
        ok = false;
    }
    if (r.integer("BridgeAniID", &value, "a bridge, 11 or 12")) {
        section.bridgeAniId = static_cast<int>(value);
        if (!listed(value, std::begin(kBridgeIds), std::end(kBridgeIds))) {
            r.problem(true, "BridgeAniID", "expected a bridge, 11 or 12, found " + quotedText(r.text("BridgeAniID")));
            ok = false;
        }
    } else {
        ok = false;
    }
    section.name = r.text("Name");
    // Only a warning: ok stays true and the section can still be played.
    if (section.name.empty()) r.problem(false, "Name", "the song has no name to show on the map and the shelf");
    section.desc = r.text("Desc");
    section.line = row.line;
    return ok;
}

// ---- [music] -----------------------------------------------------------------------------

void scoreIssues(SongSource& song, const SongSection& section, const char* column, const std::vector<int>& columns,
                 const std::vector<ScoreIssue>& found) {
    for (const ScoreIssue& issue : found) {
        // Turns an offset in the score into a column of the file; an offset past the end falls on
        // the entry one past the last byte. columns must not be empty, or size() - 1 would wrap
        // round; checkMusic skips such sections first.
        const size_t at = std::min(issue.offset, columns.size() - 1);
        addIssue(song, issue.error, section.line, columns[at], std::string(column) + ": " + issue.message);
    }
}

int totalTicks(const std::vector<KMusicCell*>& cells) {
    int sum = 0;
    for (const KMusicCell* cell : cells) sum += cell->GetTime();
    return sum;
}

std::string beatsText(int ticks) {
    char buf[32];
    // A beat is 32 ticks: 16 ticks read "0.5 beats", 32 "1 beat" and 48 "1.5 beats".
    std::snprintf(buf, sizeof buf, "%g", ticks / 32.0);
    return std::string(buf) + (ticks == 32 ? " beat" : " beats");
}

// Start times (seconds) of the tiles to tap, appended; returns the section's length.
double sectionRows(const KMusicBlockBuilder& builder, int bpm, double offset, std::vector<double>& starts) {
    // At 120 beats per minute a tick lasts 60 / (32 * 120) = 0.015625 s, so a block of 32 ticks
    // takes half a second. bpm must be at least 1, which fieldsOk guarantees at the call.
    const double secondsPerTick = 60.0 / (32.0 * bpm);
    int ticks = 0;
    for (const KMusicBlock* block : builder.GetBlocks()) {
        // A block with the stop mark adds its time but no start, since there is nothing to tap.
        // Ticks are summed as whole numbers and converted once per tile, so rounding does not
        // build up along the section.
        if (!block->CheckStopMark()) starts.push_back(offset + ticks * secondsPerTick);
        ticks += block->GetBlockTime();
    }
    return ticks * secondsPerTick;
}

// Checks each section's scores and lays the sections end to end on one time line, from which the
// difficulty is taken. A section that cannot be measured clears measured, and no difficulty is set
// then, but the loop goes on so that later sections are still checked.
void checkMusic(SongSource& song) {
    std::vector<double> starts;
    double seconds = 0.0;
    bool measured = true;
    for (size_t index = 0; index < song.sections.size(); ++index) {
        const SongSection& section = song.sections[index];
        if (section.touchColumns.empty() || section.accompanyColumns.empty()) {   // the row's fields were not told apart
            measured = false;
            continue;
        }
        std::vector<ScoreIssue> touchIssues, accompanyIssues;
        ScoreShape touchShape;
        // Both scores are checked before either result is tested, so a fault in Touch does not
        // hide one in Accompany.
        const bool touchOk = checkScore(section.touch, touchIssues, &touchShape);
        const bool accompanyOk = checkScore(section.accompany, accompanyIssues);
        scoreIssues(song, section, "Touch", section.touchColumns, touchIssues);
        scoreIssues(song, section, "Accompany", section.accompanyColumns, accompanyIssues);
        const int touchColumn = section.touchColumns.front();
        if (!touchOk || !accompanyOk || !section.fieldsOk) {
            measured = false;
            continue;
        }
        KMusicBlockBuilder builder;
        if (!builder.ParseMusicBlocks(section.touch, section.accompany)) {
            // The strict reading passed what the game's reader refuses: say so rather than guess.
            addIssue(song, true, section.line, touchColumn, "Touch or Accompany: " + builder.GetParseError());
            measured = false;
            continue;
        }
        // Ticks one row stands for: BaseBeats 1 gives 32 and 0.5 gives 16. The marks further down
        // are measured against it.
        const int rowTicks = static_cast<int>(section.baseBeats * 32);
        std::vector<KMusicBlock*> scratch;
        // scratch only receives the call's output and is not read; the tiles are taken from
        // GetBlocks, which is read after this call.
        builder.BuildBlockList(scratch, rowTicks);
        const size_t blocks = builder.GetBlocks().size();
        if (blocks == 0) {
            addIssue(song, true, section.line, touchColumn, "Touch: the section has no tiles to play");
            measured = false;
            continue;
        }
        // The minimum holds for the first section alone. Unlike the cases above, the section is
        // still measured, so a difficulty can be worked out beside this error.
        if (index == 0 && blocks < static_cast<size_t>(kMinFirstSectionBlocks)) {
            addIssue(song, true, section.line, touchColumn,
                     "Touch: the first section has " + std::to_string(blocks) + " tiles; it needs at least " +
                         std::to_string(kMinFirstSectionBlocks) +
                         ", or the battle changes section on its very first tile");
        }
        const int melody = totalTicks(builder.GetTouchCells());
        const int accompaniment = totalTicks(builder.GetAccompanyCells());
        if (builder.GetAccompanyCells().empty()) {
            addIssue(song, false, section.line, section.accompanyColumns.front(),
                     "Accompany: the section has no accompaniment");
        } else if (accompaniment != melody) {
            addIssue(song, true, section.line, section.accompanyColumns.front(),
                     "Accompany: lasts " + beatsText(accompaniment) + " where Touch lasts " + beatsText(melody) +
                         (accompaniment > melody ? ": what follows the melody's end never sounds"
                                                 : ": the melody's end plays unaccompanied") +
                         "; make both parts equally long");
        }
        // Groups and double tiles are drawn one row high and big tiles two, whatever their
        // notes last: a mark of another length drifts the music off the scrolling.
        const std::vector<KMusicCell*>& cells = builder.GetTouchCells();
        for (const ScoreMark& mark : touchShape.marks) {
            // A mark that never closed has end 0 and drops out here, and the test against
            // cells.size() keeps the loop below inside the vector. Nested marks are left out, as
            // the check measures only marks that stand on their own.
            if (mark.nested || mark.end <= mark.start || mark.end > cells.size()) continue;
            // Marks of types 1 and 6 get 0 rows and are skipped. With 32 ticks to a row a big tile
            // should last 64; one of 48 ticks is reported as lasting 1.5 beats against 2.
            const int rows = mark.type == 3 ? 2 : (mark.type == 2 || mark.type == 5) ? 1 : 0;
            if (rows == 0) continue;
            int ticks = 0;
            for (unsigned i = mark.start; i < mark.end; ++i) ticks += cells[i]->GetTime();
            if (ticks != rows * rowTicks) {
                const size_t at = std::min(mark.offset, section.touchColumns.size() - 1);
                addIssue(song, false, section.line, section.touchColumns[at],
                         "Touch: the " + std::string(mark.type == 3 ? "big tile" : mark.type == 5 ? "double tile" : "group") +
                             " lasts " + beatsText(ticks) + " but is drawn " + (rows == 2 ? "two rows" : "one row") +
                             " high (" + beatsText(rows * rowTicks) + "): the music drifts from the scrolling");
            }
        }
        // seconds goes in as the start time of this section and then grows by its length, which
        // keeps starts in rising order across sections. The window search below needs that order.
        seconds += sectionRows(builder, section.bpm, seconds, starts);
    }
    if (!measured || starts.empty()) return;

    SongDifficulty& d = song.difficulty;
    d.rows = static_cast<int>(starts.size());
    d.seconds = seconds;
    d.meanRowsPerSecond = seconds > 0.0 ? d.rows / seconds : 0.0;
    // A song shorter than the window is measured over its own length, so its rate is not watered
    // down by silence after the end.
    const double window = std::min(kBusyWindowSeconds, seconds);
    size_t most = 0;
    // For each tile taken as the window's start, last moves on to the first tile outside it.
    // Starts rise, so last never has to go back and the search takes one pass. The end is
    // exclusive: with tiles at 0, 1, 2, 3, 4 and 5 s and a window of 5 s, the first window holds
    // five, or 1 tile a second.
    for (size_t first = 0, last = 0; first < starts.size(); ++first) {
        while (last < starts.size() && starts[last] < starts[first] + window) ++last;
        most = std::max(most, last - first);
    }
    d.busiestRowsPerSecond = window > 0.0 ? static_cast<double>(most) / window : 0.0;
    d.grade = difficultyGrade(d.busiestRowsPerSecond);
}

bool readTable(const std::string& path, std::string& text, SongSource& out) {
    std::string error;
    if (eng::readRegularFile(path, eng::kTableFileLimit, text, &error) != eng::FileReadStatus::Ok) {
        addIssue(out, true, 0, 0, "cannot read the file" + (error.empty() ? std::string() : ": " + error));
        return false;
    }
    return true;
}

bool readHeader(SongSource& out, const std::vector<Row>& rows, std::map<std::string, size_t>& columnOf) {
    // Blank lines were dropped by splitTable, so a file of nothing else counts as empty too, and
    // the header is the first line that holds a field.
    if (rows.empty()) {
        addIssue(out, true, 0, 0, "the file is empty: its first line names the columns, Id,TID,BPM,Name,Touch,"
                                  "Accompany,Desc,BaseBeats,AniID,BridgeAniID");
        return false;
    }
    // Reports each repeated or missing column before giving up. Names must match exactly, in case
    // and spaces. Further columns are allowed, but the rows then have to carry them as well,
    // because readSection compares field counts.
    const Row& header = rows.front();
    bool ok = true;
    for (size_t i = 0; i < header.fields.size(); ++i) {
        // A name given twice would leave the rows one field longer than the columns the header
        // names, and a field looked up by name could lie past the end of a row.
        if (!columnOf.emplace(header.fields[i].text, i).second) {
            addIssue(out, true, header.line, header.fields[i].start,
                     "the header names the column \"" + header.fields[i].text + "\" twice; name each column once");
            ok = false;
        }
    }
    for (const char* column : kColumns) {
        if (!columnOf.count(column)) {
            addIssue(out, true, header.line, 0, std::string("the header has no column \"") + column +
                                                    "\"; it names Id,TID,BPM,Name,Touch,Accompany,Desc,BaseBeats,"
                                                    "AniID,BridgeAniID");
            ok = false;
        }
    }
    return ok;
}

void finish(SongSource& out) {
    // The song takes its name from the last section in the list. The sort has to come after
    // checkMusic, which appends its findings behind those of the rows; being stable, it keeps
    // issues at the same position in the order they were found.
    if (!out.sections.empty()) out.name = out.sections.back().name;
    checkMusic(out);
    // In file order, as an author reads them; the file's own problems first.
    std::stable_sort(out.issues.begin(), out.issues.end(), [](const SongIssue& a, const SongIssue& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
}

}  // namespace

const char* difficultyGrade(double busiest) {
    // Each limit belongs to the grade above it: 3.5 tiles a second is already "normal" and 6.5 is
    // "expert".
    if (busiest < 3.5) return "easy";
    if (busiest < 4.5) return "normal";
    if (busiest < 6.5) return "hard";
    return "expert";
}

bool findSongFile(const std::string& path, std::string& file, std::string& error) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(path, ec);
    if (ec || !std::filesystem::exists(status)) {
        error = path + ": no such file or folder";
        return false;
    }
    if (!std::filesystem::is_directory(status)) {
        // A path that is not a folder is taken as it stands, whatever its extension; the .csv rule
        // applies only to the search in a folder.
        file = path;
        return true;
    }
    std::vector<std::string> found;
    // Looks at the folder itself, not at those inside it. If it cannot be opened, the iterator
    // starts at its end and the result is the "holds no song file" error.
    for (const auto& entry : std::filesystem::directory_iterator(path, ec)) {
        if (entry.path().extension() == ".csv" && entry.is_regular_file(ec)) found.push_back(entry.path().string());
    }
    if (found.size() == 1) {
        file = found.front();
        return true;
    }
    error = path + (found.empty() ? ": the folder holds no song file (a .csv file)"
                                  : ": the folder holds " + std::to_string(found.size()) +
                                        " .csv files; keep one song file per folder");
    return false;
}

bool loadSongFile(const std::string& path, SongSource& out) {
    out = SongSource();
    out.file = path;
    std::string file, error;
    if (!findSongFile(path, file, error)) {
        // findSongFile starts its message with the path and ": ", and format prints the file as
        // well, so that prefix is cut off. For the path "songs/a" nine characters go, which leaves
        // "no such file or folder".
        out.issues.push_back({true, path, 0, 0, error.substr(std::min(error.size(), path.size() + 2))});
        return false;
    }
    // From here on the issues name the file that was found, not the folder that was asked for.
    out.file = file;
    std::string text;
    if (!readTable(file, text, out)) return false;
    const std::vector<Row> rows = splitTable(text);
    std::map<std::string, size_t> columnOf;
    if (!readHeader(out, rows, columnOf)) return false;
    // -1 means that no row has been accepted yet. Only rows that read without error set these two,
    // so a bad row does not decide which song or order the later ones are held to.
    int song = -1;
    int lastSection = 0;
    for (size_t i = 1; i < rows.size(); ++i) {
        SongSection section;
        // A row with a bad field stays, so the first row is still the first section.
        if (!readSection(out, rows[i], columnOf, section)) {
            section.fieldsOk = false;
            section.line = rows[i].line;
            out.sections.push_back(std::move(section));
            continue;
        }
        // After 1203, a row 1205 is accepted since gaps are allowed, a second 1203 fails the order
        // check and 1301 fails the song check. A row refused by either check is dropped, so its
        // scores are not looked at.
        const int m = section.id / 100, k = section.id % 100;
        const int column = rows[i].fields.front().start;
        if (song >= 0 && m != song) {
            addIssue(out, true, rows[i].line, column,
                     "Id: every section of a song file has the same song number (" + std::to_string(song) +
                         "xx), found " + std::to_string(section.id));
            continue;
        }
        if (k <= lastSection) {
            addIssue(out, true, rows[i].line, column,
                     "Id: sections are listed in order, each numbered above the one before (" +
                         std::to_string(song * 100 + lastSection) + "), found " + std::to_string(section.id));
            continue;
        }
        song = m;
        lastSection = k;
        out.sections.push_back(std::move(section));
    }
    // Says this only when nothing else explains the empty list.
    if (out.sections.empty() && out.errorCount() == 0)
        addIssue(out, true, 0, 0, "the file holds no section: add a row under the header for each section");
    finish(out);
    return out.playable();
}

bool loadSongFromTable(const std::string& tableFile, int song, SongSource& out) {
    out = SongSource();
    out.file = tableFile;
    std::string text;
    if (!readTable(tableFile, text, out)) return false;
    const std::vector<Row> rows = splitTable(text);
    std::map<std::string, size_t> columnOf;
    if (!readHeader(out, rows, columnOf)) return false;
    const size_t idColumn = columnOf.at("Id");
    // The game looks rows up by key; the first row of a key is the one it plays.
    std::map<int, const Row*> byKey;
    for (size_t i = 1; i < rows.size(); ++i) {
        // Rows without a readable Id, and those of other songs, are passed over without an issue:
        // the table holds many songs and only the one asked for is judged.
        if (idColumn >= rows[i].fields.size()) continue;
        long id = 0;
        if (!wholeNumber(rows[i].fields[idColumn].text, &id) || id / 100 != song) continue;
        // emplace leaves an existing key alone, which is what makes the first row win. The
        // pointers stay good because rows is const and outlives the map.
        byKey.emplace(static_cast<int>(id), &rows[i]);
    }
    // Goes by section number, not by place in the file, so sections come out in playing order even
    // when the table lists them otherwise. Missing numbers are skipped.
    for (int k = 1; k <= CMusicDeduce::kMaxSections; ++k) {
        auto it = byKey.find(song * 100 + k);
        if (it == byKey.end()) continue;
        SongSection section;
        section.fieldsOk = readSection(out, *it->second, columnOf, section);
        section.line = it->second->line;
        out.sections.push_back(std::move(section));
    }
    if (byKey.empty())
        addIssue(out, true, 0, 0, "no section of song " + std::to_string(song) + " (rows " + std::to_string(song * 100 + 1) +
                                      " to " + std::to_string(song * 100 + CMusicDeduce::kMaxSections) + ")");
    finish(out);
    return out.playable();
}

bool checkLevelTable(const std::string& levelFile, const std::string& musicFile, std::vector<SongIssue>& issues) {
    // Serves only as a holder for the file name and issues, so that readTable and addIssue can be
    // used. The issues are appended to the caller's list at the end, and the result counts just
    // the errors found here.
    SongSource levels;
    levels.file = levelFile;
    std::string text;
    bool ok = readTable(levelFile, text, levels);
    const std::vector<Row> rows = ok ? splitTable(text) : std::vector<Row>();
    std::map<std::string, size_t> columnOf;
    if (!rows.empty())
        for (size_t i = 0; i < rows.front().fields.size(); ++i) columnOf.emplace(rows.front().fields[i].text, i);
    for (const char* column : {"Id", "StarOne", "StarTwo", "StarThree"}) {
        // ok turns false at the first missing column, so only that one is reported and the rows
        // are not read; at() in the field lookup below cannot throw for these four names.
        if (ok && !columnOf.count(column)) {
            addIssue(levels, true, rows.empty() ? 0 : rows.front().line, 0,
                     std::string("the header has no column \"") + column + "\"");
            ok = false;
        }
    }
    for (size_t i = 1; ok && i < rows.size(); ++i) {
        const Row& row = rows[i];
        auto field = [&](const char* name) -> const Field* {
            const size_t at = columnOf.at(name);
            return at < row.fields.size() ? &row.fields[at] : nullptr;
        };
        auto number = [&](const char* name, long* out) {
            const Field* f = field(name);
            if (f && wholeNumber(f->text, out)) return true;
            addIssue(levels, true, row.line, f ? f->start : 0,
                     std::string(name) + ": expected a whole number, found " + quotedText(f ? f->text : ""));
            return false;
        };
        long id = 0, one = 0, two = 0, three = 0;
        if (number("Id", &id)) {
            SongSource song;
            // A level's Id is also its song's number: level 3 needs rows from 301 to 314. The
            // music table is read afresh for each level.
            loadSongFromTable(musicFile, static_cast<int>(id), song);
            if (song.sections.empty()) {
                addIssue(levels, true, row.line, field("Id")->start,
                         "Id: level " + std::to_string(id) + " plays song " + std::to_string(id) + ", which has no section in " +
                             musicFile + " (rows " + std::to_string(id * 100 + 1) + " to " + std::to_string(id * 100 + 14) + ")");
            } else if (song.errorCount() > 0) {
                // The song's errors are folded into one issue at the level's row, with their count
                // and the first in full. field("Id") cannot be null here, since number has just
                // read it.
                addIssue(levels, true, row.line, field("Id")->start,
                         "Id: level " + std::to_string(id) + " plays song " + std::to_string(id) + ", which has " +
                             std::to_string(song.errorCount()) + " error(s); the first: " + song.firstError()->format());
            }
        }
        // Stops at the first number that cannot be read, so the order is compared only when the
        // three are known. Equal values pass, as in 1, 1, 2, while 2, 1, 3 is reported.
        if (number("StarOne", &one) && number("StarTwo", &two) && number("StarThree", &three) &&
            !(one >= 1 && one <= two && two <= three))
            addIssue(levels, true, row.line, field("StarOne")->start,
                     "StarOne, StarTwo, StarThree: expected passes from 1 up that do not fall, found " + std::to_string(one) +
                         ", " + std::to_string(two) + ", " + std::to_string(three));
    }
    issues.insert(issues.end(), levels.issues.begin(), levels.issues.end());
    return levels.errorCount() == 0;
}

// ---- [build] -----------------------------------------------------------------------------

std::unique_ptr<CMusicDeduce> buildSong(const SongSource& source, int song, int firstSection, double speed) {
    auto deduce = std::make_unique<CMusicDeduce>();
    // firstSection is a place in the list counted from 1, not the number in the Id: with sections
    // 1, 2 and 5, a value of 3 starts at section 5. Values below 1 start at the first, and one
    // past the end adds nothing, which leads to the null result below.
    for (size_t i = static_cast<size_t>(std::max(firstSection, 1)) - 1; i < source.sections.size(); ++i) {
        const SongSection& s = source.sections[i];
        // speed scales the tempo, rounded to a whole number: 120 at 1.25 gives 150. The floor of 1
        // keeps a slow song at a small speed from rounding to 0.
        const int bpm = std::max(1, static_cast<int>(std::lround(s.bpm * speed)));
        // The key is made from the caller's song number and the section's last two digits, so a
        // file with Id 1203 built as song 7 gets 703.
        deduce->AddSection(song * 100 + s.id % 100, bpm, s.name, s.touch, s.accompany, s.baseBeats, s.aniId, s.bridgeAniId);
    }
    if (deduce->GetMusicBuilders().empty()) return nullptr;
    return deduce;
}
