#!/usr/bin/env python3
"""Runs the same deterministic searches with two vorlix-bench binaries and
reports every search whose move, node count, evaluation or depth differ.

A change that only makes the search faster must report nothing here:
    tools/searchDiff.py /path/to/reference/vorlix-bench build/vorlix-bench --count 300

Positions are random games grown around the centre (each stone next to an
earlier one), on every board size and rule; they are drawn from --seed, so a
run can be repeated exactly.
"""
import argparse
import concurrent.futures
import os
import random
import subprocess
import sys

SIZES = (5, 7, 9, 12, 15, 15, 15, 17, 20, 20)
RULES = (0, 1, 2)  # freestyle, exact five, Renju (as vorlix-bench takes them)


def random_position(rng):
    size = rng.choice(SIZES)
    rule = rng.choice(RULES)
    stones = rng.randint(1, min(36, size * size // 2))
    centre = size // 2
    taken = {(centre, centre)}
    order = [(centre, centre)]
    while len(order) < stones:
        x, y = rng.choice(order)
        nx, ny = x + rng.randint(-2, 2), y + rng.randint(-2, 2)
        if 0 <= nx < size and 0 <= ny < size and (nx, ny) not in taken:
            taken.add((nx, ny))
            order.append((nx, ny))
    depth = rng.choice((2, 4, 4, 6, 6, 8))
    seed = rng.randint(1, 30000)
    moves = [f"{x},{y}" for x, y in order]
    return ["--rule", str(rule), "--size", str(size), "--seed", str(seed), "--depth", str(depth)] + moves


def run(binary, args):
    out = subprocess.run([binary, "search"] + args, capture_output=True, text=True, timeout=600)
    # The MESSAGE lines carry clock readings; the last line is the search's result.
    lines = out.stdout.strip().splitlines()
    return out.returncode, lines[-1] if lines else ""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("reference")
    parser.add_argument("candidate")
    parser.add_argument("--count", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
    opts = parser.parse_args()

    rng = random.Random(opts.seed)
    positions = [random_position(rng) for _ in range(opts.count)]
    differences = 0
    nodes = 0
    with concurrent.futures.ThreadPoolExecutor(opts.jobs) as pool:
        jobs = [(p, pool.submit(run, opts.reference, p), pool.submit(run, opts.candidate, p)) for p in positions]
        for args, ref, cand in jobs:
            ref, cand = ref.result(), cand.result()
            if ref != cand:
                differences += 1
                print("differs:", " ".join(args))
                print("  reference:", ref)
                print("  candidate:", cand)
            else:
                for word in ref[1].split():
                    if word.startswith("nodes="):
                        nodes += int(word[6:])
    print(f"{len(positions)} searches, {nodes} nodes, {differences} differing")
    return 1 if differences else 0


if __name__ == "__main__":
    sys.exit(main())
