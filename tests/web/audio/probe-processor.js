// Sits at the destination's input and passes its input through unchanged. After at least
// `armQuanta` silent quanta it reports the first frame whose level is above `threshold`
// ({frame, contextTime}, the frame's own context time), so each note's onset is reported once.
// The page maps the context time to its own clock with AudioContext.getOutputTimestamp.
class NoteBlitzProbe extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const o = (options && options.processorOptions) || {};
    this.threshold = o.threshold !== undefined ? o.threshold : 1 / 4096;
    this.armQuanta = o.armQuanta !== undefined ? o.armQuanta : 8;
    this.silent = 0;
    this.peak = 0;
    this.port.onmessage = (e) => {
      if (e.data === 'peak') {
        this.port.postMessage({peak: this.peak});
        this.peak = 0;
      }
    };
  }
  process(inputs, outputs) {
    const input = inputs[0];
    const output = outputs[0];
    let onset = -1;
    for (let c = 0; c < output.length; ++c) {
      const from = input && input[c];
      if (!from) { output[c].fill(0); continue; }
      output[c].set(from);
      for (let i = 0; i < from.length; ++i) {
        const level = Math.abs(from[i]);
        if (level > this.peak) this.peak = level;
        if (level > this.threshold && (onset < 0 || i < onset)) onset = i;
      }
    }
    if (onset < 0) {
      ++this.silent;
    } else {
      if (this.silent >= this.armQuanta) {
        const frame = currentFrame + onset;
        this.port.postMessage({frame: frame, contextTime: frame / sampleRate});
      }
      this.silent = 0;
    }
    return true;
  }
}
registerProcessor('noteblitz-probe', NoteBlitzProbe);
