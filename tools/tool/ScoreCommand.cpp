// noteblitz-tool score: what one score text parses into, for song authors.
#include <cstdio>
#include <string>
#include <vector>

#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/KMusicMark.h"
#include "engine/base/Log.h"
#include "tools/tool/MusicJson.h"
#include "tools/tool/ToolCommand.h"
#include "tools/tool/ToolInput.h"

namespace tool {
namespace {

// A whole song's score is a few kilobytes; this leaves room for any a table can hold.
constexpr size_t kMaxScoreBytes = 4u << 20;

int runScore(const std::vector<std::string>& args) {
    // TEXT itself, --file FILE, or "-" for standard input (a shell caps an argument at 128 KB).
    std::string text;
    if (args.size() == 1 && args[0] != "-" && args[0] != "--file") {
        text = args[0];
    } else if ((args.size() == 1 && args[0] == "-") || (args.size() == 2 && args[0] == "--file")) {
        std::string error;
        if (!readToolInput(args.size() == 1 ? "-" : args[1], kMaxScoreBytes, text, error)) {
            std::fprintf(stderr, "noteblitz-tool score: %s\n", error.c_str());
            return 1;
        }
    } else {
        std::fprintf(stderr, "usage: noteblitz-tool score TEXT | --file FILE | -\n");
        return 2;
    }
    // The parser's debug line would repeat the error the JSON already carries.
    eng::setLogLevel(eng::LogLevel::Warn);

    std::vector<KMusicCell*> cells;
    std::vector<KMusicMark*> marks;
    std::string error;
    const bool ok = KMusicBlockBuilder::parseMusicCells(text, cells, marks, &error);

    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("ok");
    w.Bool(ok);
    if (!ok) {
        w.Key("error");
        w.String(error.c_str(), static_cast<rapidjson::SizeType>(error.size()));
    } else {
        w.Key("cells");
        w.StartArray();
        for (const KMusicCell* cell : cells) {
            w.StartObject();
            writeCellMembers(w, *cell);
            w.EndObject();
        }
        w.EndArray();
        w.Key("marks");
        w.StartArray();
        for (const KMusicMark* mark : marks) {
            w.StartObject();
            w.Key("type");
            w.Int(mark->GetMarkType());
            w.Key("start");
            w.Uint(mark->GetStartPos());
            w.Key("end");
            w.Uint(mark->GetEndPos());
            w.EndObject();
        }
        w.EndArray();
    }
    w.EndObject();
    printJson(buffer);

    KMusicBlockBuilder::releaseCells(cells);
    KMusicBlockBuilder::releaseMarks(marks);
    return ok ? 0 : 1;
}

const ToolCommandRegistrar registrar({"score", "score TEXT | --file FILE | -",
                                      "parse one score text and print its cells and marks as JSON",
                                      runScore});

}  // namespace
}  // namespace tool
