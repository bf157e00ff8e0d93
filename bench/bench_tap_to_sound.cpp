// Tap-to-sound latency of our note mixer against SDL2_mixer, both opened at the same rate and
// period, on SDL's dummy driver and on outputs whose clock runs at exactly the nominal rate.
//
//   bench_tap_to_sound [PLAYS]        (default 60 plays per contender and setting)
//
// One play: a thread of ours calls the play function at a random moment (uniform over the
// period) and records the time t0; the output's thread looks at every period it hands over
// and, in the first one that holds a non-silent sample, records the time t1 and that sample's
// frame index i. The latency is t1 - t0 + i / rate: when that first audible frame is due at the
// device, counting the period it sits in as starting when it is handed over. docs/AUDIO.md has
// the definitions and the figures.
//
// Prints one line per figure:
//   RESULT <name> period=<frames> rate=<hz> median_ms=<x> p99_ms=<y> max_ms=<z> n=<plays>
// names: mixer, sdl_mixer (SDL's dummy driver, measured one after the other, since that driver
// opens one device at a time) and mixer_virtual, sdl_mixer_virtual (exact clocks, interleaved
// play by play).

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <thread>

#include "BenchSupport.h"
#include "ExactClockOutput.h"
#include "Game/Core/music/KSdlAudioDevice.h"
#include "Game/Core/music/KVirtualAudioDevice.h"
#include "engine/base/Log.h"
#include "engine/platform/AssetManager.h"

namespace {

constexpr int kRate = 48000;
const std::string kNote = "res/music/bench.mp3";

// Watches the periods one output hands over for the first audible frame after a play.
struct Onset {
    std::atomic<bool> armed{false};
    std::atomic<double> handedMs{0};
    std::atomic<int> frameIndex{0};

    template <typename Sample>
    void see(const Sample* samples, int frames) {
        if (!armed.load(std::memory_order_acquire)) return;
        for (int i = 0; i < 2 * frames; ++i)
            if (samples[i] != 0) {
                handedMs.store(bench::nowMs());
                frameIndex.store(i / 2);
                armed.store(false, std::memory_order_release);
                return;
            }
    }
    void arm() {
        handedMs.store(0);
        armed.store(true, std::memory_order_release);
    }
    // Latency in ms of the play armed at t0, or a negative number when nothing sounded.
    double wait(double t0) {
        while (armed.load(std::memory_order_acquire) && bench::nowMs() - t0 < 1000)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        if (armed.exchange(false)) return -1;
        return handedMs.load() - t0 + 1000.0 * frameIndex.load() / kRate;
    }
};

struct Contender {
    const char* name;
    Onset* onset;
    std::function<bool()> play;
    std::vector<double> latencies;
};

void report(const Contender& c, int period) {
    std::vector<double> v = c.latencies;
    std::sort(v.begin(), v.end());
    if (v.empty()) {
        std::printf("RESULT %s period=%d rate=%d median_ms=nan p99_ms=nan max_ms=nan n=0\n", c.name, period, kRate);
        return;
    }
    const double median = v[v.size() / 2];
    const double p99 = v[std::min(v.size() - 1, static_cast<size_t>(static_cast<double>(v.size()) * 0.99))];
    std::printf("RESULT %s period=%d rate=%d median_ms=%.2f p99_ms=%.2f max_ms=%.2f n=%zu\n", c.name, period, kRate,
                median, p99, v.back(), v.size());
    std::fflush(stdout);
}

// Plays `plays` times per contender, alternating between them play by play; each play waits
// for its note (and for the note to end) before the next, and starts at a random moment.
void run(std::vector<Contender*> contenders, int plays, int period) {
    std::mt19937 random(static_cast<unsigned>(period));
    const double periodMs = 1000.0 * period / kRate;
    std::uniform_real_distribution<double> phase(0, periodMs);
    for (int i = 0; i < plays; ++i) {
        for (Contender* c : contenders) {
            // The tone lasts 100 ms; let it end, then land anywhere in a period.
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(130 + phase(random)));
            c->onset->arm();
            const double t0 = bench::nowMs();
            if (!c->play()) {
                c->onset->armed.store(false);
                continue;
            }
            const double ms = c->onset->wait(t0);
            if (ms >= 0) c->latencies.push_back(ms);
        }
    }
}

