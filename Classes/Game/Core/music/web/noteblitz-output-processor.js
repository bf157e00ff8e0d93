// The worklet half of KWorkletAudioDevice: plays the mixer's tracks straight from their
// buffers in the wasm heap (shared memory), one render quantum at a time, and keeps the play
// position, the period count and the glitch counters in the shared words that the C++ half
// reads (KWorkletShared gives the layout; the word numbers below must match it).
//
// Each quantum goes as a period of the sound card does:
//  1. whether it must wait is decided: it need not if the mixer has filled this quantum and
//     owes no answer to a Play that woke it; a wait is announced (waiting, the period count)
//     before step 2, so that a mixer that sees the new positions also sees the wait;
//  2. every playing track's position moves to the first frame of this quantum;
//  3. a quantum that need not wait is copied at once and the mixer woken after the copy;
//     otherwise the mixer is woken first and the worklet spins (it may not block) for at most
//     fillWaitUs until the fill is there; a quantum the mixer is rendering again for a new
//     note (held) is copied only once that render is done (or the bound has passed).
// While no mixing loop fills (the mixer measures the play position's step at start-up), each
// quantum waits (at most MEASURE_WAIT_US) until the position has been read since the last one:
// the browser renders several quanta back to back, and a reader polling every millisecond would
// otherwise take a burst for the period.

const W = {
  signal: 0, periods: 1, acks: 2, acknowledging: 3, idle: 4, pokes: 5, ackedPokes: 6, waitState: 7,
  stale: 8, underruns: 9, checked: 10, rendered: 11, reach: 12, fillWaitUs: 13, lateFills: 14,
  failed: 15, reads: 16, beginning: 17,
};
const TRACK_BASE = 32;
const TRACK_WORDS = 16;
const MAX_TRACKS = 4;
const T = { used: 0, frames: 1, frameCount: 2, loopStart: 3, loopEnd: 4, looping: 5, state: 6, seekSeq: 7,
            seekPos: 8, position: 9 };
const PLAYING = 1;
const NOT_WAITING = 0, WAITING = 1, HELD = 2;
const QUANTUM = 128;
const MEASURE_WAIT_US = 20000;

// Spins until `ready` holds or `us` microseconds have passed (Date.now counts milliseconds,
// so the bound is rounded up to whole ones). Returns whether it holds.
function spinUntil(ready, us) {
  if (ready()) return true;
  if (us <= 0) return false;
  const end = Date.now() + Math.max(1, Math.ceil(us / 1000));
  for (;;) {
    for (let i = 0; i < 64; ++i) if (ready()) return true;
    if (Date.now() > end) return ready();
  }
}

