# Tarnix TileSet Viewer: install what is missing, build, test, run.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
# make fuzz: seconds per target, and where the corpora grow (ignored by git).
FUZZ_SECONDS       ?= 60
FUZZ_OUT           ?= fuzz-out
# make test: the short run on the seed corpora.
FUZZ_SMOKE_SECONDS ?= 30
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages the build and the tests need.
PACKAGES := g++ cmake ninja-build pkg-config zlib1g-dev libpng-dev qt6-base-dev \
            libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: deps configure build test test-asan fuzz-build fuzz fuzz-smoke clean

# Asks dpkg which packages are missing and installs only those, so a second run costs nothing.
deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# The sanitizer build of the tests (AddressSanitizer, UndefinedBehaviorSanitizer, leaks).
test-asan: deps
	@cmake -S . -B $(BUILD_ASAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTNX_SANITIZE=ON \
	  -DTNX_BUILD_BENCH=OFF >/dev/null
	cmake --build $(BUILD_ASAN) -j $(JOBS)
	cd $(BUILD_ASAN) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets (clang++, every library instrumented with ASan and UBSan) and the
# seed corpora the fixture writer makes for them.
fuzz-build: deps
	@cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_CXX_COMPILER=clang++ -DTNX_FUZZ=ON -DTNX_BUILD_GUI=OFF -DTNX_BUILD_BENCH=OFF >/dev/null
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzz_all

# Each target for FUZZ_SECONDS, its corpus growing in FUZZ_OUT; fails on a finding.
fuzz: fuzz-build
	fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SECONDS) $(FUZZ_OUT)

# Each target for FUZZ_SMOKE_SECONDS from the seeds alone: a regression that crashes on or
# near the seed corpus fails the tests.
fuzz-smoke: fuzz-build
	fuzz/run.sh $(BUILD_FUZZ) $(FUZZ_SMOKE_SECONDS) $(BUILD_FUZZ)/smoke --fresh

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory fuzz-smoke

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ)
