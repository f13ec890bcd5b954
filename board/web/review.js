// Review of a finished game: steps through its moves with the buttons and the arrow keys
// (Home and End jump to the ends). It only chooses how many moves the board shows.

export function createReview(box, { onChange }) {
  const output = box.querySelector('#review-ply');
  let total = 0;
  let shown = 0;
  let active = false;

  function show(ply) {
    shown = Math.max(0, Math.min(total, ply));
    output.textContent = `move ${shown} of ${total}`;
    box.querySelector('[data-step=first]').disabled = shown === 0;
    box.querySelector('[data-step=prev]').disabled = shown === 0;
    box.querySelector('[data-step=next]').disabled = shown === total;
    box.querySelector('[data-step=last]').disabled = shown === total;
    onChange(shown === total ? null : shown);
  }

  const steps = {
    first: () => show(0),
    prev: () => show(shown - 1),
    next: () => show(shown + 1),
    last: () => show(total),
  };

  box.addEventListener('click', (event) => {
    const button = event.target.closest('button[data-step]');
    if (button) steps[button.dataset.step]();
  });

  const KEYS = { ArrowLeft: 'prev', ArrowRight: 'next', Home: 'first', End: 'last' };
  document.addEventListener('keydown', (event) => {
    if (!active || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.target.closest?.('input, textarea, select')) return;
    const step = KEYS[event.key];
    if (!step) return;
    event.preventDefault();
    steps[step]();
  });

  return {
    // Review is open while the game is over; a game that goes on (after an undo) closes it.
    update(game) {
      const over = game.status === 'over';
      const moves = game.moves.length;
      if (over && (!active || moves !== total)) {
        active = true;
        total = moves;
        box.hidden = false;
        show(total);
      } else if (!over && active) {
        active = false;
        box.hidden = true;
        onChange(null);
      }
    },
  };
}
