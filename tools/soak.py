#!/usr/bin/env python3
"""Soak test: complete games of the engine against itself through the protocol.

Each game starts two engine processes and drives them as a tournament manager
does: START (or RECTSTART), the INFO keys, a random short opening given by
BOARD or by TURN, then TURN after TURN with the match clock (time_left) running
down, and END to both. Rules (freestyle, exact five, Renju as rule 2 or 4),
board sizes and budgets are drawn from a seeded generator, so a failing game is
replayed with the same --seed and --first.

Checked for every game: each move is an empty cell on the board; each reply
comes within the engine's budget, max(0, min(timeout_turn, time_left / 15) -
100) ms, plus a tolerance (more for the first move of a process); the game
ends with a five by its rule, a full board or the move limit; the engines write
nothing but protocol lines and nothing at all on standard error; and each
engine exits with status 0 after END.

With --threads A-B each engine searches with a thread count drawn from A..B
(INFO thread_num), under the same time checks.

Usage: soak.py [--games N] [--seed S] [--jobs P] [--engine PATH] ...
The last line printed is "N passed, M failed"; the exit status is 1 on failure.
"""

import argparse
import collections
import os
import queue
import random
import re
import subprocess
import sys
import threading
import time
from concurrent.futures import ThreadPoolExecutor

READY_LINE = "MESSAGE Vorlix 4.0 is ready."
MOVE_LINE = re.compile(r"^(0|[1-9][0-9]*),(0|[1-9][0-9]*)$")
ABOUT_LINE = re.compile(r'^name="[^"]*", version="[^"]*", author="[^"]*", '
                        r'country="[^"]*", email="[^"]*"$')
RULES = (0, 1, 2, 4)
TIMEOUT_TURNS = (0, 50, 100, 101, 110, 150, 200, 300, 400)
MATCH_TIMES = (None, 0, 1500, 3000, 10000, 30000, 120000)
DEFAULT_ENGINE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                              "build", "pbrain-vorlix")


class GameFailure(Exception):
    pass


class Engine:
    """One engine process; a thread collects its output lines with arrival times."""

    def __init__(self, path, name):
        self.name = name
        self.proc = subprocess.Popen([path], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.lines = queue.Queue()
        self.stderr = []
        self.transcript = []
        threading.Thread(target=self._readOut, daemon=True).start()
        threading.Thread(target=self._readErr, daemon=True).start()

    def _readOut(self):
        for raw in self.proc.stdout:
            self.lines.put((time.monotonic(), raw))
        self.lines.put((time.monotonic(), None))

    def _readErr(self):
        for raw in self.proc.stderr:
            self.stderr.append(raw)

    def send(self, line):
        self.transcript.append("> " + line)
        try:
            self.proc.stdin.write((line + "\n").encode())
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError):
            raise GameFailure(f"{self.name}: cannot write {line!r}, the engine has gone")
        return time.monotonic()

    def readLine(self, deadline):
        """The next output line and its arrival time; fails at the deadline."""
        try:
            arrived, raw = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
        except queue.Empty:
            raise GameFailure(f"{self.name}: no reply (hang)")
        if raw is None:
            raise GameFailure(f"{self.name}: output ended, exit status {self.proc.wait()}")
        if not raw.endswith(b"\n"):
            raise GameFailure(f"{self.name}: line without a line end {raw!r}")
        text = raw[:-1].decode("latin-1")
        self.transcript.append("< " + text)
        if text.endswith("\r"):
            raise GameFailure(f"{self.name}: carriage return in {text!r}")
        return arrived, text

    def expect(self, want, deadline):
        """Reads up to a line `want` (a string or a pattern), passing MESSAGE lines."""
        while True:
            arrived, text = self.readLine(deadline)
            if text.startswith("MESSAGE "):
                continue
            if (want.match(text) if hasattr(want, "match") else text == want):
                return arrived, text
            raise GameFailure(f"{self.name}: unexpected line {text!r}")

    def finish(self, timeout):
        """Sends END; the engine must then close its output and exit with 0."""
        self.send("END")
        try:
            self.proc.stdin.close()
        except OSError:
            pass
        deadline = time.monotonic() + timeout
        extra = []
        while True:
            try:
                _, raw = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                self.kill()
                raise GameFailure(f"{self.name}: still running after END")
            if raw is None:
                break
            extra.append(raw)
        try:
            status = self.proc.wait(timeout=max(0.1, deadline - time.monotonic()))
        except subprocess.TimeoutExpired:
            self.kill()
            raise GameFailure(f"{self.name}: still running after END")
        if extra:
            raise GameFailure(f"{self.name}: output after END {extra[:3]!r}")
        if status != 0:
            raise GameFailure(f"{self.name}: exit status {status} after END")
        self.proc.stderr and self.proc.stderr.close()

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()


