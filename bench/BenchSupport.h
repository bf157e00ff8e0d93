// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// Shared by the audio benchmarks: a mixer policy that lets the mixer start anywhere, scratch
// directories, synthetic notes and small statistics.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "Game/Core/music/IMixPolicy.h"
#include "Game/Core/music/KWavFile.h"
#include "Game/Core/music/KWaveMixEngine.h"

namespace bench {

namespace fs = std::filesystem;

class OpenPolicy : public IMixPolicy {
public:
    OpenPolicy(std::string filesDir, std::string version) : filesDir_(std::move(filesDir)), version_(std::move(version)) {}
    bool init(eng::AssetManager*) override { return true; }
    bool supportDetect() override { return true; }
    bool detectLastCrash() override { return false; }
    void startDetectCrashThisTime() override {}
    void onNoCrash() override {}
    void onError(int code, int detail) override { std::fprintf(stderr, "mixer start-up error %d/%d\n", code, detail); }
    void onSuccess(int, int, int, int) override {}
    int getInterfaceProto(int id) override { return id; }
    std::string getFilesDir() override { return filesDir_; }
    std::string getMusicVersion() override { return version_; }

private:
    std::string filesDir_, version_;
};

inline void useOpenPolicy(const std::string& filesDir, const std::string& version = "bench") {
    // Both strings are captured by value, because the factory can run after the caller's arguments
    // are gone.
    KWaveMixEngine::SetPolicyFactory([filesDir, version] { return std::make_unique<OpenPolicy>(filesDir, version); });
}

inline fs::path scratchDir(const std::string& tag) {
    // The process id keeps parallel runs apart. A second call with the same tag in one process
    // empties the first call's directory.
    fs::path dir = fs::temp_directory_path() / ("nb_bench_" + tag + "_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// A decaying tone whose first frame is already loud, so its onset is unmistakable.
inline std::vector<int16_t> toneFrames(int rate, double seconds, double freq, double amplitude = 8000) {
    const int n = static_cast<int>(rate * seconds);
    std::vector<int16_t> v(static_cast<size_t>(n) * 2);
    for (int k = 0; k < n; ++k) {
        // Falls from 1 to about 0.05 (e to the -3) over the tone, whatever its length.
        const double env = std::exp(-3.0 * k / n);
        // A cosine is 1 at k = 0, so the first sample has the full amplitude, 8000 by default; a
        // sine would start at silence.
        const auto s = static_cast<int16_t>(amplitude * env * std::cos(2 * M_PI * freq * k / rate));
        v[2 * static_cast<size_t>(k)] = s;
        v[2 * static_cast<size_t>(k) + 1] = s;
    }
    return v;
}

inline bool writeWav(const std::string& path, const std::vector<int16_t>& frames, int rate) {
    auto* copy = new int16_t[frames.size()];
    std::copy(frames.begin(), frames.end(), copy);
    KWavFile wav;
    // The vector counts samples of both channels, two bytes each: one second at 44100 Hz is 88200
    // samples, 176400 bytes.
    wav.Init(copy, static_cast<int>(frames.size() * 2), rate, "bench");
    return wav.Save(path);
}

struct Stats {
    double median = 0, p90 = 0, worst = 0, best = 0;
};

inline Stats stats(std::vector<double> v) {
    Stats s;
    if (v.empty()) return s;
    std::sort(v.begin(), v.end());
    s.best = v.front();
    s.worst = v.back();
    // With an even count this is the upper of the two middle values: the third of four.
    s.median = v[v.size() / 2];
    // Ten values give index 9, the worst one; twenty give index 18, the second worst.
    s.p90 = v[std::min(v.size() - 1, v.size() * 9 / 10)];
    return s;
}

inline double nowMs() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace bench
