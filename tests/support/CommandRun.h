// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Runs a shell command line for tests that drive a built program end to end (the host, the
// tools): what the command prints on stdout, and its exit status. Redirections in the command
// line decide where stderr goes.
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

struct CommandRun {
    int status = -1;   // the exit status; -1 when the command did not run or was killed
    std::string out;   // stdout
};

inline CommandRun runCommand(const std::string& commandLine) {
    CommandRun r;
    FILE* p = popen(commandLine.c_str(), "r");
    if (!p) return r;
    std::array<char, 4096> buf{};
    while (size_t n = fread(buf.data(), 1, buf.size(), p)) r.out.append(buf.data(), n);
    const int raw = pclose(p);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

inline std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace testsupport
