// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KVirtualAudioDevice.h"

#include <algorithm>
#include <chrono>

#include "Game/Core/music/KAudioTrackState.h"

// Plays the registry's tracks period by period without sound hardware. playOnePeriod is the one
// path for this: it mixes a period through the registry, shows it to the observer, records it if
// asked and may then wait for the mixer's position reads. It runs on the caller's thread through
// step, or on the clock thread through run. The registry is shared with the tracks and carries
// positions and wake-ups between the device and the mixing thread. The options are settled before
// the clock thread starts, since it reads them without a lock.
KVirtualAudioDevice::KVirtualAudioDevice(const Options& options)
    : options_(options), registry_(std::make_shared<KAudioTrackRegistry>()) {
    mix_.assign(static_cast<size_t>(options_.periodFrames) * 2, 0);
    if (options_.clock == Clock::Fast || (options_.clock == Clock::Manual && options_.handshake)) options_.pull = false;
    // Half a period in microseconds: 240 frames at 48000 Hz last 5 ms, so the wait is 2500.
    if (options_.fillWaitUs < 0) options_.fillWaitUs = static_cast<int>(500000LL * options_.periodFrames / options_.sampleRate);
    registry_->positionAtPeriodStart = options_.pull;
    // Started in the body, not in the initialiser list: run uses recordLock_ and record_, which
    // are declared after clock_ and would not exist yet.
    if (options_.clock != Clock::Manual) clock_ = std::thread([this] { run(); });
}

KVirtualAudioDevice::~KVirtualAudioDevice() {
    // Must be set before the join, or run would never leave its loop. The handshake wait watches
    // it too, so it does not hold up the join for its whole time-out.
    quit_.store(true);
    if (clock_.joinable()) clock_.join();
}

std::unique_ptr<KAudioTrack> KVirtualAudioDevice::createTrack() { return std::make_unique<KAudioTrackState>(registry_); }

void KVirtualAudioDevice::playOnePeriod() {
    if (!active_.load()) return;
    if (options_.pull) {
        registry_->beginPeriod();
        registry_->awaitFill(options_.fillWaitUs);
    }
    const int played = registry_->playPeriod(mix_, options_.periodFrames);
    if (options_.pull) registry_->finishPeriod();
    {
        // Holding the lock through the call means setPeriodObserver cannot swap the observer while
        // it runs. The observer must therefore not call setPeriodObserver itself, which would
        // deadlock.
        std::lock_guard<std::mutex> guard(observerLock_);
        if (observer_) observer_(mix_.data(), options_.periodFrames);
    }
    // Counted from after the move: the first read that follows sees it, and the reader has
    // finished acting on it by the time it reads again.
    const uint64_t readsBefore = registry_->positionReads.load();
    periods_.fetch_add(1);
    if (!options_.pull) registry_->signalPeriod();
    {
        std::lock_guard<std::mutex> guard(recordLock_);
        if (recording_)
            for (int32_t v : mix_) record_.push_back(static_cast<int16_t>(std::clamp<int32_t>(v, -32768, 32767)));
    }
    if (!options_.handshake || options_.clock == Clock::RealTime || played == 0) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.handshakeTimeoutMs);
    // If the count was 7, the wait ends at 9. It also ends when no track plays any more, since a
    // stopped track's reader may not come back.
    while (registry_->positionReads.load() < readsBefore + 2 && !quit_.load() && registry_->anyPlaying() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
}

uint64_t KVirtualAudioDevice::waitForPeriod(uint64_t seen, int timeoutUs) {
    // A handshaking clock sends no usable period signal to its mixer, so the base class's wait is
    // used.
    if (!signalsPeriods()) return KAudioDevice::waitForPeriod(seen, timeoutUs);
    return registry_->waitForPeriod(seen, timeoutUs);
}

void KVirtualAudioDevice::acknowledge(uint64_t period) { registry_->acknowledge(period); }

