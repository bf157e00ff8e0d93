// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz-tool preview FILE|FOLDER|NUMBER --out DIR: the song's tiles as pictures, one strip a
// section, drawn from the same blocks the battle plays, without playing it; and an index.html
// that shows the strips side by side with the song's difficulty, for a review or a web page.
//
// A strip reads from the bottom up, as the board scrolls. Its height in rows follows the
// blocks: a long tile is as many rows as it lasts, a big tile two, a group and a double tile
// one, and a short note a short row. The columns are the preview's own (the battle picks its
// columns as it goes), chosen so that no tile repeats the column of the one before.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "Game/Core/music/CMusicDeduce.h"
#include "Game/Core/music/KMusicBlock.h"
#include "Game/Core/music/KMusicBlockBuilder.h"
#include "Game/Core/music/KMusicMark.h"
#include "Game/Core/music/SongSource.h"
#include "engine/base/AutoreleasePool.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/render/Image.h"
#include "tools/tool/MusicJson.h"
#include "tools/tool/ToolCommand.h"
#include "tools/tool/ToolInput.h"

namespace tool {
namespace {

// Loads one song, builds its sections and saves a PNG for each, then an HTML page and a JSON
// summary on stdout. runPreview drives it: drawStrip asks layOut for the tiles of a section in
// rows, turns rows into pixels and paints them with fill. Strips are saved before writeIndex runs,
// because the page lists just those that could be written. Messages go to stderr, so a run that
// draws leaves stdout to the JSON.
constexpr int kColumns = 4;
constexpr int kCell = 48;          // pixels per column and per row
constexpr int kMargin = 8;
constexpr int kMaxHeight = 16384;  // a strip taller than this is cut (and says so)

struct Rgb {
    uint8_t r, g, b;
};
const Rgb kBoard{250, 250, 252}, kGrid{210, 212, 222}, kSingle{28, 28, 36}, kLong{24, 44, 120},
    kHeld{40, 110, 70}, kGroup{110, 50, 150}, kDouble{20, 120, 130}, kBig{220, 120, 20}, kMarkLine{255, 255, 255},
    kBack{60, 60, 80};

// Paints the part of the rectangle that lies inside the image and ignores the rest, so negative or
// overlong values are allowed. drawStrip needs this for tiles that rise above the top edge of a
// cut strip.
void fill(eng::Image& img, int x0, int y0, int w, int h, Rgb c) {
    for (int y = std::max(0, y0); y < std::min(img.height, y0 + h); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x0 + w); ++x) {
            uint8_t* p = &img.rgba[(static_cast<size_t>(y) * static_cast<size_t>(img.width) + static_cast<size_t>(x)) * 4];
            p[0] = c.r;
            p[1] = c.g;
            p[2] = c.b;
            p[3] = 255;
        }
}

// Positions and heights are in rows, and drawStrip multiplies them by kCell. Bit c of lattice
// stands for column c, so a value of 5 covers columns 0 and 2.
struct Tile {
    double bottom = 0;   // rows from the strip's start
    double height = 1;
    unsigned lattice = 0;   // columns, one bit each
    Rgb color = kSingle;
    int marks = 0;          // dots on the tile: taps of a big tile, notes of a group
};

// Steps the caller's state and takes a column from 0 to 3 out of its upper bits; the low bits of
// such a generator repeat in short cycles. The arithmetic is unsigned, so overflow wraps.
int popNext(unsigned& state) {
    state = state * 1103515245u + 12345u;
    return static_cast<int>((state >> 16) % kColumns);
}

// Stacks the blocks in order, with "at" as the running height, and hands the total out through
// rows, which must not be null. The state starts from the builder's ID, so the same ID and blocks
// give the same picture on every run.
std::vector<Tile> layOut(const KMusicBlockBuilder& builder, double* rows) {
    // The block time that makes one row. Base beats of 0.5 give 16, so a block time of 40 is 2.5
    // rows. The lower bound of 1 keeps the division below from a zero divisor.
    const int rowTicks = std::max(1, static_cast<int>(builder.getBaseBeats() * 32));
    std::vector<Tile> tiles;
    unsigned state = static_cast<unsigned>(builder.getID());
    int last = -1;
    double at = 0;
    for (const KMusicBlock* block : builder.GetBlocks()) {
        const double written = static_cast<double>(block->GetBlockTime()) / rowTicks;
        const KMusicMark* mark = block->GetMark();
        const int type = mark ? mark->GetMarkType() : 0;
        Tile t;
        t.bottom = at;
        int column = popNext(state);
        // A repeated column moves one to the right, and column 3 wraps to 0. The starting value of
        // -1 matches no column, so the first draw stands.
        if (column == last) column = (column + 1) % kColumns;
        last = column;
        t.lattice = 1u << column;
        // A rest adds height but no tile, leaving bare board. It has already drawn a column by
        // now, so it counts as the previous one for the next tile.
        if (block->CheckStopMark()) {
            at += std::max(written, 0.25);   // a blank row: nothing to tap
            continue;
        }
        switch (type) {
        case KMusicMark::CELL_MARK_GROUP:
            t.height = 1;
            t.color = kGroup;
            t.marks = block->GetCellCount();
            break;
        case KMusicMark::CELL_MARK_DOUBLE: {
            t.height = 1;
            t.color = kDouble;
            // Two columns on, wrapping: 0 pairs with 2 and 3 with 1, so the halves are never side
            // by side.
            const int other = (column + 2) % kColumns;
            t.lattice |= 1u << other;
            break;
        }
        case KMusicMark::CELL_MARK_BIG:
            t.height = 2;
            t.color = kBig;
            t.marks = block->GetCellCount();
            // The neighbour to the right, except that column 3 takes column 2, since a bit past
            // the last column would not be drawn.
            t.lattice |= 1u << (column == kColumns - 1 ? column - 1 : column + 1);
            break;
        case KMusicMark::CELL_MARK_ACCOMPANY:
            t.height = std::max(written, 1.0);
            t.color = mark && (mark->GetEndPos() > mark->GetStartPos()) ? kHeld : kLong;
            break;
        default:
            // Also taken by a block without a mark. A quarter row is 12 pixels, enough for a very
            // short note to stay visible.
            t.height = std::max(written, 0.25);
            break;
        }
        tiles.push_back(t);
        at += t.height;
    }
    *rows = at;
    return tiles;
}

// Returns false when the PNG cannot be saved. cut is set either way and must not be null.
bool drawStrip(const KMusicBlockBuilder& builder, const std::string& path, bool* cut) {
    double rows = 0;
    const std::vector<Tile> tiles = layOut(builder, &rows);
    eng::Image img;
    img.width = kColumns * kCell + 2 * kMargin;
    // Ten rows want 10 * 48 + 16 = 496 pixels. The limit leaves room for 341 full rows.
    const int wanted = static_cast<int>(std::ceil(rows * kCell)) + 2 * kMargin;
    img.height = std::min(wanted, kMaxHeight);
    *cut = wanted > kMaxHeight;
    img.rgba.assign(static_cast<size_t>(img.width) * static_cast<size_t>(img.height) * 4, 0);
    // Later fills cover earlier ones, so the order is background, board, grid, tiles, dots.
    fill(img, 0, 0, img.width, img.height, kBack);
    fill(img, kMargin, kMargin, kColumns * kCell, img.height - 2 * kMargin, kBoard);
    // Row lines every base row, column lines between the columns.
    for (int r = 0; r <= static_cast<int>(rows); ++r) fill(img, kMargin, img.height - kMargin - r * kCell, kColumns * kCell, 1, kGrid);
    for (int c = 1; c < kColumns; ++c) fill(img, kMargin + c * kCell, kMargin, 1, img.height - 2 * kMargin, kGrid);
    for (const Tile& t : tiles) {
        // Image y grows downward while rows grow upward, so positions are measured from the bottom
        // edge. In a strip 496 high, the first one-row tile has its top at 496 - 8 - 48 = 440. A
        // cut strip therefore keeps the song's start and loses its end.
        const int top = img.height - kMargin - static_cast<int>(std::lround((t.bottom + t.height) * kCell));
        // Two pixels less than the full height, so that tiles stacked in one column stay apart.
        const int h = std::max(3, static_cast<int>(std::lround(t.height * kCell)) - 2);
        for (int c = 0; c < kColumns; ++c) {
            if (!(t.lattice & (1u << c))) continue;
            const int x = kMargin + c * kCell + 2;
            fill(img, x, top + 1, kCell - 4, h, t.color);
            // Eight dots, 5 pixels apart, span 38 of the tile's 44 pixels; higher counts still
            // show eight.
            for (int m = 0; m < std::min(t.marks, 8); ++m)
                fill(img, x + 4 + m * 5, top + h - 8, 3, 3, kMarkLine);
        }
    }
    return eng::savePng(img, path);
}

// strips holds bare file names, so the links are relative and the folder can be moved as a whole.
void writeIndex(const std::string& dir, const SongSource& source, const std::vector<std::string>& strips) {
    std::ofstream out(std::filesystem::path(dir) / "index.html");
    auto escape = [](const std::string& s) {
        std::string o;
        // Works character by character, so the ampersand of a replacement is not escaped again.
        // The std::string in the last branch gives the whole expression that type.
        for (char c : s) o += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
        return o;
    };
    const SongDifficulty& d = source.difficulty;
    char figures[160];
    // snprintf cuts the text at 159 characters instead of running past the array.
    std::snprintf(figures, sizeof figures, "%s: %.2f tiles/s over %.1f s, busiest 5 s %.2f tiles/s", d.grade.c_str(),
                  d.meanRowsPerSecond, d.seconds, d.busiestRowsPerSecond);
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" << escape(source.name)
        << "</title></head>\n<body style=\"font-family:sans-serif;background:#223\">\n<h1 style=\"color:#fff\">"
        << escape(source.name) << "</h1>\n<p style=\"color:#ccd\">" << escape(figures)
        << ". Read each strip from the bottom up.</p>\n<div style=\"display:flex;gap:24px;align-items:flex-end\">\n";
    for (size_t i = 0; i < strips.size(); ++i)
        out << "<figure><img src=\"" << strips[i] << "\" alt=\"section " << i + 1
            << "\"><figcaption style=\"color:#ccd\">section " << i + 1 << "</figcaption></figure>\n";
    out << "</div>\n</body></html>\n";
}

// Returns 2 for wrong arguments, 1 when the song has errors or something cannot be created or
// saved, and 0 otherwise.
int runPreview(const std::vector<std::string>& args) {
    std::string target, outDir, root;
    bool usage = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help") {
            std::printf("usage: noteblitz-tool preview [--res DIR] NUMBER|FILE|FOLDER --out DIR\n"
                        "Draws the song's tiles, one PNG strip a section (read from the bottom up), and an\n"
                        "index.html showing them with the song's difficulty. A song with errors draws nothing.\n");
            return 0;
        }
        // An option given last, without a value, fails this test and ends up as a usage error, as
        // does a second target.
        if ((a == "--out" || a == "--res") && i + 1 < args.size()) {
            (a == "--out" ? outDir : root) = args[++i];
        } else if (a.rfind("--out=", 0) == 0) {
            outDir = a.substr(6);
        } else if (a.rfind("--res=", 0) == 0) {
            root = a.substr(6);
        } else if (target.empty() && a.rfind("--", 0) != 0) {
            target = a;
        } else {
            usage = true;
        }
    }
    if (usage || target.empty() || outDir.empty()) {
        std::fprintf(stderr, "usage: noteblitz-tool preview [--res DIR] NUMBER|FILE|FOLDER --out DIR\n");
        return 2;
    }
    eng::setLogLevel(eng::LogLevel::Warn);
    SongSource source;
    // At most seven digits keeps the number within what atoi can return in an int. "12" is a table
    // number, while "./12" or an eight-digit name is taken as a path.
    const bool byNumber = !target.empty() && std::all_of(target.begin(), target.end(), ::isdigit) && target.size() <= 7;
    if (byNumber) {
        if (root.empty()) root = defaultResourceRoot();
        loadSongFromTable(eng::joinPath(root, "res/DB/music.csv"), std::atoi(target.c_str()), source);
    } else {
        loadSongFile(target, source);
    }
    for (const SongIssue& issue : source.issues) std::fprintf(stderr, "%s\n", issue.format().c_str());
    // Tested before the folder is created, so a song with errors leaves nothing on disk. Its
    // issues have been printed by then.
    if (!source.playable()) {
        std::fprintf(stderr, "noteblitz-tool preview: %s has errors; nothing drawn\n", source.file.c_str());
        return 1;
    }
    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    if (ec) {
        std::fprintf(stderr, "noteblitz-tool preview: cannot create %s: %s\n", outDir.c_str(), ec.message().c_str());
        return 1;
    }
    // A song from a file has no table number and is built under 1.
    std::unique_ptr<CMusicDeduce> deduce = buildSong(source, byNumber ? std::atoi(target.c_str()) : 1);
    eng::AutoreleasePool::current().drain();
    std::vector<std::string> strips;
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    w.StartObject();
    w.Key("name");
    w.String(source.name.c_str(), static_cast<rapidjson::SizeType>(source.name.size()));
    w.Key("strips");
    w.StartArray();
    int status = 0;
    int k = 0;
    for (const KMusicBlockBuilder* b : deduce->GetMusicBuilders()) {
        // k counts failed sections too, so a file keeps its section's number even when an earlier
        // one could not be written.
        const std::string name = "section-" + std::to_string(++k) + ".png";
        const std::string path = (std::filesystem::path(outDir) / name).string();
        bool cut = false;
        if (!drawStrip(*b, path, &cut)) {
            std::fprintf(stderr, "noteblitz-tool preview: cannot write %s\n", path.c_str());
            // One failed strip does not end the run: the others, the page and the JSON still
            // follow, and the exit code reports it.
            status = 1;
            continue;
        }
        if (cut) std::fprintf(stderr, "noteblitz-tool preview: %s is cut at %d pixels\n", path.c_str(), kMaxHeight);
        strips.push_back(name);
        // The JSON gets the path including the output folder, unlike the page.
        w.String(path.c_str(), static_cast<rapidjson::SizeType>(path.size()));
    }
    w.EndArray();
    writeIndex(outDir, source, strips);
    const std::string index = (std::filesystem::path(outDir) / "index.html").string();
    w.Key("index");
    w.String(index.c_str(), static_cast<rapidjson::SizeType>(index.size()));
    w.EndObject();
    printJson(buffer);
    return status;
}

// Constructed before main runs. The usage text has 48 characters, over the 44 of the help column,
// so printHelp puts the summary on a line below it.
const ToolCommandRegistrar registrar({"preview", "preview [--res DIR] NUMBER|FILE|FOLDER --out DIR",
                                      "draw a song's tiles as one PNG strip per section, and an index.html",
                                      runPreview});

}  // namespace
}  // namespace tool
