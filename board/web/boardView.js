// Draws the board as SVG: grid, star points, edge coordinates, stones with their move numbers,
// the last move, the winning line and black's forbidden cells, and (through boardMarks.js) an
// engine's search marks, which are drawn apart from the stones. One transparent circle per
// intersection (data-x, data-y: protocol coordinates) takes the clicks; with the keyboard, the
// arrow keys move a cursor and Enter or Space plays there. It draws what it is given and knows
// no rules.

import { drawMarks } from './boardMarks.js';

const SVG_NS = 'http://www.w3.org/2000/svg';
const CELL = 40;
const STONE_RADIUS = 18.6;
const LAST_MARK_RADIUS = 5;
const STAR_RADIUS = 3.6;
const FORBIDDEN_ARM = 8; // half the width of the cross on a forbidden cell
const LABEL_MARGIN = 42; // room for the coordinates on the top and left edges
const FAR_MARGIN = 26; // bottom and right edges, which carry no labels
const LABEL_OFFSET = 24; // from the first line to the labels' centres

// "h8" for 7,7: the letter counts x from 'a', the number is y + 1.
export function cellName(x, y) {
  return String.fromCharCode(97 + x) + (y + 1);
}

function svg(tag, attributes = {}, parent = null) {
  const element = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  if (parent) parent.appendChild(element);
  return element;
}

const at = (i) => LABEL_MARGIN + i * CELL;
const keyOf = (x, y) => `${x},${y}`;

// Star points: the centre of an odd board and four (or, from 15 up, the edge midpoints too)
// points three lines in from the edges; two lines in on small boards.
function starPoints(size) {
  if (size < 7) return size % 2 ? [[(size - 1) / 2, (size - 1) / 2]] : [];
  const inset = size >= 13 ? 3 : 2;
  const far = size - 1 - inset;
  const points = [[inset, inset], [far, inset], [inset, far], [far, far]];
  if (size % 2) {
    const mid = (size - 1) / 2;
    points.push([mid, mid]);
    if (size >= 15) points.push([mid, inset], [mid, far], [inset, mid], [far, mid]);
  }
  return points;
}

function drawGradients(root) {
  const defs = svg('defs', {}, root);
  const black = svg('radialGradient', { id: 'stone-black', cx: '35%', cy: '30%', r: '75%' }, defs);
  svg('stop', { offset: '0%', 'stop-color': '#6b6b6b' }, black);
  svg('stop', { offset: '45%', 'stop-color': '#1e1e1e' }, black);
  svg('stop', { offset: '100%', 'stop-color': '#030303' }, black);
  const white = svg('radialGradient', { id: 'stone-white', cx: '35%', cy: '30%', r: '80%' }, defs);
  svg('stop', { offset: '0%', 'stop-color': '#ffffff' }, white);
  svg('stop', { offset: '70%', 'stop-color': '#ecebe6' }, white);
  svg('stop', { offset: '100%', 'stop-color': '#c4c1b8' }, white);
}

function drawGrid(root, size) {
  const grid = svg('g', { class: 'grid' }, root);
  const first = at(0);
  const last = at(size - 1);
  for (let i = 0; i < size; ++i) {
    const edge = i === 0 || i === size - 1 ? ' edge' : '';
    svg('line', { x1: first, y1: at(i), x2: last, y2: at(i), class: `grid-line${edge}` }, grid);
    svg('line', { x1: at(i), y1: first, x2: at(i), y2: last, class: `grid-line${edge}` }, grid);
  }
  for (const [x, y] of starPoints(size)) {
    svg('circle', { cx: at(x), cy: at(y), r: STAR_RADIUS, class: 'star' }, grid);
  }
}

// Letters for the columns along the top, numbers for the rows down the left.
function drawCoordinates(root, size) {
  const labels = svg('g', { class: 'coords', 'aria-hidden': 'true' }, root);
  for (let i = 0; i < size; ++i) {
    svg('text', { x: at(i), y: at(0) - LABEL_OFFSET, class: 'coord' }, labels).textContent =
      String.fromCharCode(97 + i);
    svg('text', { x: at(0) - LABEL_OFFSET - 1, y: at(i), class: 'coord' }, labels).textContent =
      String(i + 1);
  }
}

