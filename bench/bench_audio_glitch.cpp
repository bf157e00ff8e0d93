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
//   bench_audio_glitch [SECONDS [LEAD_PERIODS]]
//     prints  RESULT stale_periods count=<n> seconds=<s>
//             RESULT late_fills count=<n> seconds=<s>
//   (LEAD_PERIODS: the lead to try, in periods; default what the sound card declares)

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "Game/Core/music/KSdlAudioDevice.h"
#include "engine/base/Log.h"
#include "engine/platform/AssetManager.h"

int main(int argc, char** argv) {
    const double seconds = argc > 1 ? std::atof(argv[1]) : 60;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    eng::setLogLevel(eng::LogLevel::Warn);
    const auto dir = bench::scratchDir("glitch");
    bench::useOpenPolicy((dir / "files").string());
    const int leadPeriods = argc > 2 ? std::atoi(argv[2]) : KSdlAudioDevice::kLeadPeriods;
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

    std::atomic<bool> stopHogs{false};
    std::vector<std::thread> hogs;
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
        hogs.emplace_back([&] {
            volatile unsigned long x = 0;
            while (!stopHogs.load(std::memory_order_relaxed)) x = x * 1664525u + 1013904223u;
        });
    std::fprintf(stderr, "%u CPU hogs; %d Hz, period %d, gap %d, lead %d, fill gap %d\n", cores, rate,
                 device->outputFrameCount(), t.gap, t.posAhead, t.fillGap);

    std::this_thread::sleep_for(std::chrono::seconds(1));  // settle under load first
    counting.store(true);
    const double t0 = bench::nowMs();
    int plays = 0;
    while (bench::nowMs() - t0 < seconds * 1000) {
        // Eight notes at a time, a new one every 50 ms.
        mixer.Play(note, 0.2f, 0, 0.4f, 0);
        ++plays;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    counting.store(false);
    const double elapsed = (bench::nowMs() - t0) / 1000;
    stopHogs.store(true);
    for (auto& h : hogs) h.join();
    device->setTakeObserver({});
    mixer.Uninit();
    KAudioDevice::setCurrent(nullptr);
    bench::fs::remove_all(dir);
    std::fprintf(stderr, "%ld periods taken, %d notes played\n", taken.load(), plays);
    std::printf("RESULT stale_periods count=%ld seconds=%.1f\n", stale.load(), elapsed);
    std::printf("RESULT late_fills count=%ld seconds=%.1f\n", late.load(), elapsed);
    return 0;
}
