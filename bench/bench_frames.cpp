// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Frame cost of a battle through the real host loop, against a plain SDL2 loop drawing as much.
//
//   bench_frames [--level N] [--home DIR]
//
// Without --home the run gets a scratch home; for a level above 1 the levels before it are
// first won there by the bot, each in a child process of its own (so this process starts the
// host fresh, as a player's run would), and the figures are of level N alone.
//
// 1. The host, headless (SDL's software renderer on a 640x960 RGBA surface), with the autoplay
//    bot playing level N (default 1) from the title screen to the result. Every frame while the
//    battle runs is timed, from the start of its iteration of the host loop to the start of the
//    next: input, the frame's update and drawing, the bot's look at the frame. The battle's
//    first frame (the level entry, which builds the battle) is left out and shown apart.
//    The SDL drawing calls the engine makes are counted on the way to SDL (each call is passed
//    through unchanged), giving the quads a battle frame draws and the pixels they cover; the
//    pictures the renderer blends with its own loop, which make no SDL call, are added from
//    its frame statistics.
// 2. The peer, interleaved with the battle so both see the same machine: after each battle
//    frame, a loop of a few lines on a software renderer of the same surface size and format
//    clears and draws, with SDL_RenderCopy, as many textured, alpha-blended quads as that battle
//    frame drew, each of that frame's average quad area, copied unscaled from the battle's own
//    sprite sheet; that peer frame is timed alone (the host counts the time it takes in no frame).
//
// Prints
//   RESULT frames level=<n> p50_ms=<x> p99_ms=<y> max_ms=<z> late=<frames over 1/60 s>
//   RESULT peer_frames p50_ms=<x> p99_ms=<y> max_ms=<z>
// and context lines (entry frame, quads, pixels). Build with the release preset for figures.
#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Base/CSingleton.h"
#include "Game/Core/model/BattleField.h"
#include "Game/Core/view/BattleMainLayer.h"
#include "Game/Engine/GameEngine.h"
#include "desktop/FrameStats.h"
#include "desktop/Host.h"
#include "engine/render/Renderer.h"

namespace {

// --- counting the engine's drawing calls ---------------------------------------------------
struct DrawCount {
    bool on = false;
    double quads = 0;
    double pixels = 0;
};
DrawCount g_draws;

double triangleArea(const SDL_FPoint& a, const SDL_FPoint& b, const SDL_FPoint& c) {
    return std::fabs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
}

void countRect(SDL_Renderer* r, double w, double h) {
    if (!g_draws.on) return;
    if (w < 0) {
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(r, &ow, &oh);
        w = ow, h = oh;
    }
    g_draws.quads += 1;
    g_draws.pixels += w * h;
}

template <typename F>
F real(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// Same signatures as SDL's: the engine's calls bind to these, which count and pass on.
extern "C" {
int SDL_RenderGeometry(SDL_Renderer* r, SDL_Texture* t, const SDL_Vertex* v, int nv, const int* idx, int ni) {
    static auto next = real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Vertex*, int, const int*, int)>(
        "SDL_RenderGeometry");
    if (g_draws.on && v) {
        const int n = idx ? ni : nv;
        for (int i = 0; i + 2 < n; i += 3) {
            const int a = idx ? idx[i] : i, b = idx ? idx[i + 1] : i + 1, c = idx ? idx[i + 2] : i + 2;
            g_draws.pixels += triangleArea(v[a].position, v[b].position, v[c].position);
        }
        g_draws.quads += n / 6.0;  // two triangles a quad
    }
    return next(r, t, v, nv, idx, ni);
}
int SDL_RenderCopy(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* s, const SDL_Rect* d) {
    static auto next =
        real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_Rect*)>("SDL_RenderCopy");
    countRect(r, d ? d->w : -1, d ? d->h : -1);
    return next(r, t, s, d);
}
int SDL_RenderCopyF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* s, const SDL_FRect* d) {
    static auto next =
        real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_FRect*)>("SDL_RenderCopyF");
    countRect(r, d ? d->w : -1, d ? d->h : -1);
    return next(r, t, s, d);
}
int SDL_RenderCopyExF(SDL_Renderer* r, SDL_Texture* t, const SDL_Rect* s, const SDL_FRect* d,
                      const double angle, const SDL_FPoint* c, const SDL_RendererFlip flip) {
    static auto next = real<int (*)(SDL_Renderer*, SDL_Texture*, const SDL_Rect*, const SDL_FRect*, double,
                                    const SDL_FPoint*, SDL_RendererFlip)>("SDL_RenderCopyExF");
    countRect(r, d ? d->w : -1, d ? d->h : -1);
    return next(r, t, s, d, angle, c, flip);
}
int SDL_RenderFillRectF(SDL_Renderer* r, const SDL_FRect* rect) {
    static auto next = real<int (*)(SDL_Renderer*, const SDL_FRect*)>("SDL_RenderFillRectF");
    countRect(r, rect ? rect->w : -1, rect ? rect->h : -1);
    return next(r, rect);
}
int SDL_RenderFillRect(SDL_Renderer* r, const SDL_Rect* rect) {
    static auto next = real<int (*)(SDL_Renderer*, const SDL_Rect*)>("SDL_RenderFillRect");
    countRect(r, rect ? rect->w : -1, rect ? rect->h : -1);
    return next(r, rect);
}
}

