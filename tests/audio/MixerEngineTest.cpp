// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Game/Core/music/KSoundBufferEx.h"
#include "Game/Core/music/KWavFile.h"
#include "MixerRig.h"

namespace {

using mixer_test::LogCapture;
using mixer_test::MixerRig;
using mixer_test::PolicySettings;

const std::string kNoteA = "res/music/mixer_a.mp3";
const std::string kNoteB = "res/music/mixer_b.mp3";

// A device that cannot give tracks.
class NoTrackDevice : public KAudioDevice {
public:
    int outputSampleRate() override { return 48000; }
    int outputFrameCount() override { return 240; }
    std::unique_ptr<KAudioTrack> createTrack() override { return nullptr; }
};

TEST(MixerEngine, StartUpFailuresReportTheirCodes) {
    struct Case {
        const char* name;
        PolicySettings settings;
        bool noTracks;
        std::vector<std::pair<int, int>> errors;
        const char* message;
        int crashMarks;
        int noCrash;
    };
    PolicySettings refusesInit, disabled, crashed;
    refusesInit.initOk = false;
    disabled.supported = false;
    crashed.lastCrash = true;
    const Case cases[] = {
        {"policy init fails", refusesInit, false, {}, "policy init failed", 0, 0},
        {"rule disables the mixer", disabled, false, {{5, 0}}, "unspport detected", 0, 0},
        {"last start crashed", crashed, false, {{1, 0}}, "last crash detected", 0, 0},
        {"no track", {}, true, {{3, 0}}, "track player create failed", 1, 1},
    };
    for (const auto& c : cases) {
        LogCapture log;
        MixerRig rig({}, c.settings);
        if (c.noTracks) KAudioDevice::setCurrent(std::make_shared<NoTrackDevice>());
        EXPECT_FALSE(rig.init()) << c.name;
        EXPECT_FALSE(rig.mixer->IsRunning()) << c.name;
        EXPECT_EQ(rig.policyLog().takeErrors(), c.errors) << c.name;
        EXPECT_TRUE(log.contains(c.message)) << c.name;
        EXPECT_EQ(rig.policyLog().crashMarks, c.crashMarks) << c.name;
        EXPECT_EQ(rig.policyLog().noCrash, c.noCrash) << c.name;
        EXPECT_FALSE(rig.mixer->preload(kNoteA)) << c.name;
        EXPECT_FALSE(rig.mixer->Play(kNoteA, 1, 0, 1.2f, 0)) << c.name;
    }
}

TEST(MixerEngine, DeviceThatNeverMovesLeavesTheMixerRunningButNeverReady) {
    MixerRig rig;
    ASSERT_TRUE(rig.init());
    ASSERT_TRUE(rig.mixer->preload(kNoteA));   // preloading works while the gap is measured
    // Nobody steps the manual device: the measurement gives up.
    for (int i = 0; i < 400 && rig.policyLog().takeErrors().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(rig.policyLog().takeErrors(), (std::vector<std::pair<int, int>>{{6, 0}}));
    EXPECT_EQ(rig.policyLog().noCrash, 1);
    EXPECT_FALSE(rig.mixer->IsReady());
    EXPECT_FALSE(rig.mixer->Play(kNoteA, 1, 0, 1.2f, 0));
}

TEST(MixerEngine, PlayNeedsAMeasuredGapAndAPreloadedNote) {
    LogCapture log;
    MixerRig rig;
    ASSERT_TRUE(rig.init());
    ASSERT_TRUE(rig.mixer->preload(kNoteA));
    EXPECT_FALSE(rig.mixer->Play(kNoteA, 1, 0, 1.2f, 0));   // gap not measured yet
    ASSERT_TRUE(rig.stepUntilReady());
    EXPECT_TRUE(rig.mixer->Play(kNoteA, 1, 0, 1.2f, 0));

    EXPECT_FALSE(rig.mixer->Play("res/music/never.mp3", 1, 0, 1.2f, 0));
    EXPECT_TRUE(log.contains("error no sound: res/music/never.mp3 find"));

    const auto t = rig.mixer->GetTiming();
    EXPECT_EQ(t.gap, 240);
    EXPECT_EQ(t.fillGap, 480);
    EXPECT_EQ(rig.policyLog().successes, (std::vector<std::vector<int>>{{240, 480, 48000, 240}}));
    EXPECT_TRUE(log.contains(
        "find nMostGap: 240 outputFrameSize: 240 outputSampleRate: 48000, nPosAhead: 240, nFillGap: 480, fillSize: 960"));
    EXPECT_TRUE(log.contains("setting loop begin: 19200"));
}

TEST(MixerEngine, PreloadDecodesAtTheOutputRateAndPadsTo1200ms) {
    LogCapture log;
    MixerRig rig;
    ASSERT_TRUE(rig.init());
    ASSERT_TRUE(rig.mixer->preload(kNoteA));
    const KWavFile* a = rig.mixer->FindSound(kNoteA);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetSampleRate(), 48000);
    EXPECT_EQ(a->GetSampleLen(), 57600);   // a 0.5 s note, padded with silence
    EXPECT_TRUE(log.contains("decode res/music/mixer_a.mp3 success"));

    EXPECT_FALSE(rig.mixer->preload("res/music/mixer_48k.mp3"));
    EXPECT_TRUE(log.contains("decode music error rate: 48000, want rate: 44100"));
    EXPECT_TRUE(log.contains("decode res/music/mixer_48k.mp3 failed"));
    EXPECT_FALSE(rig.mixer->preload("res/music/mixer_mono.mp3"));
    EXPECT_FALSE(rig.mixer->preload("res/music/absent.mp3"));
    EXPECT_TRUE(log.contains("open music asset failed: res/music/absent.mp3"));
}

// What a sound contributes to recording frame i when its frame 0 is at recording frame `at`.
int32_t contribution(const KWavFile* s, int channel, int64_t i, int64_t at, float gain, int length, int fade) {
    const int64_t k = i - at;
    if (k < 0 || k >= length + fade || k >= s->GetSampleLen()) return 0;
    const int32_t v = static_cast<int32_t>(static_cast<float>(s->GetData()[2 * k + channel]) * gain);
    return k < length ? v : static_cast<int32_t>(static_cast<int64_t>(v) * (fade - (k - length)) / fade);
}

class MixerRecorded : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.init());
        ASSERT_TRUE(rig.mixer->preload(kNoteA));
        ASSERT_TRUE(rig.mixer->preload(kNoteB));
        ASSERT_TRUE(rig.stepUntilReady());
        rig.device->step(3);   // settle into the loop
        t = rig.mixer->GetTiming();
        // Recording frame 0 is the frame the device plays next; the last fill put mix clock
        // `clock0` posAhead frames beyond it.
        clock0 = rig.mixer->GetMixClock();
        rig.device->startRecording();
    }
    // The recording frame where a sound started by the fill after `steps` more periods begins.
    int64_t startFrame(int steps) const { return t.posAhead + static_cast<int64_t>(steps + 1) * t.gap; }

    MixerRig rig;
    KWaveMixEngine::Timing t;
    int64_t clock0 = 0;
};

