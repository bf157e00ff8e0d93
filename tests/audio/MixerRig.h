// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// A mixer on a virtual sound card, with a policy of the test's own and a private resource root
// and files directory. The notes in data/ were made with lame from short synthetic tones
// (mixer_a: 0.5 s 440 Hz, mixer_b: 0.3 s 660 Hz, both 44100 Hz stereo; mixer_48k at 48000 Hz;
// mixer_mono mono).

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Game/Core/music/IMixPolicy.h"
#include "Game/Core/music/KVirtualAudioDevice.h"
#include "Game/Core/music/KWaveMixEngine.h"
#include "engine/base/Log.h"
#include "engine/platform/AssetManager.h"
#include "engine/platform/FileUtil.h"

namespace mixer_test {

namespace fs = std::filesystem;

// What the policies of one rig record, shared through a shared_ptr so that it outlives the policy
// the mixer holds. The fields are plain, so hold the lock when reading them directly while a mixer
// may still report.
struct PolicyLog {
    std::mutex lock;
    std::vector<std::pair<int, int>> errors;
    // One entry per onSuccess call, in its argument order: onSuccess(240, 480, 48000, 240) is kept
    // as {240, 480, 48000, 240}.
    std::vector<std::vector<int>> successes;
    int noCrash = 0;
    int crashMarks = 0;

    // Returns a copy made under the lock and leaves the list as it is, so a second call reports
    // the earlier errors again.
    std::vector<std::pair<int, int>> takeErrors() {
        std::lock_guard<std::mutex> guard(lock);
        return errors;
    }
};

// The answers a TestPolicy gives. The defaults describe a supported device with no earlier crash;
// an empty filesDir makes the rig create one under its own root.
struct PolicySettings {
    bool initOk = true;
    bool supported = true;
    bool lastCrash = false;
    std::string filesDir;
    std::string version = "v1";
};

// Answers from a fixed copy of the settings and writes each report to the shared log under its
// lock, so a test can read the outcome without reaching the policy itself.
class TestPolicy : public IMixPolicy {
public:
    TestPolicy(PolicySettings settings, std::shared_ptr<PolicyLog> log) : s_(std::move(settings)), log_(std::move(log)) {}
    bool init(eng::AssetManager*) override { return s_.initOk; }
    bool supportDetect() override { return s_.supported; }
    bool detectLastCrash() override { return s_.lastCrash; }
    void startDetectCrashThisTime() override {
        std::lock_guard<std::mutex> guard(log_->lock);
        ++log_->crashMarks;
    }
    void onNoCrash() override {
        std::lock_guard<std::mutex> guard(log_->lock);
        ++log_->noCrash;
    }
    void onError(int code, int detail) override {
        std::lock_guard<std::mutex> guard(log_->lock);
        log_->errors.emplace_back(code, detail);
    }
    void onSuccess(int gap, int fillGap, int rate, int ahead) override {
        std::lock_guard<std::mutex> guard(log_->lock);
        log_->successes.push_back({gap, fillGap, rate, ahead});
    }
    int getInterfaceProto(int id) override { return id; }
    std::string getFilesDir() override { return s_.filesDir; }
    std::string getMusicVersion() override { return s_.version; }

private:
    PolicySettings s_;
    std::shared_ptr<PolicyLog> log_;
};

// Captures the audio log for the life of the object.
class LogCapture {
public:
    LogCapture() {
        // The sink holds this object's address, so the destructor has to replace it before lines_
        // and lock_ go away.
        eng::setLogSink([this](const std::string& line) {
            std::lock_guard<std::mutex> guard(lock_);
            lines_.push_back(line);
        });
    }
    // Sets an empty sink, not the one in place before. With nested captures, the end of the inner
    // one also stops the outer one.
    ~LogCapture() { eng::setLogSink({}); }
    bool contains(const std::string& text) {
        std::lock_guard<std::mutex> guard(lock_);
        for (const auto& line : lines_)
            if (line.find(text) != std::string::npos) return true;
        return false;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};

inline fs::path makeTempDir(const std::string& tag) {
    // One counter for the whole process; with the pid in the name, parallel test processes don't
    // collide. The first call with "mixer" in process 42 gives nb_mixer_42_0.
    static std::atomic<int> counter{0};
    fs::path dir = fs::temp_directory_path() /
                   ("nb_" + tag + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter.fetch_add(1)));
    // A pid can come round again, so a directory left by an earlier run is emptied first.
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// Device, policy factory and resource root are process-wide, so keep one rig alive at a time: the
// end of a second would clear the first one's device and factory.
class MixerRig {
public:
    explicit MixerRig(KVirtualAudioDevice::Options options = {}, PolicySettings settings = {})
        : root_(makeTempDir("mixer")), settings_(std::move(settings)), log_(std::make_shared<PolicyLog>()) {
        fs::create_directories(root_ / "assets/res/music");
        for (const char* note : {"mixer_a", "mixer_b", "mixer_48k", "mixer_mono"})
            fs::copy_file(fs::path(NB_TEST_DATA_DIR) / (std::string(note) + ".mp3"),
                          root_ / "assets/res/music" / (std::string(note) + ".mp3"));
        previousRoot_ = eng::FileUtil::instance().resourceRoot();
        // The root is the assets directory, so tests name a note as res/music/mixer_a.mp3.
        eng::FileUtil::instance().setResourceRoot((root_ / "assets").string());
        // A directory given by the test is used as it is: the rig doesn't create it, and the test
        // removes it if it lies outside root_.
        if (settings_.filesDir.empty()) {
            settings_.filesDir = (root_ / "files").string();
            fs::create_directories(settings_.filesDir);
        }
        device = std::make_shared<KVirtualAudioDevice>(options);
        KAudioDevice::setCurrent(device);
        // Captured by value, so the factory and its policies never refer back to the rig.
        auto s = settings_;
        auto l = log_;
        KWaveMixEngine::SetPolicyFactory([s, l] { return std::make_unique<TestPolicy>(s, l); });
        mixer = std::make_unique<KWaveMixEngine>();
    }
    ~MixerRig() {
        // The mixer goes first, while its device, policy factory and files are still in place.
        mixer.reset();
        KWaveMixEngine::SetPolicyFactory({});
        KAudioDevice::setCurrent(nullptr);
        eng::FileUtil::instance().setResourceRoot(previousRoot_);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        fs::remove_all(root_, ec);
    }

    bool init() { return mixer->Init(&eng::AssetManager::instance()); }
    // Steps a manual device until the gap is measured and the output track plays.
    bool stepUntilReady() {
        // Between the end of the measurement and the ready flag no track plays and a step
        // returns at once, so the loop is bounded by time, not by steps.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!mixer->IsReady() && std::chrono::steady_clock::now() < deadline) {
            device->step(1);
            if (!device->waitForPlaying(true, 0)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // After a timeout this is false at once; otherwise the ready flag alone isn't enough, and
        // the output track must be playing too.
        return mixer->IsReady() && device->waitForPlaying(true, 2000);
    }
    bool start() { return init() && stepUntilReady(); }

    const fs::path& root() const { return root_; }
    std::string filesDir() const { return settings_.filesDir; }
    PolicyLog& policyLog() { return *log_; }

    std::shared_ptr<KVirtualAudioDevice> device;
    std::unique_ptr<KWaveMixEngine> mixer;

private:
    fs::path root_;
    std::string previousRoot_;
    PolicySettings settings_;
    std::shared_ptr<PolicyLog> log_;
};

}  // namespace mixer_test
