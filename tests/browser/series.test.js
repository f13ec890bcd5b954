// The series page as a person uses it: from the board's page to the series page, a short
// series between stand-in engines played to its end (the standings, the small boards of the
// games under way, a finished game opened in review), and a long series whose game leads back
// to its page, stopped there, which leaves no engine running.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, onFreshBoard } from './harness.js';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// Two stand-ins that take a little time a move, so that the games under way can be seen.
const standIns = { quick: '--delay=40', scattered: '--stride --delay=40' };
const onBoard = (body) => onFreshBoard(browser, body, { standIns });

async function startSeries(page, { games, concurrency }) {
  await page.getByRole('link', { name: 'Series between engines' }).click();
  await page.getByRole('button', { name: 'Start the series' }).waitFor();
  // The two stand-ins, not the real engine.
  await page.getByLabel('vorlix').uncheck();
  await page.getByLabel('quick').check();
  await page.getByLabel('scattered').check();
  await page.getByLabel('Games per pairing').fill(String(games));
  await page.getByLabel('Games at once').fill(String(concurrency));
  await page.getByLabel('Size').fill('9');
  await page.getByLabel('Seconds per move').fill('2');
  await page.getByRole('button', { name: 'Start the series' }).click();
  await page.waitForFunction(() => /^Series \d+: /.test(document.querySelector('#series-status').textContent));
}

test('a short series: its standings, its games under way, and a finished game in review', async () => {
  await onBoard(async (page) => {
    await startSeries(page, { games: 4, concurrency: 2 });
    await page.locator('.small-board canvas').first().waitFor();
    assert.match(await page.locator('.small-board .caption').first().textContent(),
      /^Game \d+: (quick|scattered) \(black\) v (quick|scattered) \(white\), \d+ moves$/);
    await page.waitForFunction(() => /is over: 4 of 4 games played/.test(
      document.querySelector('#series-status').textContent), null, { timeout: 60000 });
    const row = page.locator('#standings tbody tr');
    assert.equal(await row.count(), 1);
    const cells = await row.locator('td').allTextContents();
    assert.equal(cells[0], 'quick v scattered');
    assert.equal(Number(cells[1]) + Number(cells[2]) + Number(cells[3]), 4);
    assert.match(cells[4], /^\d\.\d{3} of 4$/);
    assert.equal(await page.locator('.small-board').count(), 0);
    assert.equal(await page.locator('#finished tbody tr').count(), 4);
    assert.match(await page.locator('#download-sgf').getAttribute('href'), /\/api\/series\/1\/sgf$/);

    const last = page.locator('#finished tbody tr').first();
    const result = await last.locator('td').nth(3).textContent();
    await last.click();
    await page.waitForFunction(() => /\b(wins|Draw)\b/.test(document.querySelector('#status').textContent));
    assert.equal(await page.locator('#review').isVisible(), true);
    assert.match(await page.locator('#status').textContent(), result === '1-0' ? /Black wins/ : /White wins|Draw/);
    await page.getByRole('button', { name: 'Previous move' }).click();
    assert.match(await page.locator('#review-ply').textContent(), /^move \d+ of \d+$/);
  });
});

test('a series game links back to its series, whose stop with four games under way leaves no engine running', async () => {
  await onBoard(async (page, board) => {
    await startSeries(page, { games: 40, concurrency: 4 });
    await page.waitForFunction(() => document.querySelectorAll('.small-board').length === 4);
    // A small board opens its game in the full view, with its engines' thinking, and the
    // game's link leads back to its series.
    const series = (await page.locator('#series-status').textContent()).match(/^Series (\d+):/)[1];
    await page.locator('.small-board').first().click();
    await page.waitForFunction(() => /to move: (quick|scattered)/.test(document.querySelector('#status').textContent));
    await page.getByRole('link', { name: `series ${series}`, exact: true }).click();
    await page.waitForFunction((id) => new RegExp(`^Series ${id}: `).test(
      document.querySelector('#series-status').textContent), series);
    assert.match(await page.locator('#series-title').textContent(), new RegExp(`^Series ${series} · `));
    await page.getByRole('button', { name: 'Stop the series' }).click();
    await page.waitForFunction(() => /was stopped after \d+ of 40 games/.test(
      document.querySelector('#series-status').textContent));
    assert.equal(await page.locator('.small-board').count(), 0);
    const deadline = Date.now() + 5000;
    while (board.engines().length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 50));
    assert.deepEqual(board.engines(), [], 'engines run after the stop');
  });
});
