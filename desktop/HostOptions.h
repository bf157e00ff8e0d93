// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Command-line options of the host, shared with the tools where they apply.
//
//   --headless             run frames without a window, in fixed 1/60 s steps
//   --res DIR              the resource root (the folder that holds res/)
//   --home DIR             the writable directory (settings and caches go there)
//   --frames N             exit after N frames (frames are numbered from 0)
//   --input FILE           a script of timed input events (see InputScript.h)
//   --screenshot F:FILE    after drawing frame F, save the picture to FILE (repeatable)
//   --scene FILE           show a scene file and loop its timeline instead of the game
//   --help                 print the options and exit
//   --version              print the version and exit
//   --size WxH             headless frame size in pixels (default 640x960)
//   --stats                print frame statistics at exit (FrameStats.h)
//   --autoplay[=touch]     a bot plays: taps through the title and the level select, plays the
//                          battle of --level N (default 1) perfectly, exits after the result
//   --autoplay=keys        the same, the battle played with the column keys
//   --autoplay=relay       the same, but battle presses are published for an outside driver
//                          (the browser benchmark) to make, not made (PressRelay in Autoplay.h)
//   --autoplay-all         the same, going on to the next level after each result
//   --level N              the level autoplay starts
//   -v, --verbose          log everything (same as --log-level debug)
//   --log-level L          debug, info, warn or error (default: warnings, errors, start-up lines)
//   --window WxH           open the window at this size (pixels) instead of the remembered one
//   --fullscreen           start in full screen
//   --reports on|off       send usage reports or not, this run only (the stored answer stays)
//   --play FILE|DIR        test-play a song file (or the folder holding one) at once, as a
//                          level of its own; its results touch no record of the campaign
//   --section N            the section the test-play starts at (default 1)
//   --speed X              the test-play's tempo times X, 0.5 to 1.5 (default 1)
//   --watch                read the song again when its file changes, back at the same section
//   --shelf NAME           with --autoplay: the bot opens the shelf from the map and plays the
//                          song NAME (its file or folder name) instead of a level
//
// Bad options are reported with a message naming the option; nothing is half-applied.

#include <string>
#include <vector>

namespace host {

struct ScreenshotRequest {
    long frame = 0;
    std::string path;
};

struct HostOptions {
    bool headless = false;
    bool help = false;
    std::string resDir;        // empty: the build's default resource root
    std::string homeDir;       // empty: the user's data directory
    long frames = -1;          // -1: run until the game ends
    std::string inputFile;
    std::string sceneFile;     // non-empty: preview this scene file instead of starting the game
    std::vector<ScreenshotRequest> screenshots;

    // --- frames, autoplay, statistics, version -------------------------------------------
    bool version = false;
    bool stats = false;
    int sizeWidth = 0, sizeHeight = 0;        // --size; 0: the default frame size
    // How the autoplay bot's presses reach the game (createInjector in Autoplay.h).
    enum class Autoplay { Off, Touches, Keys, Relay };
    Autoplay autoplay = Autoplay::Off;
    bool autoplayAll = false;
    int level = 1;
    bool levelGiven = false;
    std::string logLevel;      // empty: the host's quiet default
    int windowWidth = 0;       // 0: the remembered or fitted size
    int windowHeight = 0;
    bool fullscreen = false;
    int reports = 0;           // --reports: +1 on, -1 off for this run; 0: the player's answer

    // --- test-play of an author's song ---------------------------------------------------
    std::string playPath;      // empty: the campaign
    int playSection = 1;
    double playSpeed = 1.0;
    bool playWatch = false;
    std::string shelfSong;     // --shelf NAME
};

enum class OptionResult { Consumed, NotMine, Error };

// Looks at args[index]; when it is one of the options above, stores it in `out`, advances `index`
// past its value and returns Consumed. A tool with options of its own calls this for each
// argument and handles NotMine itself. On Error, `error` says what is wrong.
OptionResult parseHostOption(const std::vector<std::string>& args, size_t& index, HostOptions& out,
                             std::string& error);
// Parses a whole command line (argv[0] skipped); any unknown argument is an error.
bool parseHostOptions(int argc, char** argv, HostOptions& out, std::string& error);
// The options' help text (one line each), for --help of the host and the tools.
std::string hostOptionsHelp();

// Applies --res and --home to the file utility (resource root, writable path). Returns false
// with a message when a directory cannot be used.
bool applyPathOptions(const HostOptions& options, std::string& error);

// Sets the engine log's level from -v / --log-level, or the quiet default (warnings, errors and
// the start-up notices).
void applyLogOptions(const HostOptions& options);

}  // namespace host
