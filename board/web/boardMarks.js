// Draws an engine's search on the board, in a layer of its own under the clickable points:
// the ghost of the move it holds best (or, for a search of several lines, each line's move as
// a ghost with its evaluation, the best one strongest), a ring on the root move it searches,
// small crosses on the moves it found lost, a hint's suggestion with its evaluation, and the
// principal variation as numbered ghosts. None of these is a stone: they carry the class
// "mark", never "stone".

const SVG_NS = 'http://www.w3.org/2000/svg';
const GHOST_RADIUS = 15.5;
const PV_RADIUS = 13;
const SEARCH_RADIUS = 9;
const LOST_ARM = 5;
const LABEL_DROP = 27; // from a suggestion's centre to its label, below the ghost
const WEAKEST_RANK = 0.35; // the opacity of the last of several lines' ghosts; the best has 1

function svg(tag, attributes, parent) {
  const element = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  parent.appendChild(element);
  return element;
}

const other = (colour) => (colour === 'black' ? 'white' : 'black');

// marks: { colour: the side to move in the searched position, best: [x,y] | null,
//          searching: [x,y] | null, lost: [[x,y],…], pv: [[x,y],…] (drawn when given),
//          label: text under the best ghost (a hint's evaluation and depth), hint: bool,
//          ranked: [{cell: [x,y], rank: 0 for the best, label: its evaluation}, …] (drawn in
//          place of the best ghost when there are some) }
// `at` maps a line index to its SVG coordinate; `taken` tells whether a stone is on a cell.
export function drawMarks(layer, marks, { at, size, taken }) {
  layer.textContent = '';
  if (!marks) return;
  const free = ([x, y]) => !taken(x, y);
  for (const [x, y] of (marks.lost ?? []).filter(free)) {
    const d = LOST_ARM;
    svg('path', {
      d: `M${at(x) - d} ${at(y) - d}L${at(x) + d} ${at(y) + d}M${at(x) + d} ${at(y) - d}L${at(x) - d} ${at(y) + d}`,
      class: 'mark lost-mark', 'data-mark': `${x},${y}`,
    }, layer);
  }
  if (marks.searching && free(marks.searching)) {
    const [x, y] = marks.searching;
    svg('circle', { cx: at(x), cy: at(y), r: SEARCH_RADIUS, class: 'mark search-mark', 'data-mark': `${x},${y}` }, layer);
  }
  const pv = (marks.pv ?? []).filter(free);
  if (pv.length) {
    // The variation alternates colours from the side to move; its first move is the best.
    let colour = marks.colour;
    pv.forEach(([x, y], index) => {
      const ghost = svg('g', { class: `mark pv-mark ${colour}`, 'data-mark': `${x},${y}` }, layer);
      svg('circle', { cx: at(x), cy: at(y), r: PV_RADIUS, class: 'ghost-body' }, ghost);
      svg('text', { x: at(x), y: at(y), class: 'pv-number' }, ghost).textContent = String(index + 1);
      colour = other(colour);
    });
    return;
  }
  const ranked = (marks.ranked ?? []).filter((line) => free(line.cell));
  if (ranked.length) {
    const last = Math.max(1, ...ranked.map((line) => line.rank));
    const drawn = new Set();
    for (const line of ranked) {
      const [x, y] = line.cell;
      if (drawn.has(`${x},${y}`)) continue; // a cell two lines begin with shows the better
      drawn.add(`${x},${y}`);
      const ghost = svg('g', {
        class: `mark ranked-mark ${marks.colour}${line.rank === 0 ? ' ranked-best' : ''}`,
        'data-mark': `${x},${y}`, 'data-rank': String(line.rank),
        opacity: (1 - ((1 - WEAKEST_RANK) * line.rank) / last).toFixed(2),
      }, layer);
      svg('circle', { cx: at(x), cy: at(y), r: GHOST_RADIUS, class: 'ghost-body' }, ghost);
      svg('text', { x: at(x), y: at(y), class: 'ranked-label' }, ghost).textContent = line.label;
    }
    return;
  }
  if (marks.best && free(marks.best)) {
    const [x, y] = marks.best;
    const kind = marks.hint ? 'hint-mark' : 'best-mark';
    const ghost = svg('g', { class: `mark ${kind} ${marks.colour}`, 'data-mark': `${x},${y}` }, layer);
    svg('circle', { cx: at(x), cy: at(y), r: GHOST_RADIUS, class: 'ghost-body' }, ghost);
    if (marks.label) {
      // Below the ghost, or above it on the last line.
      const drop = y === size - 1 ? -LABEL_DROP : LABEL_DROP;
      svg('text', { x: at(x), y: at(y) + drop, class: 'mark-label' }, ghost).textContent = marks.label;
    }
  }
}
