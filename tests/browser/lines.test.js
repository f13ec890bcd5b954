// An analysis of several best moves on the page: the Lines field only for an engine declared
// to search several, three ranked ghosts with their evaluations (the best one strongest), the
// card's three lines, a hovered line's variation on the board, and the ranked lines carried by
// search events alone. The stand-in's YXNBEST search keeps its lines' moves and evaluations
// from the first depth on (100, 60, 20).

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchBrowser, onFreshBoard, point, screenshotPath, startGame, waitForEngines } from './harness.js';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

const gameNow = (page) => page.evaluate(async () =>
  (await fetch(`/api/games/${decodeURIComponent(location.hash.slice(1))}`)).json());

const rankedGhosts = (page) => page.evaluate(() => [...document.querySelectorAll('.ranked-mark')].map((m) => ({
  cell: m.dataset.mark, rank: Number(m.dataset.rank), label: m.textContent, opacity: Number(m.getAttribute('opacity')),
})));

test('an analysis of three lines shows three ranked ghosts and three lines, and a hovered line its variation', async () => {
  await onFreshBoard(browser, async (page, board) => {
    await startGame(page, { size: 15, black: 'person', white: 'person' });
    await point(page, 7, 7).click();
    await page.locator('.stone').waitFor();

    const lines = page.getByLabel('Analysis lines');
    await page.getByLabel('Analysis engine').selectOption('vorlix');
    assert.equal(await lines.isVisible(), false, 'Vorlix is not declared to search several lines');
    await page.getByLabel('Analysis engine').selectOption('lines');
    await lines.fill('3');
    await page.getByLabel('Analysis time').selectOption({ label: 'until stopped' });
    await page.getByRole('button', { name: 'Analyse' }).click();

    await page.waitForFunction(() => document.querySelectorAll('.ranked-mark').length === 3);
    await page.waitForFunction(() => document.querySelectorAll('#search .search-lines li').length === 3);
    const game = await gameNow(page);
    assert.equal(game.analysis.lines, 3);
    const ghosts = await rankedGhosts(page);
    assert.deepEqual(ghosts.map((g) => [g.rank, g.cell, g.label]),
      game.analysis.ranked.map((l) => [l.rank, `${l.pv[0][0]},${l.pv[0][1]}`, `+${l.eval}`]));
    assert.deepEqual(ghosts.map((g) => g.label), ['+100', '+60', '+20']);
    assert.ok(ghosts[0].opacity > ghosts[1].opacity && ghosts[1].opacity > ghosts[2].opacity,
      `the best ghost is the strongest: ${ghosts.map((g) => g.opacity)}`);
    assert.equal(await page.locator('.best-mark').count(), 0, 'the ranked ghosts take the best ghost\'s place');
    const items = await page.evaluate(() => [...document.querySelectorAll('#search .search-lines li')]
      .map((li) => [...li.children].map((part) => part.textContent)));
    assert.deepEqual(items.map(([, value, pv]) => [value, pv]),
      [['+100 (60.0 %)', 'a1 d1 e1'], ['+60 (60.0 %)', 'b1 d1 e1'], ['+20 (60.0 %)', 'c1 d1 e1']]);
    for (const [depth] of items) assert.match(depth, /^d\d+-\d+$/);

    await page.screenshot({ path: screenshotPath('board-lines.png') });

    // Hovering the second line draws its variation, numbered, in place of the ranked ghosts.
    await page.locator('#search .search-lines li').nth(1).hover();
    await page.waitForFunction(() => document.querySelectorAll('.pv-mark').length === 3);
    const pv = await page.evaluate(() => [...document.querySelectorAll('.pv-mark')].map((m) => `${m.dataset.mark} ${m.textContent}`));
    assert.deepEqual(pv, game.analysis.ranked[1].pv.map(([x, y], i) => `${x},${y} ${i + 1}`));
    assert.equal(await page.locator('.ranked-mark').count(), 0);
    await page.mouse.move(0, 0);
    await page.waitForFunction(() => document.querySelectorAll('.ranked-mark').length === 3);

    await page.getByRole('button', { name: 'Stop' }).click();
    await page.locator('#search[data-kind="analysis"][data-running="no"]').waitFor();
    assert.equal(await page.locator('.ranked-mark').count(), 3, 'the lines stay shown after the stop');
    await waitForEngines(board, 0);
  }, { standIns: { lines: '' }, args: ['--engine-analysis', 'lines'] });
});

// Passes the stream's state events to the page only while window.passStates is true, and
// counts the search events, so that a test can see what search events alone draw.
function holdStates() {
  window.passStates = true;
  window.searchEvents = 0;
  const listen = EventSource.prototype.addEventListener;
  EventSource.prototype.addEventListener = function (type, handler, options) {
    if (type !== 'state' && type !== 'search') return listen.call(this, type, handler, options);
    return listen.call(this, type, function (event) {
      if (type === 'search') window.searchEvents += 1;
      else if (!window.passStates) return undefined;
      return handler.call(this, event);
    }, options);
  };
}

test('search events alone bring the ranked ghosts and the card\'s lines, and move them on', async () => {
  await onFreshBoard(browser, async (page, board) => {
    await startGame(page, { size: 15, black: 'person', white: 'person' });
    await point(page, 7, 7).click();
    await page.locator('.stone').waitFor();
    await page.getByLabel('Analysis engine').selectOption('lines');
    await page.getByLabel('Analysis lines').fill('3');
    await page.getByLabel('Analysis time').selectOption({ label: 'until stopped' });
    await page.evaluate(() => { window.passStates = false; });
    await page.getByRole('button', { name: 'Analyse' }).click();

    // The request's answer has no lines yet; the stream sends them only as search events.
    await page.waitForFunction(() => document.querySelectorAll('.ranked-mark').length === 3);
    await page.waitForFunction(() => document.querySelectorAll('#search .search-lines li').length === 3);
    assert.ok(await page.evaluate(() => window.searchEvents) > 0);
    const depthOf = () => page.evaluate(() =>
      document.querySelector('#search .search-lines li .line-depth').textContent);
    const first = await depthOf();
    await page.waitForFunction((shown) =>
      document.querySelector('#search .search-lines li .line-depth').textContent !== shown, first);
    assert.deepEqual((await page.evaluate(() => [...document.querySelectorAll('.ranked-mark')]
      .map((m) => m.textContent))), ['+100', '+60', '+20']);

    await page.evaluate(() => { window.passStates = true; });
    await page.getByRole('button', { name: 'Stop' }).click();
    await page.locator('#search[data-kind="analysis"][data-running="no"]').waitFor();
    await waitForEngines(board, 0);
  }, { standIns: { lines: '' }, args: ['--engine-analysis', 'lines'], init: holdStates });
});
