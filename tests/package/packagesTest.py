#!/usr/bin/env python3
"""Checks the release files that tools/makePackages.sh built, as a user meets them:

- the .deb: lintian reports no error (its warnings are printed), it holds the
  programs, manual pages, docs and licence where Debian expects them, and,
  extracted with dpkg-deb -x, its pbrain-vorlix answers a protocol session and
  its vorlix-board --port 0 serves the page and plays a game through the API
  against the pbrain-vorlix beside it, and its vorlix-match plays a short match
  of that engine against itself;
- the Windows zip: exactly pbrain-vorlix.exe and README.txt (CR LF, the licence
  at its end), under 8 MB, and the exe passes the Wine smoke test when Wine is
  installed;
- the source tarball: one top folder vorlix-VERSION/, whose engine configures
  and builds in a temporary folder.

    tests/package/packagesTest.py build/packages [--jobs N] [--without-windows]
"""

import argparse
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tarfile
import tempfile
import time
import urllib.error
import urllib.request
import zipfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_SMOKE = os.path.join(ROOT, "tools", "wineSmoke.py")
ZIP_LIMIT = 8 * 1024 * 1024  # Gomocup's limit for an entry
GAME_SECONDS = 120           # a game at 200 ms a move takes a few seconds


class Failure(Exception):
    pass


def check(condition, what):
    if not condition:
        raise Failure(what)


def run(command, timeout, **kwargs):
    result = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, timeout=timeout, **kwargs)
    return result.returncode, result.stdout


def project_version():
    with open(os.path.join(ROOT, "CMakeLists.txt")) as f:
        found = re.search(r"^project\(Vorlix VERSION (\d+\.\d+\.\d+)", f.read(), re.M)
    check(found, "no project(Vorlix VERSION x.y.z) line in CMakeLists.txt")
    return found.group(1)


def wine_installed():
    return any(c and os.access(c, os.X_OK) for c in (
        "/usr/lib/wine/wine64", shutil.which("wine64"), shutil.which("wine")))


# --- The Debian package ----------------------------------------------------------------

def check_lintian(deb):
    status, output = run(["lintian", "--fail-on", "error", "--display-info", deb], timeout=300)
    for line in output.splitlines():
        if re.match(r"^[EWI]: ", line):
            print(f"  lintian {line}")
    check(status == 0 and not re.search(r"^E: ", output, re.M),
          f"lintian reports errors (status {status})")


def check_deb_fields(deb):
    status, output = run(["dpkg-deb", "--field", deb, "Package", "Version", "Depends"], 60)
    check(status == 0, f"dpkg-deb --field: {output}")
    fields = dict(line.split(": ", 1) for line in output.splitlines() if ": " in line)
    check(fields.get("Package") == "vorlix", f"Package {fields.get('Package')!r}")
    depends = fields.get("Depends", "")
    for library in ("libc6", "libstdc++6", "libcpp-httplib"):
        check(library in depends, f"Depends lacks {library}: {depends!r}")
    return fields


def check_deb_tree(tree, version):
    for path in ["usr/bin/pbrain-vorlix", "usr/bin/vorlix-board", "usr/bin/vorlix-match",
                 "usr/share/man/man1/pbrain-vorlix.1.gz", "usr/share/man/man1/vorlix-board.1.gz",
                 "usr/share/man/man1/vorlix-match.1.gz",
                 "usr/share/doc/vorlix/README.md", "usr/share/doc/vorlix/copyright",
                 "usr/share/doc/vorlix/changelog.gz", "usr/share/doc/vorlix/docs/engine.md"]:
        check(os.path.isfile(os.path.join(tree, path)), f"the .deb has no {path}")
    with open(os.path.join(tree, "usr/share/doc/vorlix/copyright")) as f:
        check("Copyright (c) 2026 the Vorlix developers" in f.read(), "copyright lacks the licence")
    for program in ("pbrain-vorlix", "vorlix-board", "vorlix-match"):
        status, output = run([os.path.join(tree, "usr/bin", program), "--version"], 30)
        check(status == 0 and output == f"{program} {version}\n",
              f"{program} --version: {output!r} (status {status})")
        status, page = run(["man", "-l", "-P", "cat",
                            os.path.join(tree, f"usr/share/man/man1/{program}.1.gz")], 60,
                           env=dict(os.environ, MANWIDTH="80"))
        check(status == 0 and version in page, f"man page of {program}: status {status}")


def check_engine_session(tree):
    engine = os.path.join(tree, "usr/bin/pbrain-vorlix")
    status, output = run([sys.executable, WINE_SMOKE, engine], timeout=120)
    check(status == 0, "the packaged engine fails the smoke test:\n" + output)


