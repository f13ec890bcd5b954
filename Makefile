# Front door for the two everyday commands; CMake does the real work.
BUILD      ?= build
ASAN_BUILD ?= build-asan
WIN_BUILD  ?= build-windows
PACKAGES   ?= $(BUILD)/packages
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all build run engine packages-run packages-test packages-package test test-release \
        test-asan test-windows windows package test-package bench clean

all: build

build:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

# The board with the engine beside it (and vorlix-match, for matches from the shell); it
# prints its address and opens the page in the user's browser when there is one. Ctrl-C
# ends it and its engines.
run: packages-run
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target pbrain-vorlix vorlix-board vorlix-match
	./$(BUILD)/vorlix-board --open

# Only the engine, on the terminal: it needs nothing beyond g++ and CMake.
engine:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target pbrain-vorlix
	./$(BUILD)/pbrain-vorlix

test: packages-test test-release test-asan test-browser test-windows test-package

# The Debian packages each command needs: installed as root, named otherwise.
packages-run:
	@tools/installPackages.sh run

packages-test:
	@tools/installPackages.sh test

packages-package:
	@tools/installPackages.sh package

test-release: build
	ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

test-asan:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORLIX_SANITIZE=ON -DVORLIX_BENCH=OFF
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure --no-tests=error -j $(JOBS)

# pbrain-vorlix.exe for Windows x64, cross-compiled with MinGW-w64.
windows:
	cmake -S . -B $(WIN_BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  -DCMAKE_BUILD_TYPE=Release -DVORLIX_TESTS=OFF -DVORLIX_BENCH=OFF
	cmake --build $(WIN_BUILD) -j $(JOBS)

# The Windows executable under Wine: every command, one game per rule, and
# the protocol tests with Wine as their engine launcher.
# Skipped with a notice where the cross compiler or Wine is not installed
# (a failure in CI, where `make test` runs as root and installs both).
test-windows:
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null && \
	    { [ -x /usr/lib/wine/wine64 ] || command -v wine64 >/dev/null || command -v wine >/dev/null; }; then \
	  $(MAKE) --no-print-directory windows build && \
	  python3 tools/wineSmoke.py $(WIN_BUILD)/pbrain-vorlix.exe --games \
	    --protocol-tests $(BUILD)/tests/vorlix-protocol-tests; \
	else \
	  echo "test-windows skipped: apt-get install g++-mingw-w64-x86-64 wine wine64"; \
	  [ -z "$$CI" ]; \
	fi

# The release files in $(PACKAGES), made from the Release builds $(BUILD) and
# $(WIN_BUILD): the .deb, the Windows zip and the source tarball of HEAD
# (tools/makePackages.sh); lintian must find no error in the .deb.
package: packages-package build windows
	tools/makePackages.sh $(BUILD) $(WIN_BUILD) $(PACKAGES)
	lintian --fail-on error $(PACKAGES)/*.deb

# The release files built as above and checked: lintian, the .deb's programs run
# from a `dpkg-deb -x` folder (a protocol session, a game on the board), the
# zip's two files and its exe under Wine, the tarball's engine built in a
# temporary folder. Without the cross compiler the zip is left out with a
# notice (a failure in CI, as for test-windows).
test-package: build
	@if command -v x86_64-w64-mingw32-g++-posix >/dev/null; then \
	  $(MAKE) --no-print-directory windows && \
	  tools/makePackages.sh $(BUILD) $(WIN_BUILD) $(PACKAGES) && \
	  python3 tests/package/packagesTest.py $(PACKAGES) --jobs $(JOBS); \
	else \
	  echo "test-package: the Windows zip is skipped: apt-get install g++-mingw-w64-x86-64"; \
	  [ -z "$$CI" ] && tools/makePackages.sh $(BUILD) "" $(PACKAGES) && \
	  python3 tests/package/packagesTest.py $(PACKAGES) --jobs $(JOBS) --without-windows; \
	fi

bench: build
	./$(BUILD)/vorlix-bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WIN_BUILD)

# Robustness runs. `make fuzz FUZZ_SECONDS=600` fuzzes the command loop with
# libFuzzer (clang-14, ASan+UBSan) on FUZZ_JOBS cores; new inputs go to
# $(FUZZ_BUILD)/corpus, crashes to $(FUZZ_BUILD)/artifacts. `make tsan` runs the
# watchdog and handshake tests under ThreadSanitizer. `make soak` plays
# SOAK_GAMES self-play games through the protocol (SOAK_THREADS=2-8: each engine
# with a thread count drawn from 2..8). `make memcheck` runs a short
# session under valgrind.
FUZZ_BUILD   ?= build-libfuzzer
FUZZ_SECONDS ?= 300
FUZZ_JOBS    ?= 4
FUZZ_CXX     ?= clang++-14
SOAK_GAMES   ?= 1000
SOAK_JOBS    ?= 6
SOAK_THREADS ?=

.PHONY: fuzz tsan soak memcheck

fuzz:
	cmake -S fuzz -B $(FUZZ_BUILD) -DCMAKE_CXX_COMPILER=$(FUZZ_CXX)
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/artifacts
	./$(FUZZ_BUILD)/vorlix-fuzz -fork=$(FUZZ_JOBS) -max_total_time=$(FUZZ_SECONDS) \
	  -max_len=8192 -timeout=30 -dict=fuzz/protocol.dict -artifact_prefix=$(FUZZ_BUILD)/artifacts/ \
	  $(FUZZ_BUILD)/corpus fuzz/corpus

tsan:
	tools/tsan.sh

soak: build
	python3 tools/soak.py --games $(SOAK_GAMES) --jobs $(SOAK_JOBS) --engine $(BUILD)/pbrain-vorlix \
	  $(if $(SOAK_THREADS),--threads $(SOAK_THREADS))

memcheck: build
	tools/memcheck.sh $(BUILD)/pbrain-vorlix

# The board's page in Debian's headless Chromium (apt-get install chromium npm), driven by
# playwright-core from tests/browser/package-lock.json; never a downloaded browser.
# Leaves $(BUILD)/board-finished-game.png.
BROWSER_TESTS ?= tests/browser

.PHONY: test-browser

test-browser:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS) --target vorlix-board pbrain-vorlix vorlix-stand-in-engine
	@if [ ! -f $(BROWSER_TESTS)/node_modules/.package-lock.json ] || \
	    [ $(BROWSER_TESTS)/package-lock.json -nt $(BROWSER_TESTS)/node_modules/.package-lock.json ]; then \
	  cd $(BROWSER_TESTS) && npm ci --no-audit --no-fund; \
	fi
	cd $(BROWSER_TESTS) && BOARD_BIN=$(abspath $(BUILD))/vorlix-board \
	  ENGINE_BIN=$(abspath $(BUILD))/pbrain-vorlix SCREENSHOT_DIR=$(abspath $(BUILD)) \
	  STAND_IN_BIN=$(abspath $(BUILD))/tests/board/vorlix-stand-in-engine \
	  node --test --test-concurrency=1 *.test.js
