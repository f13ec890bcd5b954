// What the browser tests share: a vorlix-board of their own on a free port (stopped with
// SIGTERM, its engines checked gone), Debian's Chromium driven by playwright-core, and the
// steps a person takes on the page: start a game, click a cell, wait for the engine's stone.

import { spawn, execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
const buildDir = path.resolve(here, '../../build');
export const BOARD_BIN = path.resolve(process.env.BOARD_BIN ?? path.join(buildDir, 'vorlix-board'));
export const ENGINE_BIN = path.resolve(process.env.ENGINE_BIN ?? path.join(buildDir, 'pbrain-vorlix'));
export const SCREENSHOT_DIR = path.resolve(process.env.SCREENSHOT_DIR ?? buildDir);
// The scripted stand-in engine of the board's server tests, for engines that misbehave.
export const STAND_IN_BIN = path.resolve(process.env.STAND_IN_BIN ??
  path.join(buildDir, 'tests/board/vorlix-stand-in-engine'));

const START_TIMEOUT_MS = 15000;
const STOP_TIMEOUT_MS = 8000;
export const GAME_TIMEOUT_MS = 120000;

function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not on PATH under this name
    }
  }
  if (existsSync('/usr/bin/chromium')) return '/usr/bin/chromium';
  throw new Error('no Chromium found: apt-get install chromium, or set CHROMIUM');
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: findChromium(),
    args: [
      '--headless',
      '--disable-gpu',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--no-first-run',
    ],
  });
}

// The pids of every process below `pid`, from /proc.
function descendants(pid) {
  const children = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const parent = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(parent)) children.set(parent, []);
      children.get(parent).push(Number(entry));
    } catch {
      // the process ended while we looked
    }
  }
  const found = [];
  const queue = [pid];
  while (queue.length) {
    for (const child of children.get(queue.shift()) ?? []) {
      found.push(child);
      queue.push(child);
    }
  }
  return found;
}

function alive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2)[0] !== 'Z';
  } catch {
    return false;
  }
}

const until = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Starts `vorlix-board --port 0` with Vorlix as its engine, and the stand-in engine under each
// name of `standIns` with its arguments, then the board's own `args`; resolves once the board
// printed its address.
export async function startBoard({ standIns = {}, args = [] } = {}) {
  assert.ok(existsSync(BOARD_BIN), `${BOARD_BIN} is missing: build vorlix-board or set BOARD_BIN`);
  assert.ok(existsSync(ENGINE_BIN), `${ENGINE_BIN} is missing: build pbrain-vorlix or set ENGINE_BIN`);
  const engines = ['--engine', `vorlix=${ENGINE_BIN}`];
  for (const [name, args] of Object.entries(standIns)) {
    assert.ok(existsSync(STAND_IN_BIN), `${STAND_IN_BIN} is missing: build vorlix-stand-in-engine or set STAND_IN_BIN`);
    engines.push('--engine', `${name}=${STAND_IN_BIN} ${args}`);
  }
  const child = spawn(BOARD_BIN, ['--port', '0', ...engines, ...args], {
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let errors = '';
  child.stderr.on('data', (chunk) => {
    errors = (errors + chunk).slice(-4000);
  });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`vorlix-board printed no address: ${errors}`)), START_TIMEOUT_MS);
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const match = out.match(/^Vorlix board on (http:\/\/\S+)/m);
      if (match) {
        clearTimeout(timer);
        resolve(match[1].replace(/\/$/, ''));
      }
    });
    child.on('exit', (code, signal) => {
      clearTimeout(timer);
      reject(new Error(`vorlix-board exited (${code ?? signal}) before printing its address: ${errors}`));
    });
  });
  child.stdout.resume();

  return {
    url,
    // The engine processes running now.
    engines: () => descendants(child.pid).filter(alive),
    // SIGTERM, then every engine the board had started must be gone.
    async stop() {
      const engines = descendants(child.pid);
      if (child.exitCode === null && child.signalCode === null) {
        const exited = new Promise((resolve) => child.once('exit', (code, signal) => resolve({ code, signal })));
        child.kill('SIGTERM');
        let timer;
        const late = new Promise((resolve) => (timer = setTimeout(resolve, STOP_TIMEOUT_MS, null)));
        const result = await Promise.race([exited, late]);
        clearTimeout(timer);
        if (!result) {
          child.kill('SIGKILL');
          assert.fail('vorlix-board did not exit within 8 s of SIGTERM');
        }
        assert.equal(result.signal === 'SIGTERM' || result.code === 0, true,
          `vorlix-board ended with ${result.code ?? result.signal}: ${errors}`);
      }
      const deadline = Date.now() + 3000;
      let left = engines.filter(alive);
      while (left.length && Date.now() < deadline) {
        await until(50);
        left = left.filter(alive);
      }
      assert.deepEqual(left, [], 'engine processes outlived the board');
    },
  };
}

// Runs `body(page, board)` on a fresh board (with the stand-in engines asked for) and a page
// on it, checks that the page raised no error, and stops the board whatever happens.
export async function onFreshBoard(browser, body, { standIns, args, ...options } = {}) {
  const board = await startBoard({ standIns, args });
  try {
    const page = await openPage(browser, board.url, options);
    await body(page, board);
    assert.deepEqual(page.pageErrors, []);
    await page.context().close();
  } finally {
    await board.stop();
  }
}