namespace {

bool battleRunning() {
    eng::Node* content = CSingleton<GameEngine>::GetInstance()->GetCurScene();
    if (!content || BattleField::getInstance()->getIsDead()) return false;
    for (eng::Node* child : content->getChildren())
        if (dynamic_cast<BattleMainLayer*>(child)) return true;
    return false;
}

// The plain SDL2 loop, one frame at a time.
class Peer {
public:
    bool init() {
        target_ = SDL_CreateRGBSurfaceWithFormat(0, 640, 960, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = target_ ? SDL_CreateSoftwareRenderer(target_) : nullptr;
        const std::string sheet = std::string(NB_DEFAULT_ASSETS_DIR) + "/res/gameImage/1.png";
        picture_ = IMG_Load(sheet.c_str());
        texture_ = renderer_ && picture_ ? SDL_CreateTextureFromSurface(renderer_, picture_) : nullptr;
        if (!texture_) {
            std::fprintf(stderr, "bench_frames: the peer cannot draw (%s)\n", SDL_GetError());
            return false;
        }
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_BLEND);
        return true;
    }
    ~Peer() {
        if (texture_) SDL_DestroyTexture(texture_);
        if (picture_) SDL_FreeSurface(picture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (target_) SDL_FreeSurface(target_);
    }
    // Draws `quads` quads of `area` pixels each (a tile's 2:3 shape) and returns the seconds.
    double frame(int quads, double area) {
        const int w = std::max(1, static_cast<int>(std::lround(std::sqrt(area / 1.5))));
        const int h = std::max(1, static_cast<int>(std::lround(w * 1.5)));
        // Unscaled copies, SDL's quickest path on a software renderer: the peer at its best.
        const SDL_Rect source{0, 0, std::min(picture_->w, w), std::min(picture_->h, h)};
        const Uint64 start = SDL_GetPerformanceCounter();
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        for (int q = 0; q < quads; ++q) {
            const SDL_Rect dest{static_cast<int>((q * 97 + n_ * 3) % std::max(1, 640 - w / 2)) - w / 4,
                                static_cast<int>((q * 151 + n_ * 5) % std::max(1, 960 - h / 2)) - h / 4,
                                source.w, source.h};
            SDL_RenderCopy(renderer_, texture_, &source, &dest);
        }
        SDL_RenderPresent(renderer_);
        ++n_;
        return static_cast<double>(SDL_GetPerformanceCounter() - start) /
               static_cast<double>(SDL_GetPerformanceFrequency());
    }

private:
    SDL_Surface* target_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* picture_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int n_ = 0;
};

// Wins levels 1 .. level-1 in `home` with the bot, each in a child process. False when one
// was not won with every star (the next would stay locked).
bool winLevelsBefore(int level, const std::string& home) {
    for (int before = 1; before < level; ++before) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child < 0) return false;
        if (child == 0) {
            std::string levelText = std::to_string(before), homeText = home;
            std::string args[] = {"noteblitz", "--headless", "--autoplay", "--level", levelText, "--home", homeText};
            std::vector<char*> raw;
            for (std::string& a : args) raw.push_back(a.data());
            _exit(host::runHost(static_cast<int>(raw.size()), raw.data()));
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "bench_frames: preparing the home: level %d was not won\n", before);
            return false;
        }
    }
    return true;
}

