// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz-tool pack / unpack / table: build and check the game's data files exactly as the
// game reads them.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "Game/DB/CSV/CSVFile.h"
#include "Game/DB/CSV/PackFile.h"
#include "engine/platform/FileUtil.h"
#include "tools/tool/ToolCommand.h"
#include "tools/tool/ToolInput.h"

namespace fs = std::filesystem;

namespace tool {
namespace {

// Packs a file, unpacks one, or looks up a table row, using the game's own pack and CSV code.
// runPack and runUnpack are opposite directions of the same conversion, both bounded by
// kPackMaxSize. runTable gives the file utility a writable folder, opens the table through CSVFile
// and prints the header and the matching row as JSON. All three return 0 on success, 1 when the
// work fails and 2 on wrong usage, and the registrars at the end make them available as commands.
int runPack(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: noteblitz-tool pack IN OUT\n");
        return 2;
    }
    // The size is checked before reading: a pack holds at most kPackMaxSize bytes.
    std::string text, error;
    if (!readToolInput(args[0], static_cast<size_t>(kPackMaxSize), text, error)) {
        std::fprintf(stderr, "noteblitz-tool pack: %s (a pack holds at most %d bytes)\n", error.c_str(), kPackMaxSize);
        return 1;
    }
    // The text string serves only as a byte container, so zero bytes survive the copy into the
    // type the packer takes.
    const std::vector<uint8_t> content(text.begin(), text.end());
    std::vector<uint8_t> packed = makePackData(content.data(), content.size());
    // An empty result is the packer's sign of failure, and stopping here keeps an existing output
    // file from being replaced.
    if (packed.empty()) {
        std::fprintf(stderr, "noteblitz-tool pack: compression failed for %s\n", args[0].c_str());
        return 1;
    }
    if (writePackFile(args[1], packed.data(), static_cast<int>(packed.size())) != 0) {
        std::fprintf(stderr, "noteblitz-tool pack: cannot write %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}

// Unpacks completely into memory before it touches OUT, so a file that does not unpack leaves an
// earlier output as it was.
int runUnpack(const std::vector<std::string>& args) {
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: noteblitz-tool unpack IN OUT\n");
        return 2;
    }
    // readPackFile is not told how large the buffer is, so it is allocated at the full pack limit
    // instead of being sized from the input. If that limit changes, this follows through the
    // constant.
    std::vector<unsigned char> out(static_cast<size_t>(kPackMaxSize));
    int length = 0;
    // An absolute path keeps the file utility from looking IN up among the resource paths.
    std::error_code ec;
    std::string in = fs::absolute(args[0], ec).string();
    // If the absolute path could not be formed, the argument is tried as it was typed.
    int status = readPackFile(ec ? args[0] : in, out.data(), length);
    if (status != 0) {
        std::fprintf(stderr, "noteblitz-tool unpack: %s does not unpack (zlib status %d)\n",
                     args[0].c_str(), status);
        return 1;
    }
    std::ofstream o(args[1], std::ios::binary | std::ios::trunc);
    o.write(reinterpret_cast<const char*>(out.data()), length);
    // One test covers opening, writing and flushing, because a stream keeps its failed state
    // through the later calls. Without the flush, an error on buffered bytes would show up only in
    // the destructor, where it goes unnoticed.
    if (!o.flush()) {
        std::fprintf(stderr, "noteblitz-tool unpack: cannot write %s\n", args[1].c_str());
        return 1;
    }
    return 0;
}

void writeStrings(rapidjson::Writer<rapidjson::StringBuffer>& w, const ROWVEC& row) {
    w.StartArray();
    for (const std::string& s : row) w.String(s.c_str(), static_cast<rapidjson::SizeType>(s.size()));
    w.EndArray();
}

int runTable(const std::vector<std::string>& argsIn) {
    // A copy is needed because the option is erased from it. With --home d f c v, five arguments
    // shrink to the three that are checked next; --home is recognised only in first place.
    std::vector<std::string> args = argsIn;
    std::string home;
    if (args.size() >= 2 && args[0] == "--home") {
        home = args[1];
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: noteblitz-tool table [--home DIR] FILE COLUMN VALUE\n");
        return 2;
    }
    // Stays empty when the user names a home, which is how the cleanup at the end knows not to
    // delete that folder.
    std::string tempHome;
    if (home.empty()) {
        std::string tmpl = (fs::temp_directory_path() / "noteblitz-table-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs the string's own writable
        // buffer, and tmpl then holds the real folder name.
        if (!mkdtemp(tmpl.data())) {
            std::fprintf(stderr, "noteblitz-tool table: cannot create a temporary directory\n");
            return 1;
        }
        home = tempHome = tmpl;
    } else if (!eng::FileUtil::createDirectory(home)) {
        std::fprintf(stderr, "noteblitz-tool table: cannot create %s\n", home.c_str());
        return 1;
    }
    // Set before the table is opened, so that files placed under the writable path during the
    // lookup go to the chosen home.
    eng::FileUtil::instance().setWritablePath(home);

    // A file that exists from here is taken as given; anything else is looked up like a game
    // resource ("res/DB/level.csv").
    std::string file = args[0];
    std::error_code ec;
    if (fs::exists(file, ec)) file = fs::absolute(file, ec).string();

    int status = 0;
    {
        // The inner block destroys the table before the temporary folder is removed, so nothing it
        // holds outlives that folder.
        CSVFile table;
        if (!table.Open(true, file, "", true)) {
            std::fprintf(stderr, "noteblitz-tool table: cannot open %s\n", args[0].c_str());
            status = 1;
        } else {
            // A negative row means no match. That is not a failure: the header and the row number
            // are still printed, fields is left out, and the status stays 0, so scripts must test
            // row.
            int row = table.CSVFindRow(args[1], args[2]);
            rapidjson::StringBuffer buffer;
            rapidjson::Writer<rapidjson::StringBuffer> w(buffer);
            w.StartObject();
            w.Key("header");
            writeStrings(w, table.header());
            w.Key("row");
            w.Int(row);
            if (row >= 0) {
                w.Key("fields");
                writeStrings(w, table.CSVGetRow(row));
            }
            w.EndObject();
            std::printf("%s\n", buffer.GetString());
        }
    }
    // Passing ec keeps a failed removal from throwing, and the status of the lookup is returned
    // regardless.
    if (!tempHome.empty()) fs::remove_all(tempHome, ec);
    return status;
}

// Each registrar ties a command name, its usage line and its summary to the function that runs it,
// during static initialisation.
const ToolCommandRegistrar packCommand({"pack", "pack IN OUT", "make a pack file (zlib, bytes reversed)", runPack});
const ToolCommandRegistrar unpackCommand({"unpack", "unpack IN OUT", "unpack a pack file as the game does", runUnpack});
const ToolCommandRegistrar tableCommand({"table", "table [--home DIR] FILE COLUMN VALUE",
                                         "the first row of a game table whose COLUMN equals VALUE, as JSON",
                                         runTable});

}  // namespace
}  // namespace tool
