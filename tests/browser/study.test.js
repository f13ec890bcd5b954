// Studying on the page: a hint asked on a person's turn, drawn with its evaluation and played
// by a click; an analysis of a position reached in review, its ghost stone and variation, which
// follows the review and stops (also when the engine ignores the stop); marks drawn at most once
// a frame under a flood; and the engine's search marks never counted as stones. The
// stand-in engine's made-up search keeps one best move and one variation from its first
// iteration until its time is up or YXSTOP comes, so what the page shows does not depend on
// timing.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import {
  launchBrowser, onFreshBoard, openPage, point, screenshotPath, startBoard, startGame, statusText,
  stoneCount, waitForEngines,
} from './harness.js';

// The stand-in's search: realtime marks and iteration lines, then an answer when its time is up
// or at YXSTOP.
const THINKER = '--think';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

const onBoard = (body, options = {}) =>
  onFreshBoard(browser, body, { ...options, standIns: { thinker: THINKER } });

const gameNow = (page) => page.evaluate(async () =>
  (await fetch(`/api/games/${decodeURIComponent(location.hash.slice(1))}`)).json());

// What the page draws: stones, marks of each kind (with their cells), and the occupied points.
const drawn = (page) => page.evaluate(() => {
  const cells = (selector) => [...document.querySelectorAll(selector)].map((m) => m.dataset.mark ?? m.dataset.stone);
  return {
    stones: cells('.stone'),
    best: cells('.best-mark'),
    hint: cells('.hint-mark'),
    pv: [...document.querySelectorAll('.pv-mark')].map((m) => `${m.dataset.mark} ${m.textContent}`),
    marks: cells('.mark'),
    occupied: document.querySelectorAll('.point.occupied').length,
    markedStones: document.querySelectorAll('.mark.stone, .stone .mark, .marks .stone').length,
  };
});

const cellOf = (p) => `${p.x},${p.y}`;

