// How an engine's figures read on the page: counts and speeds in k and M, and evaluations
// signed, Vorlix's found wins and losses as words. Used by the thinking panel's cards and the
// search card.

// Vorlix reports a found win (loss) as an evaluation at or beyond these.
const VORLIX_WIN = 6500;
const VORLIX_LOSS = -6500;

// The page knows an engine by the name the board lists it under.
export const isVorlix = (engine) => /vorlix/i.test(engine ?? '');

// Nodes and speeds in k and M; other figures as the engine wrote them.
export function formatValue(key, value) {
  const number = Number(value);
  if ((key === 'nodes' || key === 'speed') && Number.isFinite(number)) {
    const text = number >= 1e6 ? `${(number / 1e6).toFixed(2)} M` :
      number >= 1e4 ? `${(number / 1e3).toFixed(1)} k` : String(number);
    return key === 'speed' ? `${text}/s` : text;
  }
  return value;
}

// Vorlix's evaluations past its win bounds read as words; other engines' as they come. A
// forced result (mate: moves to a win, negative to a loss) reads as words too, and a win rate
// (0 to 1) follows as a percentage.
export function formatEval(value, vorlix, mate, winRate) {
  const rate = Number.isFinite(winRate) ? ` (${(winRate * 100).toFixed(1)} %)` : '';
  if (Number.isFinite(mate)) return (mate >= 0 ? `win in ${mate}` : `loss in ${-mate}`) + rate;
  if (value === null || value === undefined || value === '') return rate ? rate.trim() : '–';
  return evalNumber(value, vorlix) + rate;
}

function evalNumber(value, vorlix) {
  const number = Number(value);
  if (!Number.isFinite(number)) return String(value);
  if (vorlix && number >= VORLIX_WIN) return 'win';
  if (vorlix && number <= VORLIX_LOSS) return 'loss';
  return number > 0 ? `+${number}` : String(number);
}
