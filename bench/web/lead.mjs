// Whether the worklet output's declared lead holds: the mixer plays a note every 250 ms (so a
// note always sounds and every quantum is owed a fill) for a while, and the worklet's counters
// say how many quanta it took before the mixer had filled them (stale) or beyond any fill
// (underrun).
//
//   node lead.mjs <harness dir> [--lead N] [--seconds S] [--load] [--background] [--port P]
//
// --load: a busy loop in a worker of the page per core the browser may use, started before
// and stopped after the run. --background: another tab is in front for the whole run (the
// page plays on hidden; the browser's throttling of background pages is left on).
// Prints: RESULT web_stale_quanta count=<stale + underrun> seconds=<s> ...
import { serve } from '../../tests/web/audio/serve.mjs';
import { launch, openPage, tap, until, sleep } from '../../tests/web/audio/browser.mjs';

const args = process.argv.slice(2);
const dir = args[0];
const opt = (name, fallback) => {
  const i = args.indexOf(name);
  return i < 0 ? fallback : args[i + 1];
};
const lead = opt('--lead', '');
const seconds = Number(opt('--seconds', '60'));
const load = args.includes('--load');
const background = args.includes('--background');

const server = await serve(dir, { port: Number(opt('--port', '0')) });
// Without puppeteer's switches that keep background pages at full speed.
const browser = await launch([], {
  ignoreDefaultArgs: ['--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                      '--disable-backgrounding-occluded-windows'],
});
try {
  const page = await openPage(browser, `${server.url}index.html?hidden=play${lead ? '&lead=' + lead : ''}`);
  await until('the output', () => page.evaluate(() => !!globalThis.noteblitzAudio));
  await tap(page);
  await until('the mixer', () => page.evaluate(() => Module._harness_ready() === 1), 20000);
  const timing = await page.evaluate(() => [0, 1, 2, 4].map((i) => Module._harness_timing(i)));
  await page.evaluate(() => Module._harness_autoplay(250));
  const cores = await page.evaluate(() => navigator.hardwareConcurrency);
  if (load) {
    await page.evaluate((n) => {
      const code = URL.createObjectURL(new Blob(['onmessage = () => { for (;;) {} };'], { type: 'text/javascript' }));
      window.busy = [];
      for (let i = 0; i < n; ++i) {
        const w = new Worker(code);
        w.postMessage(0);
        window.busy.push(w);
      }
    }, cores);
  }
  let other = null;
  if (background) {
    other = await browser.newPage();
    await other.bringToFront();
    await until('hidden', () => page.evaluate(() => document.hidden));
  }
  await sleep(1000);   // the load and the tab switch settle
  const before = await page.evaluate(() => ({ ...noteblitzAudio.stats(), play: noteblitzAudio.context.playbackStats?.toJSON?.() }));
  await sleep(seconds * 1000);
  const after = await page.evaluate(() => ({ ...noteblitzAudio.stats(), play: noteblitzAudio.context.playbackStats?.toJSON?.() }));
  await page.evaluate(() => {
    for (const w of window.busy || []) w.terminate();
    Module._harness_autoplay(0);
  });
  if (other) await other.close();
  const d = (k) => after[k] - before[k];
  const browserUnderruns = after.play && before.play ? after.play.underrunEvents - before.play.underrunEvents : 'n/a';
  const measured = (d('rendered') * 128) / after.sampleRate;
  console.log(`# lead ${timing[2] / 128} quanta (gap ${timing[0]}, fill gap ${timing[1]}) at ${timing[3]} Hz; ` +
              `${load ? `${cores} busy workers` : 'no load'}${background ? ', background tab' : ''}`);
  console.log(`# stale ${d('stale')} underrun ${d('underruns')} of ${d('checked')} quanta checked; ` +
              `late fills ${d('lateFills')}; browser underrun events ${browserUnderruns}`);
  console.log(`RESULT web_stale_quanta count=${d('stale') + d('underruns')} seconds=${measured.toFixed(1)} ` +
              `lead_quanta=${timing[2] / 128} load=${load ? cores : 0} background=${background ? 1 : 0} ` +
              `checked=${d('checked')} late_fills=${d('lateFills')} browser_underruns=${browserUnderruns}`);
} finally {
  await browser.close();
  await server.close();
}