// Counts, in the page, the state and search events (and the state events alone), the frames,
// and each redraw of the search marks with the frame it fell in and the time since the newest
// event.
function watchMarks() {
  window.marksSeen = {
    events: 0, states: 0, bytes: 0, frames: 0, longestFrameMs: 0, redraws: [], since: performance.now(),
  };
  const seen = window.marksSeen;
  let arrived = null;
  const listen = EventSource.prototype.addEventListener;
  EventSource.prototype.addEventListener = function (type, handler, options) {
    if (type !== 'state' && type !== 'search') return listen.call(this, type, handler, options);
    return listen.call(this, type, function (event) {
      seen.events += 1;
      if (type === 'state') seen.states += 1;
      seen.bytes += event.data.length;
      arrived = event.timeStamp;
      return handler.call(this, event);
    }, options);
  };
  let last = null;
  const frame = (now) => {
    seen.frames += 1;
    if (last !== null) seen.longestFrameMs = Math.max(seen.longestFrameMs, now - last);
    last = now;
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
  new MutationObserver((records) => {
    if (!records.some((r) => r.target.classList?.contains('marks'))) return;
    seen.redraws.push({ frame: seen.frames, ms: arrived === null ? null : performance.now() - arrived });
  }).observe(document, { subtree: true, childList: true });
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// Seconds in the clocks' text: "850 ms", "2.4 s", "1:02".
const secondsOf = (text) => {
  const m = /(?:(\d+):(\d+)|([\d.]+) (m?s))/.exec(text);
  if (m[1] !== undefined) return Number(m[1]) * 60 + Number(m[2]);
  return Number(m[3]) / (m[4] === 'ms' ? 1000 : 1);
};

test('the clocks count on while a thinking engine\'s search events come, and the match time left with them', async () => {
  await onBoard(async (page) => {
    await startGame(page, { size: 15, black: 'thinker', white: 'person', turnSeconds: 4, matchMinutes: 1 });
    const clock = (which) => page.locator(`.clock.black .clock-${which}`).textContent();
    // The stand-in writes marks every 50 ms: search events, which carry no times of their own.
    await page.waitForFunction(() =>
      Number(/^([\d.]+) s of/.exec(document.querySelector('.clock.black .clock-turn').textContent)?.[1]) >= 2,
    null, { timeout: 10000 });
    const [turn, left] = [secondsOf(await clock('turn')), secondsOf(await clock('left'))];
    assert.ok(turn + left > 59 && turn + left <= 60.2, `${turn} s on the move and ${left} s left of 60 s`);
  });
});

test('a hint is drawn with its evaluation and depth, never played by itself, and played by a click', async () => {
  await onBoard(async (page, board) => {
    const cores = (await (await fetch(`${board.url}/api/engines`)).json()).cores;
    await page.getByLabel('White', { exact: true }).selectOption('thinker');
    assert.equal(await page.getByLabel('White threads').getAttribute('max'), String(cores));
    await page.getByLabel('White threads').fill('2');
    await startGame(page, { size: 15, black: 'person', white: 'thinker', turnSeconds: 1 });
    assert.deepEqual((await gameNow(page)).threads, { black: 1, white: 2 });
    assert.match(await statusText(page), /Black to move: your turn/);
    const hint = page.getByRole('button', { name: 'Hint' });
    assert.equal(await page.getByLabel('Hint engine').inputValue(), 'thinker', 'the game\'s engine by default');
    assert.equal(await page.getByLabel('Hint seconds').inputValue(), '1', 'the game\'s time per move by default');

    await page.getByLabel('Hint seconds').fill('0.5');
    await hint.click();
    // The suggestion, once the hint's engine answered: a labelled ghost, and no stone.
    await page.locator('#search[data-kind="hint"][data-running="no"]').waitFor();
    await page.locator('.hint-mark').waitFor();
    const game = await gameNow(page);
    assert.equal(game.hint.running, false);
    const shown = await drawn(page);
    assert.deepEqual(shown.hint, [cellOf(game.hint.best)]);
    assert.deepEqual(shown.stones, [], 'a hint is never played by itself');
    assert.equal(shown.occupied, 0);
    assert.equal(shown.markedStones, 0);
    const label = await page.locator('.hint-mark .mark-label').textContent();
    assert.match(label, new RegExp(`d${game.hint.depth}$`), `the label "${label}" gives the depth`);
    assert.match(await page.locator('#search .search-state').textContent(), /click it to play/);
    assert.match(await statusText(page), /Black to move: your turn/);
    await waitForEngines(board, 1); // the hint's engine ended; the game's own waits

    // A click on the suggestion plays it and the hint is gone; while the game's engine
    // thinks its search is drawn in white, and its stone replaces it.
    await point(page, game.hint.best.x, game.hint.best.y).click();
    await page.locator('#search[data-kind="live"] .search-title', { hasText: 'thinker (white)' }).waitFor();
    await page.locator('.best-mark.white').waitFor();
    const thinking = await drawn(page);
    assert.deepEqual(thinking.stones, [cellOf(game.hint.best)]);
    assert.deepEqual(thinking.hint, []);
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 2);
    await page.waitForFunction(() => document.querySelectorAll('.mark').length === 0);
    assert.equal(await page.locator('#search').isHidden(), true);
    assert.equal(await hint.isDisabled(), false, 'the person may ask again on the next turn');
    await waitForEngines(board, 1);
  });
});

test('the card and the ghosts show the search asked for last: a hint after a stopped analysis, and the reverse', async () => {
  await onBoard(async (page, board) => {
    await startGame(page, { size: 15, black: 'person', white: 'person' });
    await point(page, 7, 7).click();
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 1);
    const card = page.locator('#search');
    const title = card.locator('.search-title');

    await page.getByLabel('Analysis engine').selectOption('thinker');
    await page.getByLabel('Analysis time').selectOption({ label: 'until stopped' });
    await page.getByRole('button', { name: 'Analyse' }).click();
    await page.locator('#search[data-kind="analysis"][data-running="yes"]').waitFor();
    await page.locator('.best-mark.white').waitFor();
    await page.getByRole('button', { name: 'Stop' }).click();
    await page.locator('#search[data-kind="analysis"][data-running="no"]').waitFor();
    await waitForEngines(board, 0);

    // The hint takes the card and the ghost from the stopped analysis of the same position.
    await page.getByLabel('Hint engine').selectOption('thinker');
    await page.getByLabel('Hint seconds').fill('0.5');
    await page.getByRole('button', { name: 'Hint' }).click();
    await page.locator('#search[data-kind="hint"]').waitFor();
    assert.equal(await title.textContent(), 'Hint: thinker');
    await page.locator('#search[data-kind="hint"][data-running="no"]').waitFor();
    await page.locator('.hint-mark.white').waitFor();
    const hinted = await drawn(page);
    const { hint } = await gameNow(page);
    assert.deepEqual(hinted.hint, [cellOf(hint.best)]);
    assert.deepEqual(hinted.best, [], 'the analysis\'s ghost is gone');
    assert.match(await card.locator('.search-state').textContent(), /click it to play/);
    await waitForEngines(board, 0);

    // And an analysis asked after the hint takes them back.
    await page.getByRole('button', { name: 'Analyse' }).click();
    await page.locator('#search[data-kind="analysis"][data-running="yes"]').waitFor();
    assert.match(await title.textContent(), /^Analysis: thinker, white to move after 1 move$/);
    await page.locator('.best-mark.white').waitFor();
    assert.deepEqual((await drawn(page)).hint, []);
    await page.getByRole('button', { name: 'Stop' }).click();
    await page.locator('#search[data-kind="analysis"][data-running="no"]').waitFor();
    await waitForEngines(board, 0);
    assert.equal(await stoneCount(page), 1);
    assert.deepEqual(page.pageErrors, []);
  });
});

