// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Note preloading: cold (decode and resample all 88 notes from their MP3 assets) against warm
// (load all 88 from the WAV cache the cold run wrote), at a 48000 Hz output.
//
//   bench_preload [ASSETS_DIR] [RUNS]
// ASSETS_DIR holds res/music/*.mp3 (default: the shipped assets). When it has fewer than 88
// notes, 88 synthetic ones are made with lame in a scratch folder.

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "BenchSupport.h"
#include "Game/Core/music/KVirtualAudioDevice.h"
#include "engine/base/Log.h"
#include "engine/platform/AssetManager.h"
#include "engine/platform/FileUtil.h"

namespace {

// Gives names relative to the assets folder, in the form that preload() takes. The error_code
// overload turns a missing folder into an empty list instead of an exception, and main then makes
// its own notes.
std::vector<std::string> notesIn(const bench::fs::path& assets) {
    std::vector<std::string> notes;
    std::error_code ec;
    for (const auto& entry : bench::fs::directory_iterator(assets / "res/music", ec))
        if (entry.path().extension() == ".mp3") notes.push_back("res/music/" + entry.path().filename().string());
    // Directory order is unspecified; sorting makes every run load the notes in the same order.
    // The order is by text, so n10.mp3 comes before n2.mp3.
    std::sort(notes.begin(), notes.end());
    return notes;
}

// Needs lame on the PATH and gives up at the first note it cannot encode. One tmp.wav is reused
// for all the notes and removed at the end.
bool synthesise(const bench::fs::path& assets) {
    bench::fs::create_directories(assets / "res/music");
    for (int i = 0; i < 88; ++i) {
        const std::string wav = (assets / "tmp.wav").string();
        // Equal-tempered semitones up from 27.5 Hz: i = 12 gives 55 Hz and i = 87 about 4186 Hz.
        // At 44100 Hz the notes differ from the 48000 Hz output, so a cold load has to resample
        // them.
        bench::writeWav(wav, bench::toneFrames(44100, 2.0, 27.5 * std::pow(2.0, i / 12.0)), 44100);
        const std::string mp3 = (assets / "res/music" / ("n" + std::to_string(i) + ".mp3")).string();
        const std::string cmd = "lame --quiet -b 128 --resample 44.1 '" + wav + "' '" + mp3 + "'";
        if (std::system(cmd.c_str()) != 0) return false;
    }
    bench::fs::remove(assets / "tmp.wav");
    return true;
}

// Preloads every note into a fresh mixer; returns the seconds it took, or -1.
double preloadAll(const std::vector<std::string>& notes, const std::string& filesDir, bool saveCache) {
    bench::useOpenPolicy(filesDir, "v1");
    KWaveMixEngine mixer;
    if (!mixer.Init(&eng::AssetManager::instance())) return -1;
    const double t0 = bench::nowMs();
    for (const auto& note : notes)
        if (!mixer.preload(note)) return -1;
    // The clock stops before the cache is saved, so a cold figure holds loading only, as a warm
    // one does.
    const double seconds = (bench::nowMs() - t0) / 1000;
    if (saveCache) {
        mixer.OnPreloadFinish();
        // The warm run that follows reads these files, so they must be complete before this mixer
        // goes away.
        mixer.WaitForSave();
    }
    mixer.Uninit();
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    eng::setLogLevel(eng::LogLevel::Warn);
    const auto dir = bench::scratchDir("preload");
    bench::fs::path assets = argc > 1 ? bench::fs::path(argv[1]) : bench::fs::path(NB_DEFAULT_ASSETS_DIR);
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    std::vector<std::string> notes = notesIn(assets);
    if (notes.size() < 88) {
        assets = dir / "assets";
        if (!synthesise(assets)) {
            std::fprintf(stderr, "cannot make notes (lame missing?)\n");
            return 1;
        }
        notes = notesIn(assets);
    }
    eng::FileUtil::instance().setResourceRoot(assets.string());
    KVirtualAudioDevice::Options o;
    o.sampleRate = 48000;
    KAudioDevice::setCurrent(std::make_shared<KVirtualAudioDevice>(o));

    std::vector<double> cold, warm;
    for (int run = 0; run < runs; ++run) {
        const std::string files = (dir / ("files" + std::to_string(run))).string();
        cold.push_back(preloadAll(notes, files, true));
        warm.push_back(preloadAll(notes, files, false));
        if (cold.back() < 0 || warm.back() < 0) return 1;
    }
    const auto c = bench::stats(cold), w = bench::stats(warm);
    std::printf("%zu notes from %s, output 48000 Hz, %d runs\n", notes.size(), assets.string().c_str(), runs);
    std::printf("  cold (decode + resample): median %8.1f ms  (%.2f ms per note)\n", 1000 * c.median, 1000 * c.median / static_cast<double>(notes.size()));
    std::printf("  warm (WAV cache):         median %8.1f ms  (%.2f ms per note)\n", 1000 * w.median, 1000 * w.median / static_cast<double>(notes.size()));
    std::printf("  warm is %.1f times faster\n", c.median / w.median);
    KAudioDevice::setCurrent(nullptr);
    bench::fs::remove_all(dir);
    return 0;
}
