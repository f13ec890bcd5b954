// Draws the board as SVG: grid, star points, edge coordinates, stones with their move numbers,
// the last move, the winning line and black's forbidden cells. One transparent circle per
// intersection (data-x, data-y: protocol coordinates) takes the clicks; with the keyboard, the
// arrow keys move a cursor and Enter or Space plays there. It draws what it is given and knows
// no rules.

const SVG_NS = 'http://www.w3.org/2000/svg';
const CELL = 40;
const STONE_RADIUS = 18.6;
const LABEL_MARGIN = 42; // room for the coordinates on the top and left edges
const FAR_MARGIN = 26; // bottom and right edges, which carry no labels
const STAR_RADIUS = 3.6;
const LAST_MARK_RADIUS = 5;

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

function defineGradients(defs) {
  const black = svg('radialGradient', { id: 'stone-black', cx: '35%', cy: '30%', r: '75%' }, defs);
  svg('stop', { offset: '0%', 'stop-color': '#6b6b6b' }, black);
  svg('stop', { offset: '45%', 'stop-color': '#1e1e1e' }, black);
  svg('stop', { offset: '100%', 'stop-color': '#030303' }, black);
  const white = svg('radialGradient', { id: 'stone-white', cx: '35%', cy: '30%', r: '80%' }, defs);
  svg('stop', { offset: '0%', 'stop-color': '#ffffff' }, white);
  svg('stop', { offset: '70%', 'stop-color': '#ecebe6' }, white);
  svg('stop', { offset: '100%', 'stop-color': '#c4c1b8' }, white);
}

