// The web build's frame, download and start-up figures in headless Chromium (frames.sh runs it).
//
// 1. The game page (390x844, touch, device pixel ratio 2) plays level 1 with the autoplay bot.
//    From the battle's start to its result, every requestAnimationFrame interval is a frame
//    time, and each frame's draw calls are read from the game (nb_web_frame_draws).
// 2. The peer page: a plain SDL2 page of the same toolchain and SDL build, same viewport, drawing
//    each frame the battle's median draw count of textured, blended quads; as many frames (at
//    most 3600) timed the same way, right after, in the same browser.
// 3. web_download: the bytes the server sent gzipped for the page's files (index.html/js/wasm/
//    data, the worker and the audio processor: web/check_download.mjs lists them);
//    web_first_frame: from the start of the navigation (performance.timeOrigin) to the end of
//    the first frame the game drew (Module.nbFirstFrameMs), served from loopback.
// Prints RESULT frames ..., RESULT peer_frames ..., RESULT web_download ..., RESULT web_first_frame ...,
// RESULT web_memory ... (the wasm memory at the end of the level).
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from '../../tests/web/node_modules/puppeteer-core/lib/esm/puppeteer/puppeteer-core.js';
import { startServer } from '../../tests/web/serve.mjs';
import { pageFiles } from '../../web/check_download.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../..');
const port = Number(process.env.NB_WEB_BENCH_PORT || 18150);
const sent = {};
const server = await startServer(path.join(root, 'build/web'), port, (file, bytes) => { sent[path.basename(file)] = bytes; });
const chromium = execFileSync('sh', ['-c', 'command -v chromium']).toString().trim();
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args, ignoreDefaultArgs: ['--mute-audio'],
                                        protocolTimeout: 600000 });

function stats(times) {
  const s = [...times].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  const total = times.reduce((a, b) => a + b, 0);
  return { n: s.length, fps: (1000 * s.length / total), p50: at(0.5), p99: at(0.99), max: s[s.length - 1],
           late: times.filter((t) => t > 1000 / 60 * 1.5).length };
}
const fmt = (r) => `fps=${r.fps.toFixed(2)} p50_ms=${r.p50.toFixed(2)} p99_ms=${r.p99.toFixed(2)} max_ms=${r.max.toFixed(2)} late=${r.late} of=${r.n}`;

// Runs in the page: records rAF intervals and the game's draws while window.nbMeasure is set.
function recorder() {
  window.nbFrames = [];
  window.nbDraws = [];
  let last = 0;
  const tick = (t) => {
    if (window.nbMeasure && last) {
      window.nbFrames.push(t - last);
      if (window.Module && Module._nb_web_frame_draws) window.nbDraws.push(Module._nb_web_frame_draws());
    }
    last = t;
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

const page = await browser.newPage();
const dpr = Number(process.env.NB_WEB_BENCH_DPR || 2);   // the device pixel ratio of both pages
await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: dpr });
await page.evaluateOnNewDocument(recorder);
const lines = [];
page.on('console', (m) => {
  const t = m.text();
  lines.push(t);
  if (/game state: enter battle/.test(t)) page.evaluate(() => { window.nbMeasure = true; }).catch(() => {});
  if (/autoplay: level 1: \d+ star/.test(t)) page.evaluate(() => { window.nbMeasure = false; }).catch(() => {});
});
await page.goto(`http://127.0.0.1:${port}/index.html?args=` + encodeURIComponent('--autoplay=touch --level 1 --log-level info'));
console.error('bench: game page loading');
const deadline = Date.now() + 300000;
while (!lines.some((l) => /exited with status/.test(l)) && Date.now() < deadline) await new Promise((r) => setTimeout(r, 500));
console.error('bench: game ' + (lines.some((l) => /exited with status/.test(l)) ? 'exited' : 'did not exit in time'));
const game = await page.evaluate(() => ({ frames: window.nbFrames, draws: window.nbDraws, first: Module.nbFirstFrameMs,
  memory: (typeof wasmMemory !== 'undefined' ? wasmMemory.buffer.byteLength : HEAP8.length) }));
console.error('bench: game page done: ' + game.frames.length + ' frames');
const result = lines.find((l) => /autoplay: level 1: \d+ star/.test(l)) || 'no result';
await page.close();

const draws = [...game.draws].sort((a, b) => a - b);
const quads = draws.length ? draws[Math.floor(draws.length / 2)] : 0;
const peer = await browser.newPage();
await peer.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: dpr });
await peer.evaluateOnNewDocument(recorder);
console.error('bench: peer page, ' + quads + ' quads');
await peer.goto(`http://127.0.0.1:${port}/peer/peer_quads.html`);
await peer.waitForFunction(() => window.Module && Module._peer_set_quads && Module.calledRun, { timeout: 30000 });
await peer.evaluate((q) => { Module._peer_set_quads(q); }, quads);
await new Promise((r) => setTimeout(r, 500));
await peer.evaluate(() => { window.nbMeasure = true; });
// At most a minute of the peer: its frames are alike, and the run stays short.
const peerCount = Math.min(game.frames.length, 3600);
while ((await peer.evaluate(() => window.nbFrames.length)) < peerCount) await new Promise((r) => setTimeout(r, 1000));
const peerFrames = await peer.evaluate(() => window.nbFrames);
await browser.close();
server.close();

const gz = pageFiles.reduce((a, f) => a + (sent[f] || 0), 0);
console.log(`battle: ${result}; median ${quads} draw calls a frame (min ${draws[0]}, max ${draws[draws.length - 1]})`);
console.log(`RESULT frames level=1 ${fmt(stats(game.frames))}`);
console.log(`RESULT peer_frames quads=${quads} ${fmt(stats(peerFrames.slice(0, peerCount)))}`);
console.log(`RESULT web_download gzip_bytes=${gz}`);
console.log(`RESULT web_first_frame ms=${game.first.toFixed(0)}`);
console.log(`RESULT web_memory level=1 mb=${(game.memory / 1048576).toFixed(0)}`);
