#!/usr/bin/env python3
"""Drives the engine through pipes as a tournament manager does: every
protocol command once, one searched move, END with exit status 0, and with
--games full engine-against-engine games under each rule.

A path ending in .exe is started under Wine in a throw-away prefix (headless,
no Mono or Gecko prompts); any other path is started directly, so the same
checks run against the Linux build.

    tools/wineSmoke.py build-windows/pbrain-vorlix.exe [--games]
    tools/wineSmoke.py build/pbrain-vorlix [--games]

With --protocol-tests it also runs the protocol test binary (built for Linux)
against the given engine, through the VORLIX_ENGINE_PATH and
VORLIX_ENGINE_LAUNCHER variables that its engine launcher honours. Under Wine
one or two tests that fail are run once more and named in the result line;
a test that fails again fails the check.
"""

import argparse
import os
import queue
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

READY = "MESSAGE Vorlix 4.0 is ready."
MOVE_LINE = re.compile(r"^(\d+),(\d+)$")
SEARCH_MESSAGES = [
    re.compile(r"^MESSAGE Expected time=-?\d+ms$"),
    re.compile(r"^MESSAGE Here it is!$"),
    re.compile(r"^MESSAGE Er\.\.\.$"),
    re.compile(r"^MESSAGE Nodes=\d+, Time=-?\d+ms, speed=-?\d+, depth=(\d+-\d+|0), Evaluation=-?\d+$"),
]
ABOUT_LINE = re.compile(
    r'^name="Vorlix", version="4\.0", author="[^"]*", country="[^"]*", email="[^"]*"$')

START_TIMEOUT = 120.0  # seconds; a fresh Wine prefix takes a few
REPLY_TIMEOUT = 20.0   # seconds for a reply that needs no long search
EXIT_TIMEOUT = 20.0
MATCH_MS = 60000       # match time of each player in the games


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


