// Which engine search the page shows for a game and the position on the board, and how: the
// marks boardMarks.js draws and the view the search card renders. Plain functions of the game
// object; main.js calls them once a frame.

import { cellName } from './boardView.js';
import { formatEval, isVorlix } from './figures.js';

const colourAt = (ply) => (ply % 2 === 0 ? 'black' : 'white');
const cell = (point) => (point ? [point.x, point.y] : null);

// The search for the position after `ply` moves (reviewing: true when that is a position of
// review, not the game as it stands): an analysis of it or a hint on the live position, the
// one asked for last when there are both, else the game's engine thinking there. null when
// there is none.
export function shownSearch(game, ply, reviewing) {
  const { analysis, hint } = game;
  const hintShown = !reviewing && hint && hint.ply === ply && game.status === 'playing';
  const analysisShown = analysis && analysis.ply === ply;
  if (analysisShown && !(hintShown && game.lastStudy === 'hint')) {
    const colour = analysis.side ?? colourAt(ply);
    return {
      kind: 'analysis', search: analysis, colour, engine: analysis.engine,
      key: `a|${game.id}|${analysis.engine}|${ply}`,
      title: `Analysis: ${analysis.engine}, ${colour} to move after ${ply} ${ply === 1 ? 'move' : 'moves'}`,
      state: analysis.running ? 'thinking…' : 'ended',
    };
  }
  if (reviewing) return null;
  if (hintShown) {
    const best = hint.best ? ` ${cellName(hint.best.x, hint.best.y)}` : '';
    return {
      kind: 'hint', search: hint, colour: hint.side ?? colourAt(ply), engine: hint.engine,
      key: `h|${game.id}|${hint.engine}|${ply}`,
      title: `Hint: ${hint.engine}`,
      state: hint.running ? 'thinking…' : hint.best ? `suggests${best}: click it to play` : 'no suggestion',
    };
  }
  const side = game.thinking;
  const live = side ? game.live?.[side] : null;
  if (!live) return null;
  return {
    kind: 'live', search: { running: true, ...live }, colour: side, engine: game[side],
    key: `l|${game.id}|${side}|${ply}`, title: `${game[side]} (${side})`, state: 'thinking…',
  };
}

// The lines of a search of several (best first), or [] for a search of one.
export function rankedLines(search) {
  const ranked = search?.ranked ?? [];
  return (search?.lines ?? 1) > 1 || ranked.length > 1 ? ranked : [];
}

// An evaluation short enough to sit on a ghost: a forced result as +M9 / -M2.
export function shortEval(line, vorlix) {
  if (Number.isFinite(line.mate)) return line.mate >= 0 ? `+M${line.mate}` : `-M${-line.mate}`;
  return formatEval(line.eval, vorlix);
}

// The marks of a shown search; the variation only when asked for (withPv), or the one of the
// line of rank `lineRank` (hovered in the card). A finished hint is the suggestion, labelled
// with its evaluation and depth; a search of several lines shows each line's move, ranked.
export function searchMarks(shown, withPv, lineRank = null) {
  if (!shown) return null;
  const { search } = shown;
  const done = !search.running;
  const vorlix = isVorlix(shown.engine);
  const label = shown.kind === 'hint' && done && search.best
    ? `${formatEval(search.eval, vorlix, search.mate)}${search.depth != null ? ` d${search.depth}` : ''}`
    : '';
  const lines = rankedLines(search);
  const hovered = lineRank === null ? null : lines.find((line) => line.rank === lineRank);
  return {
    colour: shown.colour,
    best: cell(search.best),
    searching: done ? null : cell(search.searching),
    lost: search.lost ?? [],
    pv: hovered ? hovered.pv ?? [] : withPv ? search.pv ?? [] : [],
    ranked: lines.filter((line) => line.pv?.length).map((line) => ({
      cell: line.pv[0], rank: line.rank, label: shortEval(line, vorlix),
    })),
    label,
    hint: shown.kind === 'hint',
  };
}