// points[y][x]: the clickable circle of each intersection, its <title> naming the cell.
function drawPoints(layer, size) {
  const points = [];
  for (let y = 0; y < size; ++y) {
    const row = [];
    for (let x = 0; x < size; ++x) {
      const point = svg('circle', {
        cx: at(x), cy: at(y), r: CELL / 2, class: 'point', 'data-x': x, 'data-y': y,
      }, layer);
      svg('title', {}, point);
      row.push(point);
    }
    points.push(row);
  }
  return points;
}

function drawStone(layer, key, x, y, colour) {
  const stone = svg('g', { class: `stone ${colour}`, 'data-stone': key }, layer);
  svg('circle', { cx: at(x), cy: at(y), r: STONE_RADIUS, class: 'stone-body' }, stone);
  svg('circle', { cx: at(x), cy: at(y), r: LAST_MARK_RADIUS, class: 'last-mark' }, stone);
  svg('text', { x: at(x), y: at(y), class: 'stone-number' }, stone);
  return stone;
}

function drawCross(layer, x, y) {
  const d = FORBIDDEN_ARM;
  svg('path', {
    d: `M${at(x) - d} ${at(y) - d}L${at(x) + d} ${at(y) + d}M${at(x) + d} ${at(y) - d}L${at(x) - d} ${at(y) + d}`,
    class: 'forbidden-mark',
  }, layer);
}

const STEPS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

