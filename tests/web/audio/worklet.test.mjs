// The mixer on the worklet output in a real browser (the harness page: the mixer and the
// output, nothing else of the game).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve, launch, openPage, tap, until, sleep } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../../..');
const out = process.env.NB_HARNESS_DIR || path.join(root, 'build/web-audio-harness');
let server;
let browser;

before(async () => {
  execFileSync(path.join(here, 'harness/build.sh'), [out], { stdio: 'inherit' });
  server = await serve(out);
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const stats = (page) => page.evaluate(() => noteblitzAudio.stats());
const ready = (page) => page.evaluate(() => Module._harness_ready() === 1);

async function startedPage() {
  const page = await openPage(browser, server.url + 'index.html');
  await until('the output', () => page.evaluate(() => !!globalThis.noteblitzAudio));
  await tap(page);
  await page.evaluate(() => harness.attachProbe());
  await until('the mixer', () => ready(page));
  return page;
}

// Chromium under automation sometimes lets a page start audio without a gesture; this makes
// it keep the rule a visitor's browser keeps (a new context stays suspended).
function browserWantsGesture() {
  const Original = AudioContext;
  window.AudioContext = class extends Original {
    constructor(options) {
      super(options);
      this.suspend();
    }
  };
}

test('the output waits for the first touch, then the mixer measures a quantum-sized gap', async () => {
  const page = await openPage(browser, server.url + 'index.html', { before: browserWantsGesture });
  await until('the output', () => page.evaluate(() => !!globalThis.noteblitzAudio));
  await sleep(700);
  let s = await stats(page);
  assert.equal(s.state, 'suspended', 'no sound before a gesture: ' + page.lines.join(' / '));
  assert.equal(s.rendered, 0);
  assert.equal(await ready(page), false, 'the gap measurement waits for the context');
  assert.ok(page.lines.some((l) => l.includes('waiting for the page\'s first touch or key')), page.lines.join('\n'));

  await page.keyboard.press('Space');
  await until('the mixer', () => ready(page));
  s = await stats(page);
  assert.equal(s.state, 'running');
  const timing = await page.evaluate(() => [0, 1, 2, 4].map((i) => Module._harness_timing(i)));
  // The declared lead (24 quanta) as the mixer's rule takes it: one quantum more to fill.
  assert.deepEqual(timing.slice(0, 3), [128, 128 * 25, 128 * 24], 'gap, fill gap, lead');
  assert.equal(timing[3], s.sampleRate);
  await page.close();
});

test('a tap sounds through the worklet: its onset reaches the destination, then silence again', async () => {
  const page = await startedPage();
  await sleep(300);
  assert.equal(await page.evaluate(() => harness.peak()), 0, 'silent before the tap');
  const onsetsBefore = await page.evaluate(() => harness.onsets.length);
  await tap(page);
  await until('the onset', () => page.evaluate((n) => harness.onsets.length > n, onsetsBefore), 3000);
  const [lastTap, onset] = await page.evaluate(() => [harness.taps.at(-1), harness.onsets.at(-1)]);
  assert.equal(lastTap.played, 1, 'the mixer took the note');
  const latency = onset.pageTime - lastTap.timeStamp;
  assert.ok(latency > 0 && latency < 500, `onset ${latency} ms after the tap`);
  const peak = await page.evaluate(() => harness.peak());
  // The note: half scale at gain 0.3.
  assert.ok(peak > 0.1 && peak < 0.2, `peak ${peak}`);
  await sleep(1500);
  await page.evaluate(() => harness.peak());
  await sleep(200);
  assert.equal(await page.evaluate(() => harness.peak()), 0, 'silent once the note has ended');
  const s = await stats(page);
  assert.ok(s.checked > 0 && !s.failed, JSON.stringify(s));
  await page.close();
});

test('a hidden page pauses the mixer, which suspends the context; a visible one resumes both', async () => {
  const page = await startedPage();
  const other = await browser.newPage();
  await other.bringToFront();
  await until('suspended', async () => (await stats(page)).state === 'suspended');
  await page.bringToFront();
  await until('running again', async () => (await stats(page)).state === 'running');
  await other.close();

  await page.evaluate(() => Module._harness_pause(1));
  assert.equal(await page.evaluate(() => Module._harness_play(0.3)), 0, 'a paused mixer refuses notes');
  await until('suspended by the pause', async () => (await stats(page)).state === 'suspended');
  await page.evaluate(() => Module._harness_pause(0));
  await until('running after the resume', async () => (await stats(page)).state === 'running');
  await tap(page);
  await until('sound after resuming', async () => (await page.evaluate(() => harness.peak())) > 0.1, 3000);
  await page.close();
});

// Headphones in or out: the context moves to another output (setSinkId does what the system's
// switch does to a context that follows the default device), or the system stops it and
// announces the change (devicechange). Either way the mixer and the worklet play on. The
// browser's fake media devices give the page outputs to move between.
test('a change of output device keeps the notes playing', async () => {
  const devices = await launch(['--use-fake-device-for-media-stream', '--use-fake-ui-for-media-stream']);
  try {
    const page = await openPage(devices, server.url + 'index.html');
    await until('the output', () => page.evaluate(() => !!globalThis.noteblitzAudio));
    await tap(page);
    await page.evaluate(() => harness.attachProbe());
    await until('the mixer', () => ready(page));
    // A note is found by its onset after silence, so the last one must have ended first: no
    // level at all over a stretch in which the context rendered (a switch stops it a while).
    const silent = async () => {
      await page.evaluate(() => harness.peak());
      const before = (await stats(page)).rendered;
      await sleep(100);
      return (await page.evaluate(() => harness.peak())) === 0 && (await stats(page)).rendered - before >= 16;
    };
    const soundsAfterTap = async (what) => {
      await until('silence', silent, 5000);
      const onsetsBefore = await page.evaluate(() => harness.onsets.length);
      await tap(page);
      await until(what, () => page.evaluate((n) => harness.onsets.length > n, onsetsBefore), 3000);
    };
    await soundsAfterTap('a note before the change');

    const outputs = await page.evaluate(async () =>
      (await navigator.mediaDevices.enumerateDevices()).filter((d) => d.kind === 'audiooutput').map((d) => d.deviceId));
    const other = outputs.find((id) => id !== 'default');
    assert.ok(other, 'a second output to move to: ' + JSON.stringify(outputs));
    const rendered = async () => (await stats(page)).rendered;
    for (const sink of [other, { type: 'none' }, 'default']) {
      await page.evaluate((id) => noteblitzAudio.context.setSinkId(id), sink);
      const before = await rendered();
      await until('quanta on the new output', async () => (await rendered()) > before + 100);
      assert.equal((await stats(page)).state, 'running');
      await soundsAfterTap(`a note after moving to ${JSON.stringify(sink)}`);
    }

    // The system stopped the context and said the devices changed: the page starts it again.
    await page.evaluate(() => noteblitzAudio.context.suspend());
    await until('stopped', async () => (await stats(page)).state === 'suspended');
    await page.evaluate(() => navigator.mediaDevices.dispatchEvent(new Event('devicechange')));
    await until('running after the change', async () => (await stats(page)).state === 'running');
    assert.ok(page.lines.some((l) => l.includes('audio output devices changed')), page.lines.join('\n'));
    await soundsAfterTap('a note after the system restarted');
    assert.ok(!(await stats(page)).failed);
  } finally {
    await devices.close();
  }
});
