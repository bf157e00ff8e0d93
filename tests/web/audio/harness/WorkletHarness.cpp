// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// A page that runs the note mixer on the worklet output and nothing else of the game: the
// browser tests and the lead measurement drive it through the functions exported below.
// URL options: lead=<quanta> (-1: the 10 ms rule), pull=0|1, hidden=play (a hidden page plays
// on rather than suspend its audio).
#include <emscripten.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "Game/Core/music/IMixPolicy.h"
#include "Game/Core/music/KWavFile.h"
#include "Game/Core/music/KWaveMixEngine.h"
#include "Game/Core/music/KWorkletAudioDevice.h"
#include "engine/base/Log.h"
#include "engine/platform/AssetManager.h"

namespace {

constexpr const char* kNote = "res/music/harness.mp3";

class HarnessPolicy : public IMixPolicy {
public:
    bool init(eng::AssetManager*) override { return true; }
    bool supportDetect() override { return true; }
    bool detectLastCrash() override { return false; }
    void startDetectCrashThisTime() override {}
    void onNoCrash() override {}
    void onError(int code, int detail) override { std::printf("harness: mixer error %d (%d)\n", code, detail); }
    void onSuccess(int gap, int fillGap, int rate, int ahead) override {
        std::printf("harness: gap %d fill gap %d rate %d ahead %d\n", gap, fillGap, rate, ahead);
    }
    int getInterfaceProto(int id) override { return id; }
    std::string getFilesDir() override { return "/files"; }
    std::string getMusicVersion() override { return "v1"; }
};

std::unique_ptr<KWaveMixEngine> gMixer;
std::atomic<int> gAutoplayMs{0};
std::atomic<bool> gAutoplaying{false};

// A note with a hard onset (its first frame is at full level), so the probe finds its first
// frame exactly: 0.6 s of 440 Hz at half scale, then silence up to the 1.2 s a Play lasts.
bool writeNote(KWaveMixEngine& mixer, int rate) {
    const int frames = static_cast<int>(rate * 1.2);
    auto* pcm = new int16_t[static_cast<size_t>(frames) * 2]();
    for (int i = 0; i < static_cast<int>(rate * 0.6); ++i) {
        const auto v = static_cast<int16_t>(16384 * std::cos(2 * M_PI * 440.0 * i / rate));
        pcm[2 * i] = v;
        pcm[2 * i + 1] = v;
    }
    KWavFile wav;
    wav.Init(pcm, frames * 4, rate, kNote);
    const std::string path = mixer.GetCacheFileName(kNote);
    return KWavFile::CreateFileDirs(path) && wav.Save(path);
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int harness_ready() { return gMixer && gMixer->IsReady() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE int harness_play(float gain) { return gMixer && gMixer->Play(kNote, gain, 0, 1.2f, 0) ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void harness_pause(int paused) {
    if (!gMixer) return;
    if (paused)
        gMixer->Pause();
    else
        gMixer->Resume();
}

// Plays a note every `ms` milliseconds from a thread of its own (0 stops), so that the mixer
// always has a note sounding whatever the page's main thread is doing (a background tab's is
// throttled).
EMSCRIPTEN_KEEPALIVE void harness_autoplay(int ms) {
    gAutoplayMs.store(ms);
    if (ms <= 0 || !gMixer || gAutoplaying.exchange(true)) return;
    std::thread([] {
        for (int period = gAutoplayMs.load(); period > 0; period = gAutoplayMs.load()) {
            gMixer->Play(kNote, 0.3f, 0, 1.2f, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(period));
        }
        gAutoplaying.store(false);
    }).detach();
}

// gap, fill gap, position ahead, fill size, output rate; zeros until ready.
EMSCRIPTEN_KEEPALIVE int harness_timing(int which) {
    if (!gMixer) return 0;
    const KWaveMixEngine::Timing t = gMixer->GetTiming();
    const int values[] = {t.gap, t.fillGap, t.posAhead, t.fillSize, gMixer->GetOutputSampleRate()};
    return which >= 0 && which < 5 ? values[which] : 0;
}

}  // extern "C"

int main() {
    // As in the game: the mixing thread's per-fill notes would each wait for the main thread,
    // which prints for every thread.
    eng::setLogLevel(eng::LogLevel::Info);
    if (!KWorkletAudioDevice::available()) {
        std::printf("harness: no worklet output on this page\n");
        return 0;
    }
    const int lead = EM_ASM_INT({
        const v = new URLSearchParams(location.search).get('lead');
        return v === null ? -1000 : parseInt(v, 10);
    });
    const int pull = EM_ASM_INT({ return new URLSearchParams(location.search).get('pull') === '0' ? 0 : 1; });
    auto device = std::make_shared<KWorkletAudioDevice>("noteblitz-output-processor.js",
                                                        lead == -1000 ? KWorkletAudioDevice::kLeadQuanta : lead,
                                                        pull != 0);
    KAudioDevice::setCurrent(device);
    // As the game does: a hidden page goes to the background, which pauses the mixer.
    EM_ASM({
        if (new URLSearchParams(location.search).get('hidden') === 'play') return;
        document.addEventListener('visibilitychange', () => Module._harness_pause(document.hidden ? 1 : 0));
    });
    KWaveMixEngine::SetPolicyFactory([] { return std::make_unique<HarnessPolicy>(); });
    gMixer = std::make_unique<KWaveMixEngine>();
    if (!gMixer->Init(&eng::AssetManager::instance())) {
        std::printf("harness: mixer init failed\n");
        return 0;
    }
    if (!writeNote(*gMixer, device->outputSampleRate()) || !gMixer->preload(kNote)) {
        std::printf("harness: note not loaded\n");
        return 0;
    }
    std::printf("harness: started at %d Hz, lead %d quanta, %s\n", device->outputSampleRate(),
                lead == -1000 ? KWorkletAudioDevice::kLeadQuanta : lead, pull ? "pull" : "push");
    return 0;
}