def peakResidentKiB(pid):
    """VmHWM of a running process in KiB (Linux), or None."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def budgetMs(timeoutTurn, timeLeft):
    """The engine's budget for one move: min(turn, left / 15) - 100, at least 0."""
    stored = 200 if timeoutTurn == 0 else timeoutTurn
    share = int(timeLeft / 15)  # truncation toward zero, as the engine divides
    return max(0, min(stored, share) - 100)


def lineRuns(stones, size, x, y, colour):
    """Lengths of the runs of `colour` through (x, y) in the four directions."""
    runs = []
    for dx, dy in ((1, 0), (0, 1), (1, 1), (1, -1)):
        n = 1
        for sign in (1, -1):
            cx, cy = x + sign * dx, y + sign * dy
            while 0 <= cx < size and 0 <= cy < size and stones.get((cx, cy)) == colour:
                n += 1
                cx, cy = cx + sign * dx, cy + sign * dy
        runs.append(n)
    return runs


def outcome(stones, size, rule, x, y, colour):
    """'five' when the move wins, 'overline' for a Renju overline of black, else None."""
    runs = lineRuns(stones, size, x, y, colour)
    exact = rule == 1 or (rule in (2, 4) and colour == 1)
    if any(n == 5 for n in runs) or (not exact and any(n >= 5 for n in runs)):
        return "five"
    if rule in (2, 4) and colour == 1 and any(n > 5 for n in runs):
        return "overline"
    return None


