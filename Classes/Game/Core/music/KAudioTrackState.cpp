// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KAudioTrackState.h"

#include <algorithm>
#include <chrono>

int KAudioTrackRegistry::playPeriod(std::vector<int32_t>& mix, int frames) {
    // Tracks are summed as 32-bit integers, so loud tracks together can pass the 16-bit range
    // without wrapping; no clipping happens here.
    mix.assign(static_cast<size_t>(frames) * 2, 0);
    std::lock_guard<std::mutex> guard(lock);
    int played = 0;
    for (KAudioTrackState* track : tracks) played += track->playInto(mix.data(), frames) ? 1 : 0;
    return played;
}

void KAudioTrackRegistry::signalPeriod() {
    {
        std::lock_guard<PiMutex> guard(signalLock_);
        ++periods_;
    }
    signal_.notifyAll();
}

uint64_t KAudioTrackRegistry::waitForPeriod(uint64_t seen, int timeoutUs) {
    std::unique_lock<PiMutex> guard(signalLock_);
    signal_.waitFor(signalLock_, std::chrono::microseconds(timeoutUs), [&] { return periods_ > seen || poked_; });
    poked_ = false;
    wakePokes_ = pokes_;
    lastSeen_ = periods_;
    return periods_;
}

void KAudioTrackRegistry::poke() {
    {
        std::lock_guard<PiMutex> guard(signalLock_);
        poked_ = true;
        ++pokes_;
    }
    signal_.notifyAll();
}

void KAudioTrackRegistry::beginPeriod() {
    // Whether this period waits is decided in the same step as the positions move: a mixer
    // that sees the new position then also sees the device waiting (holdWaitingPeriod), so it
    // renders a new note into this period. Decided apart, a mixer woken by Play could look in
    // between, take the period for one already being copied, start the note a period later,
    // and its answer would then let the device copy this period without the note.
    std::lock_guard<PiMutex> guard(signalLock_);
    const uint64_t period = periods_ + 1;
    waiting_ = !fillReady(period);
    {
        std::lock_guard<std::mutex> tracksGuard(lock);
        for (KAudioTrackState* track : tracks) track->beginPeriod();
    }
    if (!waiting_) {
        // Filled already: the copy comes first, the wake-up after it (finishPeriod).
        signalOwed_ = true;
        return;
    }
    // Counted once the positions have moved, so a mixer woken by the count sees the move.
    periods_ = period;
    signal_.notifyAll();
}

bool KAudioTrackRegistry::fillReady(uint64_t period) const {
    if (!acknowledging_) return true;
    // Idle waives the fill for the period but not the answer to a poke.
    return (idle_ || acks_ >= period) && ackedPokes_ >= pokes_;
}

bool KAudioTrackRegistry::awaitFill(int timeoutUs) {
    std::unique_lock<PiMutex> guard(signalLock_);
    if (!waiting_) return true;
    const uint64_t period = periods_;
    const bool filled = acked_.waitFor(signalLock_, std::chrono::microseconds(timeoutUs), [&] { return fillReady(period); });
    waiting_ = false;
    // A mixer that holds this period is writing it now: a copy would tear it. A render takes
    // microseconds; the bound only keeps a stalled mixer from costing the device more.
    acked_.waitFor(signalLock_, std::chrono::microseconds(4 * timeoutUs), [&] { return !held_; });
    return filled;
}

bool KAudioTrackRegistry::holdWaitingPeriod() {
    std::lock_guard<PiMutex> guard(signalLock_);
    // A hold can begin only while awaitFill waits, so never during the copy. A hold already in
    // place still reports true.
    if (waiting_) held_ = true;
    return held_;
}

void KAudioTrackRegistry::finishPeriod() {
    {
        std::lock_guard<PiMutex> guard(signalLock_);
        if (!signalOwed_) return;
        signalOwed_ = false;
        ++periods_;
    }
    signal_.notifyAll();
}

void KAudioTrackRegistry::acknowledge(uint64_t period) {
    {
        std::lock_guard<PiMutex> guard(signalLock_);
        acks_ = std::max(acks_, period);
        ackedPokes_ = std::max(ackedPokes_, wakePokes_);
        answered_ = std::max(answered_, lastSeen_);
        held_ = false;
    }
    acked_.notifyAll();
}

void KAudioTrackRegistry::setAcknowledging(bool on) {
    {
        std::lock_guard<PiMutex> guard(signalLock_);
        acknowledging_ = on;
        // A mixer that stops answering must also drop its hold, or the device would sit out the
        // longer wait.
        if (!on) held_ = false;
    }
    acked_.notifyAll();
}

void KAudioTrackRegistry::setIdle(bool idle) {
    {
        std::lock_guard<PiMutex> guard(signalLock_);
        idle_ = idle;
    }
    acked_.notifyAll();
}

