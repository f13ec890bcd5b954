// A person's single actions on the page: the bare address, which starts a game only when asked,
// a refused forbidden cell under Renju, undo (and a reload, which resumes the game), a record
// exported, then imported (pasted, and chosen from an openings file) into a new game, the board
// server stopping under the page, an engine's long message, and a tap on a phone-sized screen.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import {
  gameId, launchBrowser, onFreshBoard, openPage, point, startGame, statusText, stoneCount,
  stones,
} from './harness.js';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

const onBoard = (body, options) => onFreshBoard(browser, body, options);

async function importRecord(page, text) {
  await page.getByLabel('Import a move list or SGF').fill(text);
  const before = await page.evaluate(() => location.hash);
  await page.getByRole('button', { name: 'Import and play on' }).click();
  await page.waitForFunction((old) => location.hash !== old, before);
}

test('the bare address starts no engine until a click on the board starts the form\'s game', async () => {
  await onBoard(async (page, board) => {
    assert.match(await statusText(page), /No game yet/);
    assert.equal(await page.locator('.point').count(), 225);
    const start = await page.getByRole('button', { name: 'Start' }).boundingBox();
    assert.ok(start.y + start.height <= 900, 'the new-game form is in view beside the empty board');
    const other = await openPage(browser, board.url);
    assert.match(await statusText(other), /No game yet/);
    await other.context().close();
    assert.deepEqual(board.engines(), [], 'an engine runs though no game was asked for');

    await page.getByLabel('Size').fill('9');
    await page.getByLabel('Seconds per move').fill('0.3');
    await page.waitForFunction(() => document.querySelectorAll('.point').length === 81);
    await point(page, 4, 4).click();
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 2 &&
      /your turn/.test(document.querySelector('#status').textContent));
    assert.ok((await stones(page)).includes('4,4 black'));
    assert.match(await page.locator('#game-title').textContent(), /9×9/);
    assert.match(await page.evaluate(() => location.hash), /^#.+/);
    assert.ok(board.engines().length >= 1, 'the game\'s engine runs');

    // A person's move has no time limit: its clock only counts up.
    await page.waitForFunction(() =>
      /^[\d.]+ m?s on this move$/.test(document.querySelector('.clock.black .clock-turn').textContent));
    assert.doesNotMatch(await page.locator('.clock.black .clock-turn').textContent(), / of /);

    // Back to the bare address and a click there: a new game, and the one left is closed.
    const first = await gameId(page);
    await page.goBack();
    await page.waitForFunction(() => /No game yet/.test(document.querySelector('#status').textContent));
    await point(page, 3, 3).click();
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 2);
    assert.notEqual(await gameId(page), first);
    const status = () => page.evaluate(async (id) => (await fetch(`/api/games/${id}`)).status, first);
    for (const until = Date.now() + 5000; (await status()) !== 404;) {
      assert.ok(Date.now() < until, 'the game left behind is still open');
    }
  });
});

// Black to move; black's f8 g8 and h6 h7 meet at h8 (7,7) in two open threes.
const DOUBLE_THREE = 'f8a1g8a3h6o15h7o13';

test('a forbidden cell under Renju is marked and its click refused with the reason', async () => {
  await onBoard(async (page) => {
    await startGame(page, { size: 15, rule: 'renju', black: 'person', white: 'vorlix', turnSeconds: 1 });
    await importRecord(page, DOUBLE_THREE);
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 8);
    assert.match(await statusText(page), /Black to move: your turn/);
    assert.equal(await point(page, 7, 7).evaluate((p) => p.classList.contains('forbidden')), true);

    await point(page, 7, 7).click();
    const refusal = page.getByRole('alert').filter({ hasText: 'forbidden' });
    await refusal.waitFor();
    assert.equal(await refusal.textContent(), 'double three: forbidden for black');
    assert.equal(await stoneCount(page), 8);
    assert.match(await statusText(page), /Black to move: your turn/);
  });
});

test('undo takes back the person\'s move and the engine\'s reply, also after a reload', async () => {
  await onBoard(async (page) => {
    await startGame(page, { size: 9, rule: 'freestyle', black: 'person', white: 'vorlix', turnSeconds: 0.3 });
    const undo = page.getByRole('button', { name: 'Undo' });
    assert.equal(await undo.isDisabled(), true, 'nothing to take back yet');

    await point(page, 4, 4).click();
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 2 &&
      /your turn/.test(document.querySelector('#status').textContent));
    const played = await stones(page);

    // The address names the game: a reload shows it as it stands.
    await page.reload();
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 2);
    assert.deepEqual(await stones(page), played);
    await undo.click();
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 0);
    assert.match(await statusText(page), /Black to move: your turn/);
    assert.equal(await undo.isDisabled(), true);

    // The game goes on from the empty board.
    await point(page, 3, 5).click();
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 2);
    assert.ok((await stones(page)).includes('3,5 black'));
  });
});

