// Whole games on the page: a person clicking against Vorlix under each rule, and Vorlix against
// itself to the end, which also times the page's part of the way from the engine's move to the
// stone and leaves a screenshot of the finished game.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  GAME_TIMEOUT_MS, launchBrowser, openPage, playAsPerson, screenshotPath, startBoard, startGame,
  statusText, stoneCount, waitForOver,
} from './harness.js';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

const ENDED = /^(Black wins|White wins|Draw): \S.+/;

async function checkEnd(page, status) {
  assert.match(status, ENDED);
  if (/five/.test(status)) {
    assert.ok((await page.locator('.stone.win').count()) >= 5, 'the winning five is highlighted');
  }
  assert.equal(await page.locator('#review').isVisible(), true, 'review opens at the end');
}

for (const rule of ['freestyle', 'exact', 'renju']) {
  test(`a person clicks a whole ${rule} game against Vorlix to its end`, { timeout: GAME_TIMEOUT_MS + 30000 }, async () => {
    const board = await startBoard();
    try {
      const page = await openPage(browser, board.url);
      await startGame(page, { size: 9, rule, black: 'person', white: 'vorlix', turnSeconds: 0.3 });
      assert.match(await statusText(page), /Black to move: your turn/);
      const status = await playAsPerson(page);
      await checkEnd(page, status);

      // Review steps back through the game with the arrow keys and the buttons.
      const moves = await stoneCount(page);
      await page.locator('body').press('ArrowLeft');
      assert.equal(await stoneCount(page), moves - 1);
      await page.getByRole('button', { name: 'First move' }).click();
      assert.equal(await stoneCount(page), 0);
      await page.locator('body').press('End');
      assert.equal(await stoneCount(page), moves);
      assert.deepEqual(page.pageErrors, []);
      await page.context().close();
    } finally {
      await board.stop();
    }
  });
}

// Counts, in the page, the time from each state event's arrival to its new stone in the DOM
// (and to the next frame after it).
function timeStones() {
  window.stoneTimes = [];
  let arrived = null;
  const listen = EventSource.prototype.addEventListener;
  EventSource.prototype.addEventListener = function (type, handler, options) {
    if (type !== 'state') return listen.call(this, type, handler, options);
    return listen.call(this, type, function (event) {
      arrived = event.timeStamp;
      return handler.call(this, event);
    }, options);
  };
  new MutationObserver((records) => {
    if (arrived === null) return;
    const added = records.some((r) => [...r.addedNodes].some((n) => n.classList?.contains('stone')));
    if (!added) return;
    const from = arrived;
    const dom = performance.now() - from;
    arrived = null;
    requestAnimationFrame(() => window.stoneTimes.push({ dom, frame: performance.now() - from }));
  }).observe(document, { subtree: true, childList: true });
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
};

test('Vorlix plays itself to the end on the page', { timeout: GAME_TIMEOUT_MS + 30000 }, async () => {
  const board = await startBoard();
  try {
    const page = await openPage(browser, board.url, { init: timeStones });
    await startGame(page, { size: 15, rule: 'freestyle', black: 'vorlix', white: 'vorlix', turnSeconds: 0.2 });
    const status = await waitForOver(page);
    await checkEnd(page, status);
    assert.ok((await stoneCount(page)) >= 9);
    assert.equal(await page.locator('.plot-series').count(), 2, 'one evaluation series per engine');
    assert.ok((await page.locator('#thinking-log .line').count()) > 0, 'the engines\' lines are shown');
    await page.screenshot({ path: screenshotPath('board-finished-game.png'), fullPage: true });

    const times = await page.evaluate(() => window.stoneTimes);
    const dom = times.map((t) => t.dom);
    const frame = times.map((t) => t.frame);
    console.log(`page: state event to stone in the DOM over ${dom.length} moves: ` +
      `median ${median(dom).toFixed(2)} ms, max ${Math.max(...dom).toFixed(2)} ms; ` +
      `to the next frame: median ${median(frame).toFixed(2)} ms, max ${Math.max(...frame).toFixed(2)} ms`);
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  } finally {
    await board.stop();
  }
});