// Black makes five along row 8 while white plays down column a.
const FINISHED = 'h8a1i8a2j8a3k8a4l8';

test('an analysis of a reviewed position shows its ghost and variation, follows the review, and stops', async () => {
  await onBoard(async (page, board) => {
    await startGame(page, { size: 15, black: 'person', white: 'person' });
    await page.getByLabel('Import a move list or SGF').fill(FINISHED);
    const before = await page.evaluate(() => location.hash);
    await page.getByRole('button', { name: 'Import and play on' }).click();
    await page.waitForFunction((old) => location.hash !== old, before);
    await page.waitForFunction(() => /Black wins/.test(document.querySelector('#status').textContent));
    for (let k = 0; k < 3; ++k) await page.getByRole('button', { name: 'Previous move' }).click();
    assert.equal(await stoneCount(page), 6);

    await page.getByLabel('Analysis engine').selectOption('thinker');
    await page.getByLabel('Analysis time').selectOption({ label: 'until stopped' });
    await page.getByRole('button', { name: 'Analyse' }).click();
    const card = page.locator('#search[data-kind="analysis"]');
    await card.locator('.search-title', { hasText: 'after 6 moves' }).waitFor();
    await page.locator('.best-mark.black').waitFor();
    let game = await gameNow(page);
    assert.equal(game.analysis.ply, 6);
    assert.equal(game.analysis.running, true);
    assert.deepEqual((await drawn(page)).best, [cellOf(game.analysis.best)]);
    assert.equal(await stoneCount(page), 6, 'the ghost is not a stone');
    assert.equal((await drawn(page)).markedStones, 0);
    await waitForEngines(board, 1);

    // The panel has the iteration lines; hovering the variation draws it numbered.
    await page.waitForFunction(() => document.querySelectorAll('#search .iterations tbody tr').length > 0);
    const pv = game.analysis.pv;
    assert.ok(pv.length >= 2, 'the stand-in gives a variation');
    await page.locator('#search .search-pv').hover();
    await page.waitForFunction((n) => document.querySelectorAll('.pv-mark').length === n, pv.length);
    assert.deepEqual((await drawn(page)).pv, pv.map(([x, y], i) => `${x},${y} ${i + 1}`));
    assert.equal(await stoneCount(page), 6);
    await page.screenshot({ path: screenshotPath('board-analysis.png'), fullPage: true });
    await page.mouse.move(0, 0);
    await page.waitForFunction(() => document.querySelectorAll('.pv-mark').length === 0);

    // One move back: the analysis starts again there, white to move.
    await page.getByRole('button', { name: 'Previous move' }).click();
    await card.locator('.search-title', { hasText: 'after 5 moves' }).waitFor();
    await page.locator('.best-mark.white').waitFor();
    game = await gameNow(page);
    assert.equal(game.analysis.ply, 5);
    await waitForEngines(board, 1);

    // Stop: the engine answers, its last best stays shown, and no engine is left.
    await page.getByRole('button', { name: 'Stop' }).click();
    await page.locator('#search[data-kind="analysis"][data-running="no"]').waitFor();
    await page.locator('.best-mark.white').waitFor();
    assert.equal(await page.getByRole('button', { name: 'Stop' }).isDisabled(), true);
    await waitForEngines(board, 0);
    assert.equal(await stoneCount(page), 5);
    const delays = (await page.evaluate(() => window.marksSeen.redraws)).map((r) => r.ms).filter((ms) => ms !== null);
    console.log(`page: event to its marks at 20 iterations a second, over ${delays.length} redraws: ` +
      `median ${median(delays).toFixed(1)} ms, max ${Math.max(...delays).toFixed(1)} ms`);

    // Analysing again, then stepping to the end: the finished position cannot be analysed, the
    // page says why and stops the analysis it had.
    await page.getByRole('button', { name: 'Analyse' }).click();
    await page.locator('#search[data-kind="analysis"][data-running="yes"]').waitFor();
    await page.getByRole('button', { name: 'Last move' }).click();
    await page.getByRole('alert').filter({ hasText: 'is over' }).waitFor();
    await waitForEngines(board, 0);
    await page.waitForFunction(() => document.querySelector('#stop-analysis').disabled);
    assert.equal(await stoneCount(page), 9);
  }, { init: watchMarks });
});

