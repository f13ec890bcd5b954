#!/usr/bin/env python3
"""Self-play match: one engine setting against another through the protocol.

Each game starts two engine processes and drives them as a tournament manager
does: START, INFO timeout_turn, rule and thread_num, the opening stones by
BOARD to the first player to move, then TURN after TURN, and END to both.
Openings are short random positions near the centre drawn from --seed, kept
with --balance B only when a one-thread search finds the side to move within
+-B (an opening file in letter-number notation may be given instead); each
opening is played twice with the colours swapped, so a colour's advantage
cancels out.

For each engine the script also keeps, over the moves it searched (those with
a report line), the reply time as a share of the budget and the depth the
report names, and prints their median and spread at the end.

A game ends with a five by its rule (a Renju overline of black loses), a full
board or the move limit (a draw). An engine that answers late (beyond the
budget plus --tolerance), on a taken or outside cell, or not at all loses.

Usage: match.py --games 200 --jobs 3 --threads-a 4 --threads-b 1 --turn 1000
The last line is "A: W wins, L losses, D draws of N games, score S%".
Before it, one line per engine ("time A: median share S% of the budget ...")
and the score's 95% interval ("A: score S% +- H (95% interval)").
"""

import argparse
import collections
import math
import os
import re
import random
import statistics
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from soak import (DEFAULT_ENGINE, MOVE_LINE, READY_LINE, Engine, GameFailure,  # noqa: E402
                  budgetMs, outcome)


REPORT_LINE = re.compile(r"^MESSAGE Nodes=.*, depth=([0-9]+)-")


class MoveFigures:
    """Per engine: the reply times as shares of the budget and the depths reached,
    over the moves that ended with a report line."""

    def __init__(self):
        self.lock = threading.Lock()
        self.shares = collections.defaultdict(list)
        self.depths = collections.defaultdict(collections.Counter)

    def add(self, name, lines, elapsedMs, budget):
        depth = None
        for text in lines:
            found = REPORT_LINE.match(text[2:]) if text.startswith("< ") else None
            if found:
                depth = int(found.group(1))
        if depth is None:
            return
        with self.lock:
            self.shares[name].append(elapsedMs / budget if budget > 0 else 1.0)
            self.depths[name][depth] += 1

    def summary(self, name):
        shares = sorted(self.shares[name])
        if not shares:
            return f"time {name}: no searched move"
        quartile = lambda q: shares[min(len(shares) - 1, math.floor(q * len(shares)))]
        depths = self.depths[name]
        spread = ", ".join(f"{d}: {100 * n / len(shares):.0f}%" for d, n in sorted(depths.items()))
        return (f"time {name}: median share {100 * statistics.median(shares):.0f}% of the budget "
                f"(quartiles {100 * quartile(0.25):.0f}%, {100 * quartile(0.75):.0f}%) over "
                f"{len(shares)} searched moves; depth {spread}")


def scoreInterval(wins, losses, draws):
    """The score and the half-width of its 95% interval, both in %: the mean of the
    game scores (1, 1/2, 0) with 1.96 standard errors of that mean."""
    games = wins + losses + draws
    if games == 0:
        return 0.0, 0.0
    mean = (wins + draws / 2) / games
    variance = (wins * (1 - mean) ** 2 + draws * (0.5 - mean) ** 2 + losses * mean ** 2) / games
    return 100 * mean, 100 * 1.96 * math.sqrt(variance / games)


def randomOpening(rng, size, count):
    """count stones in alternating colours within a small square round the centre."""
    centre, spread = size // 2, 2
    stones = []
    while len(stones) < count:
        cell = (centre + rng.randint(-spread, spread), centre + rng.randint(-spread, spread))
        if cell not in stones:
            stones.append(cell)
    return stones


