// The clocks: for each colour the time used and, when a match clock runs, the time left;
// a live count of the move being awaited; and the time each move took.

import { cellName } from './boardView.js';

const TICK_MS = 100;

export function formatMs(ms) {
  if (ms === null || ms === undefined) return '–';
  const negative = ms < 0;
  const total = Math.abs(ms);
  let text;
  if (total < 60000) text = `${(total / 1000).toFixed(1)} s`;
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
    const running = game.status === 'playing' ? game.toMove : null;
    const elapsed = game.turnElapsedMs + (performance.now() - receivedAt);
    for (const side of ['black', 'white']) {
      const c = cells[side];
      const moving = side === running;
      c.card.classList.toggle('moving', moving);
      c.turn.textContent = moving ? `on move ${formatMs(elapsed)} / ${formatMs(game.turnMs)}` : '';
      const left = game.clocks?.[side];
      c.left.hidden = left === null || left === undefined;
      if (!c.left.hidden) c.left.textContent = `${formatMs(moving ? left - elapsed : left)} left`;
    }
  }

  function renderTimes() {
    const table = document.createElement('table');
    table.className = 'times';
    table.innerHTML = '<thead><tr><th scope="col">#</th><th scope="col">Black</th><th scope="col">White</th></tr></thead>';
    const body = document.createElement('tbody');
    for (let index = 0; index < game.moves.length; index += 2) {
      const row = document.createElement('tr');
      const number = document.createElement('th');
      number.scope = 'row';
      number.textContent = String(index / 2 + 1);
      row.append(number);
      for (const i of [index, index + 1]) {
        const cell = document.createElement('td');
        if (i < game.moves.length) {
          const [x, y] = game.moves[i];
          cell.innerHTML = `<span class="move-name"></span> <span class="move-ms"></span>`;
          cell.firstChild.textContent = cellName(x, y);
          cell.lastChild.textContent = formatMs(game.moveMs[i] ?? 0);
          cell.dataset.ply = String(i + 1);
        }
        row.append(cell);
      }
      body.append(row);
    }
    table.append(body);
    timesBox.textContent = '';
    if (game.moves.length) timesBox.append(table);
    else timesBox.innerHTML = '<p class="muted">No moves yet.</p>';
    timesBox.scrollTop = timesBox.scrollHeight;
  }

  return {
    render(next) {
      const movesChanged =
        !game || game.id !== next.id || JSON.stringify(game.moves) !== JSON.stringify(next.moves);
      game = next;
      receivedAt = performance.now();
      for (const side of ['black', 'white']) {
        cells[side].name.textContent = `${side === 'black' ? 'Black' : 'White'}: ${game[side]}`;
        cells[side].used.textContent = `used ${formatMs(used(side))}`;
      }
      if (movesChanged) renderTimes();
      tick();
      // Count only while someone is to move, so an idle page does nothing.
      if (game.status === 'playing' && !timer) timer = setInterval(tick, TICK_MS);
      if (game.status !== 'playing' && timer) {
        clearInterval(timer);
        timer = null;
      }
    },
    // The moves table marks the move shown in review.
    highlight(ply) {
      for (const cell of timesBox.querySelectorAll('td[data-ply]')) {
        cell.classList.toggle('shown', Number(cell.dataset.ply) === ply);
      }
    },
  };
}
