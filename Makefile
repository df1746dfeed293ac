# The commands a developer needs: make run, make test, make build, make bench, make install,
# make package.
BUILD := build
ASAN_BUILD := build-asan
FUZZ_BUILD := build-fuzz
# Where make install puts Tessaline; DESTDIR (empty by default) stages it below another folder.
PREFIX ?= /usr/local

.PHONY: all setup build run test bench soak fuzz-build install package clean

all: build

# Installs whatever is missing (Debian packages, npm packages from the lock files).
setup:
	@scripts/bootstrap

# The interface (ui/dist) and the native core; the interface is copied beside the binary,
# which serves it from there.
build: setup
	cd ui && npm run --silent build
	@[ -f $(BUILD)/build.ninja ] || cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
	ninja -C $(BUILD)
	rm -rf $(BUILD)/bin/ui && cp -r ui/dist $(BUILD)/bin/ui

# The program, its interface, the launcher, the icons and the metainfo, under $(PREFIX).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The Debian package $(BUILD)/tessaline_<version>_<arch>.deb, from the program already built.
package: build
	cd $(BUILD) && cpack

# Starts Tessaline on the demo site and prints its address.
run: build
	$(BUILD)/bin/tessaline examples/demo-site

# The library again with clang, and one libFuzzer program per tests/reliability/fuzz/*_fuzz.cpp.
fuzz-build: setup
	@[ -f $(FUZZ_BUILD)/build.ninja ] || CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja \
	  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTESSALINE_FUZZ=ON
	ninja -C $(FUZZ_BUILD)

# Every suite: C++ unit and command tests (with the packaging tests, which build the Debian
# package as make package does and try it), interface unit tests, the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, a few seconds of each fuzz target, and the
# browser tests.
test: build fuzz-build
	cd $(BUILD) && ctest --output-on-failure -j2
	cd ui && npm test
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DTESSALINE_SANITIZE=ON -DTESSALINE_UNIT_TESTS_ONLY=ON
	ninja -C $(ASAN_BUILD) unit_tests
	cd $(ASAN_BUILD) && ctest -L unit --output-on-failure -j2
	scripts/run-fuzz 5
	cd e2e && npm test

# The long forms of the reliability checks: a minute of each fuzz target, a thousand kills per
# operation of the crash-consistency tests, a minute of load.
soak: build fuzz-build
	scripts/run-fuzz 60
	cd $(BUILD) && TESSALINE_CRASH_ROUNDS=1000 TESSALINE_LOAD_SECONDS=60 ctest -L reliability --output-on-failure

bench: build
	@for bench in $(BUILD)/bench/*_bench; do echo "== $$(basename $$bench)"; $$bench || exit 1; echo; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) ui/dist
