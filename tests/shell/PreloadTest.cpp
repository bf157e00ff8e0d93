// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The preloading workers: batching, order, a name queued mid-batch, shutdown, and the image
// worker's hand-over to the texture cache.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "Game/Engine/CResourceManager.h"
#include "ShellFixture.h"
#include "engine/audio/SimpleAudio.h"
#include "engine/render/TextureCache.h"

namespace {

using namespace std::chrono_literals;

// Records what it loads; loading "gate" blocks until open() is called.
// Every load is also written to `log` when one is given (it outlives the worker).
class RecordingWorker : public CResThread {
public:
    explicit RecordingWorker(std::vector<std::string>* log = nullptr) : log_(log) { start(); }
    ~RecordingWorker() override {
        // The flag first: a name queued behind the gate must then stay unloaded.
        requestStop();
        open();
        stop();
    }
    void open() {
        std::lock_guard<std::mutex> lock(mutex_);
        gateOpen_ = true;
        changed_.notify_all();
    }
    bool waitInGate() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 5s, [this] { return inGate_; });
    }
    bool waitLoaded(size_t n) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return loaded_.size() >= n; });
    }
    std::vector<std::string> loaded() {
        std::lock_guard<std::mutex> lock(mutex_);
        return loaded_;
    }

protected:
    void loadRes(const std::string& name) override {
        std::unique_lock<std::mutex> lock(mutex_);
        if (name == "gate") {
            inGate_ = true;
            changed_.notify_all();
            changed_.wait(lock, [this] { return gateOpen_; });
        }
        loaded_.push_back(name);
        if (log_) log_->push_back(name);
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool gateOpen_ = false;
    bool inGate_ = false;
    std::vector<std::string> loaded_;
    std::vector<std::string>* log_;   // written under mutex_; read once the worker is gone
};

TEST(ResourceWorker, NamesQueuedDuringALoadAreTheNextBatchInOrder) {
    RecordingWorker worker;
    worker.AddRes("gate");
    ASSERT_TRUE(worker.waitInGate());
    EXPECT_EQ(worker.batchCount(), 1u);

    std::vector<std::string> expected{"gate"};
    for (int k = 1; k <= 113; ++k) {
        for (const char* suffix : {"", "C"}) {
            const std::string name = "Animation/bgani_" + std::to_string(k) + suffix + ".png";
            worker.AddRes(name);
            expected.push_back(name);
        }
    }
    worker.open();
    ASSERT_TRUE(worker.waitLoaded(expected.size()));
    EXPECT_EQ(worker.loaded(), expected);
    EXPECT_EQ(worker.batchCount(), 2u) << "all 226 names taken in one batch";
}

TEST(ResourceWorker, StopsWhileWaitingAndWhileLoading) {
    const auto started = std::chrono::steady_clock::now();
    { RecordingWorker idle; }   // waits on its condition: woken by the stop flag and joined
    std::vector<std::string> log;
    {
        RecordingWorker busy(&log);
        busy.AddRes("gate");
        ASSERT_TRUE(busy.waitInGate());
        busy.AddRes("never");
    }   // the destructor stops while "gate" loads, then opens the gate
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    EXPECT_EQ(log, std::vector<std::string>{"gate"}) << "the load in progress ends; \"never\" is not loaded";
}

using ImageWorker = shelltest::ShellTest;

TEST_F(ImageWorker, QueuedPictureEndsUpInTheTextureCache) {
    const std::string name = "res/UI/UIStartPage/startup/note.png";
    eng::TextureCache::instance().removeTextureForKey(name);
    CSingleton<CResourceManager>::GetInstance()->PreloadImageAsync(name);
    // The worker posts to the main thread, which starts the cache's own asynchronous load.
    bool cached = false;
    for (int i = 0; i < 300 && !cached; ++i) {
        frames(1);
        eng::TextureCache::instance().waitForWorker();
        cached = eng::TextureCache::instance().getTextureForKey(name) != nullptr;
        if (!cached) std::this_thread::sleep_for(5ms);
    }
    EXPECT_TRUE(cached);
    EXPECT_EQ(logCount("^^^^^^^^^^^^^^^^^^^^^^^^^LOAD IMAGE  " + name), 1);
}

}  // namespace

using MusicWorker = shelltest::ShellTest;

TEST_F(MusicWorker, PreloadsThroughTheSoundFacilityOnItsOwnThread) {
    eng::SimpleAudio& audio = eng::SimpleAudio::instance();
    if (!audio.init()) GTEST_SKIP() << "no audio device, not even SDL's dummy one";
    audio.unloadEffect("res/music/c1.mp3");
    const size_t before = audio.loadedEffects();
    CSingleton<CResourceManager>::GetInstance()->PreloadMusicAsync("c1");
    // No frame runs, so nothing posted to the main thread could do it: the worker loads.
    // The worker sets the volume just after the load: wait for both, or a loaded machine can
    // catch it between the two.
    bool loaded = false;
    bool volumeSet = false;
    for (int i = 0; i < 3000 && !(loaded && volumeSet); ++i) {
        loaded = audio.loadedEffects() > before;
        volumeSet = audio.getEffectsVolume() == 0.5f;
        if (!(loaded && volumeSet)) std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(loaded);
    EXPECT_FLOAT_EQ(audio.getEffectsVolume(), 0.5f);
}
