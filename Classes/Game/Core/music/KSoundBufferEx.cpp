// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KSoundBufferEx.h"

#include <algorithm>

#include "Base/CLog.h"
#include "Game/Core/music/KWavFile.h"

// The full-gain copy is the mixer's inner loop (fill size frames per sounding note per fill);
// GCC's default cost model at -O2 leaves it scalar.
#if defined(__GNUC__) && !defined(__clang__)
#define NB_VECTORISE __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#else
#define NB_VECTORISE
#endif

// Adds one preloaded stereo sound to a pair of 32-bit accumulators, for whatever span of the mix
// clock the caller asks for. init fixes gain and lengths, OnAdd then places the sound on the
// clock, and both must run before the first fill because the later steps read the sound through
// sound_. FillBuffer cuts the span into silence, full-gain frames and fade, and hands the last two
// to CopyBuffer and CopyExtBuffer. The sound data is borrowed and not freed here, so it must
// outlive this object.
KSoundBufferEx::~KSoundBufferEx() {
    if (sound_ != nullptr && !BufferEnd(lastClock_)) CLog::log("sound play not end before delete");
}

bool KSoundBufferEx::init(const KWavFile* sound, float gain, int delay, int length, int fade) {
    sound_ = sound;
    gain_ = gain;
    delay_ = std::max(delay, 0);
    length_ = std::max(length, 0);
    fade_ = std::max(fade, 0);
    // A sound that is too short is only logged; init still succeeds.
    if (sound->GetSampleLen() < static_cast<int64_t>(length_) + fade_)
        CLog::log("warning: want len large than sound data");
    return true;
}

void KSoundBufferEx::OnAdd(int64_t addClock, int64_t startClock) {
    addClock_ = addClock;
    start_ = startClock;
    // Until the first fill the sound counts as unfinished, so deleting it before then is logged.
    lastClock_ = startClock;
    readPointer_ = sound_->GetData();
}

bool KSoundBufferEx::BufferEnd(int64_t clock) const {
    // The comparison is strict. With start and delay 0, length 100 and fade 10, a fill at clock
    // 110 adds nothing yet returns true; from 111 it returns false.
    return start_ + delay_ + length_ + fade_ < clock;
}

NB_VECTORISE void KSoundBufferEx::CopyBuffer(int from, int32_t* __restrict left, int32_t* __restrict right, int n) {
    // Frames past the sound's end are silence.
    const int available = std::clamp(sound_->GetSampleLen() - from, 0, n);
    const int16_t* __restrict src = CheckDataPos(sound_->GetData() + 2 * static_cast<int64_t>(from));
    const float gain = gain_;
    for (int i = 0; i < available; ++i) {
        // Adding rather than assigning lets notes overlap, and nothing is clipped at this stage.
        // The cast drops the fraction towards zero: -1001 at gain 0.5 adds -500.
        left[i] += static_cast<int32_t>(static_cast<float>(src[2 * i]) * gain);
        right[i] += static_cast<int32_t>(static_cast<float>(src[2 * i + 1]) * gain);
    }
    readPointer_ = src + 2 * static_cast<int64_t>(available);
}

void KSoundBufferEx::CopyExtBuffer(int from, int32_t* left, int32_t* right, int n, int fadePos, int fadeLen) {
    // A stretch that runs past the fade is refused whole. This also keeps scale at 1 or more, and
    // rejects a fadeLen of 0 before it could be a divisor.
    if (fadePos > fadeLen || fadePos + n > fadeLen) {
        CLog::log("error: nStartPoint Error");
        return;
    }
    const int available = std::clamp(sound_->GetSampleLen() - from, 0, n);
    const int16_t* src = CheckDataPos(sound_->GetData() + 2 * static_cast<int64_t>(from));
    const float gain = gain_;
    for (int i = 0; i < available; ++i) {
        // With fadeLen 4 the factors are 4/4, 3/4, 2/4 and 1/4. The product needs 64 bits: 30000
        // times a scale of 96000 no longer fits in 32.
        const int64_t scale = fadeLen - (fadePos + i);
        const int64_t l = static_cast<int32_t>(static_cast<float>(src[2 * i]) * gain);
        const int64_t r = static_cast<int32_t>(static_cast<float>(src[2 * i + 1]) * gain);
        left[i] += static_cast<int32_t>(l * scale / fadeLen);
        right[i] += static_cast<int32_t>(r * scale / fadeLen);
    }
    readPointer_ = src + 2 * static_cast<int64_t>(available);
}

bool KSoundBufferEx::FillBuffer(int64_t clock, int count, int32_t* left, int32_t* right) {
    const int64_t begin = start_ + delay_;
    const int len = length_;
    const int tot = length_ + fade_;
    if (BufferEnd(clock) || clock + count < begin) return false;

    if (clock < begin) {
        // The sound begins inside the span.
        const int skip = static_cast<int>(begin - clock);
        // With begin 1000, clock 900, count 256, length 120 and fade 50: skip is 100, m is 156,
        // full is 120, and the remaining 36 frames come from the fade.
        const int m = count - skip;
        const int full = std::min(len, m);
        if (full > 0) CopyBuffer(0, left + skip, right + skip, full);
        const int rest = m - std::max(full, 0);
        if (rest > 0 && fade_ > 0)
            CopyExtBuffer(len, left + skip + full, right + skip + full, std::min(rest, fade_), 0, fade_);
    } else {
        const int64_t p = clock - begin;
        if (p >= len) {
            // Limiting n to what is left of the fade keeps the call within CopyExtBuffer's range
            // check. With no fade, p >= len leaves nothing to copy.
            const int64_t left64 = tot - p;
            if (left64 > 0) {
                const int n = static_cast<int>(std::min<int64_t>(count, left64));
                CopyExtBuffer(static_cast<int>(p), left, right, n, static_cast<int>(p - len), fade_);
            }
        } else {
            const int pos = static_cast<int>(p);
            const int full = std::min(count, len - pos);
            CopyBuffer(pos, left, right, full);
            const int rest = count - full;
            if (rest > 0 && fade_ > 0)
                CopyExtBuffer(len, left + full, right + full, std::min(rest, fade_), 0, fade_);
        }
    }
    // Only the destructor's check depends on this; rendering an earlier span again moves it back
    // without changing any output.
    lastClock_ = clock + count;
    return true;
}
