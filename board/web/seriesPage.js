// The series page: its form starts a series of games between engines (POST /api/series); the
// address /series.html#<id> follows one through its event stream and draws it with the series
// view at most once a frame, from the newest series object with the newest boards applied.
// A click on a game opens it in the board's full view (/#<game id>), where a finished game is
// in review. The server runs and judges everything.

import * as api from './api.js';
import { createSeriesView } from './seriesView.js';

const $ = (selector) => document.querySelector(selector);
const form = $('#new-series');
const errorLine = $('#series-error');
const statusLine = $('#series-status');
const stopButton = $('#stop-series');

let series = null; // the last series object, with the newest boards
let source = null;
let pending = false;

const view = createSeriesView($('#series-view'), {
  onOpen(gameId) {
    if (gameId) location.href = `/#${encodeURIComponent(gameId)}`;
  },
});

function statusText(s) {
  const done = s.finished.length;
  const games = `${done} of ${s.scheduled} game${s.scheduled === 1 ? '' : 's'}`;
  if (s.status === 'running') return `Series ${s.id}: ${games} finished, ${s.running.length} under way.`;
  if (s.stopped === 'sprt') return `Series ${s.id} is over: the SPRT decided after ${games}.`;
  if (s.stopped === 'engine') return `Series ${s.id} stopped after ${games}: ${s.note}.`;
  if (s.stopped === 'stopped') return `Series ${s.id} was stopped after ${games}.`;
  return `Series ${s.id} is over: ${games} played.`;
}

function draw() {
  pending = false;
  if (!series) return;
  view.render(series);
  statusLine.textContent = statusText(series);
  statusLine.dataset.state = series.status;
  stopButton.disabled = series.status !== 'running';
  $('#series-title').textContent =
    `Series ${series.id} · ${series.engines.join(', ')} · ${series.size}×${series.size} · ${series.rule}`;
}

function schedule() {
  if (pending) return;
  pending = true;
  requestAnimationFrame(draw);
}

function follow(id) {
  source?.close();
  $('#new-series-panel').hidden = true;
  $('#series-view').hidden = false;
  const base = `/api/series/${encodeURIComponent(id)}`;
  $('#download-sgf').href = `${base}/sgf`;
  $('#download-summary').href = `${base}/summary`;
  document.title = `Vorlix board · series ${id}`;
  statusLine.textContent = 'Loading…';
  source = new EventSource(`${base}/events`);
  source.addEventListener('state', (event) => {
    series = JSON.parse(event.data);
    schedule();
  });
  source.addEventListener('boards', (event) => {
    if (!series) return;
    series = { ...series, running: JSON.parse(event.data).running };
    schedule();
  });
  source.addEventListener('error', () => {
    api.getSeries(id).catch((error) => {
      if (error.status === 404) {
        source.close();
        statusLine.textContent = `There is no series ${id} on the board server.`;
      } else if (error.status === 0) {
        statusLine.textContent = 'The board server cannot be reached: is vorlix-board still running? Trying again…';
      }
    });
  });
}

function showForm() {
  source?.close();
  source = null;
  series = null;
  $('#new-series-panel').hidden = false;
  $('#series-view').hidden = true;
  $('#series-title').textContent = '';
  document.title = 'Vorlix board · series';
}

function openFromAddress() {
  const id = decodeURIComponent(location.hash.slice(1));
  if (id) follow(id);
  else showForm();
}

const readFile = (file) => new Promise((resolve, reject) => {
  const reader = new FileReader();
  reader.onload = () => resolve(reader.result);
  reader.onerror = () => reject(new Error(`${file.name} cannot be read`));
  reader.readAsText(file);
});

async function settings() {
  if (!form.reportValidity()) return null;
  const el = form.elements;
  const engines = [...form.querySelectorAll('input[name=engine]:checked')].map((box) => box.value);
  const body = {
    engines,
    games: Number(el.games.value),
    concurrency: Number(el.concurrency.value),
    size: Number(el.size.value),
    rule: el.rule.value,
    turnMs: Math.round(Number(el.turnSeconds.value) * 1000),
    matchMs: Math.round(Number(el.matchMinutes.value || 0) * 60000),
    threads: Number(el.threads.value),
    repeat: el.repeat.checked,
  };
  const file = el.openings.files[0];
  if (file) body.openings = { name: file.name, text: await readFile(file) };
  if (el.sprt.checked) {
    body.sprt = {
      elo0: Number(el.elo0.value), elo1: Number(el.elo1.value),
      alpha: Number(el.alpha.value), beta: Number(el.beta.value),
    };
  }
  return body;
}

form.addEventListener('submit', async (event) => {
  event.preventDefault();
  errorLine.textContent = '';
  try {
    const body = await settings();
    if (!body) return;
    const created = await api.createSeries(body);
    history.pushState(null, '', `#${encodeURIComponent(created.id)}`);
    series = created;
    follow(created.id);
    schedule();
  } catch (error) {
    errorLine.textContent = error.message;
  }
});

$('#s-sprt').addEventListener('change', (event) => {
  $('#s-sprt-fields').hidden = !event.target.checked;
});

stopButton.addEventListener('click', async () => {
  if (!series) return;
  stopButton.disabled = true;
  try {
    await api.stopSeries(series.id);
  } catch (error) {
    statusLine.textContent = `The series cannot be stopped: ${error.message}.`;
  }
});

window.addEventListener('hashchange', openFromAddress);

async function main() {
  try {
    const answer = await api.getEngines();
    const cores = answer.cores ?? 1;
    const box = $('#s-engines');
    (answer.engines ?? []).forEach((name, index) => {
      const label = document.createElement('label');
      label.className = 'toggle';
      const input = document.createElement('input');
      input.type = 'checkbox';
      input.name = 'engine';
      input.value = name;
      input.checked = index < 2;
      label.append(input, ` ${name}`);
      box.append(label);
    });
    form.elements.concurrency.max = String(cores);
    form.elements.threads.max = String(cores);
  } catch (error) {
    errorLine.textContent = `The board server does not answer: ${error.message}.`;
  }
  openFromAddress();
}

main();
