// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// Tap to sound in a running battle: the game page (build/web) test-plays bench/web/latency-song.csv
// with --autoplay=relay, so the bot only says where the next black tile is (Module.nbRelay) and
// this script touches it through the DevTools protocol; the touch then takes the player's whole
// path (the browser's event, SDL, the table view, the command queue, the judgement, the note
// player, the mixer, the worklet). The peer is peer/index.html playing the same note's samples
// (the game's own decoded-note cache file) for as long as the mixer does, at the same rate,
// with the same gaps between taps. docs/WEB.md ("What the benchmark measures") defines every
// instant.
//
//   node battle-taps.mjs [--taps N] [--gap MS] [--port P] [--web DIR] [--animated-peer]
//
// Each side gets N measured taps (default 200) after 2 warm-up taps, interleaved: the game's
// tap k, then the peer's tap k half a gap (700 ms) later, so both get the same gaps. A game
// tap waits for a new target and for GAP ms (default 1400) since the last, so that its note
// (1.2 s) has ended and the probe has seen silence; a new row comes into reach every 1.67 s, so
// the taps keep up with the scroll and wait at the top for each row. Each touch comes a delay
// uniform over one 60 Hz frame after the moment it was due. Taps the game judged wrong are
// counted and shown.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, until, sleep } from '../../tests/web/audio/browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const args = process.argv.slice(2);
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i < 0 ? fallback : args[i + 1];
};
const taps = Number(opt('--taps', '200'));
// --animated-peer: the peer page animates a WebGL canvas (peer/index.html, ?animate=1), and its
// line is web_animated_peer_end_to_end.
const animatedPeer = args.includes('--animated-peer');
const gapMs = Number(opt('--gap', '1400'));
const warmUp = 2;
const frameMs = 1000 / 60;
const noteSeconds = 1.2;   // what the mixer plays of every note (SimpleAudioMixEngine::playEffect)
const webDir = path.resolve(opt('--web', path.join(root, 'build/web')));

// The served folder: the game's files, a copy of its page that first writes the song into the
// page's file system, the probe and the peer.
const dir = path.join(root, 'build/web-battle-bench');
fs.rmSync(dir, { recursive: true, force: true });
fs.mkdirSync(dir, { recursive: true });
for (const f of ['index.js', 'index.wasm', 'index.data', 'index.worker.js', 'noteblitz-output-processor.js'])
  fs.copyFileSync(path.join(webDir, f), path.join(dir, f));
fs.copyFileSync(path.join(here, 'latency-song.csv'), path.join(dir, 'latency-song.csv'));
fs.copyFileSync(path.join(root, 'tests/web/audio/probe-processor.js'), path.join(dir, 'probe-processor.js'));
fs.copyFileSync(path.join(here, 'peer/index.html'), path.join(dir, 'peer.html'));
const page = fs.readFileSync(path.join(webDir, 'index.html'), 'utf8');
const songScript = `<script>
  // The benchmark's song goes into the page's memory file system before main() reads it.
  Module.preRun = [function () {
    Module.addRunDependency('bench-song');
    fetch('latency-song.csv').then((r) => r.text()).then((text) => {
      FS.mkdir('/bench');
      FS.writeFile('/bench/latency-song.csv', text);
      Module.removeRunDependency('bench-song');
    });
  }];
</script>
`;
const tag = '<script async type="text/javascript" src="index.js"></script>';
if (!page.includes(tag)) throw new Error(`${webDir}/index.html has no ${tag}`);
fs.writeFileSync(path.join(dir, 'battle.html'), page.replace(tag, songScript + tag));

const server = await serve(dir, { port: Number(opt('--port', '0')) });
const browser = await launch();
// NB_BENCH_GAME_ARGS adds options (--log-level info); NB_BENCH_LINES=1 prints the game page's console.
const gameArgs = `--play /bench/latency-song.csv --autoplay=relay --reports off ${process.env.NB_BENCH_GAME_ARGS || ''}`.trim();

// Both pages in windows of their own, so both are visible (a hidden page pauses the battle).
async function openWindow(url, before) {
  const cdp = await browser.target().createCDPSession();
  const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank', newWindow: true });
  const target = await browser.waitForTarget((t) => t._targetId === targetId);
  const p = await target.page();
  await p.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  p.lines = [];
  p.on('console', (m) => p.lines.push(m.text()));
  p.on('pageerror', (e) => p.lines.push('pageerror: ' + e.message));
  if (before) await p.evaluateOnNewDocument(before);
  await p.goto(url);
  p.cdp = await p.createCDPSession();
  return p;
}

async function touch(p, points) {
  await p.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points.map((pt, i) => ({ ...pt, id: i + 1 })) });
  setTimeout(() => p.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] }).catch(() => {}), 40);
}

