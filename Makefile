# The commands a developer needs: make run, make test, make build, make bench, make install,
# make package.
BUILD := build
ASAN_BUILD := build-asan
TSAN_BUILD := build-tsan
# Where make install puts Tessaline; DESTDIR (empty by default) stages it below another folder.
PREFIX ?= /usr/local

.PHONY: all setup build run check test bench bench-ui soak sanitizer-builds asan-build tsan-build install package clean

all: build

# Installs whatever is missing (Debian packages, npm packages from the lock files).
setup:
	@scripts/bootstrap

# The interface (ui/dist) and the native core; the build compiles the interface into the binary,
# which serves it from memory. The C++ unit tests are built in the sanitizer builds only.
build: setup
	cd ui && npm run --silent build
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DTESSALINE_UNIT_TESTS=OFF
	ninja -C $(BUILD)

# The program (its interface inside), the launcher, the icons and the metainfo, under $(PREFIX).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The Debian package $(BUILD)/tessaline_<version>_<arch>.deb, from the program already built.
package: build
	cd $(BUILD) && cpack

# Starts Tessaline on the demo site and prints its address.
run: build
	$(BUILD)/bin/tessaline examples/demo-site

# The program and its unit and command tests twice more, for the sanitizers (neither has the
# desktop window). asan-build: clang with AddressSanitizer and UndefinedBehaviorSanitizer, with
# libFuzzer's coverage and one fuzz program per tests/reliability/fuzz/*_fuzz.cpp. tsan-build:
# ThreadSanitizer, with the unit tests of the code that runs threads (ctest label threads).
sanitizer-builds: asan-build tsan-build

asan-build: build
	@[ -f $(ASAN_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(ASAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_SANITIZE=ON -DTESSALINE_DESKTOP=OFF
	ninja -C $(ASAN_BUILD)

tsan-build: build
	@[ -f $(TSAN_BUILD)/build.ninja ] || cmake -S . -B $(TSAN_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=Debug -DTESSALINE_THREAD_SANITIZER=ON -DTESSALINE_DESKTOP=OFF
	ninja -C $(TSAN_BUILD)

# Every suite: the command, packaging, reliability and desktop tests (the packaging tests build
# the Debian package as make package does and try it), the interface unit tests, the C++ unit
# and command tests under AddressSanitizer with UndefinedBehaviorSanitizer and again under
# ThreadSanitizer, a few seconds of each fuzz target, and the browser tests. The demo-site
# preview test and the RealAstro tests run in the plain build only (they exercise npm and Astro,
# not our threads), and
# the image tests not under ThreadSanitizer (libvips' own threads crawl there).
test: build sanitizer-builds
	scripts/check-includes
	cd $(BUILD) && ctest --output-on-failure -j2
	cd ui && npm run --silent lint && npm test
	scripts/run-sanitized-tests $(ASAN_BUILD) -L 'unit|command' -E 'DemoSite|RealAstro' --output-on-failure -j2
	scripts/run-sanitized-tests $(TSAN_BUILD) -L threads -E 'DemoSite|RealAstro|Image' --output-on-failure -j2
	scripts/run-fuzz 5
	cd e2e && npm test

# The day-to-day loop, a few minutes on a warm tree: the include layers, the unit tests in a
# plain debug build of their own (build-check), and the interface's type check, lint and unit
# tests. No browser, no sanitizer, no command tests: make test stays the full gate.
CHECK_BUILD := build-check
check: setup
	scripts/check-includes
	@[ -f $(CHECK_BUILD)/build.ninja ] || cmake -S . -B $(CHECK_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DTESSALINE_DESKTOP=OFF
	ninja -C $(CHECK_BUILD) unit_tests thread_unit_tests
	cd $(CHECK_BUILD) && ctest -L unit --output-on-failure -j2
	cd ui && npx tsc --noEmit -p . && npm run --silent lint && npm test

# The long forms of the reliability checks: a minute of each fuzz target, a thousand kills per
# operation of the crash-consistency tests, a minute of load (its calls, memory and descriptors
# are in the verbose output).
soak: build asan-build
	scripts/run-fuzz 60
	cd $(BUILD) && TESSALINE_CRASH_ROUNDS=1000 TESSALINE_LOAD_SECONDS=60 ctest -L reliability -V

bench: build
	@for bench in $(BUILD)/bench/*_bench; do echo "== $$(basename $$bench)"; $$bench || exit 1; echo; done

# The interface at scale in Debian's Chromium against the real binary (bench/ui/browser.mjs;
# BENCH_UI_RUNS sets the runs per figure, BENCH_UI_VERBOSE=1 lists the first screen's scripts), then the
# desktop window's start-up and memory (bench/ui/window.mjs) when it is there.
bench-ui: build
	node bench/ui/browser.mjs
	@if [ -f bench/ui/window.mjs ]; then node bench/ui/window.mjs; fi

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD) ui/dist