def openingEvaluation(path, args, stones):
    """The evaluation of an opening for the side to move, by a one-thread search of
    --balance-turn ms; None for a forced win found at once or a failed engine."""
    engine = Engine(path, "judge")
    try:
        engine.readLine(time.monotonic() + 10)
        engine.send(f"START {args.size}")
        engine.expect("OK", time.monotonic() + 10)
        engine.send(f"INFO timeout_turn {args.balance_turn}")
        engine.send(f"INFO rule {args.rule}")
        engine.send("BOARD")
        own = 1 if len(stones) % 2 == 0 else 2  # 1: the first player's stones
        for k, (x, y) in enumerate(stones):
            engine.send(f"{x},{y},{1 if (1 if k % 2 == 0 else 2) == own else 2}")
        engine.send("DONE")
        deadline = time.monotonic() + args.balance_turn / 1000 + 10
        value = None
        while True:
            _, text = engine.readLine(deadline)
            found = re.search(r"Evaluation=(-?[0-9]+)", text)
            if found:
                value = int(found.group(1))
            if MOVE_LINE.match(text):
                return value
    except GameFailure:
        return None
    finally:
        try:
            engine.send("END")
        except GameFailure:
            pass
        engine.kill()


def balancedOpenings(rng, args, count):
    """Random openings whose side to move the engine finds neither ahead nor behind by
    more than --balance; judged --jobs at a time."""
    path = args.engine_b or args.engine
    kept = []
    while len(kept) < count:
        batch = [randomOpening(rng, args.size, args.stones) for _ in range(2 * args.jobs)]
        with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            values = list(pool.map(lambda o: openingEvaluation(path, args, o), batch))
        for opening, value in zip(batch, values):
            if value is not None and abs(value) <= args.balance and len(kept) < count:
                kept.append(opening)
    return kept


def parseOpening(text):
    """'h8i9j10' -> [(7, 7), (8, 8), (9, 9)]: letter = x from a, number = y + 1."""
    cells, k = [], 0
    while k < len(text):
        x = ord(text[k]) - ord("a")
        k += 1
        digits = ""
        while k < len(text) and text[k].isdigit():
            digits += text[k]
            k += 1
        cells.append((x, int(digits) - 1))
    return cells


