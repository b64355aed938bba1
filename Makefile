# Tarnix TileSet Viewer: install what is missing, build, test, run.
BUILD      ?= build
BUILD_ASAN ?= build-asan
BUILD_FUZZ ?= build-fuzz
BUILD_TSAN ?= build-tsan
BUILD_WINDOWS ?= build-windows
# make fuzz: seconds per target, and where the corpora grow (ignored by git).
FUZZ_SECONDS       ?= 60
FUZZ_OUT           ?= fuzz-out
# make test: the short run on the seed corpora.
FUZZ_SMOKE_SECONDS ?= 30
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)

# Debian packages. What building and running the viewer and the tools needs: make run,
# make sample and make install install only these, so a first run waits for no test tools.
RUN_PACKAGES  := g++ cmake ninja-build pkg-config zlib1g-dev libpng-dev libdeflate-dev qt6-base-dev libxcb1-dev \
                 fonts-dejavu-core
# make deb besides: dpkg-shlibdeps works out the package's library dependencies.
DEB_PACKAGES  := dpkg-dev
# The tests, the benchmarks and the fuzzing besides: make build, make test, make bench and
# make fuzz install everything.
TEST_PACKAGES := libgtest-dev libgmock-dev libbenchmark-dev \
                 desktop-file-utils libxml2-utils shared-mime-info libglib2.0-bin \
                 clang libclang-rt-14-dev xvfb openbox xdotool xclip x11-utils groff-base man-db tumbler lintian $(DEB_PACKAGES)
PACKAGES      := $(RUN_PACKAGES) $(TEST_PACKAGES)

# The Windows edition besides: the mingw-w64 cross compiler (its -posix thread variant), zlib
# built for it, GoogleTest's sources, wine to run the programs and tests, dpkg-dev to unpack
# the Debian sources of libpng and libdeflate, zip for the package; Xvfb, openbox and xdotool
# for the window test under wine.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 \
            mingw-w64-x86-64-dev libz-mingw-w64-dev googletest wine wine64 dpkg-dev zip xvfb xauth openbox xdotool

SUDO := $(if $(filter 0,$(shell id -u)),,sudo)

.PHONY: deps deps-run deps-deb deps-windows windows windows-configure test-windows configure configure-run build build-run deb test test-asan test-tsan fuzz-build fuzz fuzz-smoke bench sample run install uninstall clean

# Asks dpkg which of the packages $(1) are missing and installs only those, so a second
# run costs nothing.
define install_missing
@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update && DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))
deps-run:
	$(call install_missing,$(RUN_PACKAGES))
deps-deb:
	$(call install_missing,$(RUN_PACKAGES) $(DEB_PACKAGES))
deps-windows:
	$(call install_missing,$(WINDOWS_PACKAGES))

# Everything: the viewer, the tools, the tests and the benchmarks.
configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTNX_BUILD_GUI=ON \
	  -DTNX_BUILD_TESTS=ON -DTNX_BUILD_BENCH=ON >/dev/null

# The viewer and the tools alone, for make run, make sample, make install and make deb. A
# build folder made here leaves the tests and the benchmarks out (so their libraries need
# not be installed); one that make build or make test made keeps them.
configure-run: deps-run
	@if [ -f $(BUILD)/CMakeCache.txt ]; then set --; else set -- -DTNX_BUILD_TESTS=OFF -DTNX_BUILD_BENCH=OFF; fi; \
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTNX_BUILD_GUI=ON "$$@" >/dev/null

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

