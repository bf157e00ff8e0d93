// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// One playing instance of a preloaded sound. Its contribution is a pure function of the mix
// clock, so the mixer may render the same span several times and a sound starts exactly on a
// frame. Timeline relative to its start clock: `delay` silent frames, then sound frame k at
// start + delay + k; frames [0, length) at the gain, frames [length, length + fade) at the gain
// and a linear fade (fade - j) / fade; ended once the clock is past start + delay + length + fade.
// Frames beyond the sound's own end count as silence.
//
// Thread contract: created by the caller of KWaveMixEngine::Play, handed over under the mixer's
// sound lock, then used and deleted by the mixing thread alone. Filling allocates nothing.

#include <cstdint>

class KWavFile;

class KSoundBufferEx {
public:
    KSoundBufferEx() = default;
    virtual ~KSoundBufferEx();
    KSoundBufferEx(const KSoundBufferEx&) = delete;
    KSoundBufferEx& operator=(const KSoundBufferEx&) = delete;

    bool init(const KWavFile* sound, float gain, int delay, int length, int fade);
    void OnAdd(int64_t addClock, int64_t startClock);
    void SetPlayTime(int64_t microseconds) { playTime_ = microseconds; }

    // Adds the sound's frames for the span [clock, clock + count) into the accumulators.
    // False when nothing was added because the sound has ended or not yet begun.
    bool FillBuffer(int64_t clock, int count, int32_t* left, int32_t* right);
    // n frames at the gain from sound frame `from`.
    void CopyBuffer(int from, int32_t* left, int32_t* right, int n);
    // n frames of the fade from sound frame `from`, the first at fade position `fadePos`.
    void CopyExtBuffer(int from, int32_t* left, int32_t* right, int n, int fadePos, int fadeLen);
    bool BufferEnd(int64_t clock) const;
    const int16_t* CheckDataPos(const int16_t* p) const { return p; }

    int64_t GetStart() const { return start_; }
    int64_t GetPlayTime() const { return playTime_; }

private:
    float gain_ = 1.0f;
    int64_t addClock_ = 0;
    int64_t start_ = 0;
    int64_t lastClock_ = 0;
    int64_t playTime_ = 0;
    const int16_t* readPointer_ = nullptr;
    int delay_ = 0;
    int length_ = 0;
    int fade_ = 0;
    const KWavFile* sound_ = nullptr;
};