// Every pointerdown's timeStamp (the touch's start instant), how long after it the page got to
// run its handler (the browser's dispatch delay), and every onset the probe finds. And the
// start of every animation frame (the game steps one frame in each).
function dispatchRecorder() {
  window.benchDispatch = [];
  window.addEventListener('pointerdown', (e) => window.benchDispatch.push(performance.now() - e.timeStamp), { capture: true });
}
function recorder() {
  window.bench = { taps: [], onsets: [], frames: [] };
  window.addEventListener('pointerdown', (e) => window.bench.taps.push(e.timeStamp), { capture: true });
  window.benchDispatch = [];
  window.addEventListener('pointerdown', (e) => window.benchDispatch.push(performance.now() - e.timeStamp), { capture: true });
  const frame = (t) => {
    const f = window.bench.frames;
    f.push(t);
    if (f.length > 20000) f.splice(0, 10000);
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
}

// The probe between the worklet output and the destination, as the harness places it.
async function attachProbe(p) {
  return p.evaluate(async () => {
    const audio = globalThis.noteblitzAudio;
    await audio.context.audioWorklet.addModule('probe-processor.js');
    const node = await new Promise((resolve) => { if (audio.node) resolve(audio.node); else audio.onnode = resolve; });
    const probe = new AudioWorkletNode(audio.context, 'noteblitz-probe', { outputChannelCount: [2] });
    node.disconnect();
    node.connect(probe);
    probe.connect(audio.context.destination);
    probe.port.onmessage = (e) => {
      if (e.data.peak !== undefined) return;
      const ts = audio.context.getOutputTimestamp();
      e.data.pageTime = ts.performanceTime + (e.data.contextTime - ts.contextTime) * 1000;
      window.bench.onsets.push(e.data);
    };
    return audio.context.sampleRate;
  });
}

// The game page up to its START row, its mixer running: a key (no column's) starts the audio
// context, the mixer then opens its output and decodes the notes; the note's cache file
// existing means it has. Returns the page and the cache file's bytes (base64).
async function openGame() {
  const game = await openWindow(`${server.url}battle.html?args=${encodeURIComponent(gameArgs)}`, recorder);
  await until('the worklet output', () => game.evaluate(() => !!globalThis.noteblitzAudio), 60000);
  const rate = await attachProbe(game);
  await until('the START row', () => game.evaluate(() => !!(Module.nbRelay && Module.nbRelay.count > 0)), 60000);
  await game.cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16 });
  await game.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16 });
  const wav = await until('the decoded note in the cache', () => game.evaluate(() => {
    const FS = Module.FS;
    const find = (d) => {
      for (const name of FS.readdir(d)) {
        if (name === '.' || name === '..') continue;
        const p = d + '/' + name;
        const st = FS.stat(p);
        if (FS.isDir(st.mode)) { const hit = find(p); if (hit) return hit; }
        else if (name === 'c1.mp3.wav') return p;
      }
      return null;
    };
    const file = find('/persist');
    if (!file) return null;
    const bytes = FS.readFile(file);
    let s = '';
    for (let i = 0; i < bytes.length; i += 8192) s += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    return btoa(s);
  }), 120000);
  await until('the context running', () => game.evaluate(() => noteblitzAudio.context.state === 'running'), 20000);
  return { game, rate, wav };
}

function summary(values) {
  const s = [...values].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1))];
  return { median: at(0.5), p95: at(0.95), max: s[s.length - 1], n: s.length };
}

// Latency of each tap: its pointerdown timeStamp to the first onset after it and before the
// next tap (none within 500 ms: no onset).
function latencies(tapTimes, onsets) {
  const out = [];
  for (let k = 0; k < tapTimes.length; ++k) {
    const next = k + 1 < tapTimes.length ? tapTimes[k + 1] : Infinity;
    const o = onsets.find((x) => x.pageTime >= tapTimes[k] && x.pageTime < next);
    out.push(o && o.pageTime - tapTimes[k] < 500 ? o.pageTime - tapTimes[k] : null);
  }
  return out;
}