TEST_F(MixerRecorded, TwoNotesSoundAtTheExpectedFramesWithTheExpectedValues) {
    const KWavFile* a = rig.mixer->FindSound(kNoteA);
    const KWavFile* b = rig.mixer->FindSound(kNoteB);
    ASSERT_TRUE(rig.mixer->Play(kNoteA, 0.3f, 0, 1.2f, 0));
    rig.device->step(10);
    // Overlaps A, with a delay and a fade; queued before the 11th period.
    ASSERT_TRUE(rig.mixer->Play(kNoteB, 0.5f, 0.01f, 0.25f, 0.1f));
    rig.device->step(260);   // past the loop end three times over
    const std::vector<int16_t> rec = rig.device->recording();
    ASSERT_EQ(rec.size(), 270u * 240 * 2);

    const int64_t atA = startFrame(0);
    const int64_t atB = startFrame(10) + 480;   // 0.01 s delay
    EXPECT_EQ(atA, 480);                        // fill gap: one period and the lead
    const int lenA = 57600, lenB = 12000, fadeB = 4800;
    for (int64_t i = 0; i < static_cast<int64_t>(rec.size() / 2); ++i) {
        for (int ch = 0; ch < 2; ++ch) {
            const int32_t want = std::clamp(contribution(a, ch, i, atA, 0.3f, lenA, 0) +
                                                contribution(b, ch, i, atB, 0.5f, lenB, fadeB),
                                            -32768, 32767);
            ASSERT_EQ(rec[static_cast<size_t>(2 * i + ch)], want) << "frame " << i << " channel " << ch;
        }
    }
    // The notes are really there (not silence matching silence).
    auto firstSound = std::find_if(rec.begin(), rec.end(), [](int16_t v) { return v != 0; });
    EXPECT_GE((firstSound - rec.begin()) / 2, atA);
    EXPECT_LT((firstSound - rec.begin()) / 2, atA + 200);
    int framesWhereBIsHeard = 0;
    for (int64_t i = atB; i < atB + 1000; ++i)
        framesWhereBIsHeard += rec[static_cast<size_t>(2 * i)] != contribution(a, 0, i, atA, 0.3f, lenA, 0);
    EXPECT_GT(framesWhereBIsHeard, 900);
}