# ThreadSanitizer on the tests of the code that draws on two threads: the loader, the
# drawing, the hostile files and the exporter.
TSAN_TESTS := test_tileset_loader test_renderer test_hostile test_exporter
test-tsan: deps
	@cmake -S . -B $(BUILD_TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTNX_TSAN=ON \
	  -DTNX_BUILD_GUI=OFF -DTNX_BUILD_BENCH=OFF >/dev/null
	cmake --build $(BUILD_TSAN) -j $(JOBS) --target $(TSAN_TESTS)
	cd $(BUILD_TSAN) && TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
	  ctest --output-on-failure -j $(JOBS) -R '^(Loader|Renderer|Hostile|Exporter)'

# The libFuzzer targets (clang++, every library instrumented with ASan and UBSan) and the
# seed corpora the tileset writer makes for them.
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
	$(MAKE) --no-print-directory test-tsan
	$(MAKE) --no-print-directory fuzz-smoke
	$(MAKE) --no-print-directory test-windows

# The Windows edition, cross-built with mingw-w64: libdeflate and libpng from Debian's source
# packages and GoogleTest from Debian's googletest sources, built once into
# $(BUILD_WINDOWS)/third-party, then the programs, statically linked.
WINDOWS_TOOLCHAIN := $(CURDIR)/cmake/mingw-w64-x86_64.cmake
WINDOWS_PREFIX    := $(abspath $(BUILD_WINDOWS))/third-party/prefix
windows-configure: deps-windows
	@sh cmake/windows-libraries.sh $(BUILD_WINDOWS)/third-party $(WINDOWS_PREFIX) $(WINDOWS_TOOLCHAIN)
	@cmake -S . -B $(BUILD_WINDOWS) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$(WINDOWS_TOOLCHAIN) \
	  -DTNX_WINDOWS_PREFIX=$(WINDOWS_PREFIX) -DTNX_LINUX_BUILD=$(abspath $(BUILD)) >/dev/null

# make windows: the programs and README-Windows.txt in one folder, packed as
# $(BUILD_WINDOWS)/TarnixTileSetViewer-VERSION-windows.zip (VERSION: the project's, as in
# CMakeLists.txt).
windows: windows-configure
	cmake --build $(BUILD_WINDOWS) -j $(JOBS) --target tileset-export tileset-import tileset-diff tileset-sample TileSetViewer
	@sh cmake/windows-package.sh $(BUILD_WINDOWS) $(CURDIR)

# The tests built as Windows programs and run under wine, in a wine prefix inside the build
# folder, and the Windows exporter's output compared byte for byte with the Linux one's.
# wine's first start leaves services behind that hold its output open: they are started
# here with all output to /dev/null, never inside a pipe.
test-windows: build windows
	cmake --build $(BUILD_WINDOWS) -j $(JOBS)
	@export WINEPREFIX=$(abspath $(BUILD_WINDOWS))/wine WINEDEBUG=-all; \
	wineserver -p >/dev/null 2>&1; wine cmd /c exit >/dev/null 2>&1 </dev/null; \
	cd $(BUILD_WINDOWS) && ctest --output-on-failure -j $(JOBS); status=$$?; \
	wineserver -k >/dev/null 2>&1; exit $$status

# The speed benchmarks on the optimised build: the open and the exporter (tnx_bench), then
# the paint of the viewer's pane (tnx_bench_paint; PAINT_ARGS for its own flags), then the
# thumbnailer's process on a full set, then the viewer's first frame against a plain window's
# and the cold open (tnx_bench_firstframe, on an Xvfb of its own; FIRSTFRAME_ARGS).
bench: configure
	cmake --build $(BUILD) -j $(JOBS) --target tnx_bench tnx_bench_paint tileset-thumbnailer tileset-sample \
	  tnx_bench_firstframe
	$(BUILD)/bench/tnx_bench $(ARGS)
	$(BUILD)/bench/tnx_bench_paint $(PAINT_ARGS)
	bench/thumbnailer.sh $(BUILD)
	$(BUILD)/bench/tnx_bench_firstframe $(FIRSTFRAME_ARGS)

# make run [FILE=path]: the viewer on FILE, or on the generated sample. Without a display
# the same window is rendered offscreen to $(SCREENSHOT) instead. FILE reaches the shell
# through the environment, never pasted into the command.
SAMPLE     := $(BUILD)/sample.tnx
VIEWER     := $(BUILD)/app/TileSetViewer
SCREENSHOT := $(BUILD)/screenshot.png

# What make run builds: the viewer and the sample generator, not the tests.
RUN_TARGETS := TileSetViewer tileset-sample

build-run: configure-run
	cmake --build $(BUILD) -j $(JOBS) --target $(RUN_TARGETS)

run: build-run $(if $(FILE),,$(SAMPLE))
	@file="$${FILE:-$(SAMPLE)}"; \
	if [ ! -f "$$file" ]; then echo "make run: no such file: $$file" >&2; exit 1; fi; \
	case "$$file" in -*) file="./$$file";; esac; \
	if [ -n "$$DISPLAY$$WAYLAND_DISPLAY" ]; then \
	  "$(VIEWER)" -- "$$file"; \
	else \
	  QT_QPA_PLATFORM=offscreen "$(VIEWER)" --screenshot "$(SCREENSHOT)" -- "$$file" && \
	  echo "No display: the viewer's window on $$file was rendered to $(SCREENSHOT)"; \
	fi

# A sample tileset of 300 tiles made by our own generator: what make run shows when no FILE
# is given.
sample: $(SAMPLE)
$(SAMPLE): build-run
	$(BUILD)/tools/tileset-sample $@

# make install [PREFIX=dir]: the programs, the desktop entry, the MIME type and the icons
# under PREFIX (default /usr/local; ~/.local for one user), then the desktop's caches there
# refreshed. With DESTDIR (packaging) the files go under DESTDIR and no cache is touched.
# make uninstall [PREFIX=dir] removes exactly the files the last install from $(BUILD)
# wrote, as $(BUILD)/install_manifest.txt lists them, provided they lie under PREFIX.
PREFIX   ?= /usr/local
INSTROOT := $(DESTDIR)$(abspath $(PREFIX))

# Builds only the programs it installs, not the tests.
INSTALLED_TARGETS := TileSetViewer tileset-export tileset-import tileset-diff tileset-sample tileset-thumbnailer

install: configure-run
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	cmake --install $(BUILD) --prefix "$(abspath $(PREFIX))"
	@if [ -z "$(DESTDIR)" ]; then desktop/refresh-caches.sh "$(INSTROOT)/share"; fi

# make deb: the same files as a Debian package under /usr, written to
# $(BUILD)/tarnix-tileset-viewer_VERSION_ARCH.deb; install it with apt install ./FILE.deb.
deb: deps-deb configure-run
	cmake --build $(BUILD) -j $(JOBS) --target $(INSTALLED_TARGETS)
	cd $(BUILD) && cpack -G DEB

uninstall:
	desktop/uninstall.sh "$(BUILD)/install_manifest.txt" "$(INSTROOT)"
	@if [ -z "$(DESTDIR)" ]; then desktop/refresh-caches.sh "$(INSTROOT)/share"; fi

clean:
	rm -rf $(BUILD) $(BUILD_ASAN) $(BUILD_FUZZ) $(BUILD_TSAN) $(BUILD_WINDOWS)