// Our mixer on `device`, the note in its WAV cache at the output rate.
struct OurMixer {
    bench::fs::path dir;
    KWaveMixEngine mixer;
    bool start(std::shared_ptr<KAudioDevice> device) {
        dir = bench::scratchDir("tap");
        bench::useOpenPolicy((dir / "files").string());
        KAudioDevice::setCurrent(std::move(device));
        if (!mixer.Init(&eng::AssetManager::instance())) return false;
        bench::writeWav(mixer.GetCacheFileName(kNote), bench::toneFrames(kRate, 0.1, 440), kRate);
        if (!mixer.preload(kNote)) return false;
        for (int i = 0; i < 5000 && !mixer.IsReady(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!mixer.IsReady()) return false;
        const auto t = mixer.GetTiming();
        std::fprintf(stderr, "  mixer: gap %d, lead %d, fill gap %d\n", t.gap, t.posAhead, t.fillGap);
        return true;
    }
    bool play() { return mixer.Play(kNote, 0.5f, 0, 0.1f, 0); }
    ~OurMixer() {
        mixer.Uninit();
        KAudioDevice::setCurrent(nullptr);
        bench::fs::remove_all(dir);
    }
};

Onset gSdlOnset;
void postMix(void*, Uint8* stream, int len) { gSdlOnset.see(reinterpret_cast<const int16_t*>(stream), len / 4); }

// SDL2_mixer opened at exactly this rate and period, playing the same tone.
struct SdlMixer {
    Mix_Chunk* chunk = nullptr;
    bench::fs::path wav;
    bool start(int period) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
        if (Mix_OpenAudio(kRate, AUDIO_S16SYS, 2, period) != 0) return false;
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        if (rate != kRate || channels != 2) return false;
        Mix_AllocateChannels(32);
        wav = bench::scratchDir("tap_sdl") / "tone.wav";
        bench::writeWav(wav.string(), bench::toneFrames(kRate, 0.1, 440), kRate);
        chunk = Mix_LoadWAV(wav.string().c_str());
        if (!chunk) return false;
        Mix_SetPostMix(&postMix, nullptr);
        return true;
    }
    bool play() { return Mix_PlayChannel(-1, chunk, 0) >= 0; }
    ~SdlMixer() {
        Mix_SetPostMix(nullptr, nullptr);
        Mix_HaltChannel(-1);
        if (chunk) Mix_FreeChunk(chunk);
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        bench::fs::remove_all(wav.parent_path());
    }
};

}  // namespace

int main(int argc, char** argv) {
    const int plays = argc > 1 ? std::atoi(argv[1]) : 60;
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    eng::setLogLevel(eng::LogLevel::Warn);
    std::printf("driver %s; %d plays per contender and setting\n", std::getenv("SDL_AUDIODRIVER"), plays);

    for (const int period : {64, 128, 256}) {
        // SDL's dummy driver: one device at a time, so one contender after the other.
        {
            Onset onset;
            auto device = std::make_shared<KSdlAudioDevice>(kRate, period);
            device->setPeriodObserver([&onset](const int16_t* s, int n) { onset.see(s, n); });
            OurMixer ours;
            if (!ours.start(device) || device->outputFrameCount() != period) {
                std::fprintf(stderr, "our mixer did not start at %d frames\n", period);
                return 1;
            }
            Contender c{"mixer", &onset, [&] { return ours.play(); }, {}};
            run({&c}, plays, period);
            device->setPeriodObserver({});
            report(c, period);
        }
        {
            SdlMixer theirs;
            if (!theirs.start(period)) {
                std::fprintf(stderr, "SDL2_mixer did not open at %d frames: %s\n", period, Mix_GetError());
                return 1;
            }
            Contender c{"sdl_mixer", &gSdlOnset, [&] { return theirs.play(); }, {}};
            run({&c}, plays, period);
            report(c, period);
        }
        // Exact clocks: both at once, interleaved play by play. Our output declares the lead the
        // sound card declares at this period.
        {
            KVirtualAudioDevice::Options o;
            o.sampleRate = kRate;
            o.periodFrames = period;
            o.clock = KVirtualAudioDevice::Clock::RealTime;
            o.minimumLead = KSdlAudioDevice::kLeadPeriods * period;
            o.pull = true;   // and takes its periods as the sound card does
            auto device = std::make_shared<KVirtualAudioDevice>(o);
            Onset onset;
            device->setPeriodObserver([&onset](const int32_t* s, int n) { onset.see(s, n); });
            OurMixer ours;
            bench::setExactClockOutput(true);
            SdlMixer theirs;
            const bool sdlOk = theirs.start(period);
            if (!ours.start(device) || !sdlOk) {
                std::fprintf(stderr, "exact-clock outputs did not start at %d frames\n", period);
                return 1;
            }
            Contender a{"mixer_virtual", &onset, [&] { return ours.play(); }, {}};
            Contender b{"sdl_mixer_virtual", &gSdlOnset, [&] { return theirs.play(); }, {}};
            run({&a, &b}, plays, period);
            device->setPeriodObserver({});
            report(a, period);
            report(b, period);
        }
        bench::setExactClockOutput(false);
    }
    return 0;
}
