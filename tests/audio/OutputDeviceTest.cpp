// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <cstdlib>
#include <thread>
#include <vector>

#include "Game/Core/music/KAudioTrackState.h"
#include "Game/Core/music/KMemoryBaseWrapper.h"
#include "Game/Core/music/KSdlAudioDevice.h"
#include "Game/Core/music/KTrackAudioWrapper.h"
#include "Game/Core/music/KVirtualAudioDevice.h"
#include "MixerRig.h"

namespace {

std::vector<uint32_t> numbered(int frames) {
    std::vector<uint32_t> v(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) v[static_cast<size_t>(i)] = packFrame(static_cast<int16_t>(i), static_cast<int16_t>(-i));
    return v;
}

KVirtualAudioDevice::Options manual(int period) {
    KVirtualAudioDevice::Options o;
    o.periodFrames = period;
    o.handshake = false;
    return o;
}

TEST(OutputDevice, VirtualTrackLoopsAndRecordsWhatItPlays) {
    KVirtualAudioDevice device(manual(240));
    auto frames = numbered(2000);
    auto track = device.createTrack();
    ASSERT_EQ(track->set(48000, frames.data(), 2000), 0);
    track->setLoop(0, 1000, -1);
    device.startRecording();
    device.step(1);
    EXPECT_EQ(track->getPosition(), 0u);   // not started: nothing plays
    track->start();
    const uint32_t expected[] = {240, 480, 720, 960, 200, 440};
    for (uint32_t want : expected) {
        device.step(1);
        EXPECT_EQ(track->getPosition(), want);
    }
    const auto rec = device.recording();
    ASSERT_EQ(rec.size(), 7u * 240 * 2);
    // The first period was silence; then frames 0..999, 0..439 in order.
    for (int i = 0; i < 240; ++i) ASSERT_EQ(rec[2 * static_cast<size_t>(i)], 0);
    for (int i = 0; i < 6 * 240; ++i) {
        const int frame = i % 1000;
        ASSERT_EQ(rec[2 * static_cast<size_t>(240 + i)], frame) << i;
        ASSERT_EQ(rec[2 * static_cast<size_t>(240 + i) + 1], -frame) << i;
    }

    track->pause();
    device.step(2);
    EXPECT_EQ(track->getPosition(), 440u);   // pause keeps the position
    track->stop();
    EXPECT_EQ(track->getPosition(), 0u);
}

TEST(OutputDevice, TrackWithoutLoopStopsAtTheEndOfItsBuffer) {
    KVirtualAudioDevice device(manual(256));
    auto frames = numbered(600);
    auto track = device.createTrack();
    ASSERT_EQ(track->set(48000, frames.data(), 600), 0);
    track->start();
    device.step(1);
    EXPECT_EQ(track->getPosition(), 256u);
    device.step(3);
    EXPECT_EQ(track->getPosition(), 600u);
}

TEST(OutputDevice, RealTimeClockAdvancesAboutOnePeriodPerPeriod) {
    KVirtualAudioDevice::Options o;
    o.clock = KVirtualAudioDevice::Clock::RealTime;
    o.periodFrames = 480;   // 10 ms
    KVirtualAudioDevice device(o);
    auto frames = numbered(48000);
    auto track = device.createTrack();
    ASSERT_EQ(track->set(48000, frames.data(), 48000), 0);
    track->start();
    const auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const uint32_t pos = track->getPosition();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_EQ(pos % 480, 0u);
    EXPECT_LE(pos, static_cast<uint32_t>((elapsed + 0.02) * 48000));
    EXPECT_GE(pos, 480u * 5);   // generous: loaded machines oversleep
}

TEST(OutputDevice, SdlDeviceOpensOnTheDummyDriverAndAdvancesInPeriods) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    KSdlAudioDevice device;
    const int rate = device.outputSampleRate();
    const int period = device.outputFrameCount();
    ASSERT_GT(rate, 0);
    ASSERT_GT(period, 0);
    auto memory = KMemoryBaseWrapper::createObject(81920, 0, "t");
    auto track = device.createTrack();
    ASSERT_EQ(track->set(rate, memory->getFrames(), 20480), 0);
    track->setLoop(0, 20480, -1);
    track->start();
    uint32_t pos = 0;
    for (int i = 0; i < 200 && pos == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        pos = track->getPosition();
    }
    EXPECT_GT(pos, 0u);
    EXPECT_EQ(pos % static_cast<uint32_t>(period), 0u);
    track->stop();
}