void KVirtualAudioDevice::setAcknowledging(bool on) { registry_->setAcknowledging(on); }

void KVirtualAudioDevice::setIdle(bool idle) { registry_->setIdle(idle); }

bool KVirtualAudioDevice::owesWakeAnswer() { return registry_->owesWakeAnswer(); }

bool KVirtualAudioDevice::holdWaitingPeriod() { return registry_->holdWaitingPeriod(); }

void KVirtualAudioDevice::wake() {
    if (signalsPeriods()) registry_->poke();
}

uint64_t KVirtualAudioDevice::positionReads() const { return registry_->positionReads.load(); }

uint64_t KVirtualAudioDevice::periodCount() { return registry_->periodCount(); }

void KVirtualAudioDevice::setPeriodObserver(PeriodObserver observer) {
    std::lock_guard<std::mutex> guard(observerLock_);
    observer_ = std::move(observer);
}

void KVirtualAudioDevice::setTakeObserver(std::function<void(uint64_t from, int frames)> observer) {
    // Guarded by the registry's own lock, not by observerLock_, because the observer is stored in
    // the registry.
    std::lock_guard<std::mutex> guard(registry_->lock);
    registry_->takeObserver = std::move(observer);
}

void KVirtualAudioDevice::step(int periods) {
    for (int i = 0; i < periods; ++i) playOnePeriod();
}

bool KVirtualAudioDevice::stepWithMixer(int periods, int timeoutMs) {
    bool ok = true;
    for (int i = 0; i < periods; ++i) {
        playOnePeriod();
        // The wait stands before ok in the expression, so that after one time-out the later
        // periods are still waited for.
        ok = registry_->waitForMixer(timeoutMs * 1000) && ok;
    }
    return ok;
}

bool KVirtualAudioDevice::waitForPlaying(bool playing, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // The state is tested before the deadline, so a time-out of 0 still gives one honest look.
    while (registry_->anyPlaying() != playing) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void KVirtualAudioDevice::run() {
    using Steady = std::chrono::steady_clock;
    const double periodSeconds = static_cast<double>(options_.periodFrames) / options_.sampleRate;
    const double speed = options_.clock == KVirtualAudioDevice::Clock::RealTime ? 1.0 : options_.speed;
    // 240 frames at 48000 Hz with speed 2 give 2.5 ms. A speed of 0 or less gives a zero interval,
    // which run takes as no pacing.
    const auto interval = speed > 0 ? std::chrono::duration_cast<Steady::duration>(
                                          std::chrono::duration<double>(periodSeconds / speed))
                                    : Steady::duration::zero();
    auto next = Steady::now() + interval;
    while (!quit_.load()) {
        if (interval > Steady::duration::zero()) {
            std::this_thread::sleep_until(next);
            // Stored before the period is played, so an observer called during it reads the
            // deadline of the very period it is shown.
            lastDeadlineNs_.store(std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch()).count(),
                                  std::memory_order_release);
            // Stepping from the last deadline rather than from now keeps delays from adding up;
            // after a late period the next ones follow at once until the clock has caught up.
            next += interval;
        } else if (!active_.load() || !registry_->anyPlaying()) {
            // Nothing to keep up with: idle instead of spinning.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        // Also reached after the idle sleep, so while the device is on, periods are counted even
        // when no track plays.
        playOnePeriod();
    }
}

void KVirtualAudioDevice::startRecording() {
    std::lock_guard<std::mutex> guard(recordLock_);
    // Earlier samples are kept; a second recording is appended to the first.
    recording_ = true;
}

void KVirtualAudioDevice::stopRecording() {
    std::lock_guard<std::mutex> guard(recordLock_);
    recording_ = false;
}

std::vector<int16_t> KVirtualAudioDevice::recording() const {
    std::lock_guard<std::mutex> guard(recordLock_);
    // Returns a copy made under the lock, so the clock thread may go on appending.
    return record_;
}
