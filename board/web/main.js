// The page's start: follows the game named by the address (/#<id>), renders every game object
// the server pushes with the parts of the page, and sends the person's clicks. The server
// judges everything; a refusal comes back as a sentence shown where the click was. The bare
// address starts nothing: it shows an empty board until Start, or a click on the board, asks
// the server for a game with the form's settings. An engine's search (a hint, an analysis, the
// game's engine thinking) is drawn on the board and in the thinking panel at most once a frame,
// from the newest game object with the newest search events applied to it.

import * as api from './api.js';
import { createBoardView } from './boardView.js';
import { createGameForm } from './gameForm.js';
import { createThinking } from './thinking.js';
import { createEvalPlot } from './evalPlot.js';
import { createClocks } from './clocks.js';
import { createReview } from './review.js';
import { createRecord } from './record.js';
import { createSearchPanel } from './searchPanel.js';
import { isVorlix } from './figures.js';
import { searchMarks, shownSearch } from './searchView.js';
import { createStudyControls } from './studyControls.js';

const REFUSAL_MS = 4000;
const RESYNC_MS = 1000;
const NUMBERS_KEY = 'vorlix-board-numbers';
const CLOSED_KEY = 'vorlix-board-closed'; // games this tab closed: id -> the game started then

const $ = (selector) => document.querySelector(selector);
const statusLine = $('#status');
const refusal = $('#refusal');
const boardWrap = $('#board-wrap');
const undoButton = $('#undo');
const numbersToggle = $('#show-numbers');
const layout = $('.layout');

let game = null; // the last game object the server sent
let stopWatching = null;
let reviewPly = null; // moves shown while reviewing; null shows the game as it stands
let stateCount = 0; // state and search events received, to drop answers older than the last event
let refusalTimer = null;
let form = null;
let starting = false; // a click on the empty board is creating its game
let emptySize = 15; // the size of the empty board shown before a game
let leftGame = null; // the game shown before the address went back to no game
let resyncTimer = null;
let study = null; // the hint and analysis forms, once the engines are known
let boardKey = ''; // what the board last drew, to leave it alone when only a search changed
// The position the page last asked an analysis of, while the analysis follows the position
// shown: set by Analyse, cleared by Stop or once it ends by itself. asking: a request for an
// analysis is on its way; the next one waits for its answer.
let analysisPly = null;
let asking = false;

const board = createBoardView($('#board'), { onPoint: clickPoint });
const thinking = createThinking($('#thinking-summary'), $('#thinking-log'));
const plot = createEvalPlot($('#eval-plot'));
const clocks = createClocks($('#clocks'), $('#move-times'));
const review = createReview($('#review'), {
  onChange(ply) {
    reviewPly = ply;
    if (!game) return;
    renderBoard();
    scheduleSearch();
    followPosition();
  },
});
const record = createRecord(document, { onImport: importRecord });
const searchPanel = createSearchPanel($('#search'), { onPvShown: scheduleSearch });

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
  boardKey = drawnKey(game);
  const live = reviewPly === null;
  board.render({
    size: game.size,
    moves: live ? game.moves : game.moves.slice(0, reviewPly),
    winLine: live ? game.winLine : [],
    // Marks for a person's black stones; an engine playing black answers for its own fouls.
    forbidden: live && !isEngine(game.black) ? game.forbidden : [],
    showNumbers: numbersToggle.checked,
    toPlay: live && personToMove(game) ? game.toMove : null,
  });
  clocks.highlight(live ? null : reviewPly);
  updateStudy();
}

// What the board and the status line show of a game; realtime marks change none of it.
function drawnKey(g) {
  const last = g.moves[g.moves.length - 1] ?? [];
  return [g.id, g.size, g.moves.length, last.join(','), g.status, g.toMove, g.thinking, g.canUndo,
    g.winLine.length, g.forbidden.length, reviewPly, numbersToggle.checked].join('|');
}

const shownPly = () => reviewPly ?? game.moves.length;
const personToMove = (g) => g.status === 'playing' && !isEngine(g[g.toMove]) && !g.thinking;

