// Headless Chromium for the audio pages: Debian's chromium through puppeteer-core, a phone-sized
// touch viewport, console lines kept per page; the pages served by ../serve.mjs (127.0.0.1, with
// the cross-origin isolation headers).
import puppeteer from 'puppeteer-core';
import { startServer } from '../serve.mjs';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

// NB_BROWSER_CPUS=11-14 runs the browser on those cores only (taskset), so that a load test
// on a shared machine loads the cores it was given and not everyone's.
function executable() {
  const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
  const cpus = process.env.NB_BROWSER_CPUS;
  if (!cpus) return chromium;
  if (!/^[0-9,-]+$/.test(cpus)) throw new Error(`NB_BROWSER_CPUS: not a CPU list: ${cpus}`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'nb-chromium-'));
  const wrapper = path.join(dir, 'chromium');
  fs.writeFileSync(wrapper, `#!/bin/sh\nexec taskset -c ${cpus} ${chromium} "$@"\n`, { mode: 0o755 });
  return wrapper;
}

export async function launch(extraArgs = [], options = {}) {
  return puppeteer.launch({
    executablePath: executable(),
    headless: 'new',
    args: ['--no-sandbox', '--disable-gpu', ...extraArgs],
    ...options,
  });
}

export async function openPage(browser, url, { before } = {}) {
  const page = await browser.newPage();
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true });
  page.lines = [];
  page.on('console', (m) => page.lines.push(m.text()));
  if (before) await page.evaluateOnNewDocument(before);
  await page.goto(url);
  return page;
}

// A touch through the DevTools protocol, as a finger gives it (pointerdown, touchstart...).
export async function tap(page, x = 195, y = 600) {
  const cdp = page.cdp || (page.cdp = await page.createCDPSession());
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
}

export async function until(what, check, timeoutMs = 10000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export const sleep = (ms) => new Promise((r) => setTimeout(r, ms));


// Serves `dir` on 127.0.0.1 (port 0: any free one).
export async function serve(dir, { port = 0 } = {}) {
  const server = await startServer(dir, port);
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => new Promise((r) => server.close(r)) };
}
