// Plots each engine's evaluation over the game's moves, from the report that closes each of
// its moves. Values are the engine's own view of its position; huge ones (a found win) are
// drawn at the edge of the plot, which spans the largest value shown up to a cap.

const SVG_NS = 'http://www.w3.org/2000/svg';
const WIDTH = 320;
const HEIGHT = 150;
const PAD = { left: 40, right: 10, top: 10, bottom: 22 };
const RANGE_MIN = 100;
const RANGE_CAP = 1000;

function svg(tag, attributes = {}, parent = null) {
  const element = document.createElementNS(SVG_NS, tag);
  for (const [name, value] of Object.entries(attributes)) element.setAttribute(name, value);
  if (parent) parent.appendChild(element);
  return element;
}

export function createEvalPlot(container) {
  let drawnKey = '';

  return {
    render(game) {
      // Reports without an evaluation (a forced move, a found win) are left out.
      const reports = (game.reports ?? []).filter((r) => Number.isFinite(r.eval));
      const key = `${game.id}|${game.moves.length}|${reports.length}`;
      if (key === drawnKey) return;
      drawnKey = key;
      container.textContent = '';
      if (!reports.length) {
        const empty = document.createElement('p');
        empty.className = 'muted';
        empty.textContent = 'The engines\' evaluations appear here as they move.';
        container.append(empty);
        return;
      }

      const lastPly = Math.max(game.moves.length, ...reports.map((r) => r.ply), 2);
      const largest = Math.max(...reports.map((r) => Math.abs(r.eval)));
      const range = Math.min(RANGE_CAP, Math.max(RANGE_MIN, Math.ceil(largest / 100) * 100));
      const plotW = WIDTH - PAD.left - PAD.right;
      const plotH = HEIGHT - PAD.top - PAD.bottom;
      const px = (ply) => PAD.left + ((ply - 1) / Math.max(1, lastPly - 1)) * plotW;
      const py = (value) =>
        PAD.top + plotH / 2 - (Math.max(-range, Math.min(range, value)) / range) * (plotH / 2);

      const root = svg('svg', {
        viewBox: `0 0 ${WIDTH} ${HEIGHT}`,
        class: 'plot-svg',
        role: 'img',
        'aria-label': 'Evaluation of each engine over the moves',
      });
      const axes = svg('g', { class: 'plot-axes' }, root);
      svg('rect', { x: PAD.left, y: PAD.top, width: plotW, height: plotH, class: 'plot-frame' }, axes);
      svg('line', { x1: PAD.left, x2: PAD.left + plotW, y1: py(0), y2: py(0), class: 'plot-zero' }, axes);
      for (const value of [range, 0, -range]) {
        const label = svg('text', { x: PAD.left - 5, y: py(value), class: 'plot-label y' }, axes);
        label.textContent = value > 0 ? `+${value}` : String(value);
      }
      for (const ply of [1, lastPly]) {
        const label = svg('text', { x: px(ply), y: HEIGHT - 6, class: 'plot-label x' }, axes);
        label.textContent = String(ply);
      }

      const legend = document.createElement('p');
      legend.className = 'plot-legend';
      for (const side of ['black', 'white']) {
        const series = reports.filter((r) => r.side === side).sort((a, b) => a.ply - b.ply);
        if (!series.length) continue;
        const points = series.map((r) => `${px(r.ply).toFixed(1)},${py(r.eval).toFixed(1)}`);
        svg('polyline', { points: points.join(' '), class: `plot-series ${side}` }, root);
        for (const r of series) {
          const dot = svg('circle', { cx: px(r.ply), cy: py(r.eval), r: 2.6, class: `plot-dot ${side}` }, root);
          svg('title', {}, dot).textContent = `move ${r.ply}: ${r.eval} (depth ${r.depth})`;
        }
        const entry = document.createElement('span');
        entry.className = `legend-entry ${side}`;
        entry.textContent = `${game[side]} (${side})`;
        legend.append(entry);
      }
      container.append(root, legend);
    },
  };
}