// Marks and panel for the newest game object, drawn once in the next frame however many
// objects (a flood of realtime marks) come before it.
let searchPending = false;

function scheduleSearch() {
  if (searchPending) return;
  searchPending = true;
  requestAnimationFrame(drawSearch);
}

function drawSearch() {
  searchPending = false;
  const shown = game ? shownSearch(game, shownPly(), reviewPly !== null) : null;
  board.renderMarks(searchMarks(shown, searchPanel.pvShown, searchPanel.lineShown));
  searchPanel.render(shown && { ...shown, vorlix: isVorlix(shown.engine) });
}

// The hint and analysis buttons for the game and position shown.
function updateStudy() {
  if (!study) return;
  study.update({
    game,
    hintAllowed: reviewPly === null && personToMove(game),
    hintRunning: Boolean(game.hint?.running && game.hint.ply === game.moves.length),
    analysisRunning: Boolean(game.analysis?.running),
  });
}

// While the analysis follows the position shown, a move or a step in review restarts it there
// with the same engine. A position it cannot analyse (one that is over) stops it.
async function followPosition() {
  if (!game || analysisPly === null || asking) return;
  const { analysis } = game;
  if (analysis && analysis.ply === analysisPly && !analysis.running) {
    analysisPly = null; // its time is up
    return;
  }
  if (shownPly() === analysisPly) return;
  const id = game.id;
  try {
    await analyse(study.analysisSettings(analysis?.engine));
  } catch (error) {
    analysisPly = null;
    study.showError(error.message);
    api.stopAnalysis(id).catch(() => {});
    return;
  }
  if (game && game.id === id) followPosition();
}

