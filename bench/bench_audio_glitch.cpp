// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Glitch check: the desktop output (SDL, the game's rate, period and lead) runs for SECONDS
// (default 60) while every core is kept busy by spinning threads this program starts and
// stops, and a stream of notes keeps the mixer working. It counts, for the periods the device
// took from frame F:
//  - stale: no fill had written the frames yet in this pass of the loop (the last fill, at
//    play position M, wrote frames M + lead up to M + lead + fill size, short of the period's
//    end): the device plays what the loop held a pass earlier. An audible fault.
//  - late fills: the fill for play position F - lead had not completed (the frames came from
//    an earlier fill, which writes twice the fill gap): nothing wrong is heard, but a note
//    queued in the last period before F starts a period late.
//
//
// With --server the output is SDL's pulse backend on a private PulseAudio server with a null
// sink at 48 kHz (bench/PulseServer.h), and the CPU hogs run only with --load. Beside the
// game's stream, SDL2_mixer opened at the same rate and period plays the same note at the same
// moments on a stream of its own (the peer). The server counts each time a stream ran dry
// (an underflow: an audible click on a real sound card), which the mixer's own view cannot see.
//
//   bench_audio_glitch [--server [--load] [--silent-peer | --silent-game]] [SECONDS [LEAD_PERIODS]]
//     prints  RESULT stale_periods count=<n> seconds=<s>
//             RESULT late_fills count=<n> seconds=<s>
//             RESULT server_underflows count=<n> seconds=<s>         (--server)
//             RESULT server_peer_underflows count=<n> seconds=<s>    (--server)
//   (LEAD_PERIODS: the lead to try, in periods; default what the sound card declares;
//   --silent-peer, --silent-game: that stream stays open but plays no note, which shows whether
//   a stream's underflows come from what feeds it or from the server)

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "PulseServer.h"
#include "Game/Core/music/KSdlAudioDevice.h"
#include "engine/base/Log.h"
#include "engine/platform/AssetManager.h"

