#!/usr/bin/env bash
# ThreadSanitizer over the tests that run threads beside the search: the
# watchdog itself, the move request's handshake, the in-process command loop,
# the input reader thread and its queue, the threaded searches and the table's
# concurrent slots, the protocol tests, whose engine process is built with the
# same sanitizer (its reader thread, STOP during a search, held lines and the
# realtime lines among them), twenty self-play games of that engine and eight
# more with four search threads each.
# Usage: tools/tsan.sh [build-dir]   (default build-tsan)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-tsan}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-fsanitize=thread -fno-omit-frame-pointer" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread" >/dev/null
cmake --build "$build" -j "$jobs" --target vorlix-tests vorlix-protocol-tests pbrain-vorlix

# Reports of every process (the engine children too) land in one directory;
# any report fails the run, even one that did not change a test's outcome.
reports="$PWD/$build/tsan-reports"
rm -rf "$reports"
mkdir -p "$reports"
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 log_path=$reports/report"

status=0
"$build/tests/vorlix-tests" --gtest_filter='SearchControlTest.*:MoveRequest.*:CommandLoop.*:InputReaderTest.*:ThreadedDriver.*:SearchThreads.*:TranspositionTest.Concurrent*' \
  || status=1
"$build/tests/vorlix-protocol-tests" || status=1
python3 tools/soak.py --games 20 --jobs 4 --seed 9 --tolerance 1000 --first-slack 3000 --quiet \
  --engine "$build/pbrain-vorlix" || status=1
python3 tools/soak.py --games 8 --jobs 2 --seed 10 --threads 4 --tolerance 1000 --first-slack 3000 \
  --quiet --engine "$build/pbrain-vorlix" || status=1

if compgen -G "$reports/report*" >/dev/null; then
  cat "$reports"/report*
  status=1
fi
if [ $status -eq 0 ]; then
  echo "tsan: clean"
else
  echo "tsan: FAILED"
fi
exit $status
