// The engines' thinking as their lines arrive: for each engine the latest expected time,
// depth, nodes, speed and evaluation, and below a log of every line in the engine's own words,
// ERROR lines and plain messages (such as a forced-win announcement) set apart. Lines of a
// hint's or an analysis's engine are logged with their source and kept out of the cards.

import { formatEval, formatValue, isVorlix } from './figures.js';

const LOG_LIMIT = 400;
const FIELDS = [
  ['expectedtime', 'Expected'],
  ['depth', 'Depth'],
  ['nodes', 'Nodes'],
  ['speed', 'Speed'],
  ['evaluation', 'Eval'],
  ['time', 'Time'],
];

const normalKey = (key) => key.toLowerCase().replace(/[\s_-]/g, '');
// The line the server streams in place of the lines it left out of a flood, and the one it
// keeps in place of the lines it dropped from an engine that wrote too fast.
const LEFT_OUT = /^\(\d+ lines not sent\)$/;
const NOT_KEPT = /^\(\d+ lines not kept\b.*\)$/;


function lineKind(line) {
  if (LEFT_OUT.test(line.text) || NOT_KEPT.test(line.text)) return 'left-out';
  if (/^ERROR\b/.test(line.text)) return 'error';
  if (/^MESSAGE\b/.test(line.text) && Object.keys(line.info ?? {}).length === 0) return 'note';
  if (/^MESSAGE\b/.test(line.text)) return 'info';
  return 'other';
}

export function createThinking(summary, log) {
  // side -> { values: {key: {value, ply}}, ply: the move searched last, note, error }
  let sides = {};
  let names = { black: '', white: '' };
  let thinkingSide = null;
  let gap = false; // the stream left lines out: the next game object has them
  let changed = false; // the summary differs from the cards drawn

  function figures(side, state) {
    const list = document.createElement('dl');
    for (const [key, label] of FIELDS) {
      const entry = state?.values[key];
      if (entry === undefined) continue;
      const term = document.createElement('dt');
      term.textContent = label;
      const detail = document.createElement('dd');
      detail.textContent = key === 'evaluation'
        ? formatEval(entry.value, isVorlix(names[side])) : formatValue(key, entry.value);
      detail.dataset.field = key;
      // Figures from an earlier search stay, dimmed, until the new one reports.
      if (entry.ply < state.ply) {
        detail.classList.add('stale');
        detail.title = `from move ${entry.ply + 1}`;
      }
      list.append(term, detail);
    }
    return list;
  }

  function engineCard(side) {
    const state = sides[side];
    const busy = thinkingSide === side;
    const card = document.createElement('div');
    card.className = `engine-card ${side}${busy ? ' busy' : ''}`;
    const title = document.createElement('h3');
    title.innerHTML = `<span class="dot ${side}" aria-hidden="true"></span>`;
    title.append(`${names[side]} (${side})`);
    if (busy) {
      const label = document.createElement('span');
      label.className = 'busy-label';
      label.textContent = 'thinking…';
      title.append(label);
    }
    card.append(title);
    const list = figures(side, state);
    if (list.childElementCount) card.append(list);
    for (const kind of ['note', 'error']) {
      if (!state?.[kind]) continue;
      const text = document.createElement('p');
      text.className = `engine-${kind}`;
      text.textContent = state[kind];
      text.title = state[kind];
      card.append(text);
    }
    if (card.childElementCount === 1) {
      const empty = document.createElement('p');
      empty.className = 'muted';
      empty.textContent = 'No lines yet.';
      card.append(empty);
    }
    return card;
  }

  // A card for each side played by an engine (or that wrote lines).
  function renderSummary() {
    summary.textContent = '';
    const sidesShown = ['black', 'white'].filter((side) => sides[side] || (names[side] && names[side] !== 'person'));
    for (const side of sidesShown) summary.append(engineCard(side));
    if (!sidesShown.length) {
      const empty = document.createElement('p');
      empty.className = 'muted';
      empty.textContent = 'No engine plays in this game.';
      summary.append(empty);
    }
  }

  function absorb(line) {
    if (line.source) return;
    const state = (sides[line.side] ??= { values: {}, ply: line.ply, note: '', error: '' });
    if (line.ply !== state.ply) {
      // The engine thinks about a new move: its last words were about the previous one.
      state.ply = line.ply;
      state.note = '';
    }
    const kind = lineKind(line);
    for (const [key, value] of Object.entries(line.info ?? {})) {
      state.values[normalKey(key)] = { value, ply: line.ply };
    }
    if (kind === 'note') state.note = line.text.replace(/^MESSAGE\s*/, '');
    if (kind === 'error') state.error = line.text;
  }

  function entry(line) {
    const item = document.createElement('li');
    item.className = `line ${line.side} ${lineKind(line)}`;
    const where = document.createElement('span');
    where.className = 'line-where';
    const source = line.source ? `${line.source[0].toUpperCase()}·` : '';
    where.textContent = `${source}${line.side === 'black' ? 'B' : 'W'}${line.ply + 1}`;
    where.title = `${line.source ? `${line.source}, ` : ''}${line.side}, move ${line.ply + 1}`;
    const text = document.createElement('span');
    text.className = 'line-text';
    text.textContent = line.text;
    item.append(where, text);
    return item;
  }

  // Lines that came since the last paint go in together, after it; the log follows the newest
  // line unless the person scrolled up to read. A flood draws only the lines the log keeps.
  let waiting = [];
  function flush() {
    const atBottom = log.scrollTop + log.clientHeight >= log.scrollHeight - 4;
    if (waiting.length >= LOG_LIMIT) log.textContent = '';
    log.append(...waiting.slice(-LOG_LIMIT).map(entry));
    waiting = [];
    while (log.childElementCount > LOG_LIMIT) log.firstElementChild.remove();
    if (atBottom) log.scrollTop = log.scrollHeight;
    renderSummary();
  }

  return {
    // The whole history, as a fresh state event carries it.
    reset(game) {
      sides = {};
      log.textContent = '';
      names = { black: game.black, white: game.white };
      thinkingSide = game.thinking;
      waiting = [];
      gap = false;
      for (const line of game.lines) absorb(line);
      log.append(...game.lines.slice(-LOG_LIMIT).map(entry));
      requestAnimationFrame(() => (log.scrollTop = log.scrollHeight));
      renderSummary();
    },
    add(line) {
      // Not the engine's words: the figures wait for the next game object.
      if (LEFT_OUT.test(line.text)) gap = true;
      else absorb(line);
      waiting.push(line);
      if (waiting.length === 1) requestAnimationFrame(() => setTimeout(flush, 0));
    },
    // After lines were left out, the figures come again from the game's own lines; called as
    // each game object arrives, so that the lines streamed after it are taken on top.
    sync(game) {
      if (!gap) return;
      gap = false;
      changed = true;
      sides = {};
      for (const line of game.lines) absorb(line);
    },
    // Lines were left out and no game object has brought them yet.
    get gap() {
      return gap;
    },
    update(game) {
      if (game.thinking === thinkingSide && !changed) return;
      thinkingSide = game.thinking;
      changed = false;
      renderSummary();
    },
  };
}