class Game:
    def __init__(self, index, seed, args):
        self.index = index
        self.seed = seed
        self.args = args
        rng = random.Random(seed * 1000003 + index)
        self.rng = rng
        self.rule = rng.choice(RULES) if args.rule is None else args.rule
        self.size = rng.randint(5, 20) if args.size is None else args.size
        self.timeoutTurn = [rng.choice(TIMEOUT_TURNS) if args.timeout_turn is None
                            else args.timeout_turn for _ in range(2)]
        self.matchTime = [rng.choice(MATCH_TIMES) if args.timeout_turn is None else None
                          for _ in range(2)]
        self.threads = [rng.randint(*args.threads) if args.threads else None for _ in range(2)]
        self.staticZero = rng.random() < 0.2
        self.rectStart = rng.random() < 0.2
        self.opening = rng.choice(("begin", "turn", "board", "board"))
        self.stones = {}  # (x, y) -> colour: 1 black (first player), -1 white
        self.order = []
        self.stats = collections.Counter()
        self.maxOverrun = -10**9
        self.maxFirstOverrun = -10**9
        self.peakMemory = []

    def describe(self):
        return (f"game {self.index} (--seed {self.seed} --first {self.index}): rule {self.rule}, "
                f"size {self.size}, timeout_turn {self.timeoutTurn}, match {self.matchTime}, "
                f"opening {self.opening}, static0 {self.staticZero}, threads {self.threads}")

    def randomOpening(self):
        """Up to six stones in alternating colours near the centre: too few for a
        five, and black has too few stones for any forbidden shape."""
        count = {"begin": 0, "turn": 1, "board": self.rng.randint(1, 6)}[self.opening]
        spread = max(1, self.size // 3)
        centre = self.size // 2
        while len(self.order) < count:
            x = min(self.size - 1, max(0, centre + self.rng.randint(-spread, spread)))
            y = min(self.size - 1, max(0, centre + self.rng.randint(-spread, spread)))
            if (x, y) not in self.stones:
                self.place(x, y)

    def place(self, x, y):
        colour = 1 if len(self.order) % 2 == 0 else -1
        self.stones[(x, y)] = colour
        self.order.append((x, y))
        return colour

    def setUp(self, engine, player):
        engine.send("ABOUT")
        engine.expect(ABOUT_LINE, time.monotonic() + 5)
        if self.rectStart:
            engine.send(f"RECTSTART {self.size},{self.size}")
        else:
            engine.send(f"START {self.size}")
        engine.expect("OK", time.monotonic() + 5)
        # After START: START turns exact five off.
        engine.send(f"INFO timeout_turn {self.timeoutTurn[player]}")
        if self.matchTime[player] is not None:
            engine.send(f"INFO timeout_match {self.matchTime[player]}")
        engine.send("INFO max_memory 83886080")
        engine.send("INFO game_type 1")
        engine.send(f"INFO rule {self.rule}")
        if self.staticZero:
            engine.send("INFO static 0")
        if self.threads[player] is not None:
            engine.send(f"INFO thread_num {self.threads[player]}")

    def run(self):
        engines = []
        try:
            engines = [Engine(self.args.engine, "black"), Engine(self.args.engine, "white")]
            for player, engine in enumerate(engines):
                _, first = engine.readLine(time.monotonic() + 10)
                if first != READY_LINE:
                    raise GameFailure(f"{engine.name}: first line {first!r}")
                self.setUp(engine, player)
            self.play(engines)
            if self.args.memory:
                self.peakMemory = [peakResidentKiB(e.proc.pid) for e in engines]
            for engine in engines:
                engine.finish(5)
            for engine in engines:
                if engine.stderr:
                    raise GameFailure(f"{engine.name}: standard error {b''.join(engine.stderr)[:300]!r}")
            return None
        except GameFailure as failure:
            tail = "\n".join(f"    {e.name} {line}" for e in engines for line in e.transcript[-8:])
            return f"{self.describe()}\n  {failure}\n{tail}"
        finally:
            for engine in engines:
                engine.kill()

    def request(self, engine, player, clock, firstRequest):
        """Asks `engine` for a move and returns it as (x, y) after the checks."""
        if self.matchTime[player] is not None:
            left = max(0, clock[player])
            engine.send(f"INFO time_left {left}")
            budget = budgetMs(self.timeoutTurn[player], left)
        else:
            budget = budgetMs(self.timeoutTurn[player], 30000000)
        own = 1 if player == 0 else -1
        if not self.order:
            sent = engine.send("BEGIN")
        elif firstRequest and not any(c == own for c in self.stones.values()) \
                and len(self.order) == 1:
            sent = engine.send("TURN {},{}".format(*self.order[-1]))
        elif firstRequest:
            engine.send("BOARD")
            for (x, y) in self.order:
                engine.send(f"{x},{y},{1 if self.stones[(x, y)] == own else 2}")
            sent = engine.send("DONE")
        else:
            sent = engine.send("TURN {},{}".format(*self.order[-1]))

        tolerance = self.args.tolerance + (self.args.first_slack if firstRequest else 0)
        arrived, text = engine.expect(MOVE_LINE, sent + (budget + tolerance) / 1000.0 + 10)
        elapsed = (arrived - sent) * 1000.0
        overrun = elapsed - budget
        if firstRequest:
            self.maxFirstOverrun = max(self.maxFirstOverrun, overrun)
        else:
            self.maxOverrun = max(self.maxOverrun, overrun)
        if elapsed > budget + tolerance:
            raise GameFailure(f"{engine.name}: reply after {elapsed:.0f} ms, budget {budget} ms")
        if self.matchTime[player] is not None:
            clock[player] -= int(elapsed)
        x, y = (int(v) for v in text.split(","))
        if not (0 <= x < self.size and 0 <= y < self.size):
            raise GameFailure(f"{engine.name}: move {x},{y} outside the board")
        if (x, y) in self.stones:
            raise GameFailure(f"{engine.name}: move {x},{y} on an occupied cell")
        self.stats["moves"] += 1
        if budget == 0:
            self.stats["zero-budget moves"] += 1
        return x, y

    def play(self, engines):
        self.randomOpening()
        clock = [m if m else 0 for m in self.matchTime]
        asked = [False, False]
        limit = self.args.move_limit or self.size * self.size
        while True:
            if len(self.order) == self.size * self.size:
                self.stats["full board"] += 1
                return
            if len(self.order) >= limit:
                self.stats["move limit"] += 1
                return
            player = len(self.order) % 2
            x, y = self.request(engines[player], player, clock, not asked[player])
            asked[player] = True
            colour = self.place(x, y)
            result = outcome(self.stones, self.size, self.rule, x, y, colour)
            if result == "five":
                self.stats["black five" if colour == 1 else "white five"] += 1
                return
            if result == "overline":
                self.stats["black overline (Renju loss)"] += 1
                return


def threadRange(text):
    low, _, high = text.partition("-")
    return int(low), int(high or low)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--games", type=int, default=100)
    parser.add_argument("--seed", type=int, default=int(time.time()) % 100000)
    parser.add_argument("--first", type=int, default=0, help="index of the first game")
    parser.add_argument("--jobs", type=int, default=6, help="games played at the same time")
    parser.add_argument("--engine", default=DEFAULT_ENGINE)
    parser.add_argument("--tolerance", type=float, default=150.0,
                        help="ms allowed beyond the budget for a reply")
    parser.add_argument("--first-slack", type=float, default=500.0,
                        help="extra ms for the first move of each process")
    parser.add_argument("--move-limit", type=int, default=0,
                        help="stones after which a game stops (0: the whole board)")
    parser.add_argument("--rule", type=int, choices=RULES, help="one rule for every game")
    parser.add_argument("--size", type=int, choices=range(5, 21), metavar="5..20",
                        help="one board size for every game")
    parser.add_argument("--timeout-turn", type=int,
                        help="one timeout_turn for every move, without a match clock")
    parser.add_argument("--threads", type=threadRange, metavar="N or A-B",
                        help="INFO thread_num for each engine, drawn from A..B")
    parser.add_argument("--memory", action="store_true",
                        help="print each engine's peak resident memory before END")
    parser.add_argument("--quiet", action="store_true", help="print failures and totals only")
    args = parser.parse_args()
    if not os.access(args.engine, os.X_OK):
        print(f"no engine at {args.engine}", file=sys.stderr)
        return 2

    print(f"soak: {args.games} games, seed {args.seed}, {args.jobs} at a time, {args.engine}",
          flush=True)
    totals = collections.Counter()
    rules = collections.Counter()
    failures = []
    maxOverrun = maxFirstOverrun = -10**9
    lock = threading.Lock()

    def playOne(index):
        nonlocal maxOverrun, maxFirstOverrun
        game = Game(index, args.seed, args)
        failure = game.run()
        with lock:
            totals.update(game.stats)
            rules[game.rule] += 1
            maxOverrun = max(maxOverrun, game.maxOverrun)
            maxFirstOverrun = max(maxFirstOverrun, game.maxFirstOverrun)
            if game.peakMemory:
                print(f"game {index}: {game.stats['moves']} moves, peak resident memory "
                      f"(KiB) black {game.peakMemory[0]}, white {game.peakMemory[1]}", flush=True)
            if failure:
                failures.append(failure)
                print("FAIL " + failure, flush=True)
            elif not args.quiet:
                done = sum(rules.values())
                if done % 50 == 0:
                    print(f"  {done} games played", flush=True)

    with ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
        list(pool.map(playOne, range(args.first, args.first + args.games)))

    print("rules: " + ", ".join(f"rule {r}: {rules[r]}" for r in sorted(rules)))
    for key in sorted(totals):
        print(f"{key}: {totals[key]}")
    if maxOverrun > -10**9:
        print(f"largest time beyond the budget (after the first move): {maxOverrun:.1f} ms")
    if maxFirstOverrun > -10**9:
        print(f"largest time beyond the budget (first move of a process): {maxFirstOverrun:.1f} ms")
    passed = args.games - len(failures)
    print(f"{passed} passed, {len(failures)} failed")
    return 0 if not failures else 1


if __name__ == "__main__":
    sys.exit(main())