// Asks for an analysis of the position shown, which it then follows.
async function analyse(settings) {
  const ply = shownPly();
  const before = stateCount;
  asking = true;
  analysisPly = ply;
  try {
    const answer = await api.startAnalysis(game.id, { ...settings, ply });
    if (answer && stateCount === before && answer.id === game.id) render(answer);
  } catch (error) {
    analysisPly = null;
    throw error;
  } finally {
    asking = false;
  }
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

function schedulePanels() {
  if (panelsPending) return;
  panelsPending = true;
  requestAnimationFrame(() => setTimeout(renderPanels, 0));
}

function render(next, fresh = false) {
  const switched = !game || game.id !== next.id;
  game = next;
  scheduleSearch();
  if (switched) analysisPly = null;
  // A change of the search alone (realtime marks) leaves the board and its status as they are.
  if (!switched && !fresh && drawnKey(game) === boardKey) {
    thinking.sync(game);
    updateStudy();
    followPosition();
    schedulePanels();
    return;
  }
  layout.classList.remove('no-game');
  $('#study').hidden = !study;
  review.update(game);
  renderBoard();
  followPosition();
  statusLine.textContent = statusText(game);
  statusLine.dataset.state = game.status;
  statusLine.dataset.thinking = game.thinking ? 'yes' : 'no';
  undoButton.disabled = !game.canUndo;
  if (switched || fresh) thinking.reset(game);
  else thinking.sync(game);
  schedulePanels();
  sayWhatStartCloses(closable(game));
  const players = `${game.black} (black) v ${game.white} (white)`;
  $('#game-title').textContent =
    `Game ${game.id} · ${game.size}×${game.size} · ${capital(game.rule)} · ${players}`;
  showSeriesLink(game.series);
  document.title = `Vorlix board · game ${game.id}`;
}

// A search event: one search of the game shown changed alone. The board and the thinking
// panel's lines stay as they are; the marks, the card and the panels follow in the next frame.
function applySearch(which, search) {
  if (which === 'black' || which === 'white') {
    game = { ...game, live: { ...game.live, [which]: search } };
  } else if (which === 'hint' || which === 'analysis') {
    game = { ...game, [which]: search };
  } else {
    return;
  }
  scheduleSearch();
  updateStudy();
  followPosition();
  schedulePanels();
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
  if (!game) {
    if (form && !location.hash.slice(1)) startFromClick(x, y, point);
    return;
  }
  if (reviewPly !== null) return;
  send((id) => api.playMove(id, x, y), point);
}

// The empty board of the bare address: a click starts the game the form describes and plays
// there (the server refuses it, with its reason, when the form gives black to an engine).
async function startFromClick(x, y, point) {
  if (starting) return;
  const settings = form.settings();
  if (!settings) return;
  starting = true;
  try {
    await startGame(settings);
  } catch (error) {
    showRefusal(error.message, point);
    return;
  } finally {
    starting = false;
  }
  const cell = document.querySelector(`.point[data-x="${x}"][data-y="${y}"]`) ?? point;
  send((id) => api.playMove(id, x, y), cell);
}

// No game yet: an empty board of the form's size, and nothing asked of the server.
function showNoGame() {
  stopWatching?.();
  stopWatching = null;
  leftGame = game ?? leftGame;
  game = null;
  reviewPly = null;
  hideRefusal();
  emptySize = form.values().size ?? emptySize;
  review.update({ status: 'playing', moves: [] });
  board.render({
    size: emptySize, moves: [], winLine: [], forbidden: [], showNumbers: false, toPlay: null,
  });
  undoButton.disabled = true;
  analysisPly = null;
  scheduleSearch();
  $('#study').hidden = true;
  // The clocks, thinking and plot belong to a game; without one the new-game form takes their place.
  layout.classList.add('no-game');
  sayWhatStartCloses(closable(leftGame));
  statusLine.textContent = 'No game yet: click the board to play with the new game\'s settings, or press Start.';
  statusLine.dataset.state = 'none';
  statusLine.dataset.thinking = 'no';
  $('#game-title').textContent = '';
  showSeriesLink(null);
  document.title = 'Vorlix board';
}

// A game of a series links back to the series' match page.
function showSeriesLink(series) {
  const link = $('#game-series');
  link.hidden = !series;
  if (!series) return;
  link.textContent = `series ${series}`;
  link.href = `series.html#${encodeURIComponent(series)}`;
}

async function resync(id) {
  try {
    const fetched = await api.getGame(id);
    if (game && game.id === id && thinking.gap) {
      thinking.sync(fetched);
      thinking.update(game);
    }
  } catch {
    // The stream's own error handling says what became of the game.
  } finally {
    resyncTimer = null;
  }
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
    onSearch(which, search) {
      if (!game || game.id !== id) return;
      stateCount += 1;
      applySearch(which, search);
    },
    onLine(line) {
      if (!game || game.id !== id) return;
      thinking.add(line);
      // Lines left out of a flood: the game object has them, asked for once a while it lasts.
      if (thinking.gap && !resyncTimer) resyncTimer = setTimeout(() => resync(id), RESYNC_MS);
    },
    onGone() {
      if (!game || game.id !== id) return;
      showUnreachable(`Game ${id} is no longer on the board server (closed, or the server stopped): start a new one.`);
    },
    onLost() {
      if (!game || game.id !== id) return;
      showUnreachable('The board server cannot be reached: is vorlix-board still running? Trying again…');
    },
  });
}

// The game shown can no longer change as far as the page knows: no pulse, no counting clock.
function showUnreachable(message) {
  statusLine.textContent = message;
  statusLine.dataset.state = 'gone';
  statusLine.dataset.thinking = 'no';
  clocks.stop();
  thinking.update({ ...game, thinking: null });
}

async function openFromAddress() {
  const id = decodeURIComponent(location.hash.slice(1));
  if (!id) {
    showNoGame();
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
    sayWhatStartCloses(null);
    showSeriesLink(null);
    const by = closedGames()[id];
    statusLine.textContent = error.status !== 404 ? `Game ${id} cannot be opened: ${error.message}.`
      : by ? `Game ${id} was closed when game ${by} was started here: go forward, or start a new one.`
      : `There is no game ${id} on the board server: start a new one.`;
    statusLine.dataset.state = 'gone';
  }
}

