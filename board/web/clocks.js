// The clocks: for each colour the time used and, when a match clock runs, the time left;
// a live count of the move being awaited; and the time each move took.

import { cellName } from './boardView.js';

const TICK_MS = 100;

export function formatMs(ms) {
  if (ms === null || ms === undefined) return '–';
  const negative = ms < 0;
  const total = Math.abs(ms);
  let text;
  if (total < 1000) text = `${Math.round(total)} ms`;
  else if (total < 60000) text = `${(total / 1000).toFixed(1)} s`;
  else {
    const minutes = Math.floor(total / 60000);
    const seconds = Math.floor((total % 60000) / 1000);
    text = `${minutes}:${String(seconds).padStart(2, '0')}`;
  }
  return negative ? `−${text}` : text;
}

export function createClocks(clockBox, timesBox) {
  let game = null;
  let receivedAt = 0;
  let timer = null;
  const cells = {};

  for (const side of ['black', 'white']) {
    const card = document.createElement('div');
    card.className = `clock ${side}`;
    card.innerHTML = `<h3><span class="dot ${side}" aria-hidden="true"></span><span class="clock-name"></span></h3>
      <p class="clock-left" title="Match time left"></p>
      <p class="clock-turn" title="Time on this move"></p>
      <p class="clock-used" title="Time used in the game"></p>`;
    clockBox.append(card);
    cells[side] = {
      card,
      name: card.querySelector('.clock-name'),
      left: card.querySelector('.clock-left'),
      turn: card.querySelector('.clock-turn'),
      used: card.querySelector('.clock-used'),
    };
  }

  function used(side) {
    const parity = side === 'black' ? 0 : 1;
    return game.moveMs.reduce((sum, ms, index) => (index % 2 === parity ? sum + ms : sum), 0);
  }

  function tick() {
    if (document.hidden) return;
    const running = game.status === 'playing' ? game.toMove : null;
    const since = performance.now() - receivedAt;
    const elapsed = game.turnElapsedMs + since;
    for (const side of ['black', 'white']) {
      const c = cells[side];
      const moving = side === running;
      c.card.classList.toggle('moving', moving);
      // The time per move binds engines only; a person's move just counts up.
      const engine = game[side] !== 'person';
      c.turn.textContent = !moving ? '' : engine
        ? `${formatMs(elapsed)} of ${formatMs(game.turnMs)}`
        : `${formatMs(elapsed)} on this move`;
      c.turn.classList.toggle('person', moving && !engine);
      const left = game.clocks?.[side];
      c.left.hidden = left === null || left === undefined;
      // The mover's time left is already as of the game object's time.
      if (!c.left.hidden) c.left.textContent = `${formatMs(moving ? left - since : left)} left`;
    }
  }

  // The moves table grows by a cell per move; anything else (an undo, another game) redraws it.
  let table = null;
  let listed = [];

  function moveCell(index) {
    const cell = document.createElement('td');
    const [x, y] = game.moves[index];
    const name = document.createElement('span');
    name.className = 'move-name';
    name.textContent = cellName(x, y);
    const ms = document.createElement('span');
    ms.className = 'move-ms';
    ms.textContent = formatMs(game.moveMs[index] ?? 0);
    cell.append(name, ' ', ms);
    cell.dataset.ply = String(index + 1);
    return cell;
  }

  function renderTimes() {
    const extends_ = table && listed.length <= game.moves.length &&
      listed.every(([x, y], i) => game.moves[i][0] === x && game.moves[i][1] === y);
    if (!extends_) {
      timesBox.textContent = '';
      listed = [];
      table = null;
      if (!game.moves.length) {
        timesBox.innerHTML = '<p class="muted">No moves yet.</p>';
        return;
      }
      table = document.createElement('table');
      table.className = 'times';
      table.innerHTML = '<thead><tr><th scope="col">#</th><th scope="col">Black</th>' +
        '<th scope="col">White</th></tr></thead><tbody></tbody>';
      timesBox.append(table);
    }
    const body = table.tBodies[0];
    for (let index = listed.length; index < game.moves.length; ++index) {
      if (index % 2 === 0) {
        const row = body.insertRow();
        const number = document.createElement('th');
        number.scope = 'row';
        number.textContent = String(index / 2 + 1);
        row.append(number);
      }
      body.rows[body.rows.length - 1].append(moveCell(index));
    }
    listed = game.moves.map(([x, y]) => [x, y]);
    requestAnimationFrame(() => (timesBox.scrollTop = timesBox.scrollHeight));
  }

  return {
    render(next) {
      if (game && game.id !== next.id) table = null;
      // The times count from when the server wrote them: a game object brings new ones (a
      // new clocks object), a search event keeps the last ones.
      if (!game || next.clocks !== game.clocks) receivedAt = performance.now();
      game = next;
      for (const side of ['black', 'white']) {
        cells[side].name.textContent = `${side === 'black' ? 'Black' : 'White'}: ${game[side]}`;
        cells[side].used.textContent = `used ${formatMs(used(side))}`;
      }
      renderTimes();
      tick();
      // Count only while someone is to move, so an idle page does nothing.
      if (game.status === 'playing' && !timer) timer = setInterval(tick, TICK_MS);
      if (game.status !== 'playing' && timer) {
        clearInterval(timer);
        timer = null;
      }
    },
    // Stops the live count, until the next render.
    stop() {
      clearInterval(timer);
      timer = null;
      for (const side of ['black', 'white']) cells[side].card.classList.remove('moving');
    },
    // The moves table marks the move shown in review.
    highlight(ply) {
      for (const cell of timesBox.querySelectorAll('td[data-ply]')) {
        cell.classList.toggle('shown', Number(cell.dataset.ply) === ply);
      }
    },
  };
}
