// The page's start: follows the game named by the address (/#<id>), renders every game object
// the server pushes with the parts of the page, and sends the person's clicks. The server
// judges everything; a refusal comes back as a sentence shown where the click was.

import * as api from './api.js';
import { createBoardView } from './boardView.js';
import { createGameForm } from './gameForm.js';
import { createThinking } from './thinking.js';
import { createEvalPlot } from './evalPlot.js';
import { createClocks } from './clocks.js';
import { createReview } from './review.js';
import { createRecord } from './record.js';

const REFUSAL_MS = 4000;
const NUMBERS_KEY = 'vorlix-board-numbers';

const $ = (selector) => document.querySelector(selector);
const statusLine = $('#status');
const refusal = $('#refusal');
const boardWrap = $('#board-wrap');
const undoButton = $('#undo');
const numbersToggle = $('#show-numbers');

let game = null; // the last game object the server sent
let stopWatching = null;
let reviewPly = null; // moves shown while reviewing; null shows the game as it stands
let stateCount = 0; // state events received, to drop answers older than the last event
let refusalTimer = null;
let form = null;

const board = createBoardView($('#board'), { onPoint: clickPoint });
const thinking = createThinking($('#thinking-summary'), $('#thinking-log'));
const plot = createEvalPlot($('#eval-plot'));
const clocks = createClocks($('#clocks'), $('#move-times'));
const review = createReview($('#review'), {
  onChange(ply) {
    reviewPly = ply;
    if (game) renderBoard();
  },
});
const record = createRecord(document, { onImport: importRecord });

const capital = (word) => word.charAt(0).toUpperCase() + word.slice(1);
const isEngine = (player) => player !== 'person';

function statusText(g) {
  if (g.status === 'over') {
    const outcome = g.winner === 'draw' ? 'Draw' : g.winner ? `${capital(g.winner)} wins` : 'Game over';
    return g.reason ? `${outcome}: ${g.reason}.` : `${outcome}.`;
  }
  const side = g.toMove;
  const player = g[side];
  if (!isEngine(player)) {
    const opponent = g[side === 'black' ? 'white' : 'black'];
    return isEngine(opponent) ? `${capital(side)} to move: your turn.` : `${capital(side)} to move (person).`;
  }
  return g.thinking === side
    ? `${capital(side)} to move: ${player} is thinking…`
    : `${capital(side)} to move: ${player}.`;
}

function renderBoard() {
  const live = reviewPly === null;
  const personToMove = game.status === 'playing' && !isEngine(game[game.toMove]) && !game.thinking;
  board.render({
    size: game.size,
    moves: live ? game.moves : game.moves.slice(0, reviewPly),
    winLine: live ? game.winLine : [],
    // Marks for a person's black stones; an engine playing black answers for its own fouls.
    forbidden: live && !isEngine(game.black) ? game.forbidden : [],
    showNumbers: numbersToggle.checked,
    toPlay: live && personToMove ? game.toMove : null,
  });
  clocks.highlight(live ? null : reviewPly);
}

// The board and the status line at once; the panels beside it after the next paint, so that
// a new stone reaches the screen first. Several states within a frame draw the panels once.
let panelsPending = false;

function renderPanels() {
  panelsPending = false;
  if (!game) return;
  thinking.update(game);
  clocks.render(game);
  plot.render(game);
  record.render(game);
}

function render(next, fresh = false) {
  const switched = !game || game.id !== next.id;
  game = next;
  review.update(game);
  renderBoard();
  statusLine.textContent = statusText(game);
  statusLine.dataset.state = game.status;
  statusLine.dataset.thinking = game.thinking ? 'yes' : 'no';
  undoButton.disabled = !game.canUndo;
  if (switched || fresh) thinking.reset(game);
  if (!panelsPending) {
    panelsPending = true;
    requestAnimationFrame(() => setTimeout(renderPanels, 0));
  }
  const players = `${game.black} (black) v ${game.white} (white)`;
  $('#game-title').textContent =
    `Game ${game.id} · ${game.size}×${game.size} · ${capital(game.rule)} · ${players}`;
  document.title = `Vorlix board · game ${game.id}`;
}