bool KAudioTrackRegistry::waitForMixer(int timeoutUs) {
    std::unique_lock<PiMutex> guard(signalLock_);
    return acked_.waitFor(signalLock_, std::chrono::microseconds(timeoutUs),
                          [&] { return !acknowledging_ || idle_ || answered_ >= periods_; });
}

bool KAudioTrackRegistry::owesWakeAnswer() {
    std::lock_guard<PiMutex> guard(signalLock_);
    return wakePokes_ > ackedPokes_;
}

uint64_t KAudioTrackRegistry::periodCount() {
    std::lock_guard<PiMutex> guard(signalLock_);
    return periods_;
}

bool KAudioTrackRegistry::anyPlaying() {
    std::lock_guard<std::mutex> guard(lock);
    return std::any_of(tracks.begin(), tracks.end(), [](KAudioTrackState* t) { return t->isPlaying(); });
}

KAudioTrackState::KAudioTrackState(std::shared_ptr<KAudioTrackRegistry> registry) : registry_(std::move(registry)) {
    std::lock_guard<std::mutex> guard(registry_->lock);
    registry_->tracks.push_back(this);
}

KAudioTrackState::~KAudioTrackState() {
    std::lock_guard<std::mutex> guard(registry_->lock);
    auto& tracks = registry_->tracks;
    // Removal takes the lock that playPeriod holds while it walks the list, so the device cannot
    // be inside this track once the destructor goes on.
    tracks.erase(std::remove(tracks.begin(), tracks.end(), this), tracks.end());
}

int KAudioTrackState::set(int /*sampleRate*/, uint32_t* frames, int frameCount) {
    // Refused before anything changes, so an earlier binding stays in place.
    if (frames == nullptr || frameCount <= 0) return -22;
    std::lock_guard<std::mutex> guard(lock_);
    frames_ = frames;
    frameCount_ = static_cast<uint32_t>(frameCount);
    position_.store(0);
    next_ = 0;
    taken_ = 0;
    return 0;
}

void KAudioTrackState::start() {
    std::lock_guard<std::mutex> guard(lock_);
    if (frames_ != nullptr) state_.store(kPlaying);
}

void KAudioTrackState::pause() {
    std::lock_guard<std::mutex> guard(lock_);
    if (state_.load() == kPlaying) state_.store(kPaused);
}

void KAudioTrackState::stop() {
    std::lock_guard<std::mutex> guard(lock_);
    state_.store(kStopped);
    position_.store(0);
    next_ = 0;
    taken_ = 0;
}

void KAudioTrackState::setLoop(uint32_t start, uint32_t end, int count) {
    std::lock_guard<std::mutex> guard(lock_);
    // Needs the frame count from set: before it, the end clamps to 0 and the loop stays off.
    // Requiring start < end also keeps the modulo in playInto from dividing by zero.
    end = std::min(end, frameCount_);
    looping_ = count != 0 && start < end;
    loopStart_ = start;
    loopEnd_ = end;
}

void KAudioTrackState::setPosition(uint32_t frame) {
    std::lock_guard<std::mutex> guard(lock_);
    position_.store(std::min(frame, frameCount_));
    // Both positions move, so the jump holds whether the next period starts from next_ or
    // position_.
    next_ = position_.load();
}

uint32_t KAudioTrackState::getPosition() {
    if (isPlaying()) registry_->positionReads.fetch_add(1);
    return position_.load();
}

bool KAudioTrackState::playInto(int32_t* mix, int frames) {
    std::lock_guard<std::mutex> guard(lock_);
    if (state_.load() != kPlaying || frames_ == nullptr) return false;
    if (registry_->takeObserver) registry_->takeObserver(taken_, frames);
    taken_ += static_cast<uint64_t>(frames);
    uint32_t pos = registry_->positionAtPeriodStart ? next_ : position_.load();
    for (int i = 0; i < frames; ++i) {
        // Carries the overshoot into the loop: with a loop of 100 to 300, position 305 becomes 100
        // + 5 % 200 = 105.
        if (looping_ && pos >= loopEnd_) pos = loopStart_ + (pos - loopEnd_) % (loopEnd_ - loopStart_);
        if (pos >= frameCount_) break;   // a track without a loop stays at its end, silent
        const uint32_t frame = loadFrame(frames_ + pos);
        mix[2 * i] += frameLeft(frame);
        mix[2 * i + 1] += frameRight(frame);
        ++pos;
    }
    // Wraps once more after the last frame, so a period ending exactly on loopEnd_ leaves the
    // position at loopStart_.
    if (looping_ && pos >= loopEnd_) pos = loopStart_ + (pos - loopEnd_) % (loopEnd_ - loopStart_);
    next_ = pos;
    if (!registry_->positionAtPeriodStart) position_.store(pos);
    return true;
}

void KAudioTrackState::beginPeriod() {
    std::lock_guard<std::mutex> guard(lock_);
    // A paused track is skipped, so its reported position stays put.
    if (state_.load() == kPlaying) position_.store(next_);
}
