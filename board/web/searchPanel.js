// The search drawn on the board, in words: whose it is (a hint, an analysis, or the game's
// engine thinking), its depth, evaluation, nodes and speed, one row per iteration, and the
// principal variation, which hovering (or the toggle) draws on the board as numbered ghosts.
// A search of several lines lists them, best first; hovering one draws its variation.

import { cellName } from './boardView.js';
import { formatEval, formatValue } from './figures.js';
import { rankedLines } from './searchView.js';

const ITERATIONS_SHOWN = 30;
const PV_KEY = 'vorlix-board-pv'; // the toggle's choice, kept for the next visit

const count = (key, value) => (value === null || value === undefined ? '–' : formatValue(key, String(value)));
const pvText = (pv) => (pv ?? []).map(([x, y]) => cellName(x, y)).join(' ');
const FIGURES = [['depth', 'Depth'], ['eval', 'Eval'], ['nodes', 'Nodes'], ['speed', 'Speed']];

// view: { key: what identifies one search (a new key starts a new list of iterations),
//         title, state: "thinking…" | "done" | …, vorlix: bool, search: the server's search
//         object ({depth, eval, nodes, speed, pv, iterations?, lines?, ranked?}) } or null
//         when none is shown. onPvShown() is called when the variation to draw changes.
export function createSearchPanel(box, { onPvShown }) {
  box.innerHTML = `<div class="search-head"><h3 class="search-title"></h3><span class="search-state"></span></div>
    <dl class="search-figures"></dl>
    <p class="search-note" hidden></p>
    <ol class="search-lines" aria-label="Best lines" hidden></ol>
    <p class="search-pv" tabindex="0" title="Hover to see the variation on the board"><span class="pv-label">PV</span> <span class="pv-moves"></span></p>
    <label class="toggle pv-toggle"><input type="checkbox" class="pv-keep"> Variation on the board</label>
    <div class="iterations-box"><table class="iterations"><thead><tr><th scope="col">Depth</th><th scope="col">Eval</th>
      <th scope="col">Nodes</th><th scope="col">Speed</th><th scope="col">PV</th></tr></thead><tbody></tbody></table></div>`;
  const title = box.querySelector('.search-title');
  const state = box.querySelector('.search-state');
  const figures = box.querySelector('.search-figures');
  const note = box.querySelector('.search-note');
  const pvLine = box.querySelector('.search-pv');
  const pvMoves = box.querySelector('.pv-moves');
  const keep = box.querySelector('.pv-keep');
  const rows = box.querySelector('.iterations tbody');
  const lineList = box.querySelector('.search-lines');
  const values = {};
  for (const [key, label] of FIGURES) {
    const term = document.createElement('dt');
    term.textContent = label;
    values[key] = document.createElement('dd');
    values[key].dataset.field = key;
    figures.append(term, values[key]);
  }

  let key = null;
  let vorlix = false;
  let iterations = []; // oldest first
  let hovered = false;
  let hoveredRank = null; // the line of several hovered in the list
  keep.checked = localStorage.getItem(PV_KEY) === 'on';
  const tell = () => onPvShown(hovered || keep.checked);
  // The list's items are rewritten in place as the lines come, so the list itself follows the
  // pointer and the focus.
  const rankAt = (target) => {
    const item = target.closest?.('li');
    return item ? Number(item.dataset.rank) : null;
  };
  const hoverLine = (rank) => {
    if (rank === hoveredRank) return;
    hoveredRank = rank;
    tell();
  };
  lineList.addEventListener('pointerover', (event) => hoverLine(rankAt(event.target)));
  lineList.addEventListener('pointerleave', () => hoverLine(null));
  lineList.addEventListener('focusin', (event) => hoverLine(rankAt(event.target)));
  lineList.addEventListener('focusout', () => hoverLine(null));
  pvLine.addEventListener('pointerenter', () => { hovered = true; tell(); });
  pvLine.addEventListener('pointerleave', () => { hovered = false; tell(); });
  pvLine.addEventListener('focus', () => { hovered = true; tell(); });
  pvLine.addEventListener('blur', () => { hovered = false; tell(); });
  keep.addEventListener('change', () => {
    localStorage.setItem(PV_KEY, keep.checked ? 'on' : 'off');
    tell();
  });

  // A row whenever the search reports a new iteration; the server's own list when it sends one.
  function track(search) {
    if (Array.isArray(search.iterations)) {
      iterations = search.iterations;
      return;
    }
    if (search.depth === null || search.depth === undefined) return;
    const last = iterations[iterations.length - 1];
    if (last && last.depth === search.depth && last.nodes === search.nodes && last.eval === search.eval &&
      last.mate === search.mate) return;
    iterations.push({ depth: search.depth, eval: search.eval, mate: search.mate, nodes: search.nodes,
      speed: search.speed, pv: search.pv });
    if (iterations.length > ITERATIONS_SHOWN) iterations.shift();
  }

  function renderRows() {
    rows.textContent = '';
    for (const it of [...iterations].reverse()) {
      const row = rows.insertRow();
      for (const text of [it.depth ?? '–', formatEval(it.eval, vorlix, it.mate), count('nodes', it.nodes),
        count('speed', it.speed), pvText(it.pv)]) {
        row.insertCell().textContent = String(text);
      }
    }
  }

  // One item per line: its rank from 1, depth, evaluation and variation.
  function renderLines(lines) {
    lineList.hidden = lines.length === 0;
    while (lineList.childElementCount > lines.length) lineList.lastElementChild.remove();
    while (lineList.childElementCount < lines.length) {
      const item = document.createElement('li');
      item.tabIndex = 0;
      item.title = 'Hover to see this line on the board';
      for (const part of ['line-depth', 'line-eval', 'line-pv']) {
        const span = document.createElement('span');
        span.className = part;
        item.append(span);
      }
      lineList.append(item);
    }
    lines.forEach((line, index) => {
      const item = lineList.children[index];
      item.dataset.rank = String(line.rank);
      item.value = line.rank + 1;
      const [depth, value, pv] = item.children;
      depth.textContent = line.depth ? `d${line.depth}` : 'd–';
      value.textContent = formatEval(line.eval, vorlix, line.mate, line.winRate);
      pv.textContent = pvText(line.pv) || '–';
    });
  }

  return {
    // Whether the variation is to be drawn now (hovered, or kept by the toggle).
    get pvShown() {
      return hovered || keep.checked;
    },
    // The rank of the line of several whose variation is to be drawn now, or null.
    get lineShown() {
      return hoveredRank;
    },
    render(view) {
      box.hidden = !view;
      if (!view) {
        key = null;
        renderLines([]);
        return;
      }
      if (view.key !== key) {
        key = view.key;
        iterations = [];
      }
      vorlix = view.vorlix;
      const search = view.search;
      const before = iterations.length ? iterations[iterations.length - 1] : null;
      track(search);
      title.textContent = view.title;
      state.textContent = view.state;
      box.dataset.kind = view.kind;
      box.dataset.running = search.running ? 'yes' : 'no';
      values.depth.textContent = search.depth ?? '–';
      values.eval.textContent = formatEval(search.eval, vorlix, search.mate, search.winRate);
      values.nodes.textContent = count('nodes', search.nodes);
      values.speed.textContent = count('speed', search.speed);
      // How it ended when that was not by its answer (ended after a stop it ignored, exited).
      note.hidden = !search.note;
      note.textContent = search.note ?? '';
      const pv = pvText(search.pv);
      pvMoves.textContent = pv || '–';
      pvLine.classList.toggle('empty', !pv);
      renderLines(rankedLines(search));
      const newest = iterations.length ? iterations[iterations.length - 1] : null;
      if (newest !== before || rows.childElementCount !== iterations.length) renderRows();
    },
  };
}
