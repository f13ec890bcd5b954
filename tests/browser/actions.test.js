// A person's single actions on the page: a refused forbidden cell under Renju, undo (and a
// reload, which resumes the game), a record exported, then imported (pasted and from a file)
// into a new game, and a tap on a phone-sized screen.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import {
  launchBrowser, openPage, point, startBoard, startGame, statusText, stoneCount, stones,
} from './harness.js';

let browser;
before(async () => {
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
});

// Runs `body(page)` on a fresh board and page, and stops the board whatever happens.
async function onBoard(body, options) {
  const board = await startBoard();
  try {
    const page = await openPage(browser, board.url, options);
    await body(page);
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  } finally {
    await board.stop();
  }
}

async function importRecord(page, text) {
  await page.getByLabel('Import a move list or SGF').fill(text);
  const before = await page.evaluate(() => location.hash);
  await page.getByRole('button', { name: 'Import and play on' }).click();
  await page.waitForFunction((old) => location.hash !== old, before);
}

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

    // A move list chosen from a file, played on from where it stands.
    await page.getByLabel('Size').fill('13');
    await page.getByLabel('Choose a file').setInputFiles({
      name: 'game.txt', mimeType: 'text/plain', buffer: Buffer.from(moveList + '\n'),
    });
    await page.waitForFunction(() => document.querySelector('#import-text').value.trim() !== '');
    const before = await page.evaluate(() => location.hash);
    await page.getByRole('button', { name: 'Import and play on' }).click();
    await page.waitForFunction((old) => location.hash !== old, before);
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 5);
    assert.deepEqual(await stones(page), played);
    await point(page, 0, 0).click();
    await page.waitForFunction(() => document.querySelectorAll('.stone').length === 6);
    assert.ok((await stones(page)).includes('0,0 white'));
  });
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
