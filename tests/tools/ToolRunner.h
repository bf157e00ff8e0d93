// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Runs the built noteblitz-tool as a child process without a shell, so arguments (score
// texts, key=value reports) reach it byte for byte; stdout and stderr are captured whole.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace tooltest {

struct ToolRun {
    int status = -1;   // exit status, -1 when the tool did not run or was killed
    std::string out;
    std::string err;
};

inline std::string slurpFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline ToolRun runTool(std::vector<std::string> args) {
    namespace fs = std::filesystem;
    args.insert(args.begin(), NB_TOOL_PATH);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::string pattern = (fs::temp_directory_path() / "nb-toolrun-XXXXXX").string();
    ToolRun run;
    if (!mkdtemp(pattern.data())) return run;
    fs::path dir = pattern, out = dir / "stdout", err = dir / "stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int ws = 0;
        waitpid(pid, &ws, 0);
        run.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = slurpFile(out);
    run.err = slurpFile(err);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return run;
}

}  // namespace tooltest