class Board:
    """The packaged vorlix-board on a free port, talked to through its JSON API."""

    def __init__(self, program):
        self.process = subprocess.Popen([program, "--port", "0"], stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        first = self.process.stdout.readline()
        found = re.match(r"^Vorlix board on (http://\S+)$", first)
        if not found:
            self.stop()
            raise Failure(f"the board's first line is {first!r}")
        self.address = found.group(1)

    def request(self, method, path, body=None):
        data = None if body is None else json.dumps(body).encode()
        request = urllib.request.Request(self.address + path, data=data, method=method)
        try:
            with urllib.request.urlopen(request, timeout=30) as answer:
                return answer.status, answer.headers.get("Content-Type", ""), answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers.get("Content-Type", ""), error.read()

    def json(self, method, path, body=None, expected=200):
        status, _, content = self.request(method, path, body)
        check(status == expected, f"{method} {path}: {status} {content[:200]!r}")
        return json.loads(content) if content else None

    def engine_executables(self):
        """The executables of the board's child processes."""
        found = []
        for pid in filter(str.isdigit, os.listdir("/proc")):
            try:
                with open(f"/proc/{pid}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
                if parent == self.process.pid:
                    found.append(os.readlink(f"/proc/{pid}/exe"))
            except (OSError, ValueError, IndexError):
                pass
        return found

    def stop(self):
        """SIGTERM ends the board and its engines; it must exit with status 0."""
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
        try:
            return self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


def check_match(tree):
    """Two games of the packaged engine against itself through the packaged vorlix-match."""
    engine = os.path.join(tree, "usr/bin/pbrain-vorlix")
    with tempfile.TemporaryDirectory(prefix="vorlix-match-") as folder:
        summary = os.path.join(folder, "summary.json")
        status, output = run([os.path.join(tree, "usr/bin/vorlix-match"),
                              "-engine", f"cmd={engine}", "name=first",
                              "-engine", f"cmd={engine}", "name=second",
                              "-each", "tc=0/0.2", "-games", "2", "-repeat", "-json", summary],
                             120, cwd=folder)
        check(status == 0, f"vorlix-match exited with status {status}:\n{output}")
        check(re.search(r"^Score of first vs second: \d+ - \d+ - \d+ \[\d\.\d{3}\] 2$",
                        output, re.MULTILINE) is not None, f"no Score line in:\n{output}")
        with open(summary) as f:
            games = json.load(f)["games"]
        check(len(games) == 2, f"the summary holds {len(games)} games, not 2")


def check_board_game(tree):
    """A person (playing the first free cell along the edge rows) against the packaged
    engine, 200 ms a move, until the game is over."""
    board = Board(os.path.join(tree, "usr/bin/vorlix-board"))
    try:
        status, kind, page = board.request("GET", "/")
        check(status == 200 and kind.startswith("text/html") and b"<html" in page.lower(),
              f"GET /: {status} {kind}")
        check(board.json("GET", "/api/engines")["engines"] == ["vorlix"], "the engine list")
        game = board.json("POST", "/api/games", {"size": 15, "rule": "freestyle", "turnMs": 200,
                                                 "black": "person", "white": "vorlix"}, 201)
        path = f"/api/games/{game['id']}"
        cells = [(x, y) for y in (0, 14, 1, 13) for x in range(15)]
        engine_seen = False
        deadline = time.monotonic() + GAME_SECONDS
        while game["status"] == "playing":
            check(time.monotonic() < deadline, f"no end after {GAME_SECONDS} s: {game['moves']}")
            if game["thinking"] == "white" and not engine_seen:
                executables = board.engine_executables()
                check(executables == [os.path.join(tree, "usr/bin/pbrain-vorlix")],
                      f"the board's engine is {executables}, not the one beside it")
                engine_seen = True
            if game["toMove"] == "black":
                taken = {tuple(m) for m in game["moves"]}
                x, y = next(c for c in cells if c not in taken)
                game = board.json("POST", f"{path}/moves", {"x": x, "y": y})
            else:
                time.sleep(0.02)
                game = board.json("GET", path)
        check(game["winner"] in ("black", "white", "draw") and game["reason"],
              f"the game ended without a result: {game['winner']!r} {game['reason']!r}")
        check(len(game["moves"]) >= 9 and engine_seen, f"too short a game: {game['moves']}")
        check(any(r["side"] == "white" for r in game["reports"]), "no report of the engine")
        board.json("DELETE", path, expected=204)
        result = f"{len(game['moves'])} moves, {game['reason']}"
    finally:
        exit_status = board.stop()
    check(exit_status == 0, f"the board exited with status {exit_status} after SIGTERM")
    return result


# --- The Windows zip ---------------------------------------------------------------------

def check_zip(path, work):
    check(os.path.getsize(path) < ZIP_LIMIT, f"{os.path.getsize(path)} bytes, over 8 MB")
    with zipfile.ZipFile(path) as z:
        names = sorted(z.namelist())
        check(names == ["README.txt", "pbrain-vorlix.exe"], f"the zip holds {names}")
        z.extractall(work)
    with open(os.path.join(work, "README.txt"), "rb") as f:
        text = f.read()
    check(text.endswith(b"\r\n") and text.count(b"\n") == text.count(b"\r\n"),
          "README.txt has lines not ended by CR LF")
    with open(os.path.join(ROOT, "LICENSE"), "rb") as f:
        licence = f.read().replace(b"\n", b"\r\n")
    check(text.endswith(licence), "README.txt does not end with the licence")
    check(b"thread_num" in text and b"INFO rule" in text, "README.txt lacks the INFO keys")
    with open(os.path.join(work, "pbrain-vorlix.exe"), "rb") as f:
        check(f.read(2) == b"MZ", "pbrain-vorlix.exe is not a Windows executable")
    objdump = shutil.which("x86_64-w64-mingw32-objdump")
    if objdump:
        status, output = run([objdump, "-p", os.path.join(work, "pbrain-vorlix.exe")], 60)
        dlls = set(re.findall(r"DLL Name: (\S+)", output))
        for dll in dlls:
            check(not re.match(r"(?i)lib(stdc\+\+|gcc|winpthread)", dll),
                  f"pbrain-vorlix.exe needs {dll}: not the static build")
    return f"{os.path.getsize(path)} bytes"


def check_zip_exe_under_wine(work):
    status, output = run([sys.executable, WINE_SMOKE, os.path.join(work, "pbrain-vorlix.exe")],
                         timeout=600)
    check(status == 0, "the zip's exe fails the Wine smoke test:\n" + output)


# --- The source tarball ------------------------------------------------------------------

def check_tarball(path, version, work, jobs):
    top = f"vorlix-{version}"
    with tarfile.open(path) as t:
        names = t.getnames()
        outside = [n for n in names if n != top and not n.startswith(top + "/")]
        check(not outside, f"entries outside {top}/: {outside[:5]}")
        for needed in ("CMakeLists.txt", "LICENSE", "CHANGELOG.md", "README.md"):
            check(f"{top}/{needed}" in names, f"the tarball has no {needed}")
        check(not any("/build/" in n or n.endswith("/build") for n in names),
              "the tarball holds a build folder")
        t.extractall(work)
    source = os.path.join(work, top)
    build = os.path.join(work, "build")
    status, output = run(["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=Release",
                          "-DVORLIX_TESTS=OFF", "-DVORLIX_BENCH=OFF"], 300)
    check(status == 0, "cmake configure of the tarball failed:\n" + output[-3000:])
    status, output = run(["cmake", "--build", build, "-j", str(jobs), "--target",
                          "pbrain-vorlix"], 900)
    check(status == 0, "the tarball's engine does not build:\n" + output[-3000:])
    status, output = run([os.path.join(build, "pbrain-vorlix"), "--version"], 30)
    check(output == f"pbrain-vorlix {version}\n", f"the built engine says {output!r}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("packages", help="the folder makePackages.sh wrote")
    parser.add_argument("--jobs", type=int, default=2, help="build jobs for the tarball")
    parser.add_argument("--without-windows", action="store_true",
                        help="no Windows build here: the zip is not expected")
    args = parser.parse_args()

    version = project_version()
    deb = os.path.join(args.packages, f"vorlix_{version}-1_amd64.deb")
    zip_path = os.path.join(args.packages, f"pbrain-vorlix-{version}-windows-x64.zip")
    tarball = os.path.join(args.packages, f"vorlix-{version}.tar.gz")
    work = tempfile.mkdtemp(prefix="vorlix-packages-")
    tree = os.path.join(work, "deb")

    def extract():
        check(os.path.isfile(deb), f"no {deb}")
        status, output = run(["dpkg-deb", "-x", deb, tree], 60)
        check(status == 0, f"dpkg-deb -x: {output}")
        check_deb_fields(deb)
        check_deb_tree(tree, version)

    checks = [("the .deb is lintian clean of errors", lambda: check_lintian(deb)),
              ("the .deb's fields and files (dpkg-deb -x)", extract),
              ("the packaged engine answers a protocol session", lambda: check_engine_session(tree)),
              ("the packaged board plays a game against the packaged engine",
               lambda: check_board_game(tree)),
              ("the packaged runner plays a match of the packaged engine against itself",
               lambda: check_match(tree))]
    if args.without_windows:
        print("skipped: the Windows zip (no Windows build)")
    else:
        zip_work = os.path.join(work, "zip")
        checks.append(("the zip holds the exe and README.txt", lambda: (
            check(os.path.isfile(zip_path), f"no {zip_path}"), check_zip(zip_path, zip_work))[1]))
        if wine_installed():
            checks.append(("the zip's exe passes the Wine smoke test",
                           lambda: check_zip_exe_under_wine(zip_work)))
        else:
            print("skipped: the zip's exe under Wine (apt-get install wine wine64)")
    checks.append(("the source tarball builds the engine", lambda: (
        check(os.path.isfile(tarball), f"no {tarball}"),
        check_tarball(tarball, version, os.path.join(work, "source"), args.jobs))[1]))

    began = time.monotonic()
    passed = failed = 0
    try:
        for name, check_one in checks:
            try:
                detail = check_one()
                print(f"ok: {name}" + (f": {detail}" if detail else ""))
                passed += 1
            except (Failure, subprocess.TimeoutExpired, OSError) as failure:
                print(f"FAILED: {name}: {failure}")
                failed += 1
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"total {time.monotonic() - began:.1f} s")
    print(f"{passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
