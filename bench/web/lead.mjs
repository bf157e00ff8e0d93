// Whether the worklet output's declared lead holds: the mixer plays a note every 250 ms (so a
// note always sounds and every quantum is owed a fill) for a while, and the worklet's counters
// say how many quanta it took before the mixer had filled them (stale) or beyond any fill
// (underrun).
//
//   node lead.mjs <harness dir> [--lead N] [--seconds S] [--load] [--background] [--port P]
//   node lead.mjs <harness dir> --idle [--seconds S]
//
// --load: a busy loop in a worker of the page per core the browser may use, started before
// and stopped after the run. --background: another tab is in front for the whole run (the
// page plays on hidden; the browser's throttling of background pages is left on).
// Prints: RESULT web_stale_quanta count=<stale + underrun> seconds=<s> ...
// --idle: no note sounds; prints the CPU time of the page's worker threads (the mixing thread
// and the idle threads of the pool) over the run, from /proc, as a share of one core:
// RESULT web_mixer_idle_cpu percent=<p> seconds=<s>
import fs from 'node:fs';
import { serve, launch, openPage, tap, until, sleep } from '../../tests/web/audio/browser.mjs';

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
const idle = args.includes('--idle');

// CPU ticks of the threads named like Chromium's dedicated workers, in the browser's renderers.
function workerTicks(browserPid) {
  let ticks = 0;
  for (const pid of fs.readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (ppid !== browserPid && !fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('--type=renderer')) continue;
      for (const tid of fs.readdirSync(`/proc/${pid}/task`)) {
        if (!fs.readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').startsWith('DedicatedWorker')) continue;
        const f = fs.readFileSync(`/proc/${pid}/task/${tid}/stat`, 'utf8');
        const fields = f.slice(f.lastIndexOf(')') + 2).split(' ');
        ticks += Number(fields[11]) + Number(fields[12]);   // utime, stime
      }
    } catch { /* gone meanwhile */ }
  }
  return ticks;
}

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
  if (idle) {
    await sleep(3000);   // the mixer goes idle once its loop is silent
    const t0 = workerTicks(browser.process().pid);
    const s0 = await page.evaluate(() => noteblitzAudio.stats());
    await sleep(seconds * 1000);
    const t1 = workerTicks(browser.process().pid);
    const s1 = await page.evaluate(() => noteblitzAudio.stats());
    const percent = ((t1 - t0) / 100 / seconds) * 100;   // 100 ticks a second
    console.log(`# worker threads' CPU while no note sounds; quanta rendered ${s1.rendered - s0.rendered}`);
    console.log(`RESULT web_mixer_idle_cpu percent=${percent.toFixed(2)} seconds=${seconds}`);
  } else {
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
    const ticks0 = workerTicks(browser.process().pid);
    const before = await page.evaluate(() => ({ ...noteblitzAudio.stats(), play: noteblitzAudio.context.playbackStats?.toJSON?.() }));
    await sleep(seconds * 1000);
    const after = await page.evaluate(() => ({ ...noteblitzAudio.stats(), play: noteblitzAudio.context.playbackStats?.toJSON?.() }));
    const workerCpu = ((workerTicks(browser.process().pid) - ticks0) / 100 / seconds) * 100;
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
                `late fills ${d('lateFills')}; browser underrun events ${browserUnderruns}; ` +
                `worker threads ${workerCpu.toFixed(1)} % of a core${load ? ' (the busy workers included)' : ''}`);
    console.log(`RESULT web_stale_quanta count=${d('stale') + d('underruns')} seconds=${measured.toFixed(1)} ` +
                `lead_quanta=${timing[2] / 128} load=${load ? cores : 0} background=${background ? 1 : 0} ` +
                `checked=${d('checked')} late_fills=${d('lateFills')} browser_underruns=${browserUnderruns}`);
  }
} finally {
  await browser.close();
  await server.close();
}
