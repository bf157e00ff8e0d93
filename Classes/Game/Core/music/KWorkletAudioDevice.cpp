// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
#include "Game/Core/music/KWorkletAudioDevice.h"

#ifdef __EMSCRIPTEN__

#include <emscripten.h>
#include <emscripten/threading.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "Base/CLog.h"

namespace {

uint32_t load(const uint32_t& word) { return __atomic_load_n(&word, __ATOMIC_SEQ_CST); }
void store(uint32_t& word, uint32_t value) { __atomic_store_n(&word, value, __ATOMIC_SEQ_CST); }
bool exchangeIf(uint32_t& word, uint32_t expected, uint32_t desired) {
    return __atomic_compare_exchange_n(&word, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}

void signal(KWorkletShared* shared) {
    __atomic_fetch_add(&shared->signal, 1u, __ATOMIC_SEQ_CST);
    emscripten_futex_wake(&shared->signal, INT_MAX);
}

// clang-format off
EM_JS(int, nb_worklet_available, (), {
    return (typeof crossOriginIsolated !== 'undefined' && crossOriginIsolated &&
            typeof SharedArrayBuffer !== 'undefined' && typeof AudioWorkletNode !== 'undefined') ? 1 : 0;
});

// Makes the context and loads the processor; returns the context's rate. The page's first
// touch or key starts the context (browsers keep audio off until then); the mixer switching the
// device off (paused: the game went to the background, a hidden page; or idle where no note
// can sound) suspends it, and switching it on starts it again. The page reads the worklet's
// counters through noteblitzAudio.stats().
EM_JS(int, nb_worklet_create, (uint32_t shared, const char* url), {
    const memory = (typeof wasmMemory !== 'undefined') ? wasmMemory : Module['wasmMemory'];
    const context = new AudioContext({latencyHint: 'interactive'});
    const words = shared >> 2;
    const audio = {context: context, node: null, shared: shared};
    audio.word = (i) => Atomics.load(HEAPU32, words + i);
    audio.stats = () => ({
        state: context.state, sampleRate: context.sampleRate, baseLatency: context.baseLatency,
        outputLatency: context.outputLatency, stale: audio.word(8), underruns: audio.word(9),
        checked: audio.word(10), rendered: audio.word(11), lateFills: audio.word(14),
        failed: audio.word(15) !== 0
    });
    const fail = (why) => {
        err('audio worklet failed: ' + why);
        Atomics.store(HEAPU32, words + 15, 1);
        Atomics.add(HEAP32, words, 1);
        Atomics.notify(HEAP32, words);
    };
    // The first touch or key starts the context (and any later one, should the browser have
    // stopped it), unless the game paused its audio: then the game's resume starts it again.
    audio.pausedByGame = false;
    const start = () => {
        if (context.state !== 'running' && !audio.pausedByGame) context.resume().catch(() => {});
    };
    for (const kind of ['pointerdown', 'touchstart', 'mousedown', 'keydown'])
        window.addEventListener(kind, start, {capture: true, passive: true});
    audio.setRunning = (on) => {
        if (!on) {
            audio.pausedByGame = true;
            context.suspend().catch(() => {});
        } else if (audio.pausedByGame) {
            audio.pausedByGame = false;
            start();
        }
    };
    // A new output device (headphones in or out): the context follows the default device by
    // itself; one the system interrupted is started again.
    if (navigator.mediaDevices && navigator.mediaDevices.addEventListener)
        navigator.mediaDevices.addEventListener('devicechange', () => {
            out('audio output devices changed; context ' + context.state);
            start();
        });
    context.onstatechange = () => out('audio context ' + context.state);
    context.audioWorklet.addModule(new URL(UTF8ToString(url), document.baseURI).href).then(() => {
        const node = new AudioWorkletNode(context, 'noteblitz-output', {
            numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
            processorOptions: {memory: memory, shared: shared}
        });
        node.onprocessorerror = () => fail('the processor stopped');
        node.connect(context.destination);
        audio.node = node;
        if (audio.onnode) audio.onnode(node);
    }).catch((e) => fail(e && e.message ? e.message : String(e)));
    globalThis.noteblitzAudio = audio;
    return context.sampleRate;
});
// clang-format on

}  // namespace

// One slot of the shared track table. The worklet plays the slot while its state is playing;
// a seek (set, stop, setPosition) goes through seekPos/seekSeq so that it is not lost to a
// quantum in flight, and is stored in the position too so that it reads back at once.
class KWorkletTrack : public KAudioTrack {
public:
    KWorkletTrack(KWorkletAudioDevice* device, KWorkletShared::Track* slot) : device_(device), slot_(slot) {}
    ~KWorkletTrack() override {
        store(slot_->state, KWorkletShared::kStopped);
        store(slot_->frames, 0);
        store(slot_->used, 0);
    }

