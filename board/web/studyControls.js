// The hint and analysis forms under the board: which engine, for how long, with how many
// threads (and, for an engine that searches several lines, how many best moves); "Hint" on a
// person's turn, "Analyse" on the position shown, "Stop". It only holds the person's choices
// and hands them to main.js, which sends them.

// The analysis times offered, in ms; 0 is until stopped.
const ANALYSIS_TIMES = [[10000, '10 s'], [30000, '30 s'], [120000, '2 min'], [0, 'until stopped']];
const DEFAULT_ANALYSIS_MS = 30000;

function engineOptions(select, engines) {
  select.textContent = '';
  for (const name of engines) select.append(new Option(name, name));
}

// The engine a hint or an analysis asks by default: the game's engine (the one to move first),
// else the first engine listed.
export function gameEngine(game, engines) {
  const sides = game.toMove === 'white' ? ['white', 'black'] : ['black', 'white'];
  const playing = sides.map((side) => game[side]).find((player) => engines.includes(player));
  return playing ?? engines[0] ?? '';
}

// threadsOf(name): the engine's own threads (from the board's engines file), or null;
// analysisEngines: the engines that search several lines (YXNBEST).
export function createStudyControls(box, { engines, cores, threadsOf = () => null, analysisEngines = [], onHint, onAnalyse, onStop }) {
  const hintEngine = box.querySelector('#hint-engine');
  const hintSeconds = box.querySelector('#hint-seconds');
  const hintThreads = box.querySelector('#hint-threads');
  const analysisEngine = box.querySelector('#analysis-engine');
  const analysisTime = box.querySelector('#analysis-time');
  const analysisThreads = box.querySelector('#analysis-threads');
  const analysisLines = box.querySelector('#analysis-lines');
  const linesField = box.querySelector('#analysis-lines-field');
  const hintButton = box.querySelector('#hint');
  const analyseButton = box.querySelector('#analyse');
  const stopButton = box.querySelector('#stop-analysis');
  const errorLine = box.querySelector('#study-error');
  engineOptions(hintEngine, engines);
  engineOptions(analysisEngine, engines);
  for (const [ms, label] of ANALYSIS_TIMES) analysisTime.append(new Option(label, String(ms)));
  analysisTime.value = String(DEFAULT_ANALYSIS_MS);
  for (const field of [hintThreads, analysisThreads]) field.max = String(cores);
  // Several lines only of an engine that searches them.
  const showLines = () => (linesField.hidden = !analysisEngines.includes(analysisEngine.value));
  analysisEngine.addEventListener('change', showLines);
  // Choosing an engine with threads of its own puts them in the threads field beside it.
  const takeOwnThreads = (select, field) => {
    const own = threadsOf(select.value);
    if (Number.isInteger(own)) field.value = String(Math.min(own, cores));
  };
  hintEngine.addEventListener('change', () => takeOwnThreads(hintEngine, hintThreads));
  analysisEngine.addEventListener('change', () => takeOwnThreads(analysisEngine, analysisThreads));
  let gameId = null;
  let shown = null; // the last state given to update
  const busy = new Set(); // buttons whose request is on its way

  const threads = (field) => Math.max(1, Math.min(cores, Math.round(Number(field.value) || 1)));

  async function run(action, button) {
    errorLine.textContent = '';
    busy.add(button);
    showButtons();
    try {
      await action();
    } catch (error) {
      errorLine.textContent = error.message;
    } finally {
      busy.delete(button);
      showButtons();
    }
  }

  function showButtons() {
    if (!shown) return;
    const { hintAllowed, hintRunning, analysisRunning } = shown;
    hintButton.disabled = busy.has(hintButton) || !hintAllowed || hintRunning;
    hintButton.title = hintAllowed ? 'Ask an engine for a move on your turn' : 'A hint is for a person\'s turn';
    analyseButton.disabled = busy.has(analyseButton);
    stopButton.disabled = busy.has(stopButton) || !analysisRunning;
  }

  hintButton.addEventListener('click', () => {
    if (!hintSeconds.reportValidity()) return;
    run(() => onHint({
      engine: hintEngine.value,
      ms: Math.round(Number(hintSeconds.value) * 1000),
      threads: threads(hintThreads),
    }), hintButton);
  });
  analyseButton.addEventListener('click', () => {
    if (!analysisThreads.reportValidity() || (!linesField.hidden && !analysisLines.reportValidity())) return;
    run(() => onAnalyse(analysisSettings()), analyseButton);
  });
  stopButton.addEventListener('click', () => run(onStop, stopButton));

  // What an analysis by `engine` (the one chosen unless given) started or restarted now asks
  // for, the ply aside: the lines only of an engine that searches several.
  function analysisSettings(engine = analysisEngine.value) {
    const settings = { engine, ms: Number(analysisTime.value), threads: threads(analysisThreads) };
    if (analysisEngines.includes(engine)) {
      settings.lines = Math.max(1, Math.min(10, Math.round(Number(analysisLines.value) || 1)));
    }
    return settings;
  }

  return {
    analysisSettings,
    showError(message) {
      errorLine.textContent = message;
    },
    // state: { game, hintAllowed, hintRunning, analysisRunning }
    update(state) {
      const { game } = state;
      shown = state;
      if (game.id !== gameId) {
        // A new game: the forms start from its engine and its time per move.
        gameId = game.id;
        const engine = gameEngine(game, engines);
        hintEngine.value = engine;
        analysisEngine.value = engine;
        showLines();
        takeOwnThreads(hintEngine, hintThreads);
        takeOwnThreads(analysisEngine, analysisThreads);
        hintSeconds.value = String(game.turnMs / 1000);
        errorLine.textContent = '';
      }
      box.hidden = engines.length === 0;
      showButtons();
    },
  };
}