int main(int argc, char** argv) {
    bool server = false, load = false, gameOnly = false, peerOnly = false;
    std::vector<const char*> args;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--server") == 0) server = true;
        else if (std::strcmp(argv[i], "--load") == 0) load = true;
        else if (std::strcmp(argv[i], "--silent-peer") == 0) gameOnly = true;
        else if (std::strcmp(argv[i], "--silent-game") == 0) peerOnly = true;
        else args.push_back(argv[i]);
    }
    if (!server) load = true;   // the check on SDL's dummy driver always runs under the hogs
    const double seconds = !args.empty() ? std::atof(args[0]) : 60;
    bench::PulseServer pulse;
    if (server) {
        if (!pulse.start()) return 1;
        setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "noteblitz");
    }
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    eng::setLogLevel(eng::LogLevel::Warn);
    const auto dir = bench::scratchDir("glitch");
    bench::useOpenPolicy((dir / "files").string());
    const int leadPeriods = args.size() > 1 ? std::atoi(args[1]) : KSdlAudioDevice::kLeadPeriods;
    auto device = std::make_shared<KSdlAudioDevice>(KSdlAudioDevice::kGameRate, KSdlAudioDevice::kGamePeriod,
                                                    leadPeriods);
    KAudioDevice::setCurrent(device);
    const int rate = device->outputSampleRate();
    if (rate == 0) return 1;

    KWaveMixEngine mixer;
    const std::string note = "res/music/glitch.mp3";
    if (!mixer.Init(&eng::AssetManager::instance())) return 1;
    bench::writeWav(mixer.GetCacheFileName(note), bench::toneFrames(rate, 1.0, 330, 2000), rate);
    if (!mixer.preload(note)) return 1;
    for (int i = 0; i < 5000 && !mixer.IsReady(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!mixer.IsReady()) return 1;
    const auto t = mixer.GetTiming();

    std::atomic<bool> counting{false};
    std::atomic<long> taken{0}, late{0}, stale{0};
    device->setTakeObserver([&](uint64_t from, int frames) {
        if (!counting.load(std::memory_order_relaxed)) return;
        taken.fetch_add(1, std::memory_order_relaxed);
        const int64_t filledAt = mixer.GetFilledAt();
        if (filledAt < static_cast<int64_t>(from) - t.posAhead) late.fetch_add(1, std::memory_order_relaxed);
        if (filledAt + t.posAhead + t.fillSize < static_cast<int64_t>(from) + frames)
            stale.fetch_add(1, std::memory_order_relaxed);
    });

    // The peer: SDL2_mixer on a stream of its own, at the same rate and period.
    Mix_Chunk* peerNote = nullptr;
    if (server) {
        SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "peer");
        if (Mix_OpenAudio(rate, AUDIO_S16SYS, 2, device->outputFrameCount()) != 0) {
            std::fprintf(stderr, "peer: %s\n", Mix_GetError());
            return 1;
        }
        const auto wav = dir / "peer.wav";
        bench::writeWav(wav.string(), bench::toneFrames(rate, 0.4, 330, 2000), rate);
        peerNote = Mix_LoadWAV(wav.string().c_str());
        if (!peerNote) return 1;
        Mix_AllocateChannels(16);
    }

    std::atomic<bool> stopHogs{false};
    std::vector<std::thread> hogs;
    const unsigned cores = load ? std::max(1u, std::thread::hardware_concurrency()) : 0;
    for (unsigned i = 0; i < cores; ++i)
        hogs.emplace_back([&] {
            volatile unsigned long x = 0;
            while (!stopHogs.load(std::memory_order_relaxed)) x = x * 1664525u + 1013904223u;
        });
    std::fprintf(stderr, "%u CPU hogs; %d Hz, period %d, gap %d, lead %d, fill gap %d\n", cores, rate,
                 device->outputFrameCount(), t.gap, t.posAhead, t.fillGap);

    std::this_thread::sleep_for(std::chrono::seconds(1));  // settle under load first
    const long underrunsBefore = server ? pulse.underrunCount("noteblitz") : 0;
    const long peerUnderrunsBefore = server ? pulse.underrunCount("peer") : 0;
    counting.store(true);
    const double t0 = bench::nowMs();
    int plays = 0;
    while (bench::nowMs() - t0 < seconds * 1000) {
        // Eight notes at a time, a new one every 50 ms.
        if (!peerOnly) mixer.Play(note, 0.2f, 0, 0.4f, 0);
        if (peerNote && !gameOnly) Mix_PlayChannel(-1, peerNote, 0);
        ++plays;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    counting.store(false);
    const double elapsed = (bench::nowMs() - t0) / 1000;
    // The server logs an underrun as it happens; give its log a moment to reach the file.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const long underruns = server ? pulse.underrunCount("noteblitz") - underrunsBefore : 0;
    const long peerUnderruns = server ? pulse.underrunCount("peer") - peerUnderrunsBefore : 0;
    if (peerNote) {
        Mix_HaltChannel(-1);
        Mix_FreeChunk(peerNote);
        Mix_CloseAudio();
    }
    stopHogs.store(true);
    for (auto& h : hogs) h.join();
    device->setTakeObserver({});
    mixer.Uninit();
    KAudioDevice::setCurrent(nullptr);
    bench::fs::remove_all(dir);
    std::fprintf(stderr, "%ld periods taken, %d notes played\n", taken.load(), plays);
    std::printf("RESULT stale_periods count=%ld seconds=%.1f\n", stale.load(), elapsed);
    std::printf("RESULT late_fills count=%ld seconds=%.1f\n", late.load(), elapsed);
    if (server) {
        std::printf("RESULT server_underflows count=%ld seconds=%.1f load=%s\n", underruns, elapsed, load ? "hogs" : "quiet");
        std::printf("RESULT server_peer_underflows count=%ld seconds=%.1f load=%s\n", peerUnderruns, elapsed,
                    load ? "hogs" : "quiet");
    }
    return 0;
}
