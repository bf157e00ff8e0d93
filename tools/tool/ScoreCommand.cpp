// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz-tool score: what one score text parses into, for song authors.
#include <cstdio>
#include <string>
#include <vector>

#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicCell.h"
#include "Game/Core/music/KMusicMark.h"
#include "Game/Core/music/ScoreCheck.h"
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
    std::string where = "score";   // the name positions are given under
    if (args.size() == 1 && args[0] != "-" && args[0] != "--file") {
        text = args[0];
    } else if ((args.size() == 1 && args[0] == "-") || (args.size() == 2 && args[0] == "--file")) {
        where = args.size() == 1 ? "<stdin>" : args[1];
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
    const bool parsed = KMusicBlockBuilder::parseMusicCells(text, cells, marks, &error);
    std::vector<ScoreIssue> issues;
    const bool strict = checkScore(text, issues);
    std::vector<std::string> lines;
    for (const ScoreIssue& issue : issues) {
        int line = 0, column = 0;
        scoreLineColumn(text, issue.offset, &line, &column);
        lines.push_back(where + ":" + std::to_string(line) + ":" + std::to_string(column) +
                        (issue.error ? ": error: " : ": warning: ") + issue.message);
        std::fprintf(stderr, "%s\n", lines.back().c_str());
    }
    // The strict reading finds every failure of the game's parser, and more; its first error
    // is the one to show. Should it ever pass what the parser refuses, the parser's word holds.
    if (!parsed && strict) lines.push_back(where + ": error: " + error);
    const bool ok = parsed && strict;
    if (!ok) {
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(": error: ") != std::string::npos) {
                error = lines[i];
                break;
            }
        }
    }

    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("ok");
    w.Bool(ok);
    if (!ok) {
        w.Key("error");
        w.String(error.c_str(), static_cast<rapidjson::SizeType>(error.size()));
    }
    w.Key("issues");
    w.StartArray();
    for (const std::string& line : lines) w.String(line.c_str(), static_cast<rapidjson::SizeType>(line.size()));
    w.EndArray();
    if (parsed) {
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