    int set(int /*sampleRate*/, uint32_t* frames, int frameCount) override {
        if (frames == nullptr || frameCount <= 0) return -22;
        store(slot_->state, KWorkletShared::kStopped);
        store(slot_->frameCount, static_cast<uint32_t>(frameCount));
        store(slot_->loopStart, 0);
        store(slot_->loopEnd, 0);
        store(slot_->looping, 0);
        store(slot_->frames, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(frames)));
        seek(0);
        return 0;
    }
    void start() override {
        if (load(slot_->frames) == 0) return;
        // Before the first touch or key the context does not run and the position would not
        // move: the gap measurement waits here rather than give up.
        device_->waitUntilRunning();
        store(slot_->state, KWorkletShared::kPlaying);
    }
    void pause() override { exchangeIf(slot_->state, KWorkletShared::kPlaying, KWorkletShared::kPaused); }
    void stop() override {
        store(slot_->state, KWorkletShared::kStopped);
        seek(0);
    }
    void setLoop(uint32_t start, uint32_t end, int count) override {
        end = std::min(end, load(slot_->frameCount));
        store(slot_->loopStart, start);
        store(slot_->loopEnd, end);
        store(slot_->looping, count != 0 && start < end ? 1 : 0);
    }
    void setPosition(uint32_t frame) override { seek(std::min(frame, load(slot_->frameCount))); }
    uint32_t getPosition() override {
        __atomic_fetch_add(&device_->shared()->reads, 1u, __ATOMIC_SEQ_CST);
        return load(slot_->position);
    }

private:
    void seek(uint32_t frame) {
        store(slot_->seekPos, frame);
        __atomic_fetch_add(&slot_->seekSeq, 1u, __ATOMIC_SEQ_CST);
        store(slot_->position, frame);
    }
    KWorkletAudioDevice* device_;
    KWorkletShared::Track* slot_;
};

bool KWorkletAudioDevice::available() { return nb_worklet_available() != 0; }

KWorkletAudioDevice::KWorkletAudioDevice(const char* processorUrl, int leadQuanta, bool pull)
    : leadQuanta_(leadQuanta), pull_(pull) {
    // The block is never freed: the worklet may write into it until the context has closed,
    // which happens asynchronously, and a page makes one device.
    void* block = std::aligned_alloc(64, sizeof(KWorkletShared));
    std::memset(block, 0, sizeof(KWorkletShared));
    shared_ = static_cast<KWorkletShared*>(block);
    // After it sees period n the mixer acknowledges n + lead and has written 2 x (lead + 1)
    // quanta from one lead past n: its fill reaches lead + 2 quanta past the acknowledged one.
    // The 10 ms rule's lead is counted as the longest it can be (4 quanta at 48 kHz).
    const int leadForReach = leadQuanta_ < 0 ? 4 : leadQuanta_;
    store(shared_->reach, static_cast<uint32_t>(leadForReach + 2));
    store(shared_->fillWaitUs, pull_ ? kFillWaitUs : 0);
    rate_ = nb_worklet_create(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(shared_)), processorUrl);
}

KWorkletAudioDevice::~KWorkletAudioDevice() {
    closing_.store(true);
    signal(shared_);
}

