// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The note mixer. Every note is decoded once into 16-bit stereo PCM at the output rate
// (preload, or loaded from the WAV cache); Play queues a sound with a gain and a length; the
// mixing thread adds all sounding notes together, frame-exactly, straight into the looping
// buffer of the output track, a measured distance ahead of the play position.
//
// States: created -> running (Init succeeded; preload works) -> ready (the mixing thread has
// measured the gap; Play works) <-> paused (Play refused) -> stopped (Uninit). A failed Init
// leaves it not running; a failed gap measurement leaves it running but never ready.
//
// Thread contract:
//  - Play, Pause, Resume: any thread (the game calls them from the main thread).
//  - preload, OnPreloadFinish: the preload thread; the save thread it starts then reads the
//    sounds map and the decoded list, which no longer change.
//  - The mixing thread owns the active list, the accumulators, the mix clock and the output
//    buffer. It allocates nothing while mixing (the active list only splices nodes made by
//    Play), opens no file and takes the sound lock only to hand pending sounds over.
//  - The sound lock guards the pending list and the sounds map; the command lock guards the
//    command list; the two are never held together. Sounds in the map are immutable.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Game/Core/music/IMixPolicy.h"

class KNativeAudioTrackPlayer;
class KSoundBufferEx;
class KWavFile;

namespace eng {
class AssetManager;
}

int64_t QueryPerformanceCounter();     // microseconds of a steady clock (only differences mean anything)
int64_t QueryPerformanceFrequency();   // 1000000

class KWaveMixEngine {
public:
    struct Command {
        enum { kQuit = 4 };
        int kind = 0;
        int param = 0;
    };

    // The loop and fill geometry fixed from a measured gap.
    struct Timing {
        int gap = 0;        // most frequent step of the hardware play position
        int fillGap = 0;    // gap doubled until at least 10 ms
        int posAhead = 0;   // how far ahead of the play position a fill starts
        int fillSize = 0;   // frames rendered per fill
        int loopEnd = 0;    // the output loops over frames [0, loopEnd)
    };
    static constexpr int kLoopBytes = 81920;
    static constexpr int kMeasureBytes = 819200;
    static constexpr int kLoopFrames = kLoopBytes / 4;

    // minimumLead: what the output declares (KAudioDevice::minimumLead). With the rule
    // (kLeadByRule, -1) the fill gap is the gap doubled until at least 10 ms; an output that
    // wakes the mixer itself may declare a smaller lead, and the fill gap is then the smallest
    // multiple of the gap that is at least one gap beyond it.
    static Timing ComputeTiming(int gap, int sampleRate, int minimumLead = -1);
    // How far the play position moved from `last` to `pos` on a loop ending at `loopEnd`,
    // across the loop end and across the 32-bit wrap of the position counter.
    static uint32_t ComputeStep(uint32_t last, uint32_t pos, uint32_t loopEnd, int gap);
    // The most frequent step; among equal counts the smallest. 0 without steps.
    static int MostFrequentStep(const std::vector<uint32_t>& steps);

    using PolicyFactory = std::function<std::unique_ptr<IMixPolicy>()>;
    // Tests and tools start mixers with a policy of their own; an empty factory restores
    // KCreateMixPolicy. Set it before Init.
    static void SetPolicyFactory(PolicyFactory factory);
    // Whether mixing threads started from now on ask for a real-time priority (tests turn it
    // off to take the plain thread's path where the system would grant it).
    static void SetRealtimePriorityWanted(bool wanted);

    KWaveMixEngine();
    virtual ~KWaveMixEngine();
    KWaveMixEngine(const KWaveMixEngine&) = delete;
    KWaveMixEngine& operator=(const KWaveMixEngine&) = delete;

    bool Init(eng::AssetManager* assetManager);
    bool Play(const std::string& name, float gain, float delaySeconds, float lengthSeconds, float fadeSeconds);
    bool preload(const std::string& name);
    bool OnPreloadFinish();
    void Pause();
    void Resume();
    // Whether the game shows a screen where a note can sound. While it does not, the mixing
    // thread turns the output device off once nothing sounds and the loop is silent (so the
    // title and the menus cost no audio time), and turns it on again as soon as it is wanted
    // (a battle begins) or a note is played anyway. Any thread.
    void SetOutputWanted(bool wanted);
    // The mixing thread has the output device off (diagnostics and tests).
    bool IsOutputOff() const { return outputOff_.load(std::memory_order_acquire); }
    bool Uninit();
    void SendCmd(std::unique_ptr<Command> command);
    void GetCommandList(std::list<std::unique_ptr<Command>>& out);
    bool DoCommand(int64_t clock, const Command& command);

    std::string GetCacheFileName(const std::string& name);
    bool TryLoadFromCacheFile(const std::string& name);
    void DoSaveCache();
    // Empties `dir` except the entry named `keep`; sub-directories are removed whole.
    static void DeleteDir(const std::string& dir, const std::string& keep);
    // Waits for the cache writer started by OnPreloadFinish (tools and tests).
    void WaitForSave();
    // The process is ending: the cache writer stops after the file it is writing (every file
    // is whole or absent; a note without one is decoded again next time). Any thread.
    void StopSaving();

