// Draws a series as the server sends it: the standings (with the SPRT's LLR between its bounds
// as a bar), a small board for each game under way, and the finished games, newest first.
// Clicks on a game go to onOpen(gameId). It keeps only what it drew, to redraw what changed.

const STONE = { black: '#1d1a17', white: '#f6f3ee' };
const PIXELS = 2; // canvas pixels per CSS pixel, for sharp small boards

const fixed = (value, digits) => (value === null || value === undefined ? '–' : value.toFixed(digits));
const elo = (value) => (value === null || value === undefined ? '∞' : `${value >= 0 ? '+' : ''}${value.toFixed(1)}`);

function cell(text) {
  const td = document.createElement('td');
  td.textContent = text;
  return td;
}

// The LLR as a mark on a bar from the lower bound (H0) to the upper one (H1).
function llrBar(sprt) {
  const box = document.createElement('div');
  box.className = 'llr';
  const bar = document.createElement('div');
  bar.className = 'llr-bar';
  const span = sprt.upper - sprt.lower;
  const at = (value) => `${(100 * Math.max(0, Math.min(1, (value - sprt.lower) / span))).toFixed(1)}%`;
  const zero = document.createElement('div');
  zero.className = 'llr-zero';
  zero.style.left = at(0);
  const mark = document.createElement('div');
  mark.className = 'llr-mark';
  mark.style.left = at(sprt.llr);
  bar.append(zero, mark);
  bar.setAttribute('role', 'meter');
  bar.setAttribute('aria-valuemin', String(sprt.lower));
  bar.setAttribute('aria-valuemax', String(sprt.upper));
  bar.setAttribute('aria-valuenow', String(sprt.llr));
  bar.title = `LLR ${sprt.llr.toFixed(2)} between ${sprt.lower.toFixed(2)} and ${sprt.upper.toFixed(2)}`;
  const text = document.createElement('span');
  text.className = 'llr-text';
  const decided = sprt.decision === 'H1' ? ' · H1 accepted' : sprt.decision === 'H0' ? ' · H0 accepted' : '';
  text.textContent = `${sprt.llr.toFixed(2)} (${sprt.lower.toFixed(2)} … ${sprt.upper.toFixed(2)})${decided}`;
  box.append(bar, text);
  return box;
}

function drawBoard(canvas, size, moves) {
  const side = canvas.clientWidth || 180;
  const pixels = Math.round(side * PIXELS);
  if (canvas.width !== pixels) canvas.width = canvas.height = pixels;
  const ctx = canvas.getContext('2d');
  const step = pixels / size;
  ctx.fillStyle = '#dcae63';
  ctx.fillRect(0, 0, pixels, pixels);
  ctx.strokeStyle = '#4d3418';
  ctx.lineWidth = 1;
  ctx.beginPath();
  for (let k = 0; k < size; k += 1) {
    const at = (k + 0.5) * step;
    ctx.moveTo(step / 2, at);
    ctx.lineTo(pixels - step / 2, at);
    ctx.moveTo(at, step / 2);
    ctx.lineTo(at, pixels - step / 2);
  }
  ctx.stroke();
  moves.forEach(([x, y], index) => {
    ctx.beginPath();
    ctx.arc((x + 0.5) * step, (y + 0.5) * step, step * 0.45, 0, 2 * Math.PI);
    ctx.fillStyle = index % 2 === 0 ? STONE.black : STONE.white;
    ctx.fill();
    if (index % 2 === 1) ctx.stroke();
  });
  const last = moves[moves.length - 1];
  if (last) {
    ctx.beginPath();
    ctx.arc((last[0] + 0.5) * step, (last[1] + 0.5) * step, step * 0.15, 0, 2 * Math.PI);
    ctx.fillStyle = '#d9361c';
    ctx.fill();
  }
}

export function createSeriesView(root, { onOpen }) {
  const standingsBody = root.querySelector('#standings tbody');
  const sprtColumn = root.querySelector('#standings .sprt-col');
  const running = root.querySelector('#running');
  const runningNone = root.querySelector('#running-none');
  const finishedBody = root.querySelector('#finished tbody');
  const boards = new Map(); // slot -> { element, canvas, caption, drawn }
  let finishedShown = 0;
  let size = 15;

  function renderStandings(series) {
    const withSprt = Boolean(series.sprt);
    sprtColumn.hidden = !withSprt;
    standingsBody.textContent = '';
    for (const p of series.standings) {
      const row = document.createElement('tr');
      const interval = p.games ? `${elo(p.elo)} (${elo(p.eloLow)} … ${elo(p.eloHigh)})` : '–';
      row.append(cell(`${p.first} v ${p.second}`), cell(String(p.wins)), cell(String(p.losses)),
        cell(String(p.draws)), cell(`${fixed(p.score, 3)} of ${p.games}`), cell(interval));
      if (withSprt) {
        const td = document.createElement('td');
        if (p.sprt) td.append(llrBar(p.sprt));
        row.append(td);
      }
      standingsBody.append(row);
    }
  }

  // The small boards: one per game under way, kept while the game runs, drawn when it moved.
  function renderBoards(list) {
    const live = new Set(list.map((g) => g.slot));
    for (const [slot, board] of boards) {
      if (!live.has(slot)) {
        board.element.remove();
        boards.delete(slot);
      }
    }
    for (const g of list) {
      let board = boards.get(g.slot);
      if (!board) {
        const element = document.createElement('button');
        element.type = 'button';
        element.className = 'small-board';
        element.dataset.game = g.game;
        element.dataset.slot = String(g.slot);
        const canvas = document.createElement('canvas');
        const caption = document.createElement('span');
        caption.className = 'caption';
        element.append(canvas, caption);
        element.addEventListener('click', () => onOpen(g.game));
        running.append(element);
        board = { element, canvas, caption, drawn: -1 };
        boards.set(g.slot, board);
      }
      if (board.drawn !== g.moves.length) {
        drawBoard(board.canvas, size, g.moves);
        board.drawn = g.moves.length;
        board.caption.textContent = `Game ${g.slot + 1}: ${g.black} (black) v ${g.white} (white), ${g.moves.length} moves`;
        board.element.setAttribute('aria-label', `Open game ${g.slot + 1}, ${g.black} v ${g.white}`);
      }
    }
    runningNone.hidden = list.length > 0;
  }

  // Finished games come in the order they ended: the new ones go on top.
  function renderFinished(list) {
    if (list.length < finishedShown) {
      finishedBody.textContent = '';
      finishedShown = 0;
    }
    for (const g of list.slice(finishedShown)) {
      const row = document.createElement('tr');
      row.dataset.game = g.game;
      row.tabIndex = 0;
      row.title = 'Open the game in review';
      row.append(cell(String(g.slot + 1)), cell(g.black), cell(g.white), cell(g.result),
        cell(g.reasonText), cell(String(g.moves)));
      row.addEventListener('click', () => onOpen(g.game));
      row.addEventListener('keydown', (event) => {
        if (event.key === 'Enter') onOpen(g.game);
      });
      finishedBody.prepend(row);
    }
    finishedShown = list.length;
  }

  return {
    render(series) {
      size = series.size;
      renderStandings(series);
      renderBoards(series.running);
      renderFinished(series.finished);
    },
    renderBoards,
  };
}
