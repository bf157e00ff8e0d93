// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KWaveMixEngine.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "Base/CLog.h"
#include "Game/Core/music/KMemoryBaseWrapper.h"
#include "Game/Core/music/KNativeAudioTrackPlayer.h"
#include "Game/Core/music/KSoundBufferEx.h"
#include "Game/Core/music/KTrackAudioWrapper.h"
#include "Game/Core/music/KWavFile.h"
#include "engine/platform/AssetManager.h"

// GCC's default cost model at -O2 leaves the per-fill loops scalar.
#if defined(__GNUC__) && !defined(__clang__)
#define NB_VECTORISE __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#else
#define NB_VECTORISE
#endif

int64_t QueryPerformanceCounter() {
    // A steady clock: the stamps are only ever subtracted, and a step of the wall clock (the
    // time being set) must not move an interval.
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t QueryPerformanceFrequency() { return 1000000; }

namespace {

std::mutex gFactoryLock;
KWaveMixEngine::PolicyFactory gPolicyFactory;
std::atomic<bool> gRealtimeWanted{true};

// Gap measurement gives up when the measuring track's position has not moved for this long:
// a device that never advances cannot carry the mix.
constexpr auto kGapStallLimit = std::chrono::seconds(2);
constexpr int kGapSteps = 22;
constexpr uint32_t kPositionWrapZone = 4294901760u;   // 2^32 - 65536
constexpr float kNoteSeconds = 1.2f;
constexpr int kSignalTimeoutUs = 20000;
constexpr auto kIdleWake = std::chrono::milliseconds(50);   // well inside one pass of the loop

// The frame `back` frames before `frame` in a loop of `loopEnd` frames.
uint32_t behind(uint32_t frame, int back, uint32_t loopEnd) {
    return static_cast<uint32_t>((frame + loopEnd - static_cast<uint32_t>(back) % loopEnd) % loopEnd);
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Timing

KWaveMixEngine::Timing KWaveMixEngine::ComputeTiming(int gap, int sampleRate, int minimumLead) {
    Timing t;
    t.gap = gap;
    if (gap < 1) return t;
    int fill = gap;
    if (minimumLead < 0) {
        const int tenMs = static_cast<int>(sampleRate * 0.01);
        while (fill < tenMs) fill *= 2;
    } else {
        fill = gap * ((minimumLead + gap - 1) / gap + 1);
    }
    t.fillGap = fill;
    t.posAhead = fill - gap;
    t.fillSize = 2 * fill;
    t.loopEnd = (kLoopFrames / fill - 2) * fill;
    return t;
}

uint32_t KWaveMixEngine::ComputeStep(uint32_t last, uint32_t pos, uint32_t loopEnd, int gap) {
    if (pos == last) return 0;
    if (pos > last) return pos - last;
    if (last <= loopEnd) return loopEnd + pos - last;   // wrapped from the loop end to its start
    // A free-running 32-bit position counter that wrapped: the modular difference is the step.
    if (last > kPositionWrapZone) return pos - last;
    CLog::log("this must not happen posLast:0x%x, pos:0x%x", last, pos);
    return static_cast<uint32_t>(gap);
}

int KWaveMixEngine::MostFrequentStep(const std::vector<uint32_t>& steps) {
    std::map<uint32_t, int> counts;
    for (uint32_t s : steps) ++counts[s];
    uint32_t best = 0;
    int bestCount = 0;
    for (const auto& [step, count] : counts)   // ascending, so the smallest wins a tie
        if (count > bestCount) best = step, bestCount = count;
    return static_cast<int>(best);
}

void KWaveMixEngine::SetRealtimePriorityWanted(bool wanted) { gRealtimeWanted.store(wanted); }

void KWaveMixEngine::SetPolicyFactory(PolicyFactory factory) {
    std::lock_guard<std::mutex> guard(gFactoryLock);
    gPolicyFactory = std::move(factory);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

KWaveMixEngine::KWaveMixEngine() = default;

KWaveMixEngine::~KWaveMixEngine() {
    Uninit();
    StopSaving();
    WaitForSave();
}

bool KWaveMixEngine::Init(eng::AssetManager* assetManager) {
    if (running_.load()) return true;   // already started; the mixing thread owns the rest
    ready_.store(false);
    assetManager_ = assetManager;
    if (assetManager_ == nullptr) {
        CLog::log("get assert mgr failed");
        return false;
    }
    {
        std::lock_guard<std::mutex> guard(gFactoryLock);
        policy_ = gPolicyFactory ? gPolicyFactory() : KCreateMixPolicy();
    }
    if (!policy_ || !policy_->init(assetManager_)) {
        CLog::log("policy init failed");
        return false;
    }
    if (!policy_->supportDetect()) {
        CLog::log("unspport detected");
        policy_->onError(MixStartError::kDisabledByRule, 0);
        return false;
    }
    if (policy_->detectLastCrash()) {
        CLog::log("last crash detected");
        policy_->onError(MixStartError::kLastCrash, 0);
        return false;
    }
    policy_->startDetectCrashThisTime();

    struct Step {
        int (*init)(IMixPolicy*);
        const char* failure;
    };
    const Step steps[] = {
        {&KMemoryHeapWrapper::initFunc, "KMemoryHeapWrapper init failed"},
        {&KMemoryBaseWrapper::initFunc, "KMemoryBaseWrapper init failed"},
        {&KRefBaseWrapper::initFunc, "KRefBaseWrapper init failed"},
        {&KTrackAudioWrapper::initFunc, "KTrackAudioWrapper init failed"},
    };
    for (const Step& step : steps) {
        const int code = step.init(policy_.get());
        if (code != 0) {
            CLog::log("%s", step.failure);
            policy_->onNoCrash();
            policy_->onError(MixStartError::kMissingInterface, code);
            return false;
        }
    }

    measureTrack_ = std::make_unique<KNativeAudioTrackPlayer>();
    outputTrack_ = std::make_unique<KNativeAudioTrackPlayer>();
    if (!measureTrack_->create(kMeasureBytes) || !outputTrack_->create(kLoopBytes)) {
        CLog::log("track player create failed");
        measureTrack_.reset();
        outputTrack_.reset();
        policy_->onNoCrash();
        policy_->onError(MixStartError::kTrackCreate, 0);
        return false;
    }
    // Known before the first preload, which decodes at this rate while the gap is measured.
    outputSampleRate_.store(outputTrack_->outputSampleRate());
    filesDir_ = policy_->getCacheDir();
    musicVersion_ = policy_->getMusicVersion();

    running_.store(true);
    stop_.store(false);
    mixThread_ = std::thread(&KWaveMixEngine::_ThreadProcPlay, this);
    return true;
}

bool KWaveMixEngine::Uninit() {
    stop_.store(true);
    {
        std::lock_guard<std::mutex> guard(soundLock_);   // an idle thread is between test and wait, or waiting
    }
    playCond_.notify_all();
    auto quit = std::make_unique<Command>();
    quit->kind = Command::kQuit;
    SendCmd(std::move(quit));
    if (mixThread_.joinable()) mixThread_.join();
    ready_.store(false);
    running_.store(false);
    return true;
}

void KWaveMixEngine::SendCmd(std::unique_ptr<Command> command) {
    std::lock_guard<std::mutex> guard(commandLock_);
    if (stop_.load() && command->kind != Command::kQuit) return;
    commands_.push_back(std::move(command));
    commandCond_.notify_all();
}

void KWaveMixEngine::GetCommandList(std::list<std::unique_ptr<Command>>& out) {
    std::lock_guard<std::mutex> guard(commandLock_);
    out.splice(out.end(), commands_);
}

bool KWaveMixEngine::DoCommand(int64_t /*clock*/, const Command& command) { return command.kind != Command::kQuit; }

KWaveMixEngine::Timing KWaveMixEngine::GetTiming() const { return ready_.load() ? timing_ : Timing{}; }

// ---------------------------------------------------------------------------------------------
// Mixing thread

void KWaveMixEngine::_ThreadProcPlay(KWaveMixEngine* engine) { engine->DoPlay3(); }

int KWaveMixEngine::DetectGap() {
    KNativeAudioTrackPlayer* track = measureTrack_.get();
    uint32_t last = track->getPosition();
    track->start();
    std::vector<uint32_t> steps;
    steps.reserve(kGapSteps);
    auto lastMove = std::chrono::steady_clock::now();
    while (static_cast<int>(steps.size()) < kGapSteps && !stop_.load()) {
        sleepMs(1);
        const uint32_t pos = track->getPosition();
        if (pos == last) {
            if (std::chrono::steady_clock::now() - lastMove > kGapStallLimit) break;
            continue;
        }
        if (pos < last) break;
        steps.push_back(pos - last);
        last = pos;
        lastMove = std::chrono::steady_clock::now();
    }
    track->stop();
    return MostFrequentStep(steps);
}

void KWaveMixEngine::DoPlay3() {
    const int gap = StartOutput();
    if (gap > 0) MixUntilStopped(gap);
}

// The mixing thread's start: its priority, the output's period measured, the timing derived
// from it and reported to the policy, and the looped track started. The period in frames, or 0
// when there is none to mix to (the policy has been told why) or the engine stopped meanwhile.
int KWaveMixEngine::StartOutput() {
    // The thread renders each period just before the device takes it; under full load a plain
    // thread may be woken too late. Ask for a real-time (lowest FIFO) priority where the system
    // grants one; elsewhere the declared lead is what keeps it safe.
#ifndef __EMSCRIPTEN__   // a browser's workers have no thread names
    pthread_setname_np(pthread_self(), "nb-mixer");   // for profilers and the idle-cost benchmark
#endif
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    const bool realtime = gRealtimeWanted.load() && pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    realtime_.store(realtime, std::memory_order_release);
    if (!realtime) CLog::log("mixing thread: no real-time priority");
    // The output's own facts: the process's current device may have changed since Init.
    const int frameCount = outputTrack_->outputFrameCount();
    const int rate = outputTrack_->outputSampleRate();
    outputSampleRate_.store(rate);

    const int gap = DetectGap();
    int lead = outputTrack_->minimumLead();
    // An output's declared lead counts on the real-time priority; a plain thread under load
    // wakes several milliseconds late now and then, so it writes at least 10 ms ahead. On an
    // output that waits for its fill this costs no latency (new sounds start at the first
    // period not yet taken).
    if (!realtime && lead >= 0) lead = std::max(lead, rate / 100);
    policy_->onNoCrash();
    if (stop_.load()) return 0;   // shut down while measuring: not a device failure
    if (gap < 1) {
        policy_->onError(MixStartError::kNoUsableGap, 0);
        return 0;
    }
    const Timing t = ComputeTiming(gap, rate, lead);
    if (t.loopEnd < t.fillSize + t.posAhead) {
        // A period so long that the loop cannot hold two fills: the mix would overwrite the
        // frames being played.
        CLog::log("gap too large for the loop: %d", gap);
        policy_->onError(MixStartError::kNoUsableGap, 0);
        return 0;
    }
    policy_->onSuccess(gap, t.fillGap, rate, t.posAhead);

    timing_ = t;
    fillSize_ = t.fillSize;
    // Room for a rewound fill (see FillNextBuffer).
    left_.assign(static_cast<size_t>(fillSize_ + t.posAhead), 0);
    right_.assign(static_cast<size_t>(fillSize_ + t.posAhead), 0);
    mixClock_ = 0;
    ready_.store(true);

    CLog::log("find nMostGap: %d outputFrameSize: %d outputSampleRate: %d, nPosAhead: %d, nFillGap: %d, fillSize: %d",
              gap, frameCount, rate, t.posAhead, t.fillGap, t.fillSize);
    CLog::log("output lead: %d (%s)", lead,
              lead < 0 ? "10 ms rule" : realtime ? "declared by the output" : "at least 10 ms without real-time priority");
    CLog::log("setting loop begin: %d", t.loopEnd);
    const uint32_t loopEnd = static_cast<uint32_t>(t.loopEnd);
    outputTrack_->setLoop(0, loopEnd);
    outputTrack_->start();
    CLog::log("start end");
    return gap;
}

// The mixing loop, from the track's start until Stop: each period the device takes is filled
// a lead ahead, new sounds may be rendered early, and a silent loop sleeps until a note comes.
void KWaveMixEngine::MixUntilStopped(int gap) {
    const Timing t = timing_;
    const uint32_t loopEnd = static_cast<uint32_t>(t.loopEnd);
    uint32_t last = outputTrack_->getPosition();
    fillOrigin_ = last;
    silentSince_ = -1;
    filledAt_.store(-1, std::memory_order_release);

    // An output that signals each period wakes the thread the moment the position moves; the
    // time-out only bounds how late a stop or a pause is seen when the device has stalled.
    const bool signalled = outputTrack_->signalsPeriods();
    const bool renderEarly = signalled && t.posAhead >= gap;
    const bool waitsForFill = signalled && outputTrack_->waitsForFill();
    // An output that takes each period only after the fill owed for it lets a new sound start
    // at the first period it has not taken, however long the lead: the fill is rewound to that
    // period (the rest of the lead is rendered again with it).
    const int nextUntakenBack = waitsForFill ? t.posAhead - gap : 0;
    constexpr uint32_t kNoWrite = 0xffffffffu;
    uint32_t lastWritePos = kNoWrite;
    wakeOnPlay_.store(renderEarly, std::memory_order_release);
    // After it sees period n the thread fills from its position plus the lead: every frame the
    // device takes up to period n + leadPeriods is then written.
    const uint64_t leadPeriods = static_cast<uint64_t>(t.posAhead / gap);
    uint64_t seen = outputTrack_->periodCount();
    std::list<std::unique_ptr<Command>> commands;
    bool quit = false;
    outputTrack_->setAcknowledging(true);
    while (!stop_.load() && !quit) {
        // Nothing sounds, nothing is queued and the loop is silent: rather than wake every
        // period, sleep until Play queues a note (or a while has passed), then catch the mix
        // clock up with the position and go back to period-by-period waking before mixing.
        if (signalled && activeSounds_.empty() && silentSince_ >= 0 &&
            mixClock_ - silentSince_ > static_cast<int64_t>(loopEnd) + fillSize_) {
            // The device stops waiting for fills, but a Play's wake still holds it until this
            // thread has rendered the note: a note played just before a period begins then
            // sounds in that period, as it would had the thread not slept.
            outputTrack_->setIdle(true);
            idle_.store(true, std::memory_order_release);
            // No screen that can sound a note: the device goes off until one comes (or a note).
            if (!outputWanted_.load() && !outputOff_.load()) {
                outputTrack_->setDeviceActive(false);
                outputOff_.store(true, std::memory_order_release);
            }
            {
                std::unique_lock<std::mutex> lock(soundLock_);
                playCond_.wait_for(lock, kIdleWake, [&] {
                    return pendingCount_.load() > 0 || stop_.load() || paused_.load() ||
                           (outputOff_.load() && outputWanted_.load());
                });
            }
            if (outputOff_.load() && (outputWanted_.load() || pendingCount_.load() > 0)) {
                outputTrack_->setDeviceActive(true);
                outputOff_.store(false, std::memory_order_release);
            }
            // The period count first: a period that begins after it is then seen by the next wait.
            seen = outputTrack_->periodCount();
            const uint32_t pos = outputTrack_->getPosition();
            if (pos != last) {
                mixClock_ += ComputeStep(last, pos, loopEnd, gap);
                last = pos;
                publishedClock_.store(mixClock_, std::memory_order_release);
                filledAt_.store(fillOrigin_ + mixClock_, std::memory_order_release);
            }
            // The loop is silent everywhere, so a fill at this clock may start where a fill at
            // this position would have.
            lastWritePos = static_cast<uint32_t>((static_cast<uint64_t>(t.posAhead) + last) % loopEnd);
            outputTrack_->acknowledge(seen + leadPeriods);
            outputTrack_->setIdle(false);
            if (pendingCount_.load() == 0) {
                ProcessPause();
                GetCommandList(commands);
                for (const auto& command : commands) quit = quit || !DoCommand(mixClock_, *command);
                commands.clear();
                continue;
            }
            idle_.store(false, std::memory_order_release);
        }
        if (signalled)
            seen = outputTrack_->waitForPeriod(seen, kSignalTimeoutUs);
        else
            sleepMs(1);
        ProcessPause();
        // A wake from Play that is not yet answered holds the device back from the next period
        // until the answer, so the thread may render that period again without a torn copy.
        const bool wokenByPlay = signalled && outputTrack_->owesWakeAnswer();
        uint32_t pos = outputTrack_->getPosition();
        const bool newSound = renderEarly && wokenByPlay && lastWritePos != kNoWrite &&
                              pendingCount_.load(std::memory_order_acquire) > 0;
        // On an output that waits for its fill, a period it holds for this answer has not been
        // copied, and the position stands at its first frame while it holds; any other period
        // it has begun may be copying. Asked after the first read, so that a period begun since
        // is seen held, and the position read again then. The period may be one the thread
        // has seen already: one begun while it slept idle and caught its clock up.
        bool held = false;
        if (newSound && waitsForFill) {
            held = outputTrack_->holdWaitingPeriod();
            if (held) pos = outputTrack_->getPosition();
        }
        if (pos != last) {
            const uint32_t step = ComputeStep(last, pos, loopEnd, gap);
            last = pos;
            if (pos % static_cast<uint32_t>(gap) != 0) CLog::debug("un excepted pos: %d", static_cast<int>(pos));
            if (step != 0 && step != static_cast<uint32_t>(gap)) CLog::debug("un excepted gap: %d", static_cast<int>(step));
            if (step != 0) {
                const uint32_t writePos =
                    static_cast<uint32_t>((static_cast<uint64_t>(t.posAhead) + pos) % loopEnd);
                int rewind = 0;
                if (newSound && waitsForFill) {
                    // The device has begun the period at `pos`: if it holds it until the
                    // acknowledge below, the new sound starts there; otherwise it may be
                    // copying it, and the sound starts in the next.
                    rewind = step == static_cast<uint32_t>(gap) && held ? t.posAhead : nextUntakenBack;
                    if (rewind > 0) earlyRenders_.fetch_add(1, std::memory_order_release);
                }
                FillNextBuffer(step, behind(writePos, rewind, loopEnd), loopEnd, fillSize_ + rewind, rewind);
                lastWritePos = writePos;
            }
        } else if (newSound) {
            // Woken by Play between two periods: the last fill began a lead ahead of the first
            // frame the device has not taken yet (the period at `last` itself when the device
            // holds it); rendering from that frame again now, with the new sound starting
            // there, makes the note sound in the very next period (the device takes it only
            // after this pass).
            const int back = held ? t.posAhead : nextUntakenBack;
            FillNextBuffer(0, behind(lastWritePos, back, loopEnd), loopEnd, fillSize_ + back, back);
            earlyRenders_.fetch_add(1, std::memory_order_release);
        }
        // An output that waits for the fill before it takes a period may take it now.
        if (signalled) outputTrack_->acknowledge(seen + leadPeriods);
        GetCommandList(commands);
        for (const auto& command : commands) quit = quit || !DoCommand(mixClock_, *command);
        commands.clear();
    }
    outputTrack_->setAcknowledging(false);
    outputTrack_->stop();
}

void KWaveMixEngine::ProcessPause() {
    if (!paused_.load()) return;
    outputTrack_->setAcknowledging(false);
    outputTrack_->pause();
    // Nothing can sound while paused: the device goes off too (and comes back before the track).
    if (!outputOff_.load()) outputTrack_->setDeviceActive(false);
    while (paused_.load() && !stop_.load()) sleepMs(10);
    if (!outputOff_.load()) outputTrack_->setDeviceActive(true);
    outputTrack_->start();
    outputTrack_->setAcknowledging(true);
}

NB_VECTORISE void KWaveMixEngine::FillNextBuffer(uint32_t step, uint32_t writePos, uint32_t loopEnd, int count,
                                                 int rewind) {
    mixClock_ += step;
    const int64_t clock = mixClock_ - rewind;
    AddSoundBuffer(clock);
    // Silence costs nothing to keep: once silent fills have covered the whole loop, every frame
    // of it is zero, and with nothing to mix there is nothing to write until a sound arrives.
    if (activeSounds_.empty()) {
        if (silentSince_ < 0) silentSince_ = mixClock_;
        if (mixClock_ - silentSince_ > static_cast<int64_t>(loopEnd) + count) {
            publishedClock_.store(mixClock_, std::memory_order_release);
            filledAt_.store(fillOrigin_ + mixClock_, std::memory_order_release);
            return;
        }
    } else {
        silentSince_ = -1;
    }
    std::fill_n(left_.begin(), count, 0);
    std::fill_n(right_.begin(), count, 0);
    for (const auto& sound : activeSounds_) sound->FillBuffer(clock, count, left_.data(), right_.data());
    // Counted only: logging takes a lock and allocates, so LogClips reports them off this thread.
    if (FormatSound(count)) clipCount_.fetch_add(1, std::memory_order_relaxed);
    // The frames that would pass the loop end continue at frame 0.
    uint32_t* buffer = outputTrack_->getBuffer(0);
    const int first = static_cast<int>(std::min<uint32_t>(static_cast<uint32_t>(count), loopEnd - writePos));
    const int32_t* l = left_.data();
    const int32_t* r = right_.data();
    for (int i = 0; i < first; ++i)
        storeFrame(buffer + writePos + i, packFrame(static_cast<int16_t>(l[i]), static_cast<int16_t>(r[i])));
    for (int i = first; i < count; ++i)
        storeFrame(buffer + (i - first), packFrame(static_cast<int16_t>(l[i]), static_cast<int16_t>(r[i])));
    CleanSoudEx();
    publishedClock_.store(mixClock_, std::memory_order_release);
    filledAt_.store(fillOrigin_ + mixClock_, std::memory_order_release);
}

// The pause's log lines are written by the caller: the mixing thread logs nothing.
void KWaveMixEngine::Pause() {
    if (!paused_.exchange(true)) CLog::log("start pausing");
    playCond_.notify_all();
}

void KWaveMixEngine::Resume() {
    if (paused_.exchange(false)) CLog::log("pausing finished");
}

void KWaveMixEngine::SetOutputWanted(bool wanted) {
    if (outputWanted_.exchange(wanted) == wanted) return;
    {
        std::lock_guard<std::mutex> guard(soundLock_);   // an idle thread is between test and wait, or waiting
    }
    playCond_.notify_all();
}

void KWaveMixEngine::LogClips() {
    const int clips = clipCount_.load(std::memory_order_relaxed);
    int logged = clipsLogged_.load(std::memory_order_relaxed);
    if (clips > logged && clipsLogged_.compare_exchange_strong(logged, clips)) CLog::log("find exceed sound : %d", clips);
}

void KWaveMixEngine::AddSoundBuffer(int64_t clock) {
    if (pendingCount_.load(std::memory_order_acquire) == 0) return;   // the common case: no lock
    // Never wait for the lock here: a thread of lower priority holding it may be preempted, and
    // the device is waiting for this fill. Busy now means the next period picks the sounds up.
    std::unique_lock<std::mutex> guard(soundLock_, std::try_to_lock);
    if (!guard.owns_lock()) return;
    pendingCount_.store(0, std::memory_order_relaxed);
    if (pendingSounds_.empty()) return;
    const int64_t now = QueryPerformanceCounter();
    for (const auto& sound : pendingSounds_) {
        sound->OnAdd(clock, clock);
        sound->SetPlayTime(now);
    }
    activeSounds_.splice(activeSounds_.end(), pendingSounds_);
}

NB_VECTORISE bool KWaveMixEngine::FormatSound(int count) {
    // Branch-free so that the compiler can vectorise it; this runs on every fill.
    int clipped = 0;
    for (std::vector<int32_t>* channel : {&left_, &right_}) {
        int32_t* v = channel->data();
        for (int i = 0; i < count; ++i) {
            const int32_t c = std::clamp<int32_t>(v[i], -32768, 32767);
            clipped |= c != v[i];
            v[i] = c;
        }
    }
    return clipped != 0;
}

void KWaveMixEngine::CleanSoudEx() {
    // A rewound fill renders up to a lead before the mix clock again: a sound is kept until it
    // has ended there too, so such a fill does not cut its tail.
    const int64_t keepFrom = mixClock_ - timing_.posAhead;
    activeSounds_.remove_if([keepFrom](const std::unique_ptr<KSoundBufferEx>& s) { return s->BufferEnd(keepFrom); });
}

// ---------------------------------------------------------------------------------------------
// Playing and loading

bool KWaveMixEngine::Play(const std::string& name, float gain, float delaySeconds, float lengthSeconds,
                          float fadeSeconds) {
    if (!ready_.load() || paused_.load()) return false;
    const KWavFile* sound = FindSound(name);
    if (sound == nullptr) {
        CLog::log("error no sound: %s find\n", name.c_str());
        return false;
    }
    const int rate = outputSampleRate_.load();
    if (sound->GetSampleRate() != rate) {
        CLog::log("sample rate not match\n");
        return false;
    }
    const float r = static_cast<float>(rate);
    auto buffer = std::make_unique<KSoundBufferEx>();
    buffer->init(sound, gain, static_cast<int>(r * delaySeconds), static_cast<int>(r * lengthSeconds),
                 static_cast<int>(r * fadeSeconds));
    {
        std::lock_guard<std::mutex> guard(soundLock_);
        pendingSounds_.push_back(std::move(buffer));
        pendingCount_.fetch_add(1, std::memory_order_release);
    }
    playCond_.notify_one();   // an idle mixing thread starts waking each period again
    if (wakeOnPlay_.load(std::memory_order_acquire)) outputTrack_->wake();
    return true;
}

const KWavFile* KWaveMixEngine::FindSound(const std::string& name) {
    std::lock_guard<std::mutex> guard(soundLock_);
    auto it = sounds_.find(name);
    return it == sounds_.end() ? nullptr : it->second.get();
}

void KWaveMixEngine::addSound(std::unique_ptr<KWavFile> sound) {
    std::lock_guard<std::mutex> guard(soundLock_);
    const std::string name = sound->GetName();
    sounds_.emplace(name, std::move(sound));
}

bool KWaveMixEngine::preload(const std::string& name) {
    if (!running_.load()) return false;
    // A sound in the map may be playing; it is never replaced.
    if (FindSound(name) != nullptr) return true;
    if (TryLoadFromCacheFile(name)) return true;

    std::unique_ptr<eng::Asset> asset = assetManager_->open(name);
    if (!asset) {
        CLog::log("open music asset failed: %s", name.c_str());
        return false;
    }
    int64_t start = 0;
    int64_t length = 0;
    const int fd = asset->openFileDescriptor(&start, &length);
    if (fd < 0) {
        CLog::log("open assert fd failed: %s", name.c_str());
        return false;
    }
    const int rate = outputSampleRate_.load();
    const int room = static_cast<int>(static_cast<int64_t>(rate) * 88200 / 44100);
    std::unique_ptr<int16_t[]> frames(new int16_t[static_cast<size_t>(room) * 2]());
    int decoded = 0;
    int channels = 0;
    int format = 0;
    const bool ok = KTrackAudioWrapper::decodeMusic(fd, start, length, 44100, 88200, frames.get(), room, rate,
                                                    &decoded, &channels, &format);
    close(fd);
    if (!ok) {
        CLog::log("decode %s failed", name.c_str());
        return false;
    }
    // Short notes are padded with silence so that a 1.2 s Play never runs out of frames
    // (computed as Play computes its length).
    const int minimum = std::min(room, static_cast<int>(static_cast<float>(rate) * kNoteSeconds));
    const int length16 = std::max(decoded, minimum);
    auto wav = std::make_unique<KWavFile>();
    wav->Init(frames.release(), length16 * 4, rate, name);
    KWavFile* raw = wav.get();
    {
        std::lock_guard<std::mutex> guard(soundLock_);
        if (!sounds_.emplace(name, std::move(wav)).second) return true;   // another thread was first
        decodedSounds_.push_back(raw);
    }
    CLog::log("decode %s success", name.c_str());
    return true;
}

// ---------------------------------------------------------------------------------------------
// Decoded-note cache

std::string KWaveMixEngine::GetCacheFileName(const std::string& name) {
    std::string base = filesDir_;
    if (base.empty() || base.back() != '/') base += '/';
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos) return base + musicVersion_ + "/" + name + ".wav";
    return base + name.substr(0, slash) + "/" + musicVersion_ + name.substr(slash) + ".wav";
}

bool KWaveMixEngine::TryLoadFromCacheFile(const std::string& name) {
    auto wav = std::make_unique<KWavFile>();
    // A cached note holds its header and at most 2 s of 16-bit stereo at the output rate;
    // anything else at that name (a runaway file, a device) is no cache of ours: decoded again.
    const int64_t limitRate = outputSampleRate_.load() > 0 ? outputSampleRate_.load() : 192000;
    struct stat st {};
    if (stat(GetCacheFileName(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 44 + 2 * limitRate * 4)
        return false;
    if (!wav->LoadWav(GetCacheFileName(name), name)) return false;
    // A cache written while the output ran at another rate (another sound card, another
    // setting) would be refused by every Play: decode the note again, which also rewrites the
    // file at the current rate once preloading is done.
    const int outputRate = outputSampleRate_.load();
    if (wav->GetSampleRate() != outputRate) {
        CLog::log("cache %s is at %d Hz, output at %d Hz: decoding again", name.c_str(), wav->GetSampleRate(), outputRate);
        return false;
    }
    addSound(std::move(wav));
    return true;
}

bool KWaveMixEngine::OnPreloadFinish() {
    if (!saveThread_.joinable()) saveThread_ = std::thread(&KWaveMixEngine::_ThreadProcSave, this);
    return true;
}

void KWaveMixEngine::StopSaving() { saveStop_.store(true); }

void KWaveMixEngine::WaitForSave() {
    if (saveThread_.joinable()) saveThread_.join();
}

void KWaveMixEngine::_ThreadProcSave(KWaveMixEngine* engine) { engine->DoSaveCache(); }

void KWaveMixEngine::DoSaveCache() {
    std::string first;
    std::vector<KWavFile*> decoded;
    {
        std::lock_guard<std::mutex> guard(soundLock_);
        if (!sounds_.empty()) first = sounds_.begin()->first;
        decoded = decodedSounds_;
    }
    // Only the cache folder of the first note's directory is cleared; a name without a
    // directory part would make that the whole files directory.
    const size_t slash = first.rfind('/');
    if (!first.empty() && slash != std::string::npos && slash > 0) {
        std::string base = filesDir_;
        if (base.empty() || base.back() != '/') base += '/';
        DeleteDir(base + first.substr(0, slash), musicVersion_);
    }
    // Each file is written whole or not at all; once the mixer stops (the game exits) the
    // notes still unsaved are left to be decoded again next time, rather than holding up the
    // exit for a durable write each.
    for (KWavFile* sound : decoded) {
        if (saveStop_.load()) {
            CLog::log("cache save stopped by the exit; the notes left are decoded next time");
            break;
        }
        sound->Save(GetCacheFileName(sound->GetName()));
    }
}

void KWaveMixEngine::DeleteDir(const std::string& dir, const std::string& keep) {
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    std::vector<std::string> names;
    while (dirent* entry = readdir(d)) {
        const std::string entryName = entry->d_name;
        if (entryName == "." || entryName == ".." || (!keep.empty() && entryName == keep)) continue;
        names.push_back(entryName);
    }
    closedir(d);
    for (const std::string& entryName : names) {
        const std::string path = dir + "/" + entryName;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            DeleteDir(path, "");
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }
}
