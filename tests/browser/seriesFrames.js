// The series page's frames while four small boards update: a series of 400 games, 4 at once,
// between stand-in engines that answer every 20 ms on 15x15, watched for 5 s in Chromium.
// Prints the longest gap between animation frames, its 99th percentile, and the long tasks
// (over 50 ms) the browser saw. Run by hand: node seriesFrames.js (after make test-browser's
// build); a figure, not a test. SCREENSHOT=FILE also saves the page.

import { launchBrowser, startBoard } from './harness.js';

const WATCH_MS = 5000;
const browser = await launchBrowser();
const board = await startBoard({ standIns: { a: '--stride --delay=20', b: '--stride --delay=20' } });
try {
  const page = await (await browser.newContext({ viewport: { width: 1360, height: 900 } })).newPage();
  await page.goto(`${board.url}/series.html`);
  await page.getByLabel('vorlix').uncheck();
  await page.getByLabel('a', { exact: true }).check();
  await page.getByLabel('b', { exact: true }).check();
  await page.getByLabel('Games per pairing').fill('400');
  await page.getByLabel('Games at once').fill('4');
  await page.getByLabel('Seconds per move').fill('2');
  await page.getByRole('button', { name: 'Start the series' }).click();
  await page.waitForFunction(() => document.querySelectorAll('.small-board').length === 4);
  const figures = await page.evaluate((ms) => new Promise((resolve) => {
    const longTasks = [];
    new PerformanceObserver((list) => {
      for (const entry of list.getEntries()) longTasks.push(entry.duration);
    }).observe({ type: 'longtask' });
    const gaps = [];
    let boardsDrawn = 0;
    const moves = () => [...document.querySelectorAll('.small-board .caption')]
      .map((c) => c.textContent).join('|');
    let lastMoves = moves();
    let last = performance.now();
    const start = last;
    function frame(now) {
      gaps.push(now - last);
      last = now;
      const seen = moves();
      if (seen !== lastMoves) boardsDrawn += 1;
      lastMoves = seen;
      if (now - start < ms) requestAnimationFrame(frame);
      else {
        gaps.sort((x, y) => x - y);
        resolve({
          frames: gaps.length,
          framesWithNewMoves: boardsDrawn,
          maxGapMs: gaps[gaps.length - 1],
          p99GapMs: gaps[Math.floor(gaps.length * 0.99)],
          medianGapMs: gaps[Math.floor(gaps.length / 2)],
          longTasks: longTasks.length,
          longestTaskMs: Math.max(0, ...longTasks),
          boards: document.querySelectorAll('.small-board').length,
          finished: document.querySelectorAll('#finished tbody tr').length,
        });
      }
    }
    requestAnimationFrame(frame);
  }), WATCH_MS);
  if (process.env.SCREENSHOT) await page.screenshot({ path: process.env.SCREENSHOT, fullPage: true });
  console.log(JSON.stringify(figures));
  if (await page.getByRole('button', { name: 'Stop the series' }).isEnabled()) {
    await page.getByRole('button', { name: 'Stop the series' }).click();
  }
  await page.context().close();
} finally {
  await board.stop();
  await browser.close();
}