// Beside Start and Import: the game in play that a new game would close.
function sayWhatStartCloses(playing) {
  const text = playing
    ? `Game ${playing.id} (${playing.black} v ${playing.white}, move ${playing.moves.length + 1}) ` +
      'is still being played: a new game closes it.'
    : '';
  for (const note of document.querySelectorAll('.replaces')) {
    note.textContent = text;
    note.hidden = !text;
  }
}

const closedGames = () => JSON.parse(sessionStorage.getItem(CLOSED_KEY) ?? '{}');

function rememberClosed(id, by) {
  sessionStorage.setItem(CLOSED_KEY, JSON.stringify({ ...closedGames(), [id]: by }));
}

// A game in play that a new game closes: not one of a series, which only the series ends.
const closable = (g) => (g && g.status === 'playing' && !g.series ? g : null);

// Starts a game and shows it; the game this page showed (also before going back to the bare
// address), if still going, is closed so that its engines stop (a full server is retried once
// after that).
async function startGame(settings) {
  const previous = closable(game ?? leftGame)?.id ?? null;
  let created;
  try {
    created = await api.createGame(settings);
  } catch (error) {
    if (error.status !== 503 || !previous) throw error;
    await api.deleteGame(previous).catch(() => {});
    created = await api.createGame(settings);
  }
  leftGame = null;
  if (previous && previous !== created.id) {
    api.deleteGame(previous).catch(() => {});
    rememberClosed(previous, created.id);
  }
  history.pushState(null, '', `#${encodeURIComponent(created.id)}`);
  follow(created.id, created);
}

async function importRecord(text) {
  const settings = form.settings();
  if (!settings) throw new Error('the new-game form has a field to correct first');
  await startGame({ ...settings, record: text });
}

undoButton.addEventListener('click', () => send((id) => api.undoMove(id), undoButton));

// A hint's or an analysis's answer: rendered unless a state event came meanwhile.
async function ask(action) {
  if (!game) return;
  const before = stateCount;
  const answer = await action(game.id);
  if (answer && stateCount === before && answer.id === game.id) render(answer);
}

function startStudy(engines, cores, threadsOf, analysisEngines) {
  study = createStudyControls($('#study'), {
    engines,
    cores,
    threadsOf,
    analysisEngines,
    onHint: (settings) => ask((id) => api.askHint(id, settings)),
    onAnalyse: (settings) => analyse(settings),
    async onStop() {
      analysisPly = null;
      await ask((id) => api.stopAnalysis(id));
    },
  });
  if (game) {
    $('#study').hidden = false;
    updateStudy();
  }
}

numbersToggle.checked = localStorage.getItem(NUMBERS_KEY) === 'on';
numbersToggle.addEventListener('change', () => {
  localStorage.setItem(NUMBERS_KEY, numbersToggle.checked ? 'on' : 'off');
  if (game) renderBoard();
});

window.addEventListener('hashchange', openFromAddress);

async function main() {
  let engines = [];
  let cores = 1;
  let threadsOf = () => null;
  let analysisEngines = []; // the engines that search several lines (YXNBEST)
  try {
    const answer = await api.getEngines();
    engines = answer.engines ?? [];
    analysisEngines = (answer.details ?? []).filter((e) => e.analysis).map((e) => e.name);
    cores = answer.cores ?? navigator.hardwareConcurrency ?? 1;
    // An engine's own threads from the engines file, which the threads fields start from.
    const own = new Map((answer.details ?? []).map((d) => [d.name, d.threads]));
    threadsOf = (name) => own.get(name) ?? null;
  } catch (error) {
    statusLine.textContent = `The board server does not answer: ${error.message}.`;
    return;
  }
  form = createGameForm($('#new-game'), { engines, cores, threadsOf, onStart: startGame });
  startStudy(engines, cores, threadsOf, analysisEngines);
  // The empty board follows the size chosen for the game to come.
  $('#new-game').addEventListener('input', () => {
    if (!game && !location.hash.slice(1)) showNoGame();
  });
  try {
    await openFromAddress();
  } catch (error) {
    statusLine.textContent = `The game cannot be shown: ${error.message}.`;
  }
}

main();
