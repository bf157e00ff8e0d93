// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The mixing thread must not allocate while it mixes: a replaced global operator new counts
// the allocations made on one watched thread.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include <chrono>
#include <thread>

#include "MixerRig.h"

namespace {
std::atomic<bool> gWatching{false};
std::atomic<pthread_t> gWatched{};
std::atomic<int> gAllocations{0};

void* countedAlloc(std::size_t size) {
    if (gWatching.load(std::memory_order_relaxed) && pthread_equal(pthread_self(), gWatched.load()))
        gAllocations.fetch_add(1);
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
}  // namespace

void* operator new(std::size_t size) { return countedAlloc(size); }
void* operator new[](std::size_t size) { return countedAlloc(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

// Everything the mixing thread does in a session: sounds join (one of them a name that was
// never loaded), mix across the loop end, clip (eight loud notes at once), end and are deleted;
// the thread sleeps idle and is woken by a note, turns the output device off and on, renders a
// note early between two periods, and pauses and resumes. On the polling output and on one that takes each period only after its
// fill (the sound card's protocol), none of it may allocate on that thread.
TEST(MixerAllocation, MixingLoopAllocatesNothing) {
    struct Case {
        const char* name;
        bool pull;
    };
    for (const Case c : {Case{"polling output", false}, Case{"output that waits for its fill", true}}) {
        SCOPED_TRACE(c.name);
        KVirtualAudioDevice::Options options;
        if (c.pull) {
            options.periodFrames = 128;
            options.handshake = false;
            options.pull = true;
            options.fillWaitUs = 20 * 1000 * 1000;
            options.minimumLead = 128;
        }
        mixer_test::MixerRig rig(options);
        ASSERT_TRUE(rig.init());
        ASSERT_TRUE(rig.mixer->preload("res/music/mixer_a.mp3"));
        ASSERT_TRUE(rig.mixer->preload("res/music/mixer_b.mp3"));
        if (c.pull) {
            for (int i = 0; i < 5000 && !rig.mixer->IsReady(); ++i) {
                rig.device->step(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
            ASSERT_TRUE(rig.device->waitForPlaying(true, 5000));
        } else {
            ASSERT_TRUE(rig.stepUntilReady());
        }
        ASSERT_TRUE(rig.mixer->IsReady());
        auto step = [&](int periods) {
            if (c.pull) {
                ASSERT_TRUE(rig.device->stepWithMixer(periods));
            } else {
                rig.device->step(periods);
            }
        };
        step(2);
        const int clipsBefore = rig.mixer->GetClipCount();
        gWatched.store(rig.mixer->GetMixThreadHandle());
        gAllocations.store(0);
        gWatching.store(true);
        for (int i = 0; i < 8; ++i) {
            ASSERT_TRUE(rig.mixer->Play(i % 2 ? "res/music/mixer_a.mp3" : "res/music/mixer_b.mp3", 0.2f, 0.01f * static_cast<float>(i), 0.3f, 0.05f));
            step(10);
        }
        EXPECT_FALSE(rig.mixer->Play("res/music/never_loaded.mp3", 1.0f, 0, 0.3f, 0));
        for (int i = 0; i < 8; ++i) ASSERT_TRUE(rig.mixer->Play("res/music/mixer_a.mp3", 8.0f, 0, 0.3f, 0));
        step(100);
        rig.mixer->Pause();
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        rig.mixer->Resume();
        // Long enough for the whole loop to be written silent: the thread then sleeps idle, and
        // (no screen that can sound a note) turns the output device off and on again.
        rig.mixer->SetOutputWanted(false);
        step(c.pull ? 200 : 100);
        rig.mixer->SetOutputWanted(true);
        ASSERT_TRUE(rig.mixer->Play("res/music/mixer_b.mp3", 0.2f, 0, 0.3f, 0));
        step(40);
        gWatching.store(false);
        EXPECT_GT(rig.mixer->GetClipCount(), clipsBefore) << "the loud notes clipped";
        EXPECT_EQ(gAllocations.load(), 0);
    }
}

}  // namespace