const counts = { touched: 0, right: 0, notTaken: 0, gameOvers: 0, rowsLetGo: 0, unjudged: 0, restarts: 0, noEvent: 0 };
const gameTaps = [];   // {time, measured} per touch the game's page heard
const peerTaps = [];
let finalStats = null;
try {
  let { game, rate, wav } = await openGame();
  fs.writeFileSync(path.join(dir, 'note.wav'), Buffer.from(wav, 'base64'));
  const peer = await openWindow(`${server.url}peer.html?rate=${rate}&note=note.wav&length=${noteSeconds}${animatedPeer ? '&animate=1' : ''}`);
  await peer.cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16 });
  const peerRate = await peer.evaluate(() => harness.start());
  if (peerRate !== rate) throw new Error(`the peer runs at ${peerRate} Hz, the game at ${rate} Hz`);
  await peer.evaluate(dispatchRecorder);
  const visible = await Promise.all([game, peer].map((p) => p.evaluate(() => document.visibilityState)));
  if (visible.some((v) => v !== 'visible')) throw new Error(`pages not both visible: ${visible}`);
  console.log(`# ${new Date().toISOString()} rate ${rate} Hz, note c1 (${Buffer.from(wav, 'base64').length} B cached), ` +
              `gap ${gapMs} ms, ${taps} taps a side after ${warmUp} warm-up`);

  const total = taps + warmUp;
  let lastSeq = 0;
  let lastGame = -Infinity, lastPeer = -Infinity;
  const peerDue = [];   // the peer's tap k is due half a gap after the game's tap k: the same gaps
  const gameTimes = [], peerTimesSent = [];
  let awaiting = null;   // the game tap whose judgement is not yet seen
  let idleSince = Date.now();
  const gameSegments = [];   // one per game page: its tap records and the page
  let segment = { taps: [], page: game };
  gameSegments.push(segment);

  while (gameTaps.length < total || peerTaps.length < total) {
    let r = await game.evaluate(() => Module.nbRelay || null);
    if (awaiting) {
      if (r.dead) {
        ++counts.gameOvers;
        awaiting.outcome = 'game over';
      } else if (r.seq > awaiting.seq) {
        if (r.row > awaiting.row) { ++counts.right; awaiting.outcome = 'right'; } else { ++counts.notTaken; awaiting.outcome = 'not taken'; }
      } else if (Date.now() - awaiting.at > 2000) {
        ++counts.unjudged;
        awaiting.outcome = 'not judged';
      }
      if (awaiting.outcome) awaiting = null;
    }
    if (r && r.dead && !awaiting) {
      // The run ended (a tap judged wrong, or a row let go): the page starts again and the
      // taps go on in a new battle.
      if (!gameTaps.length || gameTaps[gameTaps.length - 1].outcome !== 'game over') ++counts.rowsLetGo;
      process.stderr.write(`# game over after ${gameTaps.length} game taps: ${JSON.stringify(r)}; last lines:\n#   ` +
                           game.lines.slice(-6).join('\n#   ') + '\n');
      ++counts.restarts;
      await game.close();
      ({ game } = await openGame());
      segment = { taps: [], page: game };
      gameSegments.push(segment);
      lastSeq = 0;
      idleSince = Date.now();
      continue;
    }
    const now = performance.now();
    if (!awaiting && gameTaps.length < total && now - lastGame >= gapMs) {
      if (r && r.count > 0 && r.seq !== lastSeq) {
        await sleep(Math.random() * frameMs);
        const fresh = await game.evaluate(() => Module.nbRelay);
        if (fresh.seq === r.seq && fresh.count > 0 && !fresh.dead) {
          const before = await game.evaluate(() => window.bench.taps.length);
          const points = [{ x: fresh.x0, y: fresh.y0 }];
          if (fresh.count > 1) points.push({ x: fresh.x1, y: fresh.y1 });
          const at = performance.now();
          await touch(game, points);
          await game.evaluate((seq) => { Module.nbRelayPressed = seq; }, fresh.seq);
          ++counts.touched;
          peerDue.push(at + gapMs / 2);
          lastGame = at;
          gameTimes.push(at);
          lastSeq = fresh.seq;
          const record = { seq: fresh.seq, row: fresh.row, at: Date.now(), index: before, measured: gameTaps.length >= warmUp };
          gameTaps.push(record);
          segment.taps.push(record);
          awaiting = record;
          idleSince = Date.now();
          if (gameTaps.length % 20 === 0)
            process.stderr.write(`# ${gameTaps.length} game taps, ${peerTaps.length} peer taps, ${JSON.stringify(counts)}\n`);
        }
      } else if (Date.now() - idleSince > 15000) {
        throw new Error(`no new target for 15 s (last ${JSON.stringify(r)}); last lines:\n  ` + game.lines.slice(-8).join('\n  '));
      }
    }
    if (peerDue.length > 0 && peerTaps.length < total && performance.now() >= peerDue[0]) {
      await sleep(Math.random() * frameMs);
      lastPeer = performance.now();
      peerDue.shift();
      await touch(peer, [{ x: 195, y: 600 }]);
      peerTimesSent.push(lastPeer);
      peerTaps.push({ measured: peerTaps.length >= warmUp });
    }
    await sleep(4);
  }
  await sleep(1000);

  // Latencies, side by side.
  const gameLatency = [], toFrame = [], frameGaps = [], gameDispatch = [];
  let gameNoOnset = 0;
  for (const seg of gameSegments) {
    const pageTaps = await seg.page.evaluate(() => window.bench.taps).catch(() => null);
    const onsets = await seg.page.evaluate(() => window.bench.onsets).catch(() => null);
    const frames = await seg.page.evaluate(() => window.bench.frames).catch(() => null);
    if (!pageTaps) continue;   // a page closed after a game over: its taps are counted below
    const lat = latencies(pageTaps, onsets);
    for (let i = 1; i < frames.length; ++i) frameGaps.push(frames[i] - frames[i - 1]);
    const dispatch = await seg.page.evaluate(() => window.benchDispatch);
    for (const t of seg.taps) {
      if (t.index >= pageTaps.length) { ++counts.noEvent; continue; }
      t.latency = lat[t.index];
      if (!t.measured) continue;
      if (t.latency === null) ++gameNoOnset; else gameLatency.push(t.latency);
      gameDispatch.push(dispatch[t.index]);
      const next = frames.find((f) => f > pageTaps[t.index]);
      if (next !== undefined) toFrame.push(next - pageTaps[t.index]);
    }
  }
  const peerTimes = await peer.evaluate(() => harness.taps.map((t) => t.timeStamp));
  const peerOnsets = await peer.evaluate(() => harness.onsets);
  const peerLat = latencies(peerTimes, peerOnsets);
  const peerLatency = [];
  let peerNoOnset = 0;
  peerLat.forEach((l, k) => { if (k < warmUp) return; if (l === null) ++peerNoOnset; else peerLatency.push(l); });
  finalStats = await game.evaluate(() => noteblitzAudio.stats());
  if (process.env.NB_BENCH_LINES) for (const seg of gameSegments) for (const l of seg.page.lines) console.log('# game: ' + l);
  const meanGap = (xs) => xs.length > 1 ? ((xs[xs.length - 1] - xs[0]) / (xs.length - 1)).toFixed(0) : '-';
  const line = (name, r) => `RESULT ${name} rate=${rate} median_ms=${r.median.toFixed(2)} p95_ms=${r.p95.toFixed(2)} max_ms=${r.max.toFixed(2)} n=${r.n}`;
  const a = summary(gameLatency), b = summary(peerLatency);
  console.log(`# game taps: ${counts.touched} touched (${warmUp} warm-up), judged right ${counts.right}, ` +
              `not taken ${counts.notTaken}, game overs ${counts.gameOvers} after a tap and ${counts.rowsLetGo} with a row let go ` +
              `(page restarted ${counts.restarts} times), ` +
              `not judged within 2 s ${counts.unjudged}, no pointer event ${counts.noEvent}; measured taps without an onset: ` +
              `game ${gameNoOnset}, peer ${peerNoOnset}`);
  console.log(`# browser output latency ${finalStats.outputLatency * 1000} ms, base latency ${finalStats.baseLatency * 1000} ms; ` +
              `mean gap between a side's taps: game ${meanGap(gameTimes)} ms, peer ${meanGap(peerTimesSent)} ms`);
  if (process.env.NB_BENCH_LINES) {
    console.log('# game latencies: ' + gameLatency.map((x) => x.toFixed(1)).join(' '));
    console.log('# peer latencies: ' + peerLatency.map((x) => x.toFixed(1)).join(' '));
    console.log('# touch to frame: ' + toFrame.map((x) => x.toFixed(1)).join(' '));
  }
  const tf = summary(toFrame), fg = summary(frameGaps), gd = summary(gameDispatch);
  const pd = summary((await peer.evaluate(() => window.benchDispatch)).slice(warmUp));
  console.log(`# input dispatch (pointerdown timeStamp -> its handler runs): game median ${gd.median.toFixed(2)} ms, ` +
              `p95 ${gd.p95.toFixed(2)} ms; peer median ${pd.median.toFixed(2)} ms, p95 ${pd.p95.toFixed(2)} ms`);
  console.log(`# game page: touch -> start of the next animation frame median ${tf.median.toFixed(2)} ms; ` +
              `frame interval median ${fg.median.toFixed(2)} ms, p95 ${fg.p95.toFixed(2)} ms`);
  console.log(line('web_end_to_end', a));
  console.log(line(animatedPeer ? 'web_animated_peer_end_to_end' : 'web_peer_end_to_end', b));
  console.log(`# ratios: median ${(a.median / b.median).toFixed(3)}, p95 ${(a.p95 / b.p95).toFixed(3)}; ` +
              `worklet over the run: stale ${finalStats.stale}, underrun ${finalStats.underruns}, late fills ${finalStats.lateFills}`);
} finally {
  await browser.close();
  await server.close();
}
