// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// What a screen that waits for the player costs: the game in a window (SDL's software
// renderer, dummy audio), brought to one screen by scripted keys, then measured for the whole
// process (every thread) over a stretch of seconds from /proc/<pid>/stat.
//
//   bench_idle                          every screen, on an Xvfb of its own
//   bench_idle --display :N             on that X display instead
//   bench_idle --screen map             one screen (title, map, settings, pause, result)
//   bench_idle --seconds S              measure S seconds (default 10)
//   bench_idle --game PATH              the game to run (default: noteblitz beside bench/)
//
// Prints per screen:
//   RESULT idle screen=<name> core_pct=<x>
// where core_pct is the process's user and system time over the stretch, as a percentage of
// one core. The title and the map have animated effects; settings, the pause overlay and the
// result card stand still once shown.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Screen {
    const char* name;
    const char* script;   // --input lines that bring the game there
    double settleSeconds; // from the start until the screen stands (after its script)
};

// Frames run at 60 a second in the window while a script still has lines to play. The title
// takes Return; the map plays the current level on Return and opens the settings on S; P
// pauses a battle; a press of each column key in turn before the song started hits a white
// cell with at least one of them (only one cell of the first row is black), ending the run.
const Screen kScreens[] = {
    {"title", "", 5.0},
    {"map", "120 press Return\n122 release Return\n", 6.0},
    {"settings", "120 press Return\n122 release Return\n300 press S\n302 release S\n", 8.0},
    {"pause", "120 press Return\n122 release Return\n300 press Return\n302 release Return\n"
              "480 press P\n482 release P\n", 11.0},
    {"result", "120 press Return\n122 release Return\n300 press Return\n302 release Return\n"
               "480 press D\n482 release D\n490 press F\n492 release F\n500 press J\n502 release J\n"
               "510 press K\n512 release K\n", 14.0},
};

double cpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name may hold spaces: the fields after it follow its closing parenthesis.
    const size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    for (int i = 3; fields >> f; ++i) {
        if (i == 14) utime = std::atof(f.c_str());
        if (i == 15) {
            stime = std::atof(f.c_str());
            break;
        }
    }
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& logPath) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (log >= 0) {
        dup2(log, 1);
        dup2(log, 2);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// An Xvfb on a free display; returns its display name (":N") or "" and its pid.
std::string startXvfb(pid_t& pid) {
    int fds[2];
    if (pipe(fds) != 0) return "";
    pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const std::string fd = std::to_string(fds[1]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    return number.empty() ? "" : ":" + number;
}

}  // namespace

int main(int argc, char** argv) {
    std::string display, only, game;
    double seconds = 10;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--display") {
            display = value();
        } else if (a == "--screen") {
            only = value();
        } else if (a == "--seconds") {
            seconds = std::atof(value().c_str());
        } else if (a == "--game") {
            game = value();
        } else {
            std::fprintf(stderr, "usage: bench_idle [--display :N] [--screen NAME] [--seconds S] [--game PATH]\n");
            return 2;
        }
    }
    if (game.empty()) game = (fs::canonical("/proc/self/exe").parent_path().parent_path() / "noteblitz").string();
    if (!fs::exists(game)) {
        std::fprintf(stderr, "bench_idle: no game at %s (--game PATH)\n", game.c_str());
        return 2;
    }
    pid_t xvfb = 0;
    if (display.empty()) {
        display = startXvfb(xvfb);
        if (display.empty()) {
            std::fprintf(stderr, "bench_idle: could not start Xvfb\n");
            return 1;
        }
    }
    const fs::path scratch = fs::temp_directory_path() / ("nb_bench_idle_" + std::to_string(getpid()));
    fs::create_directories(scratch);
    std::printf("# %s on %s, 460x690 window, software renderer, %.0f s a screen\n", game.c_str(), display.c_str(),
                seconds);
    int status = 0;
    bool any = false;
    for (const Screen& screen : kScreens) {
        if (!only.empty() && only != screen.name) continue;
        any = true;
        const fs::path home = scratch / screen.name;
        fs::create_directories(home);
        std::vector<std::string> args = {game, "--home", home.string(), "--window", "460x690"};
        if (*screen.script) {
            std::ofstream(home / "input.txt") << screen.script;
            args.push_back("--input");
            args.push_back((home / "input.txt").string());
        }
        const std::vector<std::string> env = {"DISPLAY=" + display, "NOTEBLITZ_SOFTWARE_RENDERER=1",
                                              "SDL_AUDIODRIVER=dummy"};
        const pid_t pid = spawn(args, env, (home / "log.txt").string());
        std::this_thread::sleep_for(std::chrono::duration<double>(screen.settleSeconds));
        const auto t0 = std::chrono::steady_clock::now();
        const double c0 = cpuSeconds(pid);
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double c1 = cpuSeconds(pid);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        kill(pid, SIGTERM);
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        if (c0 < 0 || c1 < 0) {
            std::printf("# %s: the game ended early (see %s)\n", screen.name, (home / "log.txt").c_str());
            status = 1;
            continue;
        }
        std::printf("RESULT idle screen=%s core_pct=%.2f\n", screen.name, 100.0 * (c1 - c0) / wall);
        std::fflush(stdout);
    }
    if (xvfb > 0) {
        kill(xvfb, SIGTERM);
        waitpid(xvfb, nullptr, 0);
    }
    if (!any) {
        std::fprintf(stderr, "bench_idle: no screen named %s\n", only.c_str());
        return 2;
    }
    std::error_code ignored;
    fs::remove_all(scratch, ignored);
    return status;
}