TEST_F(MixerRecorded, SameNoteTwiceStartsOnTheSameFrameAndLoudMixesClip) {
    const KWavFile* a = rig.mixer->FindSound(kNoteA);
    struct Case {
        int copies;
        float gain;
        bool clips;
    } cases[] = {{2, 0.3f, false}, {12, 1.0f, true}};
    int64_t steps = 0;
    for (const auto& c : cases) {
        LogCapture log;
        const int clipsBefore = rig.mixer->GetClipCount();
        const int64_t at = startFrame(static_cast<int>(steps));
        for (int n = 0; n < c.copies; ++n) ASSERT_TRUE(rig.mixer->Play(kNoteA, c.gain, 0, 0.6f, 0));
        rig.device->step(130);
        steps += 130;
        const std::vector<int16_t> rec = rig.device->recording();
        for (int64_t i = at; i < at + 28800; ++i) {
            const int32_t want = std::clamp(c.copies * contribution(a, 0, i, at, c.gain, 28800, 0), -32768, 32767);
            ASSERT_EQ(rec[static_cast<size_t>(2 * i)], want) << c.copies << " copies, frame " << i;
        }
        EXPECT_EQ(rig.mixer->GetClipCount() > clipsBefore, c.clips);
        EXPECT_FALSE(log.contains("find exceed sound : ")) << "the mixing thread only counts clips";
        rig.mixer->LogClips();
        EXPECT_EQ(log.contains("find exceed sound : "), c.clips);
        LogCapture again;
        rig.mixer->LogClips();
        EXPECT_FALSE(again.contains("find exceed sound : ")) << "a count is logged once";
        if (c.clips) {
            EXPECT_NE(std::find(rec.begin(), rec.end(), 32767), rec.end());
            EXPECT_NE(std::find(rec.begin(), rec.end(), -32768), rec.end());
        }
    }
}

TEST_F(MixerRecorded, PauseStopsTheTrackAndTheClockAndResumeContinues) {
    LogCapture log;
    rig.mixer->Pause();
    ASSERT_TRUE(rig.device->waitForPlaying(false, 2000));
    EXPECT_FALSE(rig.mixer->Play(kNoteA, 1, 0, 1.2f, 0));
    const int64_t clock = rig.mixer->GetMixClock();
    rig.device->step(20);
    EXPECT_EQ(rig.mixer->GetMixClock(), clock);
    EXPECT_TRUE(log.contains("start pausing"));

    rig.mixer->Resume();
    ASSERT_TRUE(rig.device->waitForPlaying(true, 2000));
    rig.device->step(1);
    EXPECT_EQ(rig.mixer->GetMixClock(), clock + t.gap);
    EXPECT_TRUE(log.contains("pausing finished"));
    EXPECT_TRUE(rig.mixer->Play(kNoteA, 1, 0, 1.2f, 0));
}

