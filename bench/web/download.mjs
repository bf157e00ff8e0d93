// SPDX-License-Identifier: Zlib
// SPDX-FileCopyrightText: 2026 The NoteBlitz developers
// What a first visit downloads and how soon it shows a picture, in headless Chromium from
// 127.0.0.1 (the same server, headers and gzip level as the browser tests).
//   node bench/web/download.mjs [--runs N] [--compare DIR] [--port P]
// Each run is a fresh browser context (an empty cache) loading index.html with no options, up
// to the game's first frame. The download is what the server sent, gzipped (level 6), for the
// page's files (index.html/js/wasm/data, the worker and the audio processor script); the first
// frame is from the navigation's start (performance.timeOrigin) to the end of the first frame
// the game drew (Module.nbFirstFrameMs). --compare DIR serves a second build (say, one made
// from an older commit) on the next port and alternates the two, run by run, so both sides
// see the same machine. Prints a table per build and
//   RESULT web_download gzip_bytes=<n> [build=DIR]
//   RESULT web_first_frame median_ms=<x> min_ms=<x> max_ms=<x> runs=<n> [build=DIR]
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from '../../tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js';
import { startServer } from '../../tests/web/serve.mjs';
import { pageFiles } from '../../web/check_download.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../..');
const argv = process.argv.slice(2);
const opt = (name, dflt) => { const i = argv.indexOf(name); return i >= 0 ? argv[i + 1] : dflt; };
const runs = Number(opt('--runs', 5));
const port = Number(opt('--port', process.env.NB_WEB_BENCH_PORT || 18160));

const builds = [path.join(root, 'build/web')];
if (opt('--compare')) builds.push(path.resolve(opt('--compare')));

const sides = [];
for (let i = 0; i < builds.length; ++i) {
  const side = { dir: builds[i], port: port + i, sent: {}, first: [] };
  side.server = await startServer(side.dir, side.port, (file, bytes) => {
    const name = path.relative(side.dir, file);
    side.sent[name] = bytes;   // the same every run: the last is kept
  });
  sides.push(side);
}

const chromium = execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });

async function visit(side) {
  const ctx = await browser.createBrowserContext();
  const page = await ctx.newPage();
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await page.goto(`http://127.0.0.1:${side.port}/index.html`);
  await page.waitForFunction(() => window.Module && Module.nbFirstFrameMs, { timeout: 60000, polling: 50 });
  const ms = await page.evaluate(() => Module.nbFirstFrameMs);
  await ctx.close();
  return ms;
}

for (let r = 0; r < runs; ++r) {
  // Alternate which side goes first, so neither always meets a warmer machine.
  const order = r % 2 ? [...sides].reverse() : sides;
  for (const side of order) side.first.push(await visit(side));
}
await browser.close();
for (const side of sides) side.server.close();

const median = (v) => { const s = [...v].sort((a, b) => a - b); return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2; };
for (const side of sides) {
  const label = builds.length > 1 ? ` build=${path.relative(process.cwd(), side.dir) || '.'}` : '';
  console.log(`${side.dir}:`);
  let total = 0;
  for (const f of pageFiles) {
    const bytes = side.sent[f];
    if (bytes === undefined) { console.log(`  ${f.padEnd(32)} not fetched`); continue; }
    total += bytes;
    console.log(`  ${f.padEnd(32)} ${String(bytes).padStart(9)}`);
  }
  console.log(`RESULT web_download gzip_bytes=${total}${label}`);
  console.log(`RESULT web_first_frame median_ms=${median(side.first).toFixed(0)} min_ms=${Math.min(...side.first).toFixed(0)} ` +
              `max_ms=${Math.max(...side.first).toFixed(0)} runs=${side.first.length}${label}`);
  console.log(`  first frames (ms): ${side.first.map((v) => v.toFixed(0)).join(' ')}`);
}