test('a game exported and imported again shows the same stones', async () => {
  await onBoard(async (page) => {
    await startGame(page, { size: 13, rule: 'exact', black: 'person', white: 'person' });
    for (const [x, y] of [[6, 6], [7, 7], [6, 7], [5, 5], [8, 4]]) {
      const count = await stoneCount(page);
      await point(page, x, y).click();
      await page.waitForFunction((n) => document.querySelectorAll('.stone').length === n + 1, count);
    }
    assert.match(await statusText(page), /White to move \(person\)/);
    const played = await stones(page);
    const moveList = 'g7h8g8f6i5';
    await page.waitForFunction((text) => document.querySelector('#export-movelist').value === text, moveList);
    const sgf = await page.getByLabel('SGF', { exact: true }).inputValue();
    assert.match(sgf, /SZ\[13\].*;B\[gg\];W\[hh\];B\[gh\];W\[ff\];B\[ie\]\)/);
    const [download] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('link', { name: 'Download the SGF' }).click(),
    ]);
    assert.match(download.suggestedFilename(), /\.sgf$/);
    assert.equal((await readFile(await download.path(), 'utf8')).trim(), sgf);

    // Pasted SGF: its size comes with it, so the form's size does not matter.
    await page.getByLabel('Size').fill('15');
    await importRecord(page, sgf);
    await page.waitForFunction(() => document.querySelectorAll('.point').length === 169);
    assert.deepEqual(await stones(page), played);
    assert.match(await statusText(page), /White to move \(person\)/);

    // A move list chosen from an openings file (one a line), played on from where it stands;
    // the page says first that this closes the game in play.
    const replaced = await gameId(page);
    assert.match(await page.locator('#import .replaces').textContent(),
      new RegExp(`^Game ${replaced} \\(person v person, move 6\\) is still being played`));
    await page.getByLabel('Size').fill('13');
    await page.getByLabel('Choose a file').setInputFiles({
      name: 'openings.txt', mimeType: 'text/plain', buffer: Buffer.from(`a1a2\r\n${moveList}\r\nm13\r\n`),
    });
    await page.waitForFunction(() => document.querySelector('#import-text').value.trim() !== '');
    await page.getByLabel('Line to import').selectOption({ label: `2: ${moveList}` });
    const before = await page.evaluate(() => location.hash);
    await page.getByRole('button', { name: 'Import and play on' }).click();
    await page.waitForFunction((old) => location.hash !== old, before);
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 5);
    assert.deepEqual(await stones(page), played);
    await point(page, 0, 0).click();
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 6);
    assert.ok((await stones(page)).includes('0,0 white'));

    // Back to the game that import closed: the page says what became of it.
    const current = await gameId(page);
    await page.goBack();
    await page.waitForFunction(() => document.querySelector('#status').dataset.state === 'gone');
    assert.equal(await statusText(page),
      `Game ${replaced} was closed when game ${current} was started here: go forward, or start a new one.`);
  });
});

test('when the board server stops under a thinking engine, the page says so and stops counting', async () => {
  await onBoard(async (page, board) => {
    await startGame(page, { size: 15, rule: 'freestyle', black: 'vorlix', white: 'vorlix', turnSeconds: 5 });
    await page.waitForFunction(() => document.querySelector('#status').dataset.thinking === 'yes');
    await board.stop();
    await page.waitForFunction(() => document.querySelector('#status').dataset.state === 'gone');
    assert.match(await statusText(page), /server stopped|cannot be reached/);
    assert.equal(await page.locator('#status').getAttribute('data-thinking'), 'no');
    assert.equal(await page.locator('.clock.moving').count(), 0);
    assert.equal(await page.locator('.engine-card.busy').count(), 0);
  });
});

test('an engine\'s flood of lines and long message: the card has its last words, three lines high', async () => {
  await onBoard(async (page) => {
    await startGame(page, { size: 9, rule: 'freestyle', black: 'person', white: 'chatty', turnSeconds: 1 });
    await point(page, 4, 4).click();
    await page.waitForFunction(() => document.querySelectorAll('.stone.white').length === 1);
    // The stream may leave lines of a flood out; the card still shows the engine's last message.
    await page.waitForFunction(() =>
      /^x{500,}/.test(document.querySelector('.engine-card.white .engine-note')?.title ?? ''));
    const note = page.locator('.engine-card.white .engine-note');
    const { height, lineHeight } = await note.evaluate((element) => ({
      height: element.getBoundingClientRect().height,
      lineHeight: parseFloat(getComputedStyle(element).lineHeight),
    }));
    assert.ok(height <= 3 * lineHeight + 1, `the message takes ${height} px, lines are ${lineHeight} px`);
    await page.waitForFunction(() =>
      document.querySelector('#thinking-log .line:last-child .line-text')?.textContent === '0,0');
    assert.ok((await page.locator('#thinking-log .line').count()) <= 400, 'the log keeps its last 400 lines');
  }, { standIns: { chatty: '--spam=3000 --long=3000' } });
});

test('on a phone-sized screen the board fills the width and a tap plays', async () => {
  await onBoard(async (page) => {
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(width <= 390, `the page is ${width} px wide`);
    const board = await page.locator('.board-svg').boundingBox();
    assert.ok(board.width >= 340, `the board is ${board.width} px wide`);
    await point(page, 7, 7).tap();
    await page.waitForFunction(() => document.querySelectorAll('.stone.black').length === 1);
  }, { viewport: { width: 390, height: 844 } });
});
