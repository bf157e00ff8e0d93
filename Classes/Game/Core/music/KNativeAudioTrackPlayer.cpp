// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KNativeAudioTrackPlayer.h"

// Owns a block of shared memory and the platform track that plays it, and hands nearly every other
// call to that track. create allocates the memory, then the track, then binds the two; later calls
// reach the track through a null check, so without one they do nothing or return a neutral value
// such as 0, false or kLeadByRule. getBuffer goes to the memory instead and needs a create that
// got that far.
KNativeAudioTrackPlayer::KNativeAudioTrackPlayer() = default;

KNativeAudioTrackPlayer::~KNativeAudioTrackPlayer() {
    // The track stops reading the shared memory before the memory goes.
    if (track_) track_->stop();
    track_.reset();
    memory_.reset();
}

bool KNativeAudioTrackPlayer::create(int size) {
    memory_ = KMemoryBaseWrapper::createObject(size, 0, "test_audio_track");
    if (!memory_) return false;
    track_ = KTrackAudioWrapper::createObject();
    if (!track_) return false;
    // One stereo 16-bit frame takes 4 bytes, so a size of 4096 gives 1024 frames. The track
    // receives a raw pointer to the memory; ownership stays in memory_.
    const int status = track_->set(KTrackAudioWrapper::kStreamMusic, KTrackAudioWrapper::getOutpuSampleRate(),
                                   KTrackAudioWrapper::kFormatPcm16, KTrackAudioWrapper::kChannelStereo, size / 4,
                                   KTrackAudioWrapper::kOutputFlagFast, nullptr, nullptr, 0, memory_.get(), false, 0);
    if (status != 0) {
        // Dropping the track makes the null checks below treat a refused set like a track that was
        // never created; size_ keeps its earlier value.
        track_.reset();
        return false;
    }
    size_ = size;
    return true;
}

// The pointer steps in 32-bit units, one whole stereo frame each, so frame 10 lies 40 bytes in.
// The caller keeps the index within frameCount().
uint32_t* KNativeAudioTrackPlayer::getBuffer(int frame) { return memory_->getFrames() + frame; }

void KNativeAudioTrackPlayer::setLoop(uint32_t start, uint32_t end) {
    // A count of -1 loops without end, the convention of Android's AudioTrack.
    if (track_) track_->setLoop(start, end, -1);
}

uint32_t KNativeAudioTrackPlayer::getPosition() {
    uint32_t position = 0;
    if (track_) track_->getPosition(&position);
    return position;
}

void KNativeAudioTrackPlayer::setPosition(uint32_t frame) {
    if (track_) track_->setPosition(frame);
}

void KNativeAudioTrackPlayer::start() {
    if (track_) track_->start();
}

void KNativeAudioTrackPlayer::pause() {
    if (track_) track_->pause();
}

void KNativeAudioTrackPlayer::stop() {
    if (track_) track_->stop();
}

int KNativeAudioTrackPlayer::minimumLead() { return track_ ? track_->minimumLead() : KAudioDevice::kLeadByRule; }

bool KNativeAudioTrackPlayer::signalsPeriods() { return track_ && track_->signalsPeriods(); }

// Without a track this returns `seen` at once instead of sleeping for the timeout, which tells the
// caller that no new period has come.
uint64_t KNativeAudioTrackPlayer::waitForPeriod(uint64_t seen, int timeoutUs) {
    return track_ ? track_->waitForPeriod(seen, timeoutUs) : seen;
}

uint64_t KNativeAudioTrackPlayer::periodCount() { return track_ ? track_->periodCount() : 0; }

void KNativeAudioTrackPlayer::acknowledge(uint64_t period) {
    if (track_) track_->acknowledge(period);
}

void KNativeAudioTrackPlayer::setAcknowledging(bool on) {
    if (track_) track_->setAcknowledging(on);
}

void KNativeAudioTrackPlayer::setDeviceActive(bool active) {
    if (track_) track_->setDeviceActive(active);
}

void KNativeAudioTrackPlayer::setIdle(bool idle) {
    if (track_) track_->setIdle(idle);
}

bool KNativeAudioTrackPlayer::owesWakeAnswer() { return track_ && track_->owesWakeAnswer(); }

bool KNativeAudioTrackPlayer::holdWaitingPeriod() { return track_ && track_->holdWaitingPeriod(); }

bool KNativeAudioTrackPlayer::waitsForFill() { return track_ && track_->waitsForFill(); }

void KNativeAudioTrackPlayer::wake() {
    if (track_) track_->wake();
}

int KNativeAudioTrackPlayer::outputSampleRate() { return track_ ? track_->deviceSampleRate() : 0; }

int KNativeAudioTrackPlayer::outputFrameCount() { return track_ ? track_->deviceFrameCount() : 0; }

// Asks the wrapper without any instance, while outputSampleRate asks this player's own track.
int KNativeAudioTrackPlayer::getOutputSampleRate() { return KTrackAudioWrapper::getOutpuSampleRate(); }

int KNativeAudioTrackPlayer::getOutputFrameCount() { return KTrackAudioWrapper::getFrameCount(); }
