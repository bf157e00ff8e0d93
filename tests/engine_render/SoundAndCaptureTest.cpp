// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// The simple sound facility on SDL's dummy driver, and screen capture through the renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include <SDL_mixer.h>

#include "RenderFixture.h"
#include "engine/audio/SimpleAudio.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/Sprite.h"

namespace nbtest {
namespace {

// A mono 16-bit WAV of `frames` samples of a sine.
std::string writeWav(const std::string& path, int frames) {
    // Integers go out as raw bytes in the host's order, which matches RIFF's little-endian fields
    // on a little-endian machine.
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out.write("RIFF", 4);
    // The RIFF size leaves out its own first eight bytes: 36 bytes of header plus two per sample,
    // so 44100 frames give 36 + 88200 = 88236.
    u32(36 + frames * 2);
    out.write("WAVEfmt ", 8);
    // A 16-byte format chunk for PCM, one channel, 44100 Hz. The byte rate is 44100 * 2 = 88200,
    // with 2 bytes per frame and 16 bits per sample; these must agree with each other if the rate
    // or width changes.
    u32(16), u16(1), u16(1), u32(44100), u32(88200), u16(2), u16(16);
    out.write("data", 4);
    u32(frames * 2);
    // Through int16_t first, since converting a negative double straight to an unsigned type is
    // undefined.
    for (int i = 0; i < frames; ++i) u16(static_cast<uint16_t>(static_cast<int16_t>(8000 * std::sin(i * 0.05))));
    return path;
}

TEST(SimpleAudio, PlaysEffectsOnTheDummyDriverAndRefusesMissingFiles) {
    // The last argument 0 leaves a driver alone that the environment already names.
    setenv("SDL_AUDIODRIVER", "dummy", 0);   // headless, as the host runs it
    eng::SimpleAudio& audio = eng::SimpleAudio::instance();
    ASSERT_TRUE(audio.init()) << "SDL_AUDIODRIVER=dummy gives a device";
    {   // the notes' fallback: a short period, at the mixer's rate
        // Static, because a lambda passed as a C callback cannot capture, and atomic, because the
        // mixer calls it on its audio thread.
        static std::atomic<int> periodFrames{0};
        // The length comes in bytes; a stereo frame of 16-bit samples takes 4, so 1024 bytes are
        // 256 frames.
        Mix_SetPostMix([](void*, Uint8*, int len) { periodFrames.store(len / 4); }, nullptr);
        // Gives up after 500 sleeps, so a device that takes no sound fails the check below instead
        // of hanging the test.
        for (int i = 0; i < 500 && periodFrames.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Mix_SetPostMix(nullptr, nullptr);
        int rate = 0, channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate, &format, &channels);
        EXPECT_EQ(rate, 48000);
        EXPECT_EQ(periodFrames.load(), 256) << "frames per period as the device takes them";
    }
    const std::string wav = writeWav(::testing::TempDir() + "nb_effect.wav", 44100);
    ASSERT_TRUE(audio.preloadEffect(wav));
    const size_t loaded = audio.loadedEffects();
    const unsigned int id = audio.playEffect(wav, true, 1.0f, -0.5f, 0.8f);
    EXPECT_GT(id, 0u);
    EXPECT_TRUE(audio.isEffectPlaying(id));
    // The count is compared with the one taken before either play, so it also shows that the first
    // play, at pitch 1.0, added no copy.
    const unsigned int fast = audio.playEffect(wav, false, 2.0f);
    EXPECT_GT(fast, id);
    EXPECT_EQ(audio.loadedEffects(), loaded + 1) << "a pitched copy is made once and kept";
    audio.playEffect(wav, false, 2.0f);
    EXPECT_EQ(audio.loadedEffects(), loaded + 1);
    audio.setEffectsVolume(3.0f);
    EXPECT_EQ(audio.getEffectsVolume(), 1.0f) << "clamped";
    audio.stopEffect(id);
    EXPECT_FALSE(audio.isEffectPlaying(id));
    {   // More notes than channels: each new one still sounds, the oldest gives way.
        Mix_HaltChannel(-1);   // the notes above, so that only these hold channels
        std::vector<unsigned int> ids;
        for (int i = 0; i < 40; ++i) ids.push_back(audio.playEffect(wav, true));
        EXPECT_TRUE(std::all_of(ids.begin(), ids.end(), [](unsigned int v) { return v != 0; }));
        EXPECT_TRUE(audio.isEffectPlaying(ids.back()));
        // Of the 40 started, 32 still sound, so the first 8 gave way.
        const auto sounding = std::count_if(ids.begin(), ids.end(), [&](unsigned int v) { return audio.isEffectPlaying(v); });
        EXPECT_EQ(sounding, 32) << "every channel holds one of the newest notes";
        for (unsigned int v : ids) audio.stopEffect(v);
    }
    EXPECT_EQ(audio.playEffect("no/such.wav"), 0u);
    audio.unloadEffect(wav);
    // One below the count with the file loaded: the pitched copy goes along with the file it was
    // made from.
    EXPECT_EQ(audio.loadedEffects(), loaded - 1);
    audio.end();
    std::remove(wav.c_str());
}

class CaptureTest : public RenderFixture {};

TEST_F(CaptureTest, CapturesTheNextFrameIntoTheWritableDirectory) {
    eng::FileUtil::instance().setWritablePath(::testing::TempDir());
    scene->addChild(eng::ColorLayer::create(eng::Color4B(10, 200, 30, 255)));
    bool called = false, ok = false;
    std::string where;
    // The completion writes to these locals by reference, so they must live until the later frame
    // that runs it.
    eng::captureScreen([&](bool succeeded, const std::string& path) {
        called = true;
        ok = succeeded;
        where = path;
    }, "nb_capture.png");
    drawFrames();
    EXPECT_FALSE(called) << "completions run in a later frame";
    drawFrames();
    ASSERT_TRUE(called);
    EXPECT_TRUE(ok);
    EXPECT_EQ(where, eng::FileUtil::instance().getWritablePath() + "nb_capture.png");
    eng::Image saved;
    ASSERT_TRUE(eng::loadImageFile(where, saved));
    EXPECT_EQ(saved.width, 64);
    // Channel 1 is green, 200 in the layer's colour of (10, 200, 30).
    EXPECT_EQ(saved.pixel(5, 5)[1], 200);
    std::remove(where.c_str());

    // Without a renderer the completion still hears back, with failure.
    director->setRenderer(nullptr);
    // Destroyed after the director has let go of it, so that the director never points at a dead
    // renderer.
    renderer.reset();
    called = false;
    // ok is still true from the first capture, so finding it false below proves that this
    // completion set it.
    eng::captureScreen([&](bool succeeded, const std::string&) {
        called = true;
        ok = succeeded;
    }, "nb_none.png");
    drawFrames();
    EXPECT_TRUE(called);
    EXPECT_FALSE(ok);
}

}  // namespace
}  // namespace nbtest