TEST(MixerEngine, OutputThatSignalsWakesTheMixerEachPeriodWithItsDeclaredLead) {
    KVirtualAudioDevice::Options options;
    options.periodFrames = 128;
    options.handshake = false;   // a clock that does not wait for the mixer signals instead
    options.minimumLead = 128;
    MixerRig rig(options);
    ASSERT_TRUE(rig.init());
    ASSERT_TRUE(rig.mixer->preload(kNoteA));
    // The gap measurement polls every millisecond: step slower than that, so it sees each step.
    for (int i = 0; i < 5000 && !rig.mixer->IsReady(); ++i) {
        rig.device->step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    ASSERT_TRUE(rig.mixer->IsReady());
    ASSERT_TRUE(rig.device->waitForPlaying(true, 2000));
    const auto t = rig.mixer->GetTiming();
    EXPECT_EQ(t.gap, 128);
    if (rig.mixer->HasRealtimePriority()) {
        EXPECT_EQ(t.posAhead, 128) << "the declared lead, not the 10 ms rule";
        EXPECT_EQ(t.fillGap, 256);
    } else {
        EXPECT_EQ(t.posAhead, 512) << "a plain thread writes at least 10 ms ahead";
    }

    // Each period moves the mix clock by one gap; wait for the fill, as nothing paces the device.
    auto stepAndWait = [&](int periods) {
        for (int i = 0; i < periods; ++i) {
            const int64_t before = rig.mixer->GetMixClock();
            rig.device->step(1);
            for (int w = 0; w < 2000 && rig.mixer->GetMixClock() == before; ++w)
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            ASSERT_EQ(rig.mixer->GetMixClock(), before + t.gap) << "period " << i;
        }
    };
    stepAndWait(3);
    rig.device->startRecording();
    const int early = rig.mixer->GetEarlyRenderCount();
    ASSERT_TRUE(rig.mixer->Play(kNoteA, 0.5f, 0, 1.2f, 0));
    // Play wakes the thread, which renders the note between periods rather than at the next one.
    for (int w = 0; w < 4000 && rig.mixer->GetEarlyRenderCount() == early; ++w)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    ASSERT_EQ(rig.mixer->GetEarlyRenderCount(), early + 1);
    stepAndWait(8);
    const std::vector<int16_t> rec = rig.device->recording();
    const auto first = std::find_if(rec.begin(), rec.end(), [](int16_t v) { return v != 0; }) - rec.begin();
    // One lead beyond the frame the device takes next; without the early fill it would be a
    // period later.
    EXPECT_GE(first / 2, t.posAhead);
    EXPECT_LT(first / 2, t.posAhead + 100);

    // A device that does not move does not make the mixer look: no 1 ms polling.
    const uint64_t reads = rig.device->positionReads();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(rig.device->positionReads() - reads, 20u) << "woken by the device, not by a 1 ms timer";
}

// On an output that takes each period only after the fill it is owed (the sound card), a note
// queued at any moment starts at the first period the device has not taken, whatever the lead:
// the fill is rewound to that period. The device here is the card's protocol stepped by the
// test, and it waits for its fill for as long as that takes, so what is checked is the
// protocol, not how soon this machine's scheduler runs the mixing thread: every note of a
// stream queued between periods, at random spacings, comes out whole (no torn period, no cut
// tail, no note added twice) and starts in the very next period, with a lead of one period or
// four, and on a thread with or without its real-time priority (which writes 10 ms ahead).
TEST(MixerEngine, NotesOnAnOutputThatWaitsForItsFillComeOutWholeAndInTheNextPeriod) {
    constexpr int kPeriod = 128;
    constexpr int kRate = 48000;
    const std::string note = kNoteA;
    struct Case {
        int leadPeriods;
        bool realtimeWanted;
    };
    for (const Case c : {Case{1, true}, Case{4, true}, Case{1, false}}) {
        const int leadPeriods = c.leadPeriods;
        SCOPED_TRACE("lead " + std::to_string(leadPeriods) + " periods, real-time " + (c.realtimeWanted ? "wanted" : "not asked for"));
        KWaveMixEngine::SetRealtimePriorityWanted(c.realtimeWanted);
        KVirtualAudioDevice::Options options;
        options.sampleRate = kRate;
        options.periodFrames = kPeriod;
        options.clock = KVirtualAudioDevice::Clock::Manual;
        options.handshake = false;
        options.pull = true;
        options.fillWaitUs = 20 * 1000 * 1000;
        options.minimumLead = leadPeriods * kPeriod;
        MixerRig rig(options);
        ASSERT_TRUE(rig.init());
        // The gap measurement reads the position every millisecond: one period per read.
        for (int i = 0; i < 5000 && !rig.mixer->IsReady(); ++i) {
            rig.device->step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
        ASSERT_TRUE(rig.mixer->IsReady());
        KWaveMixEngine::SetRealtimePriorityWanted(true);
        ASSERT_TRUE(rig.device->waitForPlaying(true, 5000));
        ASSERT_TRUE(rig.mixer->preload(note));
        // Without a real-time priority the mixer writes at least 10 ms (4 periods) ahead.
        ASSERT_EQ(rig.mixer->GetTiming().posAhead, rig.mixer->HasRealtimePriority() ? leadPeriods * kPeriod
                                                                                   : std::max(leadPeriods, 4) * kPeriod);
        const KWavFile* wav = rig.mixer->FindSound(note);
        ASSERT_NE(wav, nullptr);

        // What one note must sound like: 30 ms of it at half gain.
        constexpr float kGain = 0.5f;
        constexpr int kLength = kRate * 30 / 1000;
        ASSERT_GE(wav->GetSampleLen(), kLength);
        std::vector<int16_t> expected(2 * kLength);
        for (int i = 0; i < 2 * kLength; ++i)
            expected[static_cast<size_t>(i)] = static_cast<int16_t>(static_cast<int32_t>(static_cast<float>(wav->GetData()[i]) * kGain));
        const auto firstSound = std::find_if(expected.begin(), expected.end(), [](int16_t v) { return v != 0; }) - expected.begin();
        ASSERT_LT(firstSound, 2 * kLength);

        // Spacings of 45 to 75 ms, while the mixer still wakes each period after the last note;
        // every fourth note comes after 200 periods (0.53 s), once the mixer has written the
        // whole loop silent (about 160 periods) and sleeps idle until Play wakes it.
        std::mt19937 random(7 + static_cast<unsigned>(leadPeriods));
        std::uniform_int_distribution<int> spacing(17, 28);
        constexpr int kIdleSpacing = 200;
        rig.device->startRecording();
        const int64_t startPeriods = rig.device->periodsPlayed();
        std::vector<int64_t> playedAt;   // periods the device had played when Play was called
        constexpr int kNotes = 16;
        for (int n = 0; n < kNotes; ++n) {
            const bool idle = n % 4 == 3;
            ASSERT_TRUE(rig.device->stepWithMixer(idle ? kIdleSpacing : spacing(random)));
            if (idle) {
                for (int i = 0; i < 2000 && !rig.mixer->IsIdle(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ASSERT_TRUE(rig.mixer->IsIdle()) << "note " << n << " comes to a mixer that sleeps idle";
            }
            playedAt.push_back(rig.device->periodsPlayed() - startPeriods);
            ASSERT_TRUE(rig.mixer->Play(note, kGain, 0, static_cast<float>(kLength) / kRate, 0));
        }
        ASSERT_TRUE(rig.device->stepWithMixer(60));
        rig.device->stopRecording();
        const std::vector<int16_t> rec = rig.device->recording();

        size_t at = 0;   // interleaved sample index in rec
        for (int n = 0; n < kNotes; ++n) {
            SCOPED_TRACE("note " + std::to_string(n));
            const auto onset = std::find_if(rec.begin() + static_cast<std::ptrdiff_t>(at), rec.end(), [](int16_t v) { return v != 0; });
            ASSERT_NE(onset, rec.end()) << "the note never sounded";
            const size_t start = static_cast<size_t>(onset - rec.begin()) - static_cast<size_t>(firstSound);
            ASSERT_EQ(start % 2, 0u);
            ASSERT_LE(start + expected.size(), rec.size());
            const int64_t frame = static_cast<int64_t>(start / 2);
            EXPECT_EQ(frame, playedAt[static_cast<size_t>(n)] * kPeriod)
                << "a note starts at the first frame of the period after its Play";
            EXPECT_TRUE(std::equal(expected.begin(), expected.end(), rec.begin() + static_cast<std::ptrdiff_t>(start)))
                << "the note is not whole";
            at = start + expected.size();
            // Silence until the next note.
            const auto next = n + 1 < kNotes ? std::find_if(rec.begin() + static_cast<std::ptrdiff_t>(at), rec.end(),
                                                            [](int16_t v) { return v != 0; })
                                             : rec.end();
            EXPECT_TRUE(std::all_of(rec.begin() + static_cast<std::ptrdiff_t>(at), next, [](int16_t v) { return v == 0; }));
        }
    }
}

}  // namespace

namespace {

// Screens where no note can sound cost no audio time: the mixer turns the output device off
// once nothing sounds, never under a ringing note, and on again when a battle wants it, when a
// note is played anyway, or around a pause.
TEST(MixerEngine, TheOutputDeviceIsOffOnlyWhileItIsNotWantedAndNothingSounds) {
    KVirtualAudioDevice::Options options;
    options.periodFrames = 128;
    options.handshake = false;
    options.pull = true;
    options.fillWaitUs = 20 * 1000 * 1000;
    options.minimumLead = 128;
    MixerRig rig(options);
    ASSERT_TRUE(rig.init());
    for (int i = 0; i < 5000 && !rig.mixer->IsReady(); ++i) {
        rig.device->step(1);
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    ASSERT_TRUE(rig.mixer->IsReady());
    ASSERT_TRUE(rig.mixer->preload(kNoteA));
    auto waitFor = [&](bool off) {
        for (int i = 0; i < 2000 && rig.mixer->IsOutputOff() != off; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return rig.mixer->IsOutputOff() == off;
    };
    // The whole loop (about 160 periods) written silent: an idle mixer.
    constexpr int kUntilIdle = 200;

    ASSERT_TRUE(rig.device->stepWithMixer(kUntilIdle));
    EXPECT_FALSE(rig.mixer->IsOutputOff()) << "wanted: on even when idle";

    // A note rings (0.6 s, about 225 periods) when it stops being wanted: on until it has ended.
    ASSERT_TRUE(rig.mixer->Play(kNoteA, 0.5f, 0, 0.6f, 0));
    ASSERT_TRUE(rig.device->stepWithMixer(2));
    rig.mixer->SetOutputWanted(false);
    ASSERT_TRUE(rig.device->stepWithMixer(150));
    EXPECT_FALSE(rig.mixer->IsOutputOff()) << "a ringing note is not cut";
    EXPECT_TRUE(rig.device->isActive());
    ASSERT_TRUE(rig.device->stepWithMixer(100 + kUntilIdle));
    EXPECT_TRUE(waitFor(true)) << "not wanted and silent: off";
    EXPECT_FALSE(rig.device->isActive());

    // A note played anyway turns it on, and the note sounds.
    rig.device->startRecording();
    ASSERT_TRUE(rig.mixer->Play(kNoteA, 0.5f, 0, 0.1f, 0));
    EXPECT_TRUE(waitFor(false));
    EXPECT_TRUE(rig.device->isActive());
    ASSERT_TRUE(rig.device->stepWithMixer(20));
    const std::vector<int16_t> rec = rig.device->recording();
    EXPECT_NE(std::find_if(rec.begin(), rec.end(), [](int16_t v) { return v != 0; }), rec.end()) << "the note sounded";
    ASSERT_TRUE(rig.device->stepWithMixer(kUntilIdle));
    EXPECT_TRUE(waitFor(true));

    // Wanted again (a battle begins): on before any note.
    rig.mixer->SetOutputWanted(true);
    EXPECT_TRUE(waitFor(false));
    EXPECT_TRUE(rig.device->isActive());

    // A pause turns it off, the resume on.
    rig.mixer->Pause();
    for (int i = 0; i < 2000 && rig.device->isActive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_FALSE(rig.device->isActive()) << "paused";
    rig.mixer->Resume();
    for (int i = 0; i < 2000 && !rig.device->isActive(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(rig.device->isActive()) << "resumed";
}

}  // namespace