class MatchGame:
    def __init__(self, index, opening, args, figures=None):
        self.index = index
        self.opening = opening
        self.args = args
        self.figures = figures
        # Games 2k and 2k + 1 share an opening; in the odd one engine A takes the other colour.
        self.aIsFirst = index % 2 == 0

    def turnOf(self, name):
        """The timeout_turn of engine A or B: --turn unless given apart."""
        own = self.args.turn_a if name == "A" else self.args.turn_b
        return own or self.args.turn

    def setUp(self, engine, threads):
        _, first = engine.readLine(time.monotonic() + 10)
        if first != READY_LINE:
            raise GameFailure(f"{engine.name}: first line {first!r}")
        engine.send(f"START {self.args.size}")
        engine.expect("OK", time.monotonic() + 10)
        engine.send(f"INFO timeout_turn {self.turnOf(engine.name)}")
        engine.send(f"INFO rule {self.args.rule}")
        engine.send(f"INFO thread_num {threads}")

    def run(self):
        """'A', 'B' or 'draw', and a note on how the game ended."""
        args = self.args
        names = ("A", "B") if self.aIsFirst else ("B", "A")
        threads = {"A": args.threads_a, "B": args.threads_b}
        paths = {"A": args.engine_a or args.engine, "B": args.engine_b or args.engine}
        engines = []
        try:
            engines = [Engine(paths[n], n) for n in names]  # [first player, second player]
            for engine in engines:
                self.setUp(engine, threads[engine.name])
            stones = {}
            order = []
            for cell in self.opening:
                stones[cell] = 1 if len(order) % 2 == 0 else -1
                order.append(cell)
            asked = [False, False]
            budgets = {n: budgetMs(self.turnOf(n), 30000000) for n in names}
            limit = args.move_limit or args.size * args.size
            while len(order) < min(limit, args.size * args.size):
                player = len(order) % 2
                engine = engines[player]
                budget = budgets[engine.name]
                seen = len(engine.transcript)
                try:
                    if not asked[player]:
                        engine.send("BOARD")
                        own = 1 if player == 0 else -1
                        for (x, y) in order:
                            engine.send(f"{x},{y},{1 if stones[(x, y)] == own else 2}")
                        sent = engine.send("DONE")
                        asked[player] = True
                    else:
                        sent = engine.send("TURN {},{}".format(*order[-1]))
                    arrived, text = engine.expect(MOVE_LINE,
                                                  sent + (budget + args.tolerance) / 1000 + 10)
                except GameFailure as failure:
                    return names[1 - player], f"{engine.name} failed: {failure}"
                elapsed = (arrived - sent) * 1000
                if self.figures is not None:
                    self.figures.add(engine.name, engine.transcript[seen:], elapsed, budget)
                x, y = (int(v) for v in text.split(","))
                if elapsed > budget + args.tolerance:
                    return names[1 - player], f"{engine.name} late: {elapsed:.0f} ms"
                if not (0 <= x < args.size and 0 <= y < args.size) or (x, y) in stones:
                    return names[1 - player], f"{engine.name} illegal move {x},{y}"
                colour = 1 if player == 0 else -1
                stones[(x, y)] = colour
                order.append((x, y))
                result = outcome(stones, args.size, args.rule, x, y, colour)
                if result == "five":
                    return names[player], f"five after {len(order)} stones"
                if result == "overline":
                    return names[1 - player], "black overline"
            return "draw", f"{len(order)} stones"
        finally:
            for engine in engines:
                try:
                    engine.send("END")
                except GameFailure:
                    pass
                engine.kill()


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--games", type=int, default=200, help="an even number of games")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=3, help="games played at the same time")
    parser.add_argument("--engine", default=DEFAULT_ENGINE, help="both engines, unless given apart")
    parser.add_argument("--engine-a")
    parser.add_argument("--engine-b")
    parser.add_argument("--threads-a", type=int, default=4)
    parser.add_argument("--threads-b", type=int, default=1)
    parser.add_argument("--turn", type=int, default=1000, help="INFO timeout_turn, ms")
    parser.add_argument("--turn-a", type=int, default=0, help="engine A's timeout_turn (0: --turn)")
    parser.add_argument("--turn-b", type=int, default=0, help="engine B's timeout_turn (0: --turn)")
    parser.add_argument("--rule", type=int, default=0, choices=(0, 1, 2, 4))
    parser.add_argument("--size", type=int, default=15)
    parser.add_argument("--stones", type=int, default=4, help="stones of a random opening")
    parser.add_argument("--openings", help="file of openings in letter-number notation")
    parser.add_argument("--balance", type=int, default=-1,
                        help="keep random openings evaluated within +-this (-1: keep all)")
    parser.add_argument("--balance-turn", type=int, default=500,
                        help="timeout_turn of the search that judges an opening, ms")
    parser.add_argument("--move-limit", type=int, default=0)
    parser.add_argument("--tolerance", type=float, default=300.0,
                        help="ms allowed beyond the budget for a reply")
    args = parser.parse_args()

    rng = random.Random(args.seed)
    pairs = (args.games + 1) // 2
    if args.openings:
        with open(args.openings) as f:
            lines = [parseOpening(line.strip()) for line in f if line.strip()]
        openings = [lines[k % len(lines)] for k in range(pairs)]
    elif args.balance >= 0:
        openings = balancedOpenings(rng, args, pairs)
    else:
        openings = [randomOpening(rng, args.size, args.stones) for _ in range(pairs)]

    print(f"match: {args.games} games, A {args.threads_a} threads, B {args.threads_b} threads, "
          f"timeout_turn {args.turn_a or args.turn}/{args.turn_b or args.turn}, rule {args.rule}, size {args.size}, {args.jobs} at a time",
          flush=True)
    score = {"A": 0, "B": 0, "draw": 0}
    lock = threading.Lock()
    figures = MoveFigures()

    def playOne(index):
        winner, note = MatchGame(index, openings[index // 2], args, figures).run()
        with lock:
            score[winner] += 1
            played = sum(score.values())
            points = score["A"] + score["draw"] / 2
            print(f"game {index}: A {'black' if index % 2 == 0 else 'white'}, winner {winner} "
                  f"({note}); A {points}/{played} = {100 * points / played:.1f}%, "
                  f"load {os.getloadavg()[0]:.1f}", flush=True)

    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        list(pool.map(playOne, range(args.games)))
    played = sum(score.values())
    points = score["A"] + score["draw"] / 2
    print(figures.summary("A"))
    print(figures.summary("B"))
    mean, half = scoreInterval(score["A"], score["B"], score["draw"])
    print(f"A: score {mean:.1f}% +- {half:.1f} (95% interval)")
    print(f"A: {score['A']} wins, {score['B']} losses, {score['draw']} draws of {played} games, "
          f"score {100 * points / max(1, played):.1f}%")
    return 0


if __name__ == "__main__":
    sys.exit(main())