std::unique_ptr<KAudioTrack> KWorkletAudioDevice::createTrack() {
    for (KWorkletShared::Track& slot : shared_->tracks)
        if (exchangeIf(slot.used, 0, 1)) return std::make_unique<KWorkletTrack>(this, &slot);
    CLog::log("audio worklet: no free track (%d in use)", KWorkletShared::kMaxTracks);
    return nullptr;
}

void KWorkletAudioDevice::setActive(bool active) {
    if (contextOff_.exchange(!active) == !active) return;
    // The browser's audio thread need not run while nothing can sound; the context is driven
    // from the main thread.
    MAIN_THREAD_ASYNC_EM_ASM({ if (globalThis.noteblitzAudio) noteblitzAudio.setRunning($0 !== 0); }, active ? 1 : 0);
}

bool KWorkletAudioDevice::running() const { return load(shared_->rendered) > 0; }

bool KWorkletAudioDevice::failed() const { return load(shared_->failed) != 0; }

bool KWorkletAudioDevice::waitUntilRunning() {
    // The main thread cannot block (the context would never start); only the mixing thread
    // waits here.
    if (running() || emscripten_is_main_browser_thread()) return running();
    CLog::log("audio worklet: waiting for the page's first touch or key");
    while (!running() && !failed() && !closing_.load()) {
        const uint32_t seen = load(shared_->signal);
        if (running() || failed() || closing_.load()) break;
        emscripten_futex_wait(&shared_->signal, seen, 100);
    }
    if (running()) CLog::log("audio worklet: running at %d Hz", rate_);
    return running();
}

uint64_t KWorkletAudioDevice::waitForPeriod(uint64_t seen, int timeoutUs) {
    // 32-bit counts: they wrap after 18 months of quanta, longer than any page stays open.
    const double deadline = emscripten_get_now() + timeoutUs / 1000.0;
    for (;;) {
        const uint32_t word = load(shared_->signal);
        if (load(shared_->periods) > seen || poked_.load() || closing_.load()) break;
        const double left = deadline - emscripten_get_now();
        if (left <= 0) break;
        emscripten_futex_wait(&shared_->signal, word, left);
    }
    // Cleared before the count is read: a poke in between is then counted as seen here and
    // also wakes the next wait, rather than being answered by no one.
    poked_.store(false);
    wakePokes_ = load(shared_->pokes);
    return load(shared_->periods);
}

uint64_t KWorkletAudioDevice::periodCount() { return load(shared_->periods); }

void KWorkletAudioDevice::acknowledge(uint64_t period) {
    const uint32_t p = static_cast<uint32_t>(period);
    if (p > load(shared_->acks)) store(shared_->acks, p);
    if (wakePokes_ > load(shared_->ackedPokes)) store(shared_->ackedPokes, wakePokes_);
    // A period held for this pass may now be copied.
    exchangeIf(shared_->waitState, KWorkletShared::kHeld, KWorkletShared::kNotWaiting);
}

void KWorkletAudioDevice::setAcknowledging(bool on) {
    store(shared_->acknowledging, on ? 1 : 0);
    if (!on) exchangeIf(shared_->waitState, KWorkletShared::kHeld, KWorkletShared::kNotWaiting);
}

void KWorkletAudioDevice::setIdle(bool idle) { store(shared_->idle, idle ? 1 : 0); }

bool KWorkletAudioDevice::owesWakeAnswer() { return wakePokes_ > load(shared_->ackedPokes); }

bool KWorkletAudioDevice::holdWaitingPeriod() {
    // The worklet announces a wait before it moves the positions; a hold waits until they have
    // moved, so that the position read after it is the held quantum's first frame. The step
    // takes microseconds; the bound only covers a worklet stopped inside it.
    const double end = emscripten_get_now() + 1.0;
    while (load(shared_->beginning) != 0 && emscripten_get_now() < end) {
    }
    exchangeIf(shared_->waitState, KWorkletShared::kWaiting, KWorkletShared::kHeld);
    return load(shared_->waitState) == KWorkletShared::kHeld;
}

void KWorkletAudioDevice::wake() {
    __atomic_fetch_add(&shared_->pokes, 1u, __ATOMIC_SEQ_CST);
    poked_.store(true);
    signal(shared_);
}

#endif
