// Talks to the board server: JSON requests with fetch, and the game's push stream
// with EventSource. Every failure becomes an ApiError carrying the server's sentence.

export class ApiError extends Error {
  constructor(message, status) {
    super(message);
    this.status = status;
  }
}

async function request(method, path, body) {
  const init = { method, headers: {} };
  if (body !== undefined) {
    init.headers['Content-Type'] = 'application/json';
    init.body = JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(path, init);
  } catch {
    throw new ApiError('the board server does not answer', 0);
  }
  if (response.status === 204) return null;
  let data = null;
  try {
    data = await response.json();
  } catch {
    // An answer that is not JSON: the status alone says what happened.
  }
  if (!response.ok) {
    throw new ApiError(data?.error || `the server answered ${response.status}`, response.status);
  }
  return data;
}

export const getEngines = () => request('GET', '/api/engines');
export const createGame = (settings) => request('POST', '/api/games', settings);
export const getGame = (id) => request('GET', `/api/games/${encodeURIComponent(id)}`);
export const deleteGame = (id) => request('DELETE', `/api/games/${encodeURIComponent(id)}`);
export const playMove = (id, x, y) =>
  request('POST', `/api/games/${encodeURIComponent(id)}/moves`, { x, y });
export const undoMove = (id) => request('POST', `/api/games/${encodeURIComponent(id)}/undo`);
// settings: { engine, ms, threads }; the hint is of the position as it stands.
export const askHint = (id, settings) =>
  request('POST', `/api/games/${encodeURIComponent(id)}/hint`, settings);
// settings: { engine, ply, ms (0: until stopped), threads, lines (only for an engine that
// searches several) }.
export const startAnalysis = (id, settings) =>
  request('POST', `/api/games/${encodeURIComponent(id)}/analysis`, settings);
export const stopAnalysis = (id) => request('DELETE', `/api/games/${encodeURIComponent(id)}/analysis`);

// Follows one game: onState(game, fresh) for every state event (`fresh` is true for the first
// one after each (re)connection, which carries the whole history), onSearch(which, search) for
// a change of one search alone (which: "black" | "white" for the game's engines, "hint",
// "analysis"), onLine(line) for every engine line, onGone() when the game no longer exists,
// onLost() when the server cannot be reached (EventSource keeps trying; the next state event
// says it is back). Returns a function that stops following.
export function watchGame(id, { onState, onSearch, onLine, onGone, onLost }) {
  const source = new EventSource(`/api/games/${encodeURIComponent(id)}/events`);
  let fresh = true;
  source.addEventListener('open', () => {
    fresh = true;
  });
  source.addEventListener('state', (event) => {
    const game = JSON.parse(event.data);
    onState(game, fresh);
    fresh = false;
  });
  source.addEventListener('search', (event) => {
    const { search: which, ...search } = JSON.parse(event.data);
    onSearch(which, search);
  });
  source.addEventListener('line', (event) => onLine(JSON.parse(event.data)));
  let stopped = false;
  source.addEventListener('error', () => {
    // EventSource reconnects by itself; a game that is gone makes it give up.
    if (source.readyState === EventSource.CLOSED) {
      onGone();
      return;
    }
    // A stream that ended: the game closed (404 on the retry), or the server itself is gone,
    // which a request tells at once.
    getGame(id).catch((error) => {
      if (stopped) return;
      if (error.status === 404) {
        source.close();
        onGone();
      } else if (error.status === 0) {
        onLost();
      }
    });
  });
  return () => {
    stopped = true;
    source.close();
  };
}

// A series of games between engines: settings as POST /api/series takes them.
export const createSeries = (settings) => request('POST', '/api/series', settings);
export const getSeries = (id) => request('GET', `/api/series/${encodeURIComponent(id)}`);
export const stopSeries = (id) => request('DELETE', `/api/series/${encodeURIComponent(id)}`);