// One page on the board, with the console's errors collected for the test to check.
export async function openPage(browser, url, { hash = '', init, viewport = { width: 1360, height: 900 } } = {}) {
  const context = await browser.newContext({ viewport, hasTouch: viewport.width < 600 });
  if (init) await context.addInitScript(init);
  const page = await context.newPage();
  page.pageErrors = [];
  page.on('pageerror', (error) => page.pageErrors.push(error.message));
  await page.goto(`${url}/${hash}`);
  await page.locator('.point').first().waitFor();
  await page.waitForFunction(() => document.querySelector('#status').textContent !== 'Loading…');
  return page;
}

export const gameId = (page) => page.evaluate(() => decodeURIComponent(location.hash.slice(1)));
export const statusText = (page) => page.locator('#status').textContent();

// Fills the new-game form as a person does and starts the game; waits until the page shows it.
export async function startGame(page, { size = 9, rule = 'freestyle', black = 'person', white = 'vorlix',
  turnSeconds = 0.3, matchMinutes = 0 } = {}) {
  const before = await gameId(page);
  await page.getByLabel('Size').fill(String(size));
  await page.getByLabel('Rule').selectOption(rule);
  await page.getByLabel('Black', { exact: true }).selectOption(black);
  await page.getByLabel('White', { exact: true }).selectOption(white);
  await page.getByLabel('Seconds per move').fill(String(turnSeconds));
  await page.getByLabel('Match minutes').fill(String(matchMinutes));
  await page.getByRole('button', { name: 'Start' }).click();
  await page.waitForFunction((old) => decodeURIComponent(location.hash.slice(1)) !== old, before);
  await page.waitForFunction((n) => document.querySelectorAll('.point').length === n * n, size);
}

// The stones on the board as "x,y black|white", sorted.
export const stones = (page) => page.evaluate(() =>
  [...document.querySelectorAll('.stone')]
    .map((s) => `${s.dataset.stone} ${s.classList.contains('black') ? 'black' : 'white'}`)
    .sort());

export const stoneCount = (page) => page.locator('.stone').count();

export const point = (page, x, y) => page.locator(`.point[data-x="${x}"][data-y="${y}"]`);

export async function waitForOver(page, timeout = GAME_TIMEOUT_MS) {
  await page.waitForFunction(() => /\b(wins|Draw)\b/.test(document.querySelector('#status').textContent),
    null, { timeout });
  return statusText(page);
}

// The empty, unmarked cell a person would pick next: beside the last stone if there is room,
// else beside any stone, else the centre.
async function chooseCell(page) {
  return page.evaluate(() => {
    const cells = [...document.querySelectorAll('.point')];
    const size = Math.round(Math.sqrt(cells.length));
    const free = cells.filter((c) => !c.classList.contains('occupied') && !c.classList.contains('forbidden'))
      .map((c) => [Number(c.dataset.x), Number(c.dataset.y)]);
    const placed = [...document.querySelectorAll('.stone')].map((s) => s.dataset.stone.split(',').map(Number));
    const last = document.querySelector('.stone.last')?.dataset.stone.split(',').map(Number);
    const near = (a, b) => Math.max(Math.abs(a[0] - b[0]), Math.abs(a[1] - b[1])) === 1;
    const centre = (size - 1) / 2;
    const byCentre = (a, b) => Math.hypot(a[0] - centre, a[1] - centre) - Math.hypot(b[0] - centre, b[1] - centre);
    for (const pool of [last ? free.filter((c) => near(c, last)) : [], free.filter((c) => placed.some((p) => near(c, p))), free]) {
      if (pool.length) return pool.sort(byCentre)[0];
    }
    return null;
  });
}

// Plays the person's side until the game ends: a click on a reasonable cell, then a wait for
// the engine's stone (or the end). Returns the status line that tells how it ended.
export async function playAsPerson(page, timeout = GAME_TIMEOUT_MS) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    await page.waitForFunction(() => {
      const status = document.querySelector('#status').textContent;
      return /your turn|\bwins\b|\bDraw\b/.test(status);
    }, null, { timeout: deadline - Date.now() });
    const status = await statusText(page);
    if (!/your turn/.test(status)) return status;
    const count = await stoneCount(page);
    const cell = await chooseCell(page);
    assert.ok(cell, `no free cell although the status says "${status}"`);
    await point(page, cell[0], cell[1]).click();
    // The stone appears, then the engine's (or the game ends and the status says so).
    await page.waitForFunction((n) => document.querySelectorAll('.stone').length > n, count,
      { timeout: deadline - Date.now() });
  }
  assert.fail('the game did not end in time');
}

// Waits until exactly `count` engine processes run under the board (a hint's or an analysis's
// engine ends after its answer, or 2 s after a stop it ignored).
export async function waitForEngines(board, count, timeout = 8000) {
  const deadline = Date.now() + timeout;
  let running = board.engines();
  while (running.length !== count) {
    assert.ok(Date.now() < deadline, `${running.length} engine processes run, ${count} expected`);
    await until(50);
    running = board.engines();
  }
}

export function screenshotPath(name) {
  mkdirSync(SCREENSHOT_DIR, { recursive: true });
  return path.join(SCREENSHOT_DIR, name);
}
