// The game's page (build/web, from scripts/build-web.sh) and its notes' output: the worklet on
// a cross-origin isolated page, SDL's output where the page is not.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';
import { launch, openPage, tap, until, sleep, attachProbe } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const web = process.env.NB_WEB_DIR || path.resolve(here, '../../../build/web');
let server;
let browser;

before(async () => {
  assert.ok(fs.existsSync(path.join(web, 'index.html')), `no game page in ${web}: run scripts/build-web.sh`);
  server = await serve(web, { extra: { '/probe-processor.js': path.join(here, 'probe-processor.js') } });
  browser = await launch();
});
after(async () => {
  await browser?.close();
  await server?.close();
});

const autoplay = 'index.html?args=' + encodeURIComponent('--autoplay --level 1 --home /tmp/nb-audio-test');

// One game page at a time: a second would be refused as a second tab of the game.
async function withPage(options, body) {
  const page = await openPage(browser, server.url + autoplay, options);
  try {
    await body(page);
  } finally {
    await page.close();
  }
}

test('a battle sounds through the worklet output after the first tap', () => withPage({}, async (page) => {
  await until('the output', () => page.evaluate(() => !!globalThis.noteblitzAudio?.node), 20000);
  assert.ok(page.lines.some((l) => l.includes('web audio: notes play through the AudioWorklet output')), page.lines.join('\n'));
  await attachProbe(page);
  await tap(page);
  // The mixing loop fills for the worklet once it has measured the gap.
  await until('the mixer', () => page.evaluate(() => noteblitzAudio.stats().checked > 0), 20000);
  await until('a note at the destination', () => page.evaluate(() => nbProbe.onsets.length > 0), 30000);
  const peak = await page.evaluate(() => nbProbe.peak());
  assert.ok(peak > 0.01, `peak ${peak}`);
  const s = await page.evaluate(() => noteblitzAudio.stats());
  assert.ok(s.checked > 0 && s.state === 'running' && !s.failed, JSON.stringify(s));
  assert.ok(!page.lines.some((l) => l.includes('SDL\'s output')), 'no fallback');
}));

// The page is served isolated (the game's threads need shared memory) but tells the game it
// is not, as a browser without cross-origin isolation would.
const notIsolated = { before: () => Object.defineProperty(window, 'crossOriginIsolated', { get: () => false }) };

test('a page without cross-origin isolation plays through SDL\'s output and says so', () => withPage(notIsolated, async (page) => {
  await until('the fallback line', () => page.lines.some((l) => l.includes('not cross-origin isolated')), 20000);
  assert.ok(page.lines.some((l) =>
    l.includes('web audio: the page is not cross-origin isolated (no SharedArrayBuffer): notes play through SDL\'s output')));
  await tap(page);
  await sleep(3000);
  assert.equal(await page.evaluate(() => globalThis.noteblitzAudio), undefined, 'no worklet output');
  // SDL's output is the page's only audio context now, and it runs after the tap.
  const sdl = await page.evaluate(() => Module.SDL2?.audioContext?.state);
  assert.equal(sdl, 'running');
}));
