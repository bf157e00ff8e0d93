// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// noteblitz-tool: inspect, validate, render and simulate the game's content.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/tool/ToolCommand.h"

static void printHelp(FILE* out) {
    std::fprintf(out, "usage: noteblitz-tool COMMAND [ARGS...]\n\ncommands:\n");
    auto list = tool::commands();
    std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    // A usage too long for its column gets a line of its own, the summary below it.
    for (const auto& c : list) {
        if (c.usage.size() <= 44)
            std::fprintf(out, "  %-44s %s\n", c.usage.c_str(), c.summary.c_str());
        else
            std::fprintf(out, "  %s\n  %-44s %s\n", c.usage.c_str(), "", c.summary.c_str());
    }
    if (list.empty()) std::fprintf(out, "  (none yet)\n");
}

// What every command's options have in common, settled here once: "--opt=value" becomes
// "--opt" "value", --help anywhere asks for the command's usage, and "--" ends both (the
// words after it reach the command as they are, without the "--").
static std::vector<std::string> commonArgs(int argc, char** argv, bool& help) {
    std::vector<std::string> out;
    bool ended = false;
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        if (!ended && a == "--") {
            ended = true;
            continue;
        }
        if (!ended && (a == "--help" || a == "-h")) {
            help = true;
            continue;
        }
        const size_t eq = a.find('=');
        if (!ended && a.rfind("--", 0) == 0 && eq != std::string::npos && eq > 2) {
            out.push_back(a.substr(0, eq));
            out.push_back(a.substr(eq + 1));
        } else {
            out.push_back(a);
        }
    }
    return out;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        printHelp(stderr);
        return 2;
    }
    if (!std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        printHelp(stdout);
        return 0;
    }
    if (!std::strcmp(argv[1], "--version")) {
        std::printf("noteblitz-tool %s\n", NB_VERSION_TEXT);
        return 0;
    }
    for (const auto& c : tool::commands()) {
        if (c.name != argv[1]) continue;
        bool help = false;
        std::vector<std::string> args = commonArgs(argc, argv, help);
        if (help) {
            std::printf("usage: noteblitz-tool %s\n%s\n\nAn option takes its value after a space or an equals sign; "
                        "-- ends the options.\n",
                        c.usage.c_str(), c.summary.c_str());
            return 0;
        }
        return c.run(args);
    }
    std::fprintf(stderr, "noteblitz-tool: unknown command '%s'\n", argv[1]);
    printHelp(stderr);
    return 2;
}