function showRefusal(message, anchor) {
  clearTimeout(refusalTimer);
  refusal.textContent = message;
  refusal.hidden = false;
  const wrap = boardWrap.getBoundingClientRect();
  const spot = anchor.getBoundingClientRect();
  const below = spot.top - wrap.top < 60;
  refusal.classList.toggle('below', below);
  // Centred on the cell, but kept within the board's width.
  const half = Math.min(refusal.offsetWidth, wrap.width) / 2;
  const centre = spot.left + spot.width / 2 - wrap.left;
  refusal.style.left = `${Math.round(Math.max(half, Math.min(wrap.width - half, centre)))}px`;
  refusal.style.top = `${Math.round((below ? spot.bottom : spot.top) - wrap.top)}px`;
  refusalTimer = setTimeout(hideRefusal, REFUSAL_MS);
}

function hideRefusal() {
  clearTimeout(refusalTimer);
  refusal.hidden = true;
}

// Renders a request's answer unless a state event came meanwhile (it is then at least as new).
async function send(action, anchor) {
  if (!game) return;
  const before = stateCount;
  try {
    const answer = await action(game.id);
    hideRefusal();
    if (answer && stateCount === before && answer.id === game.id) render(answer);
  } catch (error) {
    showRefusal(error.message, anchor);
  }
}

function clickPoint(x, y, point) {
  if (!game || reviewPly !== null) return;
  send((id) => api.playMove(id, x, y), point);
}

function follow(id, first = null) {
  if (game && game.id === id && stopWatching) return;
  stopWatching?.();
  reviewPly = null;
  hideRefusal();
  if (first) render(first);
  stopWatching = api.watchGame(id, {
    onState(next, fresh) {
      stateCount += 1;
      render(next, fresh);
    },
    onLine(line) {
      if (game && game.id === id) thinking.add(line);
    },
    onGone() {
      if (!game || game.id !== id) return;
      statusLine.textContent = `Game ${id} is no longer on the board server: start a new one.`;
      statusLine.dataset.state = 'gone';
    },
  });
}

async function openFromAddress() {
  const id = decodeURIComponent(location.hash.slice(1));
  if (!id) {
    await startGame(form.settings() ?? {});
    return;
  }
  if (game && game.id === id) return;
  try {
    const first = await api.getGame(id);
    form.adopt(first);
    follow(id, first);
  } catch (error) {
    stopWatching?.();
    stopWatching = null;
    game = null;
    statusLine.textContent = error.status === 404
      ? `There is no game ${id} on the board server: start a new one.`
      : `Game ${id} cannot be opened: ${error.message}.`;
    statusLine.dataset.state = 'gone';
  }
}

// Starts a game and shows it; the game this page showed, if still going, is closed so that its
// engines stop (a full server is retried once after that).
async function startGame(settings) {
  const previous = game && game.status === 'playing' ? game.id : null;
  let created;
  try {
    created = await api.createGame(settings);
  } catch (error) {
    if (error.status !== 503 || !previous) throw error;
    await api.deleteGame(previous).catch(() => {});
    created = await api.createGame(settings);
  }
  if (previous && previous !== created.id) api.deleteGame(previous).catch(() => {});
  history.pushState(null, '', `#${encodeURIComponent(created.id)}`);
  follow(created.id, created);
}

async function importRecord(text) {
  const settings = form.settings();
  if (!settings) throw new Error('the new-game form has a field to correct first');
  await startGame({ ...settings, record: text });
}

undoButton.addEventListener('click', () => send((id) => api.undoMove(id), undoButton));

numbersToggle.checked = localStorage.getItem(NUMBERS_KEY) === 'on';
numbersToggle.addEventListener('change', () => {
  localStorage.setItem(NUMBERS_KEY, numbersToggle.checked ? 'on' : 'off');
  if (game) renderBoard();
});

window.addEventListener('hashchange', openFromAddress);

async function main() {
  let engines = [];
  try {
    engines = (await api.getEngines()).engines ?? [];
  } catch (error) {
    statusLine.textContent = `The board server does not answer: ${error.message}.`;
    return;
  }
  form = createGameForm($('#new-game'), { engines, onStart: startGame });
  try {
    await openFromAddress();
  } catch (error) {
    statusLine.textContent = `No game could be started: ${error.message}.`;
  }
}

main();