export function createBoardView(container, { onPoint }) {
  let size = 0;
  let root = null;
  let layers = null;
  let points = []; // points[y][x]: the clickable circle of each intersection
  const stones = new Map(); // "x,y" -> the stone's <g>
  let cursor = null; // the keyboard's cell, [x, y], and its ring
  let cursorRing = null;
  let playable = false;
  let ghost = null; // the stone a click would place, under the pointer
  let hovered = null;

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
    defineGradients(svg('defs', {}, root));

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

    const labels = svg('g', { class: 'coords', 'aria-hidden': 'true' }, root);
    for (let i = 0; i < size; ++i) {
      svg('text', { x: at(i), y: LABEL_MARGIN - 24, class: 'coord' }, labels).textContent =
        String.fromCharCode(97 + i);
      svg('text', { x: LABEL_MARGIN - 25, y: at(i), class: 'coord' }, labels).textContent =
        String(i + 1);
    }

    layers = {
      forbidden: svg('g', { class: 'forbidden-layer', 'aria-hidden': 'true' }, root),
      stones: svg('g', { class: 'stones' }, root),
      win: svg('g', { class: 'win-layer', 'aria-hidden': 'true' }, root),
      points: svg('g', { class: 'points' }, root),
    };
    points = [];
    for (let y = 0; y < size; ++y) {
      const row = [];
      for (let x = 0; x < size; ++x) {
        const point = svg('circle', {
          cx: at(x),
          cy: at(y),
          r: CELL / 2,
          class: 'point',
          'data-x': x,
          'data-y': y,
        }, layers.points);
        svg('title', {}, point);
        row.push(point);
      }
      points.push(row);
    }
    ghost = svg('circle', { r: STONE_RADIUS, class: 'ghost', 'aria-hidden': 'true' }, layers.win);
    root.addEventListener('pointerover', (event) => {
      const point = event.target.closest('.point');
      hovered = point;
      showGhost();
    });
    root.addEventListener('pointerleave', () => {
      hovered = null;
      showGhost();
    });
    cursorRing = svg('rect', {
      width: CELL, height: CELL, rx: 6, class: 'cursor', 'aria-hidden': 'true',
    }, root);
    const centre = Math.floor((size - 1) / 2);
    cursor = [centre, centre];
    moveCursor(0, 0);
    root.addEventListener('click', (event) => {
      const point = event.target.closest('.point');
      if (point) onPoint(Number(point.dataset.x), Number(point.dataset.y), point);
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
    root.setAttribute('aria-label',
      `${size} by ${size} board; cursor on ${points[y][x].firstChild.textContent || cellName(x, y)}`);
  }

  function moveCursor(dx, dy) {
    cursor = [Math.max(0, Math.min(size - 1, cursor[0] + dx)), Math.max(0, Math.min(size - 1, cursor[1] + dy))];
    cursorRing.setAttribute('x', at(cursor[0]) - CELL / 2);
    cursorRing.setAttribute('y', at(cursor[1]) - CELL / 2);
    describeCursor();
  }

  const STEPS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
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

  function placeStone(key, x, y, colour) {
    const stone = svg('g', { class: `stone ${colour}`, 'data-stone': key });
    svg('circle', { cx: at(x), cy: at(y), r: STONE_RADIUS, class: 'stone-body' }, stone);
    svg('circle', { cx: at(x), cy: at(y), r: LAST_MARK_RADIUS, class: 'last-mark' }, stone);
    svg('text', { x: at(x), y: at(y), class: 'stone-number' }, stone);
    layers.stones.appendChild(stone);
    stones.set(key, stone);
    return stone;
  }

  // view: { size, moves: [[x,y],…] the stones to show in play order, winLine, forbidden,
  //         showNumbers, toPlay: "black" | "white" when a click now plays a stone of that colour }
  function render(view) {
    if (view.size !== size) build(view.size);
    root.classList.toggle('numbers', view.showNumbers);
    root.classList.toggle('play-black', view.toPlay === 'black');
    root.classList.toggle('play-white', view.toPlay === 'white');
    playable = Boolean(view.toPlay);

    const moveAt = new Map();
    view.moves.forEach(([x, y], index) => moveAt.set(`${x},${y}`, index));
    for (const [key, stone] of stones) {
      if (!moveAt.has(key)) {
        stone.remove();
        stones.delete(key);
      }
    }
    const lastIndex = view.moves.length - 1;
    const winning = new Set(view.winLine.map(([x, y]) => `${x},${y}`));
    view.moves.forEach(([x, y], index) => {
      const key = `${x},${y}`;
      const colour = index % 2 === 0 ? 'black' : 'white';
      let stone = stones.get(key);
      if (stone && !stone.classList.contains(colour)) {
        stone.remove();
        stone = null;
      }
      if (!stone) stone = placeStone(key, x, y, colour);
      stone.classList.toggle('last', index === lastIndex);
      stone.classList.toggle('win', winning.has(key));
      const number = String(index + 1);
      const label = stone.lastChild;
      if (label.textContent !== number) label.textContent = number;
    });

    for (const line of layers.win.querySelectorAll('.win-line')) line.remove();
    if (view.winLine.length >= 2) {
      const ends = [...view.winLine].sort((a, b) => a[0] - b[0] || a[1] - b[1]);
      const [x1, y1] = ends[0];
      const [x2, y2] = ends[ends.length - 1];
      svg('line', { x1: at(x1), y1: at(y1), x2: at(x2), y2: at(y2), class: 'win-line' }, layers.win);
    }

    const forbidden = new Map(view.forbidden.map((cell) => [`${cell.x},${cell.y}`, cell.reason]));
    layers.forbidden.textContent = '';
    for (const [key, reason] of forbidden) {
      const [x, y] = key.split(',').map(Number);
      const mark = svg('g', { class: 'forbidden-mark' }, layers.forbidden);
      const d = CELL * 0.2;
      svg('path', {
        d: `M${at(x) - d} ${at(y) - d}L${at(x) + d} ${at(y) + d}M${at(x) + d} ${at(y) - d}L${at(x) - d} ${at(y) + d}`,
      }, mark);
      mark.dataset.reason = reason;
    }

    for (let y = 0; y < size; ++y) {
      for (let x = 0; x < size; ++x) {
        const key = `${x},${y}`;
        const point = points[y][x];
        const index = moveAt.get(key);
        const reason = forbidden.get(key);
        point.classList.toggle('occupied', index !== undefined);
        point.classList.toggle('forbidden', reason !== undefined);
        let title = `${cellName(x, y)}  (${x},${y})`;
        if (index !== undefined) title += ` — move ${index + 1}`;
        else if (reason) title += ` — ${reason}: forbidden for black`;
        const element = point.firstChild;
        if (element.textContent !== title) element.textContent = title;
      }
    }
    describeCursor();
    showGhost();
  }

  return { render };
}