TEST(OutputDevice, TrackWrapperRefusesAnythingButStereo16OnSharedMemory) {
    auto device = std::make_shared<KVirtualAudioDevice>(manual(240));
    KAudioDevice::setCurrent(device);
    auto memory = KMemoryBaseWrapper::createObject(4000, 0, "t");
    auto track = KTrackAudioWrapper::createObject();
    ASSERT_NE(track, nullptr);
    EXPECT_NE(track->set(3, 48000, 2, 3, 1000, 4, nullptr, nullptr, 0, memory.get(), false, 0), 0);   // format
    EXPECT_NE(track->set(3, 48000, 1, 1, 1000, 4, nullptr, nullptr, 0, memory.get(), false, 0), 0);   // mono
    EXPECT_NE(track->set(3, 48000, 1, 3, 1001, 4, nullptr, nullptr, 0, memory.get(), false, 0), 0);   // too long
    EXPECT_EQ(track->set(3, 48000, 1, 3, 1000, 4, nullptr, nullptr, 0, memory.get(), false, 0), 0);
    EXPECT_EQ(KTrackAudioWrapper::getOutpuSampleRate(), 48000);
    EXPECT_EQ(KTrackAudioWrapper::getFrameCount(), 240);
    KAudioDevice::setCurrent(nullptr);
}

// The device's side of a period in pull mode, on a thread of its own; `done` turns true when
// awaitFill returns.
struct PullPeriod {
    KAudioTrackRegistry& registry;
    std::atomic<bool> done{false};
    std::future<bool> filled;
    PullPeriod(KAudioTrackRegistry& r, int timeoutUs) : registry(r) {
        filled = std::async(std::launch::async, [this, timeoutUs] {
            registry.beginPeriod();
            const bool ok = registry.awaitFill(timeoutUs);
            done.store(true);
            return ok;
        });
    }
    bool stillWaitingAfter(int ms) {
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return !done.load();
    }
};

TEST(OutputDevice, PullPeriodWaitsOnlyForAFillItIsOwed) {
    KAudioTrackRegistry registry;
    registry.positionAtPeriodStart = true;
    registry.setAcknowledging(true);

    // Filled a period ahead: the period is copied at once, and the mixer is woken only after
    // the copy (finishPeriod), not before it.
    registry.acknowledge(1);
    {
        PullPeriod device(registry, 10'000'000);
        EXPECT_TRUE(device.filled.get());
        EXPECT_EQ(registry.periodCount(), 0u);
        registry.finishPeriod();
        EXPECT_EQ(registry.periodCount(), 1u);
    }

    // Play woke the mixer and it has not answered: the next period waits for the answer.
    registry.poke();
    EXPECT_EQ(registry.waitForPeriod(registry.periodCount(), 0), 1u);
    EXPECT_TRUE(registry.owesWakeAnswer());
    registry.acknowledge(2);   // filled ahead for period 2 (and answers the wake)
    EXPECT_FALSE(registry.owesWakeAnswer());
    registry.poke();           // a second Play, not yet seen by the mixer
    {
        PullPeriod device(registry, 10'000'000);
        // The waiting device wakes the mixer (counts the period) before it waits.
        for (int i = 0; i < 5000 && registry.periodCount() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(registry.periodCount(), 2u);
        EXPECT_TRUE(device.stillWaitingAfter(30)) << "a period taken before the mixer rendered the new note";
        registry.waitForPeriod(1, 0);
        registry.acknowledge(2);
        EXPECT_TRUE(device.filled.get());
    }
    registry.finishPeriod();   // nothing owed: the count moved before the wait
    EXPECT_EQ(registry.periodCount(), 2u);

    // An idle mixer owes no period a fill (it acknowledged nothing past period 2)...
    registry.setIdle(true);
    for (int period = 0; period < 2; ++period) {
        PullPeriod device(registry, 10'000'000);
        EXPECT_TRUE(device.filled.get());
        registry.finishPeriod();
    }
    // ...but a Play's wake holds the next period until the woken mixer has rendered the note.
    registry.poke();
    {
        PullPeriod device(registry, 10'000'000);
        EXPECT_TRUE(device.stillWaitingAfter(30)) << "a period taken before the idle mixer answered a Play";
        registry.waitForPeriod(registry.periodCount(), 0);
        registry.acknowledge(registry.periodCount() + 1);
        registry.setIdle(false);
        EXPECT_TRUE(device.filled.get());
    }

    // Nobody acknowledging (no mixer, or a paused one): never a wait.
    registry.setAcknowledging(false);
    registry.poke();
    PullPeriod device(registry, 10'000'000);
    EXPECT_TRUE(device.filled.get());
}

TEST(OutputDevice, AHeldPullPeriodIsNotCopiedBeforeTheMixerAnswersEvenPastItsTimeOut) {
    KAudioTrackRegistry registry;
    registry.positionAtPeriodStart = true;
    registry.setAcknowledging(true);
    EXPECT_FALSE(registry.holdWaitingPeriod()) << "no period is waiting";
    registry.poke();
    registry.waitForPeriod(0, 0);
    PullPeriod device(registry, 500'000);   // a 0.5 s wait; a hold may last four times that
    for (int i = 0; i < 4000 && !registry.holdWaitingPeriod(); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    ASSERT_FALSE(device.done.load());
    // Past the wait's own time-out, the mixer is still writing the period: no copy yet.
    EXPECT_TRUE(device.stillWaitingAfter(600));
    registry.acknowledge(1);
    EXPECT_FALSE(device.filled.get()) << "the wait itself had run out";
}

}  // namespace
