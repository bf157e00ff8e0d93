// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#pragma once
// The platform audio output the mixer writes into: a device that plays tracks, each track a
// caller-owned buffer of frames that the device reads directly (no copying queue) while the
// mixer keeps writing ahead of the play position. A frame is one 32-bit word, the left 16-bit
// sample in the low half and the right in the high half (the byte order of interleaved
// little-endian PCM).
//
// Backends: KSdlAudioDevice (the desktop's sound card) and KVirtualAudioDevice (tests, the
// headless host and offline rendering). KTrackAudioWrapper takes its tracks from the current
// device.
//
// Thread contract: the device reads track buffers on its own thread while the mixing thread
// writes them, so both sides go through loadFrame/storeFrame (relaxed atomics: plain moves on
// the machines we run on, and race-free for the thread sanitiser). Track control calls may come
// from any one thread at a time; getPosition never blocks.

#include <atomic>
#include <cstdint>
#include <memory>

#if defined(__cpp_lib_atomic_ref)
inline uint32_t loadFrame(const uint32_t* frame) {
    return std::atomic_ref<uint32_t>(*const_cast<uint32_t*>(frame)).load(std::memory_order_relaxed);
}
inline void storeFrame(uint32_t* frame, uint32_t value) {
    std::atomic_ref<uint32_t>(*frame).store(value, std::memory_order_relaxed);
}
#else
// The web compiler's library lacks atomic_ref; its built-ins are what atomic_ref is made of.
inline uint32_t loadFrame(const uint32_t* frame) { return __atomic_load_n(frame, __ATOMIC_RELAXED); }
inline void storeFrame(uint32_t* frame, uint32_t value) { __atomic_store_n(frame, value, __ATOMIC_RELAXED); }
#endif
inline uint32_t packFrame(int16_t left, int16_t right) {
    return static_cast<uint16_t>(left) | (static_cast<uint32_t>(static_cast<uint16_t>(right)) << 16);
}
inline int16_t frameLeft(uint32_t frame) { return static_cast<int16_t>(frame & 0xffff); }
inline int16_t frameRight(uint32_t frame) { return static_cast<int16_t>(frame >> 16); }

class KAudioTrack {
public:
    virtual ~KAudioTrack() = default;
    // Binds the track to `frames` (frameCount frames, silent or not; the caller keeps it alive
    // for the track's life). Returns 0 on success, like the platform's status codes.
    virtual int set(int sampleRate, uint32_t* frames, int frameCount) = 0;
    virtual void start() = 0;
    virtual void pause() = 0;   // keeps the position
    virtual void stop() = 0;    // back to frame 0
    // Frames [start, end) play in a loop once set; count -1 means for ever. Without a loop the
    // track plays to the end of its buffer and stays there.
    virtual void setLoop(uint32_t start, uint32_t end, int count) = 0;
    virtual void setPosition(uint32_t frame) = 0;
    // The play position inside the buffer; it moves in steps of the device period.
    virtual uint32_t getPosition() = 0;
};

class KAudioDevice {
public:
    // minimumLead() of a device that leaves the lead to the mixer's own rule (a fill gap of at
    // least 10 ms), made for a mixing thread that may be late by several milliseconds.
    static constexpr int kLeadByRule = -1;

    virtual ~KAudioDevice() = default;
    virtual int outputSampleRate() = 0;   // 0 when unknown
    virtual int outputFrameCount() = 0;   // the device period in frames, 0 when unknown
    // Null when the device cannot be opened.
    virtual std::unique_ptr<KAudioTrack> createTrack() = 0;

    // The smallest distance, in frames, that the mixer may write ahead of the play position
    // on this device without an audible fault, or kLeadByRule. Only a device that wakes the
    // mixer itself (signalsPeriods) can promise a small lead.
    virtual int minimumLead() { return kLeadByRule; }
    // True when waitForPeriod returns as soon as the device has taken a period; otherwise the
    // mixer polls the play position.
    virtual bool signalsPeriods() { return false; }
    // Waits until the device has taken a period more than `seen` (a count from periodCount) or
    // `timeoutUs` has passed; returns the count then. Devices that cannot signal just sleep.
    virtual uint64_t waitForPeriod(uint64_t seen, int timeoutUs);
    virtual uint64_t periodCount() { return 0; }
    // Ends a waitForPeriod early, from any thread.
    virtual void wake() {}
    // An output that waits for the mixer before it takes a period: the mixer says it has
    // filled for the position it saw after period `period`, and whether it is there to say so
    // at all (off while it is not mixing, so the device never waits for nobody).
    virtual void acknowledge(uint64_t /*period*/) {}
    virtual void setAcknowledging(bool /*on*/) {}
    // While idle the mixer sleeps until a Play wakes it: the device waits for no period's fill,
    // only for the answer to such a wake.
    virtual void setIdle(bool /*idle*/) {}
    // True when the last waitForPeriod returned after a wake that no acknowledge has answered
    // yet; such a device takes no period before the answer (see KAudioTrackRegistry).
    virtual bool owesWakeAnswer() { return false; }
    // True when the device has begun a period and waits for the mixer's acknowledge before it
    // copies it; it then keeps waiting until that acknowledge, so the mixer may render the
    // period again.
    virtual bool holdWaitingPeriod() { return false; }
    // True when the device takes each period only once the fill it is owed is there (or a
    // bounded wait has passed): the sound card, and a virtual device in pull mode.
    virtual bool waitsForFill() { return false; }
    // Off: the device may stop costing anything while nothing sounds (the sound card closes,
    // and its audio thread ends); on: it plays again. Tracks keep their buffers and positions
    // and do not move while it is off. Called by the mixing thread only while it is idle.
    virtual void setActive(bool /*active*/) {}

    // The device new tracks come from: the sound card unless one was set. Set it before the
    // mixer starts (tests, the headless host and the offline renderer do).
    static std::shared_ptr<KAudioDevice> current();
    static void setCurrent(std::shared_ptr<KAudioDevice> device);
};
