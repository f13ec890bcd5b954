// Game records: shows the server's move list and SGF of the game for copying and download,
// and reads a record pasted or chosen from a file for onImport, which starts a game from it.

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

  importFile.addEventListener('change', async () => {
    const file = importFile.files[0];
    if (!file) return;
    if (file.size > 60000) {
      importError.textContent = 'that file is too large for a game record';
      return;
    }
    importText.value = await file.text();
    importError.textContent = '';
  });

  importForm.addEventListener('submit', async (event) => {
    event.preventDefault();
    const text = importText.value.trim();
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
