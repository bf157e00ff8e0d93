// The mixing thread must not allocate while it mixes: a replaced global operator new counts
// the allocations made on one watched thread.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "mixer_rig.h"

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

TEST(MixerAllocation, MixingLoopAllocatesNothing) {
    mixer_test::MixerRig rig;
    ASSERT_TRUE(rig.init());
    ASSERT_TRUE(rig.mixer->preload("res/music/mixer_a.mp3"));
    ASSERT_TRUE(rig.mixer->preload("res/music/mixer_b.mp3"));
    ASSERT_TRUE(rig.stepUntilReady());
    rig.device->step(2);
    gWatched.store(rig.mixer->GetMixThreadHandle());
    gAllocations.store(0);
    gWatching.store(true);
    // Sounds join, mix across the loop end, end and are deleted, all on the mixing thread.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(rig.mixer->Play(i % 2 ? "res/music/mixer_a.mp3" : "res/music/mixer_b.mp3", 0.2f, 0.01f * i, 0.3f, 0.05f));
        rig.device->step(10);
    }
    rig.device->step(100);
    gWatching.store(false);
    EXPECT_GT(rig.mixer->GetMixClock(), 180 * 240);
    EXPECT_EQ(gAllocations.load(), 0);
}

}  // namespace
