// The new-game form: size, rule, time per move, optional match time and, for each colour,
// a person or one of the engines the server offers, with the threads that engine may use
// (1 up to the machine's cores). It hands the settings to onStart and also lends them to the
// record import.

// threadsOf(name): the engine's own threads (from the board's engines file), or null.
export function createGameForm(form, { engines, cores = 1, threadsOf = () => null, onStart }) {
  const errorLine = form.querySelector('#form-error');
  for (const colour of ['black', 'white']) {
    const select = form.elements[colour];
    select.textContent = '';
    select.append(new Option('Person', 'person'));
    const group = document.createElement('optgroup');
    group.label = 'Engines';
    for (const name of engines) group.append(new Option(name, name));
    select.append(group);
  }
  // A person against the first engine, the person playing black.
  form.elements.black.value = 'person';
  form.elements.white.value = engines[0] ?? 'person';

  const threadsField = (colour) => form.elements[`${colour}Threads`];
  // A person's side has no threads to choose.
  function showThreads() {
    for (const colour of ['black', 'white']) {
      threadsField(colour).max = String(cores);
      threadsField(colour).disabled = form.elements[colour].value === 'person';
    }
  }
  // Choosing an engine with threads of its own puts them in its threads field.
  function takeOwnThreads(colour) {
    const own = threadsOf(form.elements[colour].value);
    if (Number.isInteger(own)) threadsField(colour).value = String(Math.min(own, cores));
  }
  for (const colour of ['black', 'white']) {
    takeOwnThreads(colour);
    form.elements[colour].addEventListener('change', () => takeOwnThreads(colour));
  }
  showThreads();
  form.addEventListener('change', showThreads);

  // The settings as the API takes them; null (and the field's own message) when a field is off.
  function settings() {
    if (!form.reportValidity()) return null;
    const turnMs = Math.round(Number(form.elements.turnSeconds.value) * 1000);
    const matchMs = Math.round(Number(form.elements.matchMinutes.value || 0) * 60000);
    const threads = {};
    for (const colour of ['black', 'white']) {
      if (form.elements[colour].value !== 'person') threads[colour] = Number(threadsField(colour).value);
    }
    return {
      size: Number(form.elements.size.value),
      rule: form.elements.rule.value,
      turnMs,
      matchMs,
      black: form.elements.black.value,
      white: form.elements.white.value,
      threads,
    };
  }

  // What the form holds now, without marking fields; the size only once it is a valid one.
  function values() {
    const size = form.elements.size;
    return { size: size.validity.valid ? Number(size.value) : null };
  }

  function showError(message) {
    errorLine.textContent = message;
  }

  form.addEventListener('submit', async (event) => {
    event.preventDefault();
    const chosen = settings();
    if (!chosen) return;
    showError('');
    const button = form.querySelector('button[type=submit]');
    button.disabled = true;
    try {
      await onStart(chosen);
    } catch (error) {
      showError(error.message);
    } finally {
      button.disabled = false;
    }
  });

  // Shows the settings of the game on the page, so that "Start" plays the same kind again.
  function adopt(game) {
    form.elements.size.value = game.size;
    form.elements.rule.value = game.rule;
    for (const colour of ['black', 'white']) {
      const select = form.elements[colour];
      if ([...select.options].some((option) => option.value === game[colour])) {
        select.value = game[colour];
      }
    }
    form.elements.turnSeconds.value = game.turnMs / 1000;
    form.elements.matchMinutes.value = game.matchMs / 60000;
    for (const colour of ['black', 'white']) {
      const threads = game.threads?.[colour];
      if (Number.isInteger(threads)) threadsField(colour).value = String(Math.min(threads, cores));
    }
    showThreads();
  }

  return { settings, values, adopt };
}
