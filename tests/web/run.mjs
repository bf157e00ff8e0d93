// The web build in a real browser: Debian's headless Chromium, driven through the DevTools
// protocol (puppeteer-core), against build/web/ served on 127.0.0.1 with the isolation headers.
//   node run.mjs [--port N] [--shots DIR]        exits 1 when a case fails
// Screenshots of every case go to --shots (default build/web-test-shots) for a look.
import fs from 'node:fs';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import puppeteer from 'puppeteer-core';
import { startServer } from './serve.mjs';

const here = path.dirname(new URL(import.meta.url).pathname);
const root = path.resolve(here, '../..');
const argv = process.argv.slice(2);
const opt = (name, dflt) => { const i = argv.indexOf(name); return i >= 0 ? argv[i + 1] : dflt; };
const port = Number(opt('--port', process.env.NB_WEB_TEST_PORT || 18100));
const shots = path.resolve(opt('--shots', path.join(root, 'build/web-test-shots')));
fs.mkdirSync(shots, { recursive: true });

function findChromium() {
  for (const name of ['chromium', 'chromium-browser', 'google-chrome']) {
    try { return execFileSync('sh', ['-c', `command -v ${name}`]).toString().trim(); } catch { /* next */ }
  }
  throw new Error('no chromium on PATH (scripts/setup.sh --web installs it)');
}

// Each page's console, and helpers to wait for a line.
function watch(page) {
  const lines = [];
  const waiters = [];
  page.on('console', (m) => {
    const text = m.text();
    lines.push(text);
    for (const w of waiters) if (!w.done && w.re.test(text)) { w.done = true; w.resolve(text); }
  });
  page.on('pageerror', (e) => lines.push('pageerror: ' + e.message));
  return {
    lines,
    waitFor(re, ms, what) {
      const hit = lines.find((l) => re.test(l));
      if (hit) return Promise.resolve(hit);
      return new Promise((resolve, reject) => {
        const w = { re, resolve, done: false };
        waiters.push(w);
        setTimeout(() => { if (!w.done) { w.done = true; reject(new Error(`no console line ${re} within ${ms} ms (${what})\n  last lines:\n    ${lines.slice(-8).join('\n    ')}`)); } }, ms);
      });
    },
  };
}

// What the page's audio output carries: SDL's output is a script processor; its buffers are
// looked at after SDL has filled them. Installed before the page's scripts run.
function audioProbe() {
  window.nbAudio = { peak: 0, buffers: 0, contexts: [] };
  const Ctx = window.AudioContext || window.webkitAudioContext;
  const original = Ctx.prototype.createScriptProcessor;
  Ctx.prototype.createScriptProcessor = function (...args) {
    window.nbAudio.contexts.push(this);
    const node = original.apply(this, args);
    const native = Object.getOwnPropertyDescriptor(ScriptProcessorNode.prototype, 'onaudioprocess');
    Object.defineProperty(node, 'onaudioprocess', {
      get() { return native.get.call(node); },
      set(fn) {
        native.set.call(node, function (event) {
          const r = fn.call(this, event);
          const out = event.outputBuffer;
          for (let c = 0; c < out.numberOfChannels; ++c) {
            const data = out.getChannelData(c);
            for (let i = 0; i < data.length; ++i) {
              const v = Math.abs(data[i]);
              if (v > window.nbAudio.peak) window.nbAudio.peak = v;
            }
          }
          window.nbAudio.buffers++;
          return r;
        });
      },
    });
    return node;
  };
}

// Rows of the picture that are (nearly) black from edge to edge, at the top and the bottom.
async function blackBands(page, file) {
  const bytes = await page.screenshot();
  fs.writeFileSync(file, bytes);
  const png = Buffer.from(bytes).toString('base64');
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.createElement('canvas');
    c.width = img.width; c.height = img.height;
    const g = c.getContext('2d');
    g.drawImage(img, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const black = (y) => {
      for (let x = 0; x < c.width; ++x) {
        const i = (y * c.width + x) * 4;
        if (d[i] + d[i + 1] + d[i + 2] > 24) return false;
      }
      return true;
    };
    let top = 0; while (top < c.height && black(top)) ++top;
    let bottom = 0; while (bottom < c.height && black(c.height - 1 - bottom)) ++bottom;
    return { top, bottom, height: c.height };
  }, png);
}

