// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "desktop/HostOptions.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>

#include "engine/base/Log.h"
#include "engine/platform/FileUtil.h"
#include "engine/platform/ResourceRoot.h"

namespace host {

namespace {

// Reads a plain decimal number and writes out only on success, so a caller's default survives a
// refusal. Empty text is refused first because strtol would return 0 for it with end at the
// terminator, which looks like a complete parse. A sign in front is refused here because strtol
// would accept it.
bool parseCount(const std::string& text, long& out) {
    if (text.empty() || text[0] == '-' || text[0] == '+') return false;
    char* end = nullptr;
    // strtol reports overflow only through errno and does not clear it on success, so a value left
    // by an earlier call would make a good number fail.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The whole text must be digits to the end: "12a" stops at the "a" and is refused, not read as
    // 12.
    if (errno != 0 || *end != '\0') return false;
    out = v;
    return true;
}

bool endsWithPng(const std::string& path) {
    // At least one character must stand before the extension, so ".png" alone is refused while
    // "a.PNG" passes after lowercasing.
    if (path.size() < 5) return false;
    std::string ext = path.substr(path.size() - 4);
    // tolower is undefined for negative values, which a plain char above 127 can be, hence the
    // step through unsigned char.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".png";
}

}  // namespace

// Tries the argument at index against each known option. Consumed leaves index just past the
// option and its value; NotMine leaves index and error as they were; Error sets error, and index
// may then already stand on the value. Each branch writes to out only after its checks pass.
OptionResult parseHostOption(const std::vector<std::string>& args, size_t& index, HostOptions& out,
                             std::string& error) {
    std::string arg = args[index];
    std::string inlineValue;
    bool hasInline = false;
    if (arg.rfind("--", 0) == 0) {
        // Splits at the first "=", so a value may hold more of them: "--home=/a=b" gives "--home"
        // and "/a=b". hasInline is kept apart from the text because "--res=" has a value that is
        // empty, while "--res" has none yet. Short options are not split.
        const size_t eq = arg.find('=');
        if (eq != std::string::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInline = true;
        }
    }
    // The option's value: "--opt=value" or the next argument.
    auto value = [&](std::string& v) {
        if (hasInline) {
            v = inlineValue;
            return true;
        }
        if (index + 1 >= args.size()) {
            error = arg + " needs a value";
            return false;
        }
        // Stops on the value, not past it; the branch's own ++index does the rest. For "--level 3"
        // at index 0 this moves to 1, and the branch leaves 2. The next argument is taken whatever
        // it looks like, a leading dash included.
        v = args[++index];
        return true;
    };

    if (arg == "--watch") {
        if (hasInline) {
            error = arg + " takes no value";
            return OptionResult::Error;
        }
        out.playWatch = true;
        ++index;
        return OptionResult::Consumed;
    }
    if (arg == "--shelf") {
        std::string v;
        if (!value(v)) return OptionResult::Error;
        if (v.empty() || v.find('/') != std::string::npos) {
            error = "--shelf needs the file or folder name of a song on the shelf, not \"" + v + "\"";
            return OptionResult::Error;
        }
        out.shelfSong = v;
        ++index;
        return OptionResult::Consumed;
    }
    if (arg == "--play" || arg == "--section" || arg == "--speed") {
        std::string v;
        if (!value(v)) return OptionResult::Error;
        if (arg == "--play") {
            if (v.empty()) {
                error = "--play needs a song file or a folder holding one";
                return OptionResult::Error;
            }
            out.playPath = v;
        } else if (arg == "--section") {
            long n = 0;
            // parseCount comes first, so the range is tested on a number that was really read; the
            // range also keeps the later cast to int exact.
            if (!parseCount(v, n) || n < 1 || n > 14) {
                error = "--section needs a section number, 1 to 14, not \"" + v + "\"";
                return OptionResult::Error;
            }
            out.playSection = static_cast<int>(n);
        } else {
            char* end = nullptr;
            const double x = std::strtod(v.c_str(), &end);
            // The range is written as a negated "inside" test so that NaN is refused too: strtod
            // accepts "nan", and both comparisons with it are false. Empty text needs its own
            // test, since strtod stops at its terminator as if all had been read.
            if (v.empty() || *end != '\0' || !(x >= 0.5 && x <= 1.5)) {
                error = "--speed needs a tempo factor from 0.5 to 1.5, not \"" + v + "\"";
                return OptionResult::Error;
            }
            out.playSpeed = x;
        }
        ++index;
        return OptionResult::Consumed;
    }
    if (arg == "--version" || arg == "--stats" || arg == "--autoplay-all") {
        if (hasInline) {
            error = arg + " takes no value";
            return OptionResult::Error;
        }
        if (arg == "--version") out.version = true;
        if (arg == "--stats") out.stats = true;
        if (arg == "--autoplay-all") {
            out.autoplayAll = true;
            // Turns the bot on only if no mode was chosen, so "--autoplay=keys --autoplay-all"
            // keeps the keys. In the other order the later --autoplay=keys replaces the touches
            // set here, with the same result.
            if (out.autoplay == HostOptions::Autoplay::Off) out.autoplay = HostOptions::Autoplay::Touches;
        }
        ++index;
        return OptionResult::Consumed;
    }
    if (arg == "--autoplay") {
        // A value only in the "--autoplay=MODE" form: "--autoplay --level 2" must not eat "--level".
        if (!hasInline || inlineValue == "touch") {
            // A mode given as a separate word stays in the list: in "--autoplay keys" the bot uses
            // touches, and "keys" is then parsed by itself and reported as an unknown option.
            out.autoplay = HostOptions::Autoplay::Touches;
        } else if (inlineValue == "keys") {
            out.autoplay = HostOptions::Autoplay::Keys;
        } else if (inlineValue == "relay") {
            out.autoplay = HostOptions::Autoplay::Relay;
        } else {
            error = "--autoplay=" + inlineValue + ": unknown input (touch, keys or relay)";
            return OptionResult::Error;
        }
        ++index;
        return OptionResult::Consumed;
    }
    std::string sv;
    if (arg == "--level") {
        if (!value(sv)) return OptionResult::Error;
        long n = 0;
        // The upper bound keeps the value well inside an int for the cast below.
        if (!parseCount(sv, n) || n < 1 || n > 100000) {
            error = "--level needs a level number (1 or more), not \"" + sv + "\"";
            return OptionResult::Error;
        }
        out.level = static_cast<int>(n);
        // Kept beside the number so that parseHostOptions can tell an explicit "--level 1" from a
        // level nobody asked for.
        out.levelGiven = true;
        ++index;
        return OptionResult::Consumed;
    }
    if (arg == "--size") {
        if (!value(sv)) return OptionResult::Error;
        // Splits at the first "x": "640x960" gives "640" and "960", while "640x" fails on its
        // empty half and "640x960x2" fails because "960x2" is no number. The npos test has to come
        // first, since x + 1 would wrap round to 0.
        const size_t x = sv.find('x');
        long w = 0, h = 0;
        if (x == std::string::npos || !parseCount(sv.substr(0, x), w) || !parseCount(sv.substr(x + 1), h) || w < 16 ||
            h < 16 || w > 8192 || h > 8192) {
            error = "--size needs WIDTHxHEIGHT in pixels, each 16 to 8192, not \"" + sv + "\"";
            return OptionResult::Error;
        }
        out.sizeWidth = static_cast<int>(w);
        out.sizeHeight = static_cast<int>(h);
        ++index;
        return OptionResult::Consumed;
    }
    if (arg == "--headless" || arg == "--help" || arg == "-h") {
        if (hasInline) {
            error = arg + " takes no value";
            return OptionResult::Error;
        }
        (arg == "--headless" ? out.headless : out.help) = true;
        ++index;
        return OptionResult::Consumed;
    }
    std::string v;
    // These four differ only in the field they fill. Empty values are refused because an empty
    // string in these fields means "not given" to the code that reads them, so "--home=" would
    // otherwise be silently ignored.
    if (arg == "--res" || arg == "--home" || arg == "--input" || arg == "--scene") {
        if (!value(v)) return OptionResult::Error;
        if (v.empty()) {
            error = arg + " needs a non-empty value";
            return OptionResult::Error;
        }
        (arg == "--res" ? out.resDir : arg == "--home" ? out.homeDir : arg == "--scene" ? out.sceneFile : out.inputFile) = v;
        ++index;
        return OptionResult::Consumed;
    }
    if (arg == "-v" || arg == "--verbose" || arg == "--fullscreen") {
        if (hasInline) {
            error = arg + " takes no value";
            return OptionResult::Error;
        }
        if (arg == "--fullscreen") {
            out.fullscreen = true;
        } else {
            // The same field --log-level writes, so whichever of the two comes last on the command
            // line decides.
            out.logLevel = "debug";
        }
        ++index;
        return OptionResult::Consumed;
    }
    if (arg == "--reports") {
        if (!value(v)) return OptionResult::Error;
        if (v != "on" && v != "off") {
            error = "--reports needs on or off, not \"" + v + "\"";
            return OptionResult::Error;
        }
        // Off is -1, not 0, so readers of this field must compare its sign and not just test it
        // for non-zero.
        out.reports = v == "on" ? 1 : -1;
        ++index;
        return OptionResult::Consumed;
    }
    if (arg == "--log-level") {
        if (!value(v)) return OptionResult::Error;
        eng::LogLevel level;
        // Parsed here only to refuse a bad name early; the text itself is stored, and
        // applyLogOptions parses it again.
        if (!eng::parseLogLevel(v, level)) {
            error = "--log-level needs debug, info, warn or error, not \"" + v + "\"";
            return OptionResult::Error;
        }
        out.logLevel = v;
        ++index;
        return OptionResult::Consumed;
    }
    if (arg == "--window") {
        if (!value(v)) return OptionResult::Error;
        const size_t x = v.find('x');
        long w = 0, h = 0;
        // Same form and order of tests as --size, with limits of its own.
        if (x == std::string::npos || !parseCount(v.substr(0, x), w) || !parseCount(v.substr(x + 1), h) || w < 100 ||
            h < 100 || w > 16384 || h > 16384) {
            error = "--window needs WIDTHxHEIGHT in pixels (100 to 16384 each), not \"" + v + "\"";
            return OptionResult::Error;
        }
        out.windowWidth = static_cast<int>(w);
        out.windowHeight = static_cast<int>(h);
        ++index;
        return OptionResult::Consumed;
    }
    if (arg == "--frames") {
        if (!value(v)) return OptionResult::Error;
        long n = 0;
        // 0 is accepted and ends the run before anything is drawn: runFrame finds frame 0 >= 0 and
        // returns false. The host loop reads a negative count as no limit.
        if (!parseCount(v, n)) {
            error = "--frames needs a whole number of frames (0 or more), not \"" + v + "\"";
            return OptionResult::Error;
        }
        out.frames = n;
        ++index;
        return OptionResult::Consumed;
    }
    if (arg == "--screenshot") {
        if (!value(v)) return OptionResult::Error;
        // Splits at the first colon, so the file name may hold others: "10:C:/a.png" is frame 10
        // and "C:/a.png".
        const size_t colon = v.find(':');
        ScreenshotRequest req;
        if (colon == std::string::npos || !parseCount(v.substr(0, colon), req.frame)) {
            error = "--screenshot needs FRAME:FILE.png (FRAME a frame number), not \"" + v + "\"";
            return OptionResult::Error;
        }
        req.path = v.substr(colon + 1);
        if (!endsWithPng(req.path)) {
            error = "--screenshot file must end in .png: \"" + req.path + "\"";
            return OptionResult::Error;
        }
        // Appends where the other options overwrite, so each --screenshot adds a request, several
        // for one frame included.
        out.screenshots.push_back(req);
        ++index;
        return OptionResult::Consumed;
    }
    // Nothing matched and nothing was changed, so the caller can still name or try the argument at
    // index.
    return OptionResult::NotMine;
}

// Parses the whole command line into a local copy and moves it to out only when everything holds,
// so a failed call leaves out untouched. The rules between options are checked after the loop,
// which makes them independent of the order the options were given in.
bool parseHostOptions(int argc, char** argv, HostOptions& out, std::string& error) {
    // Skips the program name; with argc 0 the range is empty and does not start past its end.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    HostOptions parsed;
    // No increment here: parseHostOption moves i past what it consumed, and a second step would
    // skip an argument.
    for (size_t i = 0; i < args.size();) {
        // "--" ends the options; the game takes no other arguments, so nothing may follow it.
        if (args[i] == "--") {
            if (i + 1 < args.size()) {
                error = "unexpected argument \"" + args[i + 1] + "\" after -- (see --help)";
                return false;
            }
            break;
        }
        switch (parseHostOption(args, i, parsed, error)) {
            case OptionResult::Consumed: break;
            case OptionResult::Error: return false;
            // i has not moved for NotMine, so the message shows the argument as typed, any
            // "=value" included.
            case OptionResult::NotMine: error = "unknown option \"" + args[i] + "\" (see --help)"; return false;
        }
    }
    // --size accepts nothing below 16, so a width above 0 means the option was given.
    if (parsed.sizeWidth > 0 && !parsed.headless) {
        error = "--size sets the headless frame size; it needs --headless (the window's size is --window WxH)";
        return false;
    }
    // Section and speed count as given when they differ from 1 and 1.0, so an explicit "--section
    // 1" without --play passes and changes nothing. These numbers must match the defaults in
    // HostOptions, or every run without --play would be refused.
    if (parsed.playPath.empty() &&
        (parsed.playSection != 1 || parsed.playSpeed != 1.0 || parsed.playWatch)) {
        error = "--section, --speed and --watch go with --play FILE";
        return false;
    }
    if (!parsed.playPath.empty() && (parsed.levelGiven || parsed.autoplayAll)) {
        error = "--play plays its own song: --level and --autoplay-all do not go with it";
        return false;
    }
    // --autoplay-all satisfies the need for --autoplay here and in the --level check below,
    // because it has already set a mode by now.
    if (!parsed.shelfSong.empty() &&
        (parsed.autoplay == HostOptions::Autoplay::Off || parsed.levelGiven || !parsed.playPath.empty())) {
        error = "--shelf NAME chooses the shelf song --autoplay plays; it needs --autoplay, and not --level or --play";
        return false;
    }
    if (parsed.levelGiven && parsed.autoplay == HostOptions::Autoplay::Off) {
        error = "--level chooses the level --autoplay plays; it needs --autoplay";
        return false;
    }
    out = std::move(parsed);
    return true;
}

// HostLoop::start prints this after its usage line. The limits and defaults are repeated here as
// text, so a change to a range in parseHostOption needs the same change here.
std::string hostOptionsHelp() {
    return "  --headless             run without a window, in fixed 1/60 s frame steps\n"
           "  --res DIR              resource root (the folder that holds res/)\n"
           "  --home DIR             writable directory (settings, caches); default the user's data dir\n"
           "  --frames N             exit after N frames (frames are numbered from 0)\n"
           "  --input FILE           scripted input, one event per line:\n"
           "                           FRAME down|move|up ID X Y   (design points from the lower left)\n"
           "                           FRAME key CODE              (key release: 6 back, 18 menu, 21 home)\n"
           "                           FRAME press|release KEY     (an SDL key name: Escape, D, Space)\n"
           "                           FRAME background|foreground\n"
           "  --screenshot F:FILE    after drawing frame F save it to FILE (.png); repeatable\n"
           "  --scene FILE           show a scene file (resource name) and loop its timeline\n"
           "  --size WxH             headless frame size in pixels (default 640x960)\n"
           "  --stats                at exit print frames=, seconds=, fps=, p50_ms=, p99_ms=, max_ms=, "
           "late=\n"
           "  --autoplay[=touch]     a bot taps through the menus and plays --level N perfectly, then exits\n"
           "  --autoplay=keys        the same, playing the battle with the column keys\n"
           "  --autoplay=relay       the same, but each battle press is published for an outside driver to\n"
           "                         make (a page's nbRelay; on stdout here), never made by the bot\n"
           "  --autoplay-all         the same, going on to the next level after each result\n"
           "  --level N              the level autoplay plays (default 1)\n"
           "  --version              print the version and exit\n"
           "  -v, --verbose          log everything, per-frame detail included\n"
           "  --log-level LEVEL      debug, info, warn or error (default: warnings, errors, start-up lines)\n"
           "  --window WxH           window size in pixels (default: the last size, or one that fits the "
           "screen)\n"
           "  --fullscreen           start in full screen (F11 or Alt+Enter toggles)\n"
           "  --reports on|off       send anonymous usage reports or not, for this run only\n"
           "  --play FILE|DIR        test-play a song file (or the folder holding one) at once; its\n"
           "                         results touch no record of the campaign (--autoplay: the bot plays it)\n"
           "  --section N            the section the test-play starts at (default 1)\n"
           "  --speed X              the test-play's tempo times X, 0.5 to 1.5 (default 1)\n"
           "  --watch                read the song again when its file changes, back at the same section\n"
           "  --shelf NAME           with --autoplay: play the shelf song NAME (its file or folder name)\n"
           "  --help                 this text\n";
}

// runHost calls this before it installs the hooks and starts the run, so their messages already
// follow the chosen level. The result of parseLogLevel is not looked at because parseHostOption
// stored only names it accepts; with no name given, Notice stays.
void applyLogOptions(const HostOptions& options) {
    eng::LogLevel level = eng::LogLevel::Notice;
    if (!options.logLevel.empty()) eng::parseLogLevel(options.logLevel, level);
    eng::setLogLevel(level);
}

// --- resource root, home and resource names: where the game reads and writes ----------------
bool applyPathOptions(const HostOptions& options, std::string& error) {
    namespace fs = std::filesystem;
    // Selects the filesystem overloads that report through ec and do not throw, so a path that
    // cannot be examined ends as an error message and exit status 2.
    std::error_code ec;
    if (!options.resDir.empty()) {
        if (!fs::is_directory(options.resDir, ec)) {
            error = "--res: not a directory: " + options.resDir;
            return false;
        }
        eng::FileUtil::instance().setResourceRoot(options.resDir);
    } else {
        // An installed game finds its share/ folder; a build finds the source tree's assets/.
        std::string root;
        if (!eng::locateResourceRoot(root, error)) return false;
        eng::FileUtil::instance().setResourceRoot(root);
        eng::logNotice("noteblitz: resources from %s", root.c_str());
    }
    // Tested before --home is handled, so a bad scene name ends the run without having created a
    // home directory.
    if (!options.sceneFile.empty() && !eng::isConfinedResourceName(options.sceneFile)) {
        error = "--scene: \"" + options.sceneFile +
                "\" is not a resource name (a path inside the resource root, without \"..\")";
        return false;
    }
    // HostLoop::start takes the home lock on the writable path, so this has to be settled before
    // that. Without --home the path FileUtil already has is kept.
    if (!options.homeDir.empty()) {
        // Absolute from here on: a relative home would be taken relative to itself wherever a
        // path is built from the writable directory and a name.
        const fs::path home = fs::absolute(options.homeDir, ec).lexically_normal();
        // The writable path is switched only once the directory is known to exist; on failure the
        // previous one stays in force.
        if (ec || !eng::FileUtil::createDirectory(home.string())) {
            error = "--home: cannot create directory: " + options.homeDir;
            return false;
        }
        // The settings store opens <writable>/settings.json on first use, so this also moves it.
        eng::FileUtil::instance().setWritablePath(home.string());
    }
    return true;
}

}  // namespace host