export function createBoardView(container, { onPoint }) {
  let size = 0;
  let root = null;
  let layers = null; // forbidden marks, stones, search marks, overlay (winning line, pointer stone), points
  let marks = null; // the search marks drawn, kept to draw again when the board is rebuilt
  let points = [];
  const stones = new Map(); // "x,y" -> the stone's <g>
  let playable = false; // a click now plays a stone
  let ghost = null; // the stone a click would place, under the pointer
  let hovered = null;
  let cursor = [0, 0]; // the keyboard's cell
  let cursorRing = null;

  function build(newSize) {
    size = newSize;
    stones.clear();
    container.textContent = '';
    const extent = LABEL_MARGIN + (size - 1) * CELL + FAR_MARGIN;
    root = svg('svg', {
      viewBox: `0 0 ${extent} ${extent}`,
      class: 'board-svg',
      role: 'application',
      tabindex: '0',
      'aria-roledescription': 'board',
    });
    drawGradients(root);
    drawGrid(root, size);
    drawCoordinates(root, size);
    layers = {
      forbidden: svg('g', { class: 'forbidden-layer', 'aria-hidden': 'true' }, root),
      stones: svg('g', { class: 'stones' }, root),
      marks: svg('g', { class: 'marks', 'aria-hidden': 'true' }, root),
      overlay: svg('g', { class: 'overlay', 'aria-hidden': 'true' }, root),
      points: svg('g', { class: 'points' }, root),
    };
    points = drawPoints(layers.points, size);
    ghost = svg('circle', { r: STONE_RADIUS, class: 'ghost' }, layers.overlay);
    cursorRing = svg('rect', { width: CELL, height: CELL, rx: 6, class: 'cursor', 'aria-hidden': 'true' }, root);
    const centre = Math.floor((size - 1) / 2);
    cursor = [centre, centre];
    moveCursor(0, 0);

    root.addEventListener('click', (event) => {
      const point = event.target.closest('.point');
      if (point) onPoint(Number(point.dataset.x), Number(point.dataset.y), point);
    });
    root.addEventListener('pointerover', (event) => {
      hovered = event.target.closest('.point');
      showGhost();
    });
    root.addEventListener('pointerleave', () => {
      hovered = null;
      showGhost();
    });
    root.addEventListener('keydown', onKey);
    container.appendChild(root);
  }

  function showGhost() {
    const free = hovered && !hovered.classList.contains('occupied') && !hovered.classList.contains('forbidden');
    ghost.classList.toggle('shown', Boolean(playable && free));
    if (hovered) {
      ghost.setAttribute('cx', hovered.getAttribute('cx'));
      ghost.setAttribute('cy', hovered.getAttribute('cy'));
    }
  }

  function describeCursor() {
    const [x, y] = cursor;
    root.setAttribute('aria-label', `${size} by ${size} board; cursor on ${points[y][x].firstChild.textContent}`);
  }

  function moveCursor(dx, dy) {
    const clamp = (v) => Math.max(0, Math.min(size - 1, v));
    cursor = [clamp(cursor[0] + dx), clamp(cursor[1] + dy)];
    cursorRing.setAttribute('x', at(cursor[0]) - CELL / 2);
    cursorRing.setAttribute('y', at(cursor[1]) - CELL / 2);
    describeCursor();
  }

  function onKey(event) {
    if (!playable || event.altKey || event.ctrlKey || event.metaKey) return;
    const step = STEPS[event.key];
    if (step) moveCursor(...step);
    else if (event.key === 'Enter' || event.key === ' ') {
      const [x, y] = cursor;
      onPoint(x, y, points[y][x]);
    } else return;
    event.preventDefault();
    event.stopPropagation();
  }

  // Stones are kept between renders: a new move adds one element, an undo removes some.
  function renderStones(moves, winLine) {
    const shown = new Map(moves.map(([x, y], index) => [keyOf(x, y), index]));
    for (const [key, stone] of stones) {
      if (!shown.has(key)) {
        stone.remove();
        stones.delete(key);
      }
    }
    const winning = new Set(winLine.map(([x, y]) => keyOf(x, y)));
    moves.forEach(([x, y], index) => {
      const key = keyOf(x, y);
      const colour = index % 2 === 0 ? 'black' : 'white';
      let stone = stones.get(key);
      if (stone && !stone.classList.contains(colour)) {
        stone.remove();
        stone = null;
      }
      if (!stone) {
        stone = drawStone(layers.stones, key, x, y, colour);
        stones.set(key, stone);
      }
      stone.classList.toggle('last', index === moves.length - 1);
      stone.classList.toggle('win', winning.has(key));
      const number = String(index + 1);
      if (stone.lastChild.textContent !== number) stone.lastChild.textContent = number;
    });
    return shown;
  }

  function renderWinLine(winLine) {
    for (const line of layers.overlay.querySelectorAll('.win-line')) line.remove();
    if (winLine.length < 2) return;
    // Sorted along the line, the first and the last stone are its ends.
    const ends = [...winLine].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
    const [x1, y1] = ends[0];
    const [x2, y2] = ends[ends.length - 1];
    svg('line', { x1: at(x1), y1: at(y1), x2: at(x2), y2: at(y2), class: 'win-line' }, layers.overlay);
  }

  function renderForbidden(cells) {
    layers.forbidden.textContent = '';
    for (const { x, y } of cells) drawCross(layers.forbidden, x, y);
    return new Map(cells.map(({ x, y, reason }) => [keyOf(x, y), reason]));
  }

  // Each point's state for the pointer and its title: the cell's name, its protocol
  // coordinates, and the move on it or why black may not play there.
  function renderPoints(shown, forbidden) {
    for (let y = 0; y < size; ++y) {
      for (let x = 0; x < size; ++x) {
        const key = keyOf(x, y);
        const point = points[y][x];
        const index = shown.get(key);
        const reason = forbidden.get(key);
        point.classList.toggle('occupied', index !== undefined);
        point.classList.toggle('forbidden', reason !== undefined);
        let title = `${cellName(x, y)}  (${x},${y})`;
        if (index !== undefined) title += ` — move ${index + 1}`;
        else if (reason) title += ` — ${reason}: forbidden for black`;
        if (point.firstChild.textContent !== title) point.firstChild.textContent = title;
      }
    }
  }

  // view: { size, moves: [[x,y],…] the stones to show in play order, winLine: [[x,y],…],
  //         forbidden: [{x, y, reason}], showNumbers,
  //         toPlay: "black" | "white" when a click now plays a stone of that colour, else null }
  function render(view) {
    if (view.size !== size) build(view.size);
    root.classList.toggle('numbers', view.showNumbers);
    root.classList.toggle('play-black', view.toPlay === 'black');
    root.classList.toggle('play-white', view.toPlay === 'white');
    playable = Boolean(view.toPlay);
    const shown = renderStones(view.moves, view.winLine);
    renderWinLine(view.winLine);
    renderPoints(shown, renderForbidden(view.forbidden));
    describeCursor();
    showGhost();
    renderMarks(marks);
  }

  // next: the marks boardMarks.js draws, or null for none; cells with a stone get no mark.
  function renderMarks(next) {
    marks = next;
    if (!layers) return;
    drawMarks(layers.marks, marks, { at, size, taken: (x, y) => stones.has(keyOf(x, y)) });
  }

  return { render, renderMarks };
}