class NoteBlitzOutput extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.memory = options.processorOptions.memory;
    this.base = options.processorOptions.shared >> 2;
    this.next = new Uint32Array(MAX_TRACKS);      // where each track's next quantum starts
    this.seekSeq = new Uint32Array(MAX_TRACKS);   // the last seek applied
    this.lastReads = 0;
    this.attach();
  }

  // The heap may grow; a view of the old buffer no longer covers what was allocated since.
  attach() {
    this.buffer = this.memory.buffer;
    this.u32 = new Uint32Array(this.buffer);
    this.i32 = new Int32Array(this.buffer);
    this.i16 = new Int16Array(this.buffer);
  }

  word(i) { return Atomics.load(this.u32, this.base + i); }
  track(t, i) { return Atomics.load(this.u32, this.base + TRACK_BASE + t * TRACK_WORDS + i); }

  wakeMixer() {
    Atomics.add(this.i32, this.base + W.signal, 1);
    Atomics.notify(this.i32, this.base + W.signal);
  }

  fillReady(period) {
    if (this.word(W.acknowledging) === 0) return true;
    return (this.word(W.idle) !== 0 || this.word(W.acks) >= period) && this.word(W.ackedPokes) >= this.word(W.pokes);
  }

  // Step 1: applies seeks and moves each playing track's position to this quantum's start.
  beginQuantum() {
    let playing = 0;
    for (let t = 0; t < MAX_TRACKS; ++t) {
      if (this.track(t, T.used) === 0 || this.track(t, T.frames) === 0) continue;
      const seq = this.track(t, T.seekSeq);
      if (seq !== this.seekSeq[t]) {
        this.seekSeq[t] = seq;
        this.next[t] = this.track(t, T.seekPos);
      }
      if (this.track(t, T.state) !== PLAYING) continue;
      ++playing;
      // A seek stored after the check above wins: it is applied at the next quantum.
      const at = this.base + TRACK_BASE + t * TRACK_WORDS + T.position;
      const shown = Atomics.load(this.u32, at);
      if (this.track(t, T.seekSeq) === seq) Atomics.compareExchange(this.u32, at, shown, this.next[t]);
    }
    return playing;
  }

  // Adds one quantum of every playing track into the output and advances it.
  copyQuantum(left, right) {
    left.fill(0);
    right.fill(0);
    for (let t = 0; t < MAX_TRACKS; ++t) {
      if (this.track(t, T.used) === 0 || this.track(t, T.state) !== PLAYING) continue;
      const frames = this.track(t, T.frames) >> 1;   // index of the first 16-bit sample
      if (frames === 0) continue;
      const count = this.track(t, T.frameCount);
      const looping = this.track(t, T.looping) !== 0;
      const loopStart = this.track(t, T.loopStart);
      const loopEnd = this.track(t, T.loopEnd);
      let pos = this.next[t];
      for (let i = 0; i < QUANTUM; ++i) {
        if (looping && pos >= loopEnd) pos = loopStart + (pos - loopEnd) % (loopEnd - loopStart);
        if (pos >= count) break;   // a track without a loop stays at its end, silent
        left[i] += this.i16[frames + 2 * pos];
        right[i] += this.i16[frames + 2 * pos + 1];
        ++pos;
      }
      if (looping && pos >= loopEnd) pos = loopStart + (pos - loopEnd) % (loopEnd - loopStart);
      this.next[t] = pos;
    }
    for (let i = 0; i < QUANTUM; ++i) {
      left[i] = Math.max(-32768, Math.min(32767, left[i])) / 32768;
      right[i] = Math.max(-32768, Math.min(32767, right[i])) / 32768;
    }
  }

  process(inputs, outputs) {
    if (this.memory.buffer.byteLength !== this.buffer.byteLength) this.attach();
    const out = outputs[0];
    const left = out[0];
    const right = out.length > 1 ? out[1] : new Float32Array(QUANTUM);
    const b = this.base;
    const u32 = this.u32;
    const fillWaitUs = this.word(W.fillWaitUs);
    const period = (this.word(W.periods) + 1) >>> 0;
    // A mixer woken by Play that sees this quantum's position must find the quantum held, or
    // it takes it for one being copied and starts the note a quantum late. So the wait is
    // announced before the positions move, and a hold waits (beginning) until they have.
    const mustWait = fillWaitUs > 0 && !this.fillReady(period);
    if (mustWait) {
      Atomics.store(u32, b + W.beginning, 1);
      Atomics.store(u32, b + W.waitState, WAITING);
      Atomics.store(u32, b + W.periods, period);
    }
    const playing = this.beginQuantum();
    if (mustWait) Atomics.store(u32, b + W.beginning, 0);

    if (playing > 0 && this.word(W.acknowledging) === 0) {
      // Measuring: one quantum per look at the position. The reader polls every millisecond
      // but a loaded machine may wake it much later; the tracks are silent until the mixing
      // loop starts, so a long wait costs nothing audible.
      spinUntil(() => this.word(W.reads) !== this.lastReads, MEASURE_WAIT_US);
      this.lastReads = this.word(W.reads);
    }

    let countAfterCopy = true;
    if (mustWait) {
      countAfterCopy = false;
      this.wakeMixer();
      const filled = spinUntil(() => this.fillReady(period), fillWaitUs);
      if (Atomics.compareExchange(u32, b + W.waitState, WAITING, NOT_WAITING) === HELD) {
        // The mixer is writing this quantum again: a copy now would tear it.
        spinUntil(() => this.word(W.waitState) !== HELD, 2 * fillWaitUs);
        Atomics.store(u32, b + W.waitState, NOT_WAITING);
      }
      if (!filled) Atomics.add(u32, b + W.lateFills, 1);
    }

    if (playing > 0 && this.word(W.acknowledging) !== 0 && this.word(W.idle) === 0) {
      Atomics.add(u32, b + W.checked, 1);
      const acks = this.word(W.acks);
      if (acks < period) Atomics.add(u32, b + W.stale, 1);
      if (acks + this.word(W.reach) < period) Atomics.add(u32, b + W.underruns, 1);
    }

    this.copyQuantum(left, right);
    if (out.length > 1 && right !== out[1]) out[1].set(right);
    if (countAfterCopy) Atomics.store(u32, b + W.periods, period);
    // The first quantum also wakes a track start that waits for the context to run.
    if (Atomics.add(u32, b + W.rendered, 1) === 0 || countAfterCopy) this.wakeMixer();
    return true;
  }
}

registerProcessor('noteblitz-output', NoteBlitzOutput);