test('an engine that ignores Stop is ended 2 s later, its last best still shown with what became of it', async () => {
  const board = await startBoard({ standIns: { deaf: '--think --ignore-stop' } });
  try {
    const page = await openPage(browser, board.url);
    await startGame(page, { size: 15, black: 'person', white: 'person' });
    await page.getByLabel('Analysis engine').selectOption('deaf');
    await page.getByLabel('Analysis time').selectOption({ label: 'until stopped' });
    await page.getByRole('button', { name: 'Analyse' }).click();
    await page.locator('.best-mark.black').waitFor();
    await waitForEngines(board, 1);
    await page.getByRole('button', { name: 'Stop' }).click();
    await page.locator('#search[data-running="no"]').waitFor({ timeout: 8000 });
    const { analysis } = await gameNow(page);
    assert.match(analysis.note, /2 s/);
    assert.equal(await page.locator('#search .search-note').textContent(), analysis.note);
    assert.deepEqual((await drawn(page)).best, [cellOf(analysis.best)]);
    assert.equal(await stoneCount(page), 0);
    await waitForEngines(board, 0);
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  } finally {
    await board.stop();
  }
});

test('under a flood of realtime lines the marks follow the newest, drawn at most once a frame', async () => {
  const board = await startBoard({ standIns: { flood: '--think --step=1' } });
  try {
    const page = await openPage(browser, board.url, { init: watchMarks });
    await startGame(page, { size: 15, black: 'person', white: 'person' });
    await page.getByLabel('Analysis engine').selectOption('flood');
    await page.getByLabel('Analysis time').selectOption({ label: 'until stopped' });
    const start = await page.evaluate(() => window.marksSeen.events);
    await page.getByRole('button', { name: 'Analyse' }).click();
    await page.locator('.best-mark.black').waitFor();
    // Events come only when the search shown changed, a few a second once the board keeps
    // a share of the flood's lines: the card has followed it through thousands of iterations.
    await page.waitForFunction((n) => window.marksSeen.events >= n &&
      parseInt(document.querySelector('#search [data-field="depth"]').textContent, 10) >= 3000,
    start + 5, { timeout: 30000 });
    await page.getByRole('button', { name: 'Stop' }).click();
    await page.locator('#search[data-running="no"]').waitFor();

    // The last figures drawn are the engine's last.
    const { analysis } = await gameNow(page);
    await page.waitForFunction((depth) =>
      document.querySelector('#search [data-field="depth"]').textContent === depth, analysis.depth);
    assert.deepEqual((await drawn(page)).best, [cellOf(analysis.best)]);
    const seen = await page.evaluate(() => ({ ...window.marksSeen, ms: performance.now() - window.marksSeen.since }));
    const perFrame = new Map();
    for (const { frame } of seen.redraws) perFrame.set(frame, (perFrame.get(frame) ?? 0) + 1);
    assert.ok(Math.max(...perFrame.values()) <= 1, 'the marks were drawn twice in one frame');
    const delays = seen.redraws.map((r) => r.ms).filter((ms) => ms !== null);
    console.log(`page under a flood: ${seen.events} events, ${seen.states} of them states ` +
      `(${(seen.bytes / 1e3).toFixed(0)} KB) in ` +
      `${(seen.ms / 1000).toFixed(1)} s, ${seen.redraws.length} mark redraws in ` +
      `${seen.frames} frames; newest event to its marks: median ${median(delays).toFixed(1)} ms, ` +
      `max ${Math.max(...delays).toFixed(1)} ms; longest frame ${seen.longestFrameMs.toFixed(1)} ms`);
    await waitForEngines(board, 0);
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  } finally {
    await board.stop();
  }
});