class WineEnvironment:
    """A private Wine prefix that lives as long as this script."""

    def __init__(self):
        self.prefix = tempfile.mkdtemp(prefix="vorlix-wine-")
        self.loader = self.find_loader()
        self.env = dict(os.environ)
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)
        self.env.update(WINEPREFIX=self.prefix, WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=")

    @staticmethod
    def find_loader():
        for candidate in (os.environ.get("VORLIX_WINE"), "/usr/lib/wine/wine64",
                          shutil.which("wine64"), shutil.which("wine")):
            if candidate and os.access(candidate, os.X_OK):
                return candidate
        raise Failure("no Wine found: install the Debian packages wine and wine64")

    def close(self):
        server = shutil.which("wineserver") or "/usr/lib/wine/wineserver64"
        if os.access(server, os.X_OK):
            subprocess.run([server, "-k"], env=self.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=30, check=False)
        shutil.rmtree(self.prefix, ignore_errors=True)


class Engine:
    """One engine process; every output line is kept with the raw bytes."""

    def __init__(self, path, wine):
        # Started in its own folder, as a tournament manager starts it.
        path = os.path.abspath(path)
        command = [wine.loader, path] if wine else [path]
        self.started = time.monotonic()
        self.stderr = tempfile.TemporaryFile()
        self.process = subprocess.Popen(
            command, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=self.stderr,
            env=wine.env if wine else None, cwd=os.path.dirname(path))
        self.lines = queue.Queue()
        self.reader = threading.Thread(target=self.read_all, daemon=True)
        self.reader.start()

    def read_all(self):
        for raw in self.process.stdout:
            self.lines.put(raw)
        self.lines.put(None)

    def send(self, text, line_end=b"\n"):
        self.process.stdin.write(text.encode() + line_end)
        self.process.stdin.flush()

    def read_line(self, timeout=REPLY_TIMEOUT):
        try:
            raw = self.lines.get(timeout=timeout)
        except queue.Empty:
            raise Failure(f"no reply within {timeout:.0f} s")
        if raw is None:
            raise Failure("the engine closed its output")
        check(raw.endswith(b"\n") and not raw.endswith(b"\r\n"),
              f"reply not ended by a bare LF: {raw!r}")
        return raw[:-1].decode()

    def expect(self, wanted, timeout=REPLY_TIMEOUT):
        line = self.read_line(timeout)
        check(line == wanted, f"expected {wanted!r}, got {line!r}")

    def read_move(self, timeout=REPLY_TIMEOUT):
        """Reads MESSAGE lines up to the move line; returns (x, y, messages)."""
        messages = []
        while True:
            line = self.read_line(timeout)
            found = MOVE_LINE.match(line)
            if found:
                return int(found.group(1)), int(found.group(2)), messages
            check(any(p.match(line) for p in SEARCH_MESSAGES), f"unexpected line {line!r}")
            messages.append(line)

    def finish(self):
        """Sends END; the process must exit with status 0 and say nothing more."""
        self.send("END")
        self.process.stdin.close()
        try:
            status = self.process.wait(timeout=EXIT_TIMEOUT)
        except subprocess.TimeoutExpired:
            self.kill()
            raise Failure("the engine did not exit after END")
        self.reader.join(timeout=5)
        rest = []
        while not self.lines.empty():
            raw = self.lines.get()
            if raw is not None:
                rest.append(raw)
        check(not rest, f"output after END: {rest!r}")
        check(status == 0, f"exit status {status} after END")

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def error_output(self):
        self.stderr.seek(0)
        text = self.stderr.read().decode(errors="replace")
        return f"engine standard error:\n{text}" if text.strip() else ""


def start_engine(path, wine):
    engine = Engine(path, wine)
    engine.expect(READY, timeout=START_TIMEOUT)
    return engine, time.monotonic() - engine.started


def check_no_reply(engine):
    """ABOUT answers with the about line only if nothing came before it."""
    engine.send("ABOUT")
    line = engine.read_line()
    check(ABOUT_LINE.match(line), f"expected the about line, got {line!r}")


def smoke(path, wine):
    engine, startup = start_engine(path, wine)
    try:
        print(f"start-up to the ready line: {startup * 1000:.0f} ms")

        engine.send("START 4")
        engine.expect("ERROR message")
        engine.send("start 15")
        engine.expect("OK")
        for line in ["INFO timeout_turn 700", "INFO timeout_match 900000", "INFO time_left 900000",
                     "INFO max_memory 83886080", "INFO game_type 1", "INFO rule 0",
                     "INFO evaluate 7,7", "INFO folder C:\\engines", "INFO static 1",
                     "INFO no_such_key 3", "SWAP2BOARD"]:
            engine.send(line)
        check_no_reply(engine)

        engine.send("BEGIN")
        engine.expect("7,7")

        # One searched move: budget min(700, 900000 / 15) - 100 ms. The input
        # line ends with CR LF, as a Windows manager may send it.
        engine.send("TURN 8,8", line_end=b"\r\n")
        sent = time.monotonic()
        x, y, messages = engine.read_move()
        elapsed = time.monotonic() - sent
        print(f"searched move {x},{y} in {elapsed * 1000:.0f} ms: {messages}")
        check(messages[:1] == ["MESSAGE Expected time=600ms"], f"search messages {messages}")
        check(0 <= x < 15 and 0 <= y < 15 and (x, y) not in [(7, 7), (8, 8)],
              f"move {x},{y} not on an empty cell")
        check(elapsed < 0.6 + 3.0, f"the move took {elapsed:.1f} s for a 600 ms budget")

        engine.send("TAKEBACK %d,%d" % (x, y))
        engine.expect("OK")
        engine.send("TAKEBACK 8,8")
        engine.expect("OK")

        engine.send("BOARD")
        for line in ["7,7,1", "8,8,2", "8,7,1", "9,9,2"]:
            engine.send(line)
        engine.send("done")
        x, y, _ = engine.read_move()
        check((x, y) not in [(7, 7), (8, 8), (8, 7), (9, 9)] and 0 <= x < 15 and 0 <= y < 15,
              f"move {x},{y} after BOARD not on an empty cell")

        # Two own stones and none of the opponent: ERROR, then a move all the same.
        engine.send("BOARD")
        for line in ["7,7,1", "8,8,1", "DONE"]:
            engine.send(line)
        engine.expect("ERROR")
        engine.read_move()

        engine.send("RESTART", line_end=b"\r\n")
        engine.expect("OK")
        engine.send("BEGIN")
        engine.expect("7,7")

        engine.send("RECTSTART 15,20")
        engine.expect("ERROR message")
        engine.send("RECTSTART 20,20")
        engine.expect("OK")
        engine.send("BEGIN")
        engine.expect("10,10")

        engine.send("INFO rule 4")
        engine.send("START 5")
        engine.expect("OK")
        engine.send("BEGIN")
        engine.expect("2,2")
        engine.send("TURN 1,1")
        x, y, _ = engine.read_move()
        check((x, y) not in [(2, 2), (1, 1)] and 0 <= x < 5 and 0 <= y < 5,
              f"move {x},{y} on the 5 board not on an empty cell")
        check_no_reply(engine)

        engine.finish()
    except Failure:
        engine.kill()
        print(engine.error_output(), end="")
        raise


def line_runs(stones, x, y, size):
    """The lengths of the four lines of one colour through the stone at (x, y)."""
    colour = stones[(x, y)]
    runs = []
    for dx, dy in [(1, 0), (0, 1), (1, 1), (1, -1)]:
        run = 1
        for sign in (1, -1):
            cx, cy = x + sign * dx, y + sign * dy
            while 0 <= cx < size and 0 <= cy < size and stones.get((cx, cy)) == colour:
                run += 1
                cx, cy = cx + sign * dx, cy + sign * dy
        runs.append(run)
    return runs


def longest_line(stones, x, y, size):
    return max(line_runs(stones, x, y, size))


def five_made(stones, colour, x, y, size, rule):
    """True if the stone just played at (x, y) ends the game for the rule."""
    runs = line_runs(stones, x, y, size)
    longest = max(runs)
    exact = 5 in runs
    if rule == 0 or (rule in (2, 4) and colour == 2):
        return longest >= 5
    if rule == 1:
        return exact
    return exact or longest > 5  # Renju, first player: an overline is forbidden and loses


def play_game(path, wine, rule, size, timeout_turn):
    """Two engines play one game; returns (moves, result text)."""
    engines = []
    try:
        for _ in range(2):
            engine, _ = start_engine(path, wine)
            engines.append(engine)
            engine.send(f"START {size}")
            engine.expect("OK")
            for line in [f"INFO timeout_turn {timeout_turn}", f"INFO timeout_match {MATCH_MS}",
                         f"INFO rule {rule}"]:
                engine.send(line)
        budget = timeout_turn / 1000.0
        slowest = 0.0
        used_ms = [0, 0]
        stones = {}
        first, second = engines
        first.send("BEGIN")
        x, y, _ = first.read_move(timeout=budget + REPLY_TIMEOUT)
        mover = 1
        while True:
            check(0 <= x < size and 0 <= y < size and (x, y) not in stones,
                  f"move {x},{y} of player {mover} is not on an empty cell")
            stones[(x, y)] = mover
            if five_made(stones, mover, x, y, size, rule):
                result = f"player {mover} makes five"
                if rule in (2, 4) and mover == 1 and longest_line(stones, x, y, size) > 5:
                    result = "player 1 makes an overline, forbidden under Renju"
                break
            if len(stones) == size * size:
                result = "board full"
                break
            mover = 3 - mover
            engine = engines[mover - 1]
            # As a manager does, say how much of the match time is left.
            engine.send(f"INFO time_left {MATCH_MS - used_ms[mover - 1]}")
            engine.send(f"TURN {x},{y}")
            sent = time.monotonic()
            x, y, _ = engine.read_move(timeout=budget + REPLY_TIMEOUT)
            took = time.monotonic() - sent
            used_ms[mover - 1] += int(took * 1000)
            slowest = max(slowest, took)
            # A manager forfeits a move later than timeout_turn; the margin
            # only absorbs the load of a busy test machine.
            check(took < budget + 1.0, f"a move took {took:.1f} s for timeout_turn {timeout_turn} ms")
        for engine in engines:
            engine.finish()
        return len(stones), f"{result}, slowest reply {slowest * 1000:.0f} ms"
    except Failure:
        for engine in engines:
            engine.kill()
            print(engine.error_output(), end="")
        raise


def protocol_tests(binary, path, wine):
    env = dict(wine.env) if wine else dict(os.environ)
    env["VORLIX_ENGINE_PATH"] = os.path.abspath(path)
    if wine:
        env["VORLIX_ENGINE_LAUNCHER"] = wine.loader

    def runTests(*extra):
        run = subprocess.run([binary, "--gtest_brief=1", *extra], env=env,
                             stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=1800,
                             check=False)
        return run.returncode, run.stdout.decode(errors="replace")

    status, output = runTests()
    summary = [line for line in output.splitlines() if line.startswith("[  PASSED  ]")]
    if status == 0:
        return summary[-1] if summary else "passed"
    sys.stdout.write(output)
    # Under Wine a test now and then fails in the emulator's own process
    # teardown (seen: an engine that answered END and still did not exit
    # cleanly, never reproduced alone). Such a test is run once more, alone,
    # and reported; a test that fails twice fails the check.
    failed = sorted({found.group(1) for found in
                     re.finditer(r"^\[  FAILED  \] (\S+) \(", output, re.MULTILINE)})
    if not wine or not failed or len(failed) > 2:
        raise Failure(f"the protocol tests failed (status {status})")
    again, second = runTests("--gtest_filter=" + ":".join(failed))
    if again != 0:
        sys.stdout.write(second)
        raise Failure(f"the protocol tests failed twice: {', '.join(failed)}")
    return (f"{summary[-1] if summary else 'passed'}; failed once under Wine and passed when run "
            f"again: {', '.join(failed)}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("engine", help="pbrain-vorlix.exe (run under Wine) or the Linux pbrain-vorlix")
    parser.add_argument("--games", action="store_true", help="also play one game under each rule")
    parser.add_argument("--protocol-tests", metavar="BINARY",
                        help="run this protocol test binary against the engine")
    parser.add_argument("--timeout-turn", type=int, default=300, help="milliseconds per move in games")
    args = parser.parse_args()

    check(os.path.isfile(args.engine), f"no engine at {args.engine}")
    wine = WineEnvironment() if args.engine.lower().endswith(".exe") else None
    began = time.monotonic()
    checks = [("smoke: every command answered as expected", lambda: smoke(args.engine, wine))]
    if args.games:
        for rule, size in [(0, 15), (1, 15), (2, 15), (4, 20)]:
            checks.append((f"game, INFO rule {rule}, board {size}",
                           lambda rule=rule, size=size: play_game(
                               args.engine, wine, rule, size, args.timeout_turn)))
    if args.protocol_tests:
        checks.append(("protocol tests against this engine",
                       lambda: protocol_tests(args.protocol_tests, args.engine, wine)))
    passed = failed = 0
    try:
        for name, run in checks:
            try:
                outcome = run()
                detail = ""
                if isinstance(outcome, tuple):
                    detail = ": %d moves, %s" % outcome
                elif outcome:
                    detail = f": {outcome}"
                print(f"ok: {name}{detail}")
                passed += 1
            except Failure as failure:
                print(f"FAILED: {name}: {failure}")
                failed += 1
    finally:
        if wine:
            wine.close()
    print(f"total {time.monotonic() - began:.1f} s")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
