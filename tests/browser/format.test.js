// The words the thinking panel puts on an engine's evaluation: Vorlix's found wins and losses read
// as words, other engines' numbers as they come.

import { test } from 'node:test';
import assert from 'node:assert/strict';
import { formatEval } from '../../board/web/figures.js';

test('an evaluation reads as win or loss only past Vorlix\'s bounds, and only for Vorlix', () => {
  const cases = [
    // value, from Vorlix, shown
    [6500, true, 'win'],
    [32000, true, 'win'],
    [6499, true, '+6499'],
    [-6499, true, '-6499'],
    [-6500, true, 'loss'],
    [0, true, '0'],
    [7000, false, '+7000'],
    [-9000, false, '-9000'],
    [null, true, '–'],
    ['35', false, '+35'],
    ['M5', false, 'M5'],
  ];
  for (const [value, vorlix, shown] of cases) {
    assert.equal(formatEval(value, vorlix), shown, `${value} from ${vorlix ? 'Vorlix' : 'another engine'}`);
  }
});

test('a forced result reads as a win or a loss in so many moves, and a win rate as a percentage', () => {
  const cases = [
    // value, mate, win rate, shown
    [null, 9, undefined, 'win in 9'],
    [null, -2, undefined, 'loss in 2'],
    [828, null, 0.964838, '+828 (96.5 %)'],
    [null, 0, 1, 'win in 0 (100.0 %)'],
    [null, null, 0.5, '(50.0 %)'],
  ];
  for (const [value, mate, winRate, shown] of cases) {
    assert.equal(formatEval(value, false, mate, winRate), shown, `${value} ${mate} ${winRate}`);
  }
});
