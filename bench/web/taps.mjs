// Tap to sound of the note path alone: the mixer on the worklet output in the harness page,
// its note played from the pointerdown handler, against the plainest Web Audio page
// (peer/index.html), in one browser run. battle-taps.mjs measures the game's whole path.
//
//   node taps.mjs <harness dir> [--taps N] [--port P]
//
// Each side gets N taps (default 200), interleaved, each a touch through the DevTools protocol
// at a random moment: 700 ms after the last plus a delay uniform over one 60 Hz frame. A probe
// worklet at each page's destination input finds the first non-silent frame of each note; its
// context time is mapped to the page's clock with getOutputTimestamp (so the figure includes
// the output latency the browser reports). Latency = that instant - the touch event's
// timeStamp (pointerdown). The two pages share the browser, its audio output and the rate.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, tap, until, sleep } from '../../tests/web/audio/browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const dir = args[0];
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i < 0 ? fallback : args[i + 1];
};
const taps = Number(opt('--taps', '200'));
fs.copyFileSync(path.join(here, 'peer/index.html'), path.join(dir, 'peer.html'));

const server = await serve(dir, { port: Number(opt('--port', '0')) });
const browser = await launch();

// Both pages in windows of their own, so both are visible (a hidden page suspends its audio).
async function openWindow(url) {
  const cdp = await browser.target().createCDPSession();
  const { targetId } = await cdp.send('Target.createTarget', { url: 'about:blank', newWindow: true });
  const target = await browser.waitForTarget((t) => t._targetId === targetId);
  const page = await target.page();
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  await page.goto(url);
  return page;
}

function summary(latencies) {
  const s = [...latencies].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.max(0, Math.ceil(q * s.length) - 1))];
  return { median: at(0.5), p95: at(0.95), max: s[s.length - 1], n: s.length };
}

try {
  const ours = await openWindow(server.url + 'index.html');
  await until('the output', () => ours.evaluate(() => !!globalThis.noteblitzAudio));
  await tap(ours);
  await ours.evaluate(() => harness.attachProbe());
  await until('the mixer', () => ours.evaluate(() => Module._harness_ready() === 1), 20000);
  const rate = await ours.evaluate(() => noteblitzAudio.context.sampleRate);
  const peer = await openWindow(`${server.url}peer.html?rate=${rate}`);
  await tap(peer);   // a gesture, as the game's page had
  await peer.evaluate(() => harness.start());
  const visible = await Promise.all([ours, peer].map((p) => p.evaluate(() => document.visibilityState)));
  if (visible.some((v) => v !== 'visible')) throw new Error(`pages not both visible: ${visible}`);
  await sleep(1000);

  const sides = [ours, peer];
  const results = [[], []];
  const missed = [0, 0];
  for (let i = 0; i < 2 * taps; ++i) {
    const side = i % 2;
    const page = sides[side];
    await sleep(700 + Math.random() * 1000 / 60);
    const [tapsBefore, onsetsBefore] = await page.evaluate(() => [harness.taps.length, harness.onsets.length]);
    await tap(page);
    try {
      await until('the onset', () => page.evaluate((n) => harness.onsets.length > n, onsetsBefore), 1000);
    } catch {
      ++missed[side];
      continue;
    }
    const [t, o] = await page.evaluate((a, b) => [harness.taps[a], harness.onsets[b]], tapsBefore, onsetsBefore);
    if (!t || !t.played) { ++missed[side]; continue; }
    results[side].push(o.pageTime - t.timeStamp);
  }
  const stats = await ours.evaluate(() => noteblitzAudio.stats());
  const [a, b] = results.map(summary);
  const line = (name, r, extra) =>
    `RESULT ${name} rate=${rate} median_ms=${r.median.toFixed(2)} p95_ms=${r.p95.toFixed(2)} max_ms=${r.max.toFixed(2)} n=${r.n}${extra}`;
  console.log(`# browser output latency ${stats.outputLatency * 1000} ms, base latency ${stats.baseLatency * 1000} ms; ` +
              `taps without an onset: ours ${missed[0]}, peer ${missed[1]}`);
  console.log(line('web_harness_end_to_end', a, ''));
  console.log(line('web_harness_peer_end_to_end', b, ''));
  console.log(`# ratios: median ${(a.median / b.median).toFixed(3)}, p95 ${(a.p95 / b.p95).toFixed(3)}; ` +
              `worklet over the run: stale ${stats.stale}, underrun ${stats.underruns}, late fills ${stats.lateFills}`);
} finally {
  await browser.close();
  await server.close();
}