void printResult(const char* head, const std::vector<double>& times, bool withLate) {
    host::FrameStats stats(1.0 / 60, 0.0);
    for (double t : times) stats.record(t);
    const host::FrameSummary s = stats.summary();
    std::printf("%s p50_ms=%.3f p99_ms=%.3f max_ms=%.3f", head, s.p50Ms, s.p99Ms, s.maxMs);
    if (withLate) std::printf(" late=%ld", s.late);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    int level = 1;
    std::string home;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--level" && i + 1 < argc) {
            level = std::atoi(argv[++i]);
        } else if (a == "--home" && i + 1 < argc) {
            home = argv[++i];
        } else {
            std::fprintf(stderr, "usage: bench_frames [--level N] [--home DIR]\n");
            return 2;
        }
    }
    std::string scratch;
    if (home.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "nb-bench-frames-XXXXXX").string();
        if (!mkdtemp(pattern.data())) return 1;
        home = scratch = pattern;
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // Before anything of SDL or the game starts in this process: the children start clean.
    if (!scratch.empty() && !winLevelsBefore(level, home)) {
        std::filesystem::remove_all(scratch);
        return 1;
    }

    Peer peer;
    if (!peer.init()) return 1;

    // --- the host, and the peer after each of its battle frames ------------------------------
    std::vector<double> battle, peerTimes;
    double entryMs = -1, quads = 0, pixels = 0;
    double direct = 0, scratched = 0, tinted = 0, fills = 0, own = 0;   // software-path counts, from the renderer
    bool inBattle = false;
    bool battleOver = false;  // the result screen resets the field under the battle's layer
    host::setFrameHook([&](long, double seconds) {
        // The frame just timed is the one the counters saw; the state it left decides.
        const bool running = !battleOver && battleRunning();
        if (inBattle && !running) battleOver = true;
        if (running && !inBattle) {
            entryMs = seconds * 1000;  // the level entry
        } else if (running) {
            battle.push_back(seconds);
            DrawCount drawn = g_draws;
            if (const eng::Renderer* r = eng::Renderer::current()) {
                const eng::Renderer::FrameStats& st = r->lastFrameStats();
                direct += st.direct;
                scratched += st.scratchCopies;
                tinted += st.tintedCopies;
                fills += st.fills;
                own += st.ownBlends;
                // Pictures the renderer blends itself make no SDL call; each is still a
                // picture the peer must draw too.
                drawn.quads += st.ownBlends;
                drawn.pixels += st.ownBlendPixels;
            }
            quads += drawn.quads;
            pixels += drawn.pixels;
            g_draws.on = false;  // the peer's own calls are not the battle's
            peerTimes.push_back(peer.frame(static_cast<int>(std::lround(drawn.quads)),
                                           drawn.quads > 0 ? drawn.pixels / drawn.quads : 0));
        }
        inBattle = running;
        g_draws = DrawCount{true, 0, 0};
    });
    const std::string levelText = std::to_string(level);
    std::vector<std::string> args = {"noteblitz", "--headless", "--autoplay", "--level",
                                     levelText,   "--home",     home};
    std::vector<char*> raw;
    for (std::string& s : args) raw.push_back(s.data());
    g_draws.on = true;
    const int status = host::runHost(static_cast<int>(raw.size()), raw.data());
    g_draws.on = false;
    host::setFrameHook(nullptr);
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
    if (status != 0 || battle.empty()) {
        std::fprintf(stderr, "bench_frames: the autoplay run failed (status %d, %zu battle frames)\n", status,
                     battle.size());
        return 1;
    }
    const double n = static_cast<double>(battle.size());
    const double quadArea = quads > 0 ? pixels / quads : 0;

    std::printf(
        "battle frames: %zu; entry frame %.3f ms; %.1f quads a frame, %.0f pixels a quad (%.2f screens a "
        "frame)\n",
        battle.size(), entryMs, quads / n, quadArea, pixels / n / (640.0 * 960.0));
    std::printf("per frame: %.2f pictures scaled or tinted by SDL as drawn, %.2f scaled afresh through the scratch, "
                "%.2f copies blitted with a changing tint, %.2f blended by the renderer's own loop, %.2f one-colour "
                "pictures filled\n",
                direct / n, scratched / n, tinted / n, own / n, fills / n);
    printResult(("RESULT frames level=" + levelText).c_str(), battle, true);
    printResult("RESULT peer_frames", peerTimes, false);
    const double ratio = host::quantile(battle, 0.99) / std::max(1e-9, host::quantile(peerTimes, 0.99));
    std::printf("p99 ratio battle/peer: %.2f (goal <= 1.2)\n", ratio);
    return 0;
}
