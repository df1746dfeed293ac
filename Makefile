# The commands a developer needs: make run, make test, make build, make bench.
BUILD := build
ASAN_BUILD := build-asan

.PHONY: all setup build run test bench clean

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

# Starts Tessaline on the demo site and prints its address.
run: build
	$(BUILD)/bin/tessaline examples/demo-site

# Every suite: C++ unit and command tests, interface unit tests, the unit tests again under
# AddressSanitizer and UndefinedBehaviorSanitizer, and the browser tests.
test: build
	cd $(BUILD) && ctest --output-on-failure -j2
	cd ui && npm test
	@[ -f $(ASAN_BUILD)/build.ninja ] || cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DTESSALINE_SANITIZE=ON -DTESSALINE_UNIT_TESTS_ONLY=ON
	ninja -C $(ASAN_BUILD) unit_tests
	cd $(ASAN_BUILD) && ctest -L unit --output-on-failure -j2
	cd e2e && npm test

bench: build
	@for bench in $(BUILD)/bench/*_bench; do echo "== $$(basename $$bench)"; $$bench || exit 1; echo; done

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) ui/dist
