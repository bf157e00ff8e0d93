// Tap-to-sound latency: from the call that plays a note to the moment the period holding the
// note's first frame is handed to the device, plus that device's own buffering (one period,
// as counted in its callback). Measured in one run, alternately, through our mixer on the
// sound card and through the engine's simple sound facility (SDL2_mixer, Mix_PlayChannel).
//
//   bench_mixer_latency [ROUNDS [PERIOD]]   (defaults 60 rounds, a 128-frame period asked of SDL,
//                                            as the game does; SDL_AUDIODRIVER picks the driver)

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include "BenchSupport.h"
#include "Game/Core/music/KSdlAudioDevice.h"
#include "engine/audio/SimpleAudio.h"
#include "engine/base/Log.h"
#include "engine/platform/AssetManager.h"

namespace {

struct Onset {
    std::atomic<bool> armed{false};
    std::atomic<double> handedMs{0};
    std::atomic<int> periodFrames{0};

    void see(const int16_t* samples, int frames) {
        periodFrames.store(frames);
        if (!armed.load()) return;
        for (int i = 0; i < 2 * frames; ++i)
            if (samples[i] != 0) {
                handedMs.store(bench::nowMs());
                armed.store(false);
                return;
            }
    }
    // The latency of one play, in ms, or a negative number when the note never came.
    template <typename PlayFn>
    double measure(PlayFn play, int rate) {
        handedMs.store(0);
        armed.store(true);
        const double t0 = bench::nowMs();
        if (!play()) return -1;
        while (armed.load() && bench::nowMs() - t0 < 1000) std::this_thread::sleep_for(std::chrono::microseconds(100));
        if (armed.exchange(false)) return -1;
        return handedMs.load() - t0 + 1000.0 * periodFrames.load() / rate;
    }
};

Onset gMixerOnset;
Onset gSimpleOnset;

void postMix(void*, Uint8* stream, int len) { gSimpleOnset.see(reinterpret_cast<int16_t*>(stream), len / 4); }

void print(const char* what, const std::vector<double>& v) {
    const auto s = bench::stats(v);
    std::printf("%-26s n=%3zu  median %6.2f ms  p90 %6.2f ms  worst %6.2f ms  best %6.2f ms\n", what, v.size(), s.median,
                s.p90, s.worst, s.best);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int wantedPeriod = argc > 2 ? std::atoi(argv[2]) : 128;
    eng::setLogLevel(eng::LogLevel::Warn);
    const auto dir = bench::scratchDir("latency");
    bench::useOpenPolicy((dir / "files").string());
    std::mt19937 random(7);
    std::uniform_int_distribution<int> jitter(0, 20000);   // plays land anywhere in a period
    const auto pause = [&] { std::this_thread::sleep_for(std::chrono::microseconds(250000 + jitter(random))); };

    // Some drivers (SDL's dummy driver among them) open one device at a time, so the two
    // paths are measured one after the other in this run rather than interleaved.
    std::vector<double> ours, theirs;
    int rate = 0, period = 0;
    {
        auto device = std::make_shared<KSdlAudioDevice>(48000, wantedPeriod);
        KAudioDevice::setCurrent(device);
        rate = device->outputSampleRate();
        period = device->outputFrameCount();
        if (rate == 0) {
            std::fprintf(stderr, "no audio device\n");
            return 1;
        }
        device->setPeriodObserver([](const int16_t* s, int n) { gMixerOnset.see(s, n); });
        // Our mixer loads the note from its WAV cache, already at the device rate.
        const std::string note = "res/music/bench.mp3";
        KWaveMixEngine mixer;
        if (!mixer.Init(&eng::AssetManager::instance())) return 1;
        bench::writeWav(mixer.GetCacheFileName(note), bench::toneFrames(rate, 0.2, 440), rate);
        if (!mixer.preload(note)) return 1;
        for (int i = 0; i < 3000 && !mixer.IsReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!mixer.IsReady()) {
            std::fprintf(stderr, "mixer not ready\n");
            return 1;
        }
        const auto t = mixer.GetTiming();
        std::printf("driver %s; mixer %d Hz, period %d, gap %d, fill gap %d, ahead %d\n", SDL_GetCurrentAudioDriver(), rate,
                    period, t.gap, t.fillGap, t.posAhead);
        for (int i = 0; i < rounds; ++i) {
            const double a = gMixerOnset.measure([&] { return mixer.Play(note, 0.5f, 0, 0.2f, 0); }, rate);
            if (a >= 0) ours.push_back(a);
            pause();
        }
        mixer.Uninit();
        device->setPeriodObserver({});
        KAudioDevice::setCurrent(nullptr);
    }

    // The engine's facility plays the same tone from a WAV file.
    const std::string wavPath = (dir / "tone.wav").string();
    bench::writeWav(wavPath, bench::toneFrames(44100, 0.2, 440), 44100);
    auto& simple = eng::SimpleAudio::instance();
    if (!simple.init() || !simple.preloadEffect(wavPath)) return 1;
    int simpleRate = 0, channels = 0;
    Uint16 format = 0;
    Mix_QuerySpec(&simpleRate, &format, &channels);
    Mix_SetPostMix(&postMix, nullptr);
    std::printf("SDL2_mixer %d Hz\n", simpleRate);
    for (int i = 0; i < rounds; ++i) {
        const double b = gSimpleOnset.measure([&] { return simple.playEffect(wavPath) != 0; }, simpleRate);
        if (b >= 0) theirs.push_back(b);
        pause();
    }
    std::printf("SDL2_mixer period %d frames\n", gSimpleOnset.periodFrames.load());
    Mix_SetPostMix(nullptr, nullptr);
    simple.end();

    print("mixer (ours)", ours);
    print("simple facility (SDL2_mixer)", theirs);
    const auto so = bench::stats(ours), st = bench::stats(theirs);
    const double bound = 1000.0 * period / rate + 10;
    if (so.median > 0)
        std::printf("ratio of medians %.2f (worst cases %.2f); ours within one period + 10 ms (%.2f ms): %s\n",
                    st.median / so.median, st.worst / so.worst, bound, so.worst <= bound ? "yes" : "no");
    bench::fs::remove_all(dir);
    return 0;
}
