// Game records: shows the server's move list and SGF of the game for copying and download,
// and reads a record pasted or chosen from a file for onImport, which starts a game from it.
// A text of several move lists, one a line (an openings file), offers its lines to choose from.

// The file is made when the link is followed, so that a move costs no blob.
function offerDownload(link, content) {
  link.href = '#';
  link.addEventListener('click', () => {
    const { text, name, type } = content();
    if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([text], { type }));
    link.download = name;
  });
}

const LINE_LABEL_CHARS = 48;

// The lines of a text that holds several move lists; none for one line or an SGF collection,
// which the server reads whole.
function moveListLines(text) {
  if (/\(\s*;/.test(text)) return [];
  const lines = text.split(/\r?\n/).map((line) => line.trim()).filter(Boolean);
  return lines.length > 1 ? lines : [];
}

async function copy(textarea, button) {
  const text = textarea.value;
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    // No clipboard access (an insecure origin, or denied): select it for the person to copy.
    textarea.focus();
    textarea.select();
    document.execCommand?.('copy');
  }
  const label = button.textContent;
  button.textContent = 'Copied';
  setTimeout(() => (button.textContent = label), 1200);
}

export function createRecord(root, { onImport }) {
  const moveList = root.querySelector('#export-movelist');
  const sgf = root.querySelector('#export-sgf');
  const moveListLink = root.querySelector('#download-movelist');
  const sgfLink = root.querySelector('#download-sgf');
  const importForm = root.querySelector('#import');
  const importText = root.querySelector('#import-text');
  const importFile = root.querySelector('#import-file');
  const importError = root.querySelector('#import-error');
  const lineField = root.querySelector('#import-line-field');
  const lineSelect = root.querySelector('#import-line');
  let lines = [];
  let shownKey = '';
  let gameId = '';

  offerDownload(moveListLink, () => ({
    text: moveList.value + '\n', name: `vorlix-game-${gameId}.txt`, type: 'text/plain',
  }));
  offerDownload(sgfLink, () => ({
    text: sgf.value + '\n', name: `vorlix-game-${gameId}.sgf`, type: 'application/x-go-sgf',
  }));

  root.querySelector('#copy-movelist').addEventListener('click', (e) => copy(moveList, e.target));
  root.querySelector('#copy-sgf').addEventListener('click', (e) => copy(sgf, e.target));

  function offerLines() {
    const kept = lineSelect.selectedIndex;
    lines = moveListLines(importText.value);
    lineField.hidden = lines.length === 0;
    lineSelect.textContent = '';
    lines.forEach((line, index) => {
      const label = line.length > LINE_LABEL_CHARS ? `${line.slice(0, LINE_LABEL_CHARS)}…` : line;
      lineSelect.append(new Option(`${index + 1}: ${label}`, String(index)));
    });
    if (kept > 0 && kept < lines.length) lineSelect.selectedIndex = kept;
  }
  importText.addEventListener('input', offerLines);

  importFile.addEventListener('change', async () => {
    const file = importFile.files[0];
    if (!file) return;
    if (file.size > 60000) {
      importError.textContent = 'that file is too large for a game record';
      return;
    }
    importText.value = await file.text();
    lineSelect.selectedIndex = -1;
    offerLines();
    importError.textContent = '';
  });

  importForm.addEventListener('submit', async (event) => {
    event.preventDefault();
    const text = lines.length ? lines[Number(lineSelect.value)] : importText.value.trim();
    if (!text) {
      importError.textContent = 'paste a move list or an SGF game first';
      return;
    }
    importError.textContent = '';
    const button = importForm.querySelector('button[type=submit]');
    button.disabled = true;
    try {
      await onImport(text);
    } catch (error) {
      importError.textContent = error.message;
    } finally {
      button.disabled = false;
    }
  });

  return {
    render(game) {
      const record = game.record ?? { moveList: '', sgf: '' };
      const key = `${game.id}|${record.moveList}|${record.sgf}`;
      if (key === shownKey) return;
      shownKey = key;
      gameId = game.id;
      moveList.value = record.moveList;
      sgf.value = record.sgf;
    },
  };
}
