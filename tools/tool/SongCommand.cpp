// noteblitz-tool song [--res DIR] NUMBER: how one song of the music table is cut into blocks,
// section by section, and whether every section's score parses.
#include <cstdio>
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
#include "Game/DB/CSV/CDataManager.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "tools/tool/MusicJson.h"
#include "tools/tool/ToolCommand.h"
#include "tools/tool/ToolInput.h"

namespace tool {
namespace {

// The length is passed along, so a name or message with a zero byte inside is written whole
// instead of ending there.
void writeString(JsonWriter& w, const std::string& s) {
    w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
}

// Writes one section as an object. The touch cells go out before the blocks, because a block
// refers to its cells by their position in the touch_cells array.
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

    // Position of each touch cell in the touch_cells array, keyed by pointer. The size is read
    // before the new key is inserted (C++17 evaluates the right side of an assignment first), so
    // the first cell gets 0 and the second 1. The numbers match the array only while no pointer
    // occurs twice in the list.
    std::unordered_map<const KMusicCell*, int> indexOf;
    w.Key("touch_cells");
    w.StartArray();
    for (const KMusicCell* cell : b.GetTouchCells()) {
        indexOf[cell] = static_cast<int>(indexOf.size());
        w.StartObject();
        writeCellMembers(w, *cell);
        w.Key("attached");
        w.StartArray();
        // Attached cells are nested under their parent and get no entry in indexOf, so a block
        // can't refer to them by number.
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
    int id = 0;
    for (const KMusicBlock* block : b.GetBlocks()) {
        w.StartObject();
        w.Key("id");
        // Blocks are numbered from 1 in list order, unlike the cell indexes, which start at 0.
        w.Int(++id);
        w.Key("time");
        w.Int(block->GetBlockTime());
        w.Key("mark");
        // A block without a mark gets an explicit null, so the key is present in every block.
        if (block->GetMark())
            w.Int(block->GetMark()->GetMarkType());
        else
            w.Null();
        w.Key("stop");
        w.Bool(block->CheckStopMark());
        w.Key("cells");
        w.StartArray();
        // at() throws if a block holds a cell that is not among the touch cells; operator[] would
        // quietly insert it and print 0.
        for (const KMusicCell* cell : block->GetCells()) w.Int(indexOf.at(cell));
        w.EndArray();
        w.Key("accompany");
        w.StartArray();
        // Accompany cells are written out in full rather than as indexes, with a delay_time of
        // their own.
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

// Prints the failure as JSON on the same path as a result and returns exit status 1, so callers
// can return it directly. A negative song leaves the key out; 0 counts as a song number and is
// printed.
int fail(const std::string& message, int song = -1) {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("ok");
    w.Bool(false);
    if (song >= 0) {
        w.Key("song");
        w.Int(song);
    }
    w.Key("error");
    writeString(w, message);
    w.EndObject();
    printJson(buffer);
    return 1;
}

// Takes digits only: a sign, a space or an empty string is refused, and out is then left as it
// was. Seven digits give at most 9999999, which fits an int, so atoi can't overflow. Leading zeros
// are accepted: "007" gives 7.
bool parseSongNumber(const std::string& text, int* out) {
    if (text.empty() || text.size() > 7) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *out = std::atoi(text.c_str());
    return true;
}

// A scratch writable directory, so that opening the table (which copies it there first) never
// touches the player's data. Removed when the command ends.
struct ScratchDir {
    // Empty when the directory could not be made; the destructor then removes nothing.
    std::string path;
    ScratchDir() {
        std::error_code ec;
        std::string pattern = (std::filesystem::temp_directory_path(ec) / "noteblitz-song-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so it needs a writable, zero-terminated copy
        // of the pattern.
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) path = buf.data();
    }
    ~ScratchDir() {
        // A failed removal is ignored: the error goes into ec instead of being thrown out of the
        // destructor.
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

// Exit status is 2 for wrong arguments, with usage on stderr, 1 for a failure reported as JSON,
// and 0 once the song is printed.
int runSong(const std::vector<std::string>& args) {
    std::string root = defaultResourceRoot();
    std::string number;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--res" && i + 1 < args.size()) {
            root = args[++i];
        } else if (number.empty() && args[i].rfind("--", 0) != 0) {
            number = args[i];
        } else {
            // Clearing the number makes the parse below fail, so every bad argument list ends in
            // the usage text. "12 13" comes here at the second number, and so does "--res" with no
            // directory after it.
            number.clear();
            break;
        }
    }
    int song = 0;
    if (!parseSongNumber(number, &song)) {
        std::fprintf(stderr, "usage: noteblitz-tool song [--res DIR] NUMBER\n");
        return 2;
    }
    // Parse failures are in the JSON; table and file chatter would only bury them.
    eng::setLogLevel(eng::LogLevel::Warn);

    // Declared ahead of everything that uses the directory, so it is destroyed last and on every
    // return path.
    ScratchDir scratch;
    if (scratch.path.empty()) return fail("cannot create a scratch directory", song);
    eng::FileUtil& files = eng::FileUtil::instance();
    files.setResourceRoot(root);
    files.addSearchPath("res");
    // The root, search path and writable path must all be in place before LoadData opens the
    // table.
    files.setWritablePath(scratch.path);

    CDataManager* data = CDataManager::GetInstance();
    if (!data->LoadData(DB_MUSIC, "music.csv"))
        return fail("music table not found: " + eng::joinPath(root, "res/DB/music.csv"), song);

    int status = 0;
    {
        // The inner scope ends the life of deduce, and with it the use of the builder pointers,
        // before the table is unloaded.
        CMusicDeduce deduce;
        deduce.ParseMusic(song);
        eng::AutoreleasePool::current().drain();
        const std::vector<KMusicBlockBuilder*> builders = deduce.GetMusicBuilders();

        // Only the first failing section is reported, and it replaces the whole result: if
        // sections 2 and 3 both fail, the output names section 2 and no blocks are printed.
        std::string firstError;
        for (const KMusicBlockBuilder* b : builders) {
            if (!b->GetParseError().empty() && firstError.empty())
                firstError = "section " + std::to_string(b->getID()) + ": " + b->GetParseError();
        }
        // An empty list has no parse error to find, so it is tested by itself; otherwise it would
        // pass as a song with an empty builders array.
        if (builders.empty()) {
            status = fail("no sections for song " + std::to_string(song), song);
        } else if (!firstError.empty()) {
            status = fail(firstError, song);
        } else {
            rapidjson::StringBuffer buffer;
            JsonWriter w(buffer);
            w.StartObject();
            w.Key("song");
            w.Int(song);
            w.Key("name");
            writeString(w, deduce.GetMusicName());
            w.Key("builders");
            w.StartArray();
            for (const KMusicBlockBuilder* b : builders) writeBuilder(w, *b);
            w.EndArray();
            w.EndObject();
            printJson(buffer);
        }
    }
    // This has to come before the return, while scratch still exists.
    data->UnloadData(DB_MUSIC);  // the table's copy lives in the scratch directory
    return status;
}

const ToolCommandRegistrar registrar(
    {"song", "song [--res DIR] NUMBER",
     "build one song of the music table and print its sections and blocks as JSON", runSong});

}  // namespace
}  // namespace tool
