#!/usr/bin/env bash
# Valgrind memcheck over one short session of every command kind: searches
# under each rule, BOARD, TAKEBACK, a spent clock. Fails on any memory error
# or definite leak. --fair-sched keeps the watchdog thread running beside the
# search; valgrind's default scheduler can starve it for seconds.
# Usage: tools/memcheck.sh [engine]   (default build/pbrain-vorlix)
set -euo pipefail
cd "$(dirname "$0")/.."
engine=${1:-build/pbrain-vorlix}

session='START 15
INFO timeout_turn 300
BEGIN
TURN 8,8
TURN 6,6
INFO rule 1
RESTART
TURN 7,7
INFO rule 4
BOARD
7,7,1
8,8,2
6,6,1
9,9,2
DONE
TURN 5,5
TAKEBACK
ABOUT
INFO time_left 0
TURN 10,10
START 5
BOARD
0,0,1
1,1,2
DONE
END'

printf '%s\n' "$session" |
  valgrind --tool=memcheck --fair-sched=yes --leak-check=full \
    --errors-for-leak-kinds=definite --error-exitcode=1 "$engine" >/dev/null
echo "memcheck: clean"