    bool IsRunning() const { return running_.load(); }
    bool IsReady() const { return ready_.load(); }
    bool IsPaused() const { return paused_.load(); }
    int GetOutputSampleRate() const { return outputSampleRate_.load(); }
    // Valid once ready.
    Timing GetTiming() const;
    // The mix clock as last published by the mixing thread (diagnostics and tests).
    int64_t GetMixClock() const { return publishedClock_.load(std::memory_order_acquire); }
    // Fills that needed clamping so far. The mixing thread only counts them; LogClips, called
    // from any other thread (the game: before each note), logs "find exceed sound : %d" with
    // the running count when it has grown since the last call.
    int GetClipCount() const { return clipCount_.load(std::memory_order_relaxed); }
    void LogClips();
    // Fills made between two periods because Play queued a note (diagnostics and tests).
    int GetEarlyRenderCount() const { return earlyRenders_.load(std::memory_order_acquire); }
    // Nothing sounds and the loop is silent: the mixing thread sleeps until Play wakes it
    // (waking now and then to catch its clock up). Diagnostics and tests.
    bool IsIdle() const { return idle_.load(std::memory_order_acquire); }
    // The mixing thread runs with a real-time priority (known once IsReady).
    bool HasRealtimePriority() const { return realtime_.load(std::memory_order_acquire); }
    // The output track's frame count (frames taken by the device since the track started)
    // at which the last completed fill was made; -1 before the first. A period the device
    // takes from frame F was rendered in time when this is at least F - posAhead when it is
    // taken (the glitch check in bench/ counts the periods that were not).
    int64_t GetFilledAt() const { return filledAt_.load(std::memory_order_acquire); }
    // The preloaded sound of that name, or null. Sounds never change once loaded.
    const KWavFile* FindSound(const std::string& name);
    std::thread::native_handle_type GetMixThreadHandle() { return mixThread_.native_handle(); }

private:
    static void _ThreadProcPlay(KWaveMixEngine* engine);
    static void _ThreadProcSave(KWaveMixEngine* engine);
    // The mixing thread's body: StartOutput, then MixUntilStopped. REQUIRES: the mixing thread.
    void DoPlay3();
    int StartOutput();   // the period in frames, or 0 when nothing can be mixed
    void MixUntilStopped(int gap);
    int DetectGap();
    void ProcessPause();
    // Moves the mix clock by `step` and renders `count` frames into the loop from `writePos`,
    // which holds the frame of clock (mix clock - rewind): a rewound fill starts a new sound at
    // the first period the device has not taken rather than a lead later.
    void FillNextBuffer(uint32_t step, uint32_t writePos, uint32_t loopEnd, int count, int rewind = 0);
    void AddSoundBuffer(int64_t clock);
    bool FormatSound(int count);
    void CleanSoudEx();
    void addSound(std::unique_ptr<KWavFile> sound);

    eng::AssetManager* assetManager_ = nullptr;
    std::map<std::string, std::unique_ptr<KWavFile>> sounds_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> running_{false};
    std::thread mixThread_;
    std::thread saveThread_;
    std::atomic<bool> saveStop_{false};   // the exit: the cache save ends after its current file
    std::mutex commandLock_;
    std::condition_variable commandCond_;
    std::list<std::unique_ptr<Command>> commands_;
    int64_t mixClock_ = 0;
    std::atomic<int64_t> publishedClock_{0};
    std::atomic<int64_t> filledAt_{-1};
    int64_t fillOrigin_ = 0;        // mixing thread: track frames taken when the mix clock was 0
    int64_t silentSince_ = -1;      // mixing thread: mix clock where the current run of silent fills began
    std::atomic<int> pendingCount_{0};
    std::atomic<bool> wakeOnPlay_{false};
    std::atomic<int> earlyRenders_{0};    // the mixing thread renders a queued note at once
    std::atomic<bool> idle_{false};       // written by the mixing thread
    std::atomic<bool> realtime_{false};   // the mixing thread got its real-time priority
    std::condition_variable playCond_;    // with soundLock_: Play wakes an idle mixing thread
    std::list<std::unique_ptr<KSoundBufferEx>> activeSounds_;
    std::mutex soundLock_;
    // Sounds Play queued since the mixing thread last looked.
    std::list<std::unique_ptr<KSoundBufferEx>> pendingSounds_;
    std::unique_ptr<KNativeAudioTrackPlayer> measureTrack_;
    std::unique_ptr<KNativeAudioTrackPlayer> outputTrack_;
    std::vector<int32_t> left_;
    std::vector<int32_t> right_;
    int fillSize_ = 0;
    std::unique_ptr<IMixPolicy> policy_;
    std::atomic<bool> ready_{false};
    std::atomic<bool> paused_{false};
    std::atomic<bool> outputWanted_{true};
    std::atomic<bool> outputOff_{false};   // written by the mixing thread
    std::vector<KWavFile*> decodedSounds_;
    std::atomic<int> outputSampleRate_{0};
    Timing timing_;                 // written by the mixing thread before ready_ is set
    std::atomic<int> clipCount_{0};
    std::atomic<int> clipsLogged_{0};
    std::string filesDir_;          // fixed by Init: the policy's cache directory
    std::string musicVersion_;      // fixed by Init
};