const cases = [];
const only = process.env.NB_WEB_CASES ? new RegExp(process.env.NB_WEB_CASES) : null;
const test = (name, fn) => cases.push({ name, fn });
let browser;
const url = (args) => `http://127.0.0.1:${port}/index.html` + (args ? '?args=' + encodeURIComponent(args) : '');

async function phone(width, height, { context } = {}) {
  const ctx = context || await browser.createBrowserContext();
  const page = await ctx.newPage();
  await page.setViewport({ width, height, isMobile: true, hasTouch: true, deviceScaleFactor: 2 });
  await page.evaluateOnNewDocument(audioProbe);
  return { ctx, page, log: watch(page) };
}

async function tap(page, x, y) {
  const cdp = await page.createCDPSession();
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
  await new Promise((r) => setTimeout(r, 60));
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

test('the title renders, sharp at the device pixel ratio', async () => {
  const { ctx, page, log } = await phone(390, 844);
  await page.goto(url('--log-level info'));
  await log.waitFor(/game state: enter startup/, 20000, 'the title');
  await new Promise((r) => setTimeout(r, 1500));
  const size = await page.evaluate(() => [document.getElementById('canvas').width, document.getElementById('canvas').height]);
  if (size[0] !== 780 || size[1] !== 1688) throw new Error(`canvas is ${size} pixels, not 780x1688 (390x844 at 2x)`);
  const bands = await blackBands(page, path.join(shots, 'title-390x844.png'));
  if (bands.top > 2 || bands.bottom > 2) throw new Error(`black bands on the title: ${JSON.stringify(bands)}`);
  await ctx.close();
});

test('a touch on PLAY opens the level map', async () => {
  const { ctx, page, log } = await phone(390, 844);
  await page.goto(url('--log-level info'));
  await log.waitFor(/game state: enter startup/, 20000, 'the title');
  await new Promise((r) => setTimeout(r, 1500));
  // A first visit asks about usage reports over the title; a player answers it first.
  await page.keyboard.press('n');
  await new Promise((r) => setTimeout(r, 500));
  const before = log.lines.length;
  await tap(page, 195, 580);   // PLAY, at 390x844
  await log.waitFor(/game state: enter (?!startup)/, 8000, 'a new state after the tap');
  await new Promise((r) => setTimeout(r, 1500));
  await page.screenshot({ path: path.join(shots, 'map-390x844.png') });
  if (!log.lines.slice(before).some((l) => /game state: enter/.test(l))) throw new Error('the tap changed nothing');
  await ctx.close();
});

let savedContext, savedPage;
test('--autoplay --level 1 ends with 3 stars; the battle has no black bands; the notes sound', async () => {
  const { ctx, page, log } = await phone(390, 844);
  savedContext = ctx;
  await page.goto(url('--autoplay=touch --level 1 --log-level info'));
  await log.waitFor(/game state: enter battle|enter Battle|battle/i, 40000, 'the battle');
  await new Promise((r) => setTimeout(r, 4000));
  const bands = await blackBands(page, path.join(shots, 'battle-390x844.png'));
  if (bands.top > 2 || bands.bottom > 2) throw new Error(`black bands in the battle: ${JSON.stringify(bands)}`);
  // On an isolated page the notes go to the worklet output (noteblitzAudio), SDL's otherwise.
  const audio = await page.evaluate(async () => {
    const worklet = globalThis.noteblitzAudio;
    if (!worklet) return { peak: window.nbAudio.peak, buffers: window.nbAudio.buffers,
                           states: window.nbAudio.contexts.map((c) => c.state) };
    const analyser = new AnalyserNode(worklet.context, { fftSize: 2048 });
    worklet.node.connect(analyser);
    const data = new Float32Array(analyser.fftSize);
    let peak = 0;
    for (const end = performance.now() + 3000; performance.now() < end;) {
      await new Promise((r) => setTimeout(r, 20));
      analyser.getFloatTimeDomainData(data);
      for (const v of data) peak = Math.max(peak, Math.abs(v));
    }
    worklet.node.disconnect(analyser);
    return { worklet: true, peak, states: [worklet.context.state], stats: worklet.stats() };
  });
  if (!audio.states.includes('running')) throw new Error(`no running audio context: ${JSON.stringify(audio)}`);
  if (!(audio.peak > 0.01)) throw new Error(`the output is silent: ${JSON.stringify(audio)}`);
  const line = await log.waitFor(/autoplay: level 1: \d+ star/, 240000, 'the result');
  if (!/level 1: 3 star/.test(line)) throw new Error('autoplay ended with ' + line);
  await log.waitFor(/exited with status 0/, 20000, 'a clean exit');
  if (process.env.NB_WEB_DEBUG) {
    console.log(log.lines.filter((l) => /IndexedDB|storage|settings|commit|E /.test(l)).join('\n'));
    console.log(await page.evaluate(() => { try { return new TextDecoder().decode(FS.readFile('/persist/noteblitz/settings.json')); } catch (e) { return String(e); } }));
    console.log(await page.evaluate(() => FS.readdir('/persist/noteblitz').join(' ')));
  }
  savedPage = page;
});

test('a reload keeps level 2 unlocked (progress came back from IndexedDB)', async () => {
  const page = savedPage;
  const log = watch(page);
  await page.goto(url('--autoplay=touch --level 2 --log-level info'));
  await Promise.race([
    log.waitFor(/is locked/, 40000, 'a refusal').then((l) => { throw new Error(l); }),
    log.waitFor(/game state: enter battle|enter Battle/i, 40000, 'level 2 starting'),
  ]);
  const settings = await page.evaluate(() => new TextDecoder().decode(FS.readFile('/persist/noteblitz/settings.json')));
  if (!/CurStar/.test(settings)) throw new Error('no stars in the settings read back: ' + settings.slice(0, 200));
  await page.screenshot({ path: path.join(shots, 'level2-after-reload.png') });

  // The same browser profile: a second tab is refused while this one runs.
  const second = await savedContext.newPage();
  await second.setViewport({ width: 390, height: 844 });
  const log2 = watch(second);
  await second.goto(url(''));
  await log2.waitFor(/already open in another tab/, 15000, 'the second tab refused');
  const notice = await second.evaluate(() => document.getElementById('notice').textContent);
  if (!/already open/.test(notice)) throw new Error('no notice on the page: ' + notice);
  await second.screenshot({ path: path.join(shots, 'second-tab.png') });
  await savedContext.close();
});

test('412x915: the battle fills the screen', async () => {
  const { ctx, page, log } = await phone(412, 915);
  await page.goto(url('--autoplay=touch --level 1 --log-level info'));
  await log.waitFor(/game state: enter battle|enter Battle/i, 40000, 'the battle');
  await new Promise((r) => setTimeout(r, 3000));
  const bands = await blackBands(page, path.join(shots, 'battle-412x915.png'));
  if (bands.top > 2 || bands.bottom > 2) throw new Error(`black bands: ${JSON.stringify(bands)}`);
  await ctx.close();
});

test('storage refused: the game plays on and says progress will not be kept', async () => {
  const ctx = await browser.createBrowserContext();
  const page = await ctx.newPage();
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  await page.evaluateOnNewDocument(() => { Object.defineProperty(window, 'indexedDB', { value: undefined }); });
  const log = watch(page);
  await page.goto(url('--log-level info'));
  await log.waitFor(/progress will not be kept/, 15000, 'the notice');
  await log.waitFor(/game state: enter startup/, 20000, 'the title all the same');
  await page.screenshot({ path: path.join(shots, 'no-storage.png') });
  await ctx.close();
});

// The notes' output. This browser lets pages start audio without a gesture; this keeps the rule
// a visitor's browser keeps (a new context stays suspended until a touch or key).
function audioWantsGesture() {
  const Original = AudioContext;
  window.AudioContext = class extends Original {
    constructor(options) {
      super(options);
      this.suspend();
    }
  };
}

// The loudest level of the worklet output over `ms`, through an analyser beside the destination.
function workletPeak(page, ms) {
  return page.evaluate(async (ms) => {
    const audio = globalThis.noteblitzAudio;
    const analyser = new AnalyserNode(audio.context, { fftSize: 2048 });
    audio.node.connect(analyser);
    const data = new Float32Array(analyser.fftSize);
    let peak = 0;
    for (const end = performance.now() + ms; performance.now() < end;) {
      await new Promise((r) => setTimeout(r, 20));
      analyser.getFloatTimeDomainData(data);
      for (const v of data) peak = Math.max(peak, Math.abs(v));
    }
    audio.node.disconnect(analyser);
    return peak;
  }, ms);
}

test('the notes play through the AudioWorklet output once a gesture has started it', async () => {
  const { ctx, page, log } = await phone(390, 844);
  await page.evaluateOnNewDocument(audioWantsGesture);
  await page.goto(url('--autoplay=touch --level 1 --log-level info'));
  await log.waitFor(/web audio: notes play through the AudioWorklet output/, 20000, 'the worklet output');
  await log.waitFor(/waiting for the page's first touch or key/, 20000, 'the output waiting for a gesture');
  const before = await page.evaluate(() => noteblitzAudio.stats());
  if (before.state !== 'suspended' || before.checked !== 0) throw new Error(`sound before a gesture: ${JSON.stringify(before)}`);
  // A key the game does not use: the gesture starts the audio and changes nothing else.
  await page.keyboard.press('Shift');
  await log.waitFor(/find nMostGap: 128 /, 20000, 'the gap measured as one quantum');
  await log.waitFor(/game state: enter battle|enter Battle/i, 40000, 'the battle');
  const peak = await workletPeak(page, 4000);
  const after = await page.evaluate(() => noteblitzAudio.stats());
  if (!(peak > 0.01) || after.state !== 'running' || after.checked === 0) {
    throw new Error(`no sound through the worklet: peak ${peak}, ${JSON.stringify(after)}`);
  }
  if (log.lines.some((l) => /SDL's output/.test(l))) throw new Error('fell back to SDL\'s output');
  await ctx.close();
});

test('a page that is not cross-origin isolated plays through SDL\'s output and says so', async () => {
  const { ctx, page, log } = await phone(390, 844);
  // Served isolated (the threads need it), the page tells the game it is not.
  await page.evaluateOnNewDocument(() => Object.defineProperty(window, 'crossOriginIsolated', { get: () => false }));
  await page.goto(url('--autoplay=touch --level 1 --log-level info'));
  await log.waitFor(/web audio: the page is not cross-origin isolated \(no SharedArrayBuffer\): notes play through SDL's output/,
                    20000, 'the fallback line');
  await log.waitFor(/game state: enter battle|enter Battle/i, 40000, 'the battle');
  await new Promise((r) => setTimeout(r, 4000));
  const audio = await page.evaluate(() => ({ worklet: !!globalThis.noteblitzAudio, peak: window.nbAudio.peak,
                                             states: window.nbAudio.contexts.map((c) => c.state) }));
  if (audio.worklet) throw new Error('a worklet output on a page without isolation');
  if (!audio.states.includes('running') || !(audio.peak > 0.01)) throw new Error(`SDL's output is silent: ${JSON.stringify(audio)}`);
  await ctx.close();
});

const server = await startServer(path.join(root, 'build/web'), port);
const args = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');   // Chromium refuses root otherwise
// Muted, Chromium would not pull the page's audio at all: nothing to listen to.
browser = await puppeteer.launch({ executablePath: findChromium(), headless: true, args, ignoreDefaultArgs: ['--mute-audio'] });
let failed = 0;
for (const c of cases) {
  if (only && !only.test(c.name)) continue;
  const t0 = Date.now();
  try {
    await c.fn();
    console.log(`ok   ${c.name} (${((Date.now() - t0) / 1000).toFixed(1)} s)`);
  } catch (e) {
    failed++;
    console.log(`FAIL ${c.name}\n  ${e.message}`);
  }
}
await browser.close();
server.close();
console.log(`${cases.length - failed} of ${cases.length} web cases passed; screenshots in ${shots}`);
process.exit(failed ? 1 : 0);
