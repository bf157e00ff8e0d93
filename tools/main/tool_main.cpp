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

int main(int argc, char** argv) {
    if (argc < 2 || !std::strcmp(argv[1], "--help") || !std::strcmp(argv[1], "-h") || !std::strcmp(argv[1], "help")) {
        printHelp(stdout);
        return argc < 2 ? 2 : 0;
    }
    std::vector<std::string> args(argv + 2, argv + argc);
    for (const auto& c : tool::commands())
        if (c.name == argv[1]) return c.run(args);
    std::fprintf(stderr, "noteblitz-tool: unknown command '%s'\n", argv[1]);
    printHelp(stderr);
    return 2;
}
