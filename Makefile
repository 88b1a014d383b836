# Skyvane's two commands and their helpers. `make run` plays, `make test` checks everything headless.
BUILD      ?= build
BUILD_TYPE ?= Release
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

# Headless runs: a private X server with Mesa's software renderer, and no sound card needed. The
# server must not reset when its last client leaves: a test connecting during the reset has its
# socket closed under it and dies of SIGPIPE.
HEADLESS = xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp -noreset" env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1

.PHONY: all deps configure build run package test test-unit test-asan memcheck fuzz bench bench-plot screenshots soak soak-burst clean pilot-table

all: build

deps:
	@./tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/run && ../skyvane

# The Debian package, build/skyvane_<version>_<arch>.deb (CPack; packaging/).
package: build
	cd $(BUILD) && cpack -G DEB

test: build
	cd $(BUILD) && $(HEADLESS) ctest --output-on-failure -j 2 --timeout 900
	@$(MAKE) --no-print-directory fuzz-smoke

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer; the first report ends
# the process with a stack. Leaks are checked in every process, the game's included, less the system
# libraries' own (tools/sanitizers/lsan.supp). Mesa's driver is preloaded to stay resident: unloaded
# at XCloseDisplay, everything it keeps in its own globals would show as leaks of an unknown module.
# Mesa keeps pointers at 4-byte offsets in display lists, hence use_unaligned.
MESA_DRIVER ?= $(firstword $(wildcard /usr/lib/*/dri/swrast_dri.so))
SANITIZER_ENV = \
  ASAN_OPTIONS=detect_leaks=1:halt_on_error=1 \
  LSAN_OPTIONS=suppressions=$(CURDIR)/tools/sanitizers/lsan.supp:use_unaligned=1:print_suppressions=0 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  $(if $(MESA_DRIVER),LD_PRELOAD=$(MESA_DRIVER))
test-asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DSKYVANE_SANITIZE=address,undefined -DSKYVANE_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && $(HEADLESS) $(SANITIZER_ENV) ctest --output-on-failure -j 2 --timeout 1800

# The real binary under valgrind's memcheck for a short scripted game in a private X server (some
# minutes: valgrind draws a frame in seconds); library noise is suppressed by
# tools/sanitizers/valgrind.supp, Mesa's driver kept resident as for test-asan. Report in
# build-memcheck/memcheck.txt, the game's log beside it.
memcheck:
	@./tools/install-deps memcheck
	@cmake -S . -B build-memcheck -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSKYVANE_BENCH=OFF >/dev/null
	@cmake --build build-memcheck -j $(JOBS) --target skyvane_memcheck
	$(if $(MESA_DRIVER),LD_PRELOAD=$(MESA_DRIVER)) build-memcheck/tests/skyvane_memcheck "$$(command -v valgrind)" $(CURDIR)/tools/sanitizers/valgrind.supp \
	  $(CURDIR)/build-memcheck/memcheck.txt

# libFuzzer targets, built with clang, ASan and UBSan. fuzz-smoke runs each briefly; fuzz runs each FUZZ_SECONDS.
FUZZ_SECONDS ?= 600
SMOKE_SECONDS ?= 30
fuzz-build: deps
	@cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DSKYVANE_FUZZ=ON -DSKYVANE_TESTS=OFF -DSKYVANE_BENCH=OFF >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_all

fuzz-smoke: fuzz-build
	@./fuzz/run-all build-fuzz $(SMOKE_SECONDS)

fuzz: fuzz-build
	@./fuzz/run-all build-fuzz $(FUZZ_SECONDS)

# The micro benchmarks, then the frame benchmark (its own X server; writes frame_bench.csv and
# frame_bench.png into the build folder). bench-plot copies the plot to docs/ for the README.
bench: build
	cd $(BUILD) && $(HEADLESS) ./bench/skyvane_bench
	cd $(BUILD) && ./bench/skyvane_framebench

bench-plot: bench
	@mkdir -p docs
	cp $(BUILD)/frame_bench.png docs/bench.png

# The README's pictures (docs/*.jpg): the real game played in private X servers with real key and
# mouse events; a few minutes. A scene that does not get its picture leaves docs/failed-<scene>.png.
screenshots: build
	$(BUILD)/tools/screenshots/skyvane-screenshots docs

# What the test autopilot's pilots earn on the default data: fight, human and straight over ten seeds
# each, game by game and summed up (tools/pilot/pilot-table; the table in tools/datagen/README.md).
# PILOT_SEEDS, PILOT_PLANS and PILOT_JOBS (games at once) change it; a few minutes.
PILOT_SEEDS ?= 1 2 3 4 5 6 7 8 9 10
PILOT_PLANS ?= fight human straight
PILOT_JOBS  ?= 4
pilot-table: build
	@./tools/pilot/pilot-table $(BUILD) "$(PILOT_SEEDS)" "$(PILOT_PLANS)" $(PILOT_JOBS)

# Twenty minutes of game time of a battle that cannot end, unpaced, with the game's memory and frame
# cost sampled every minute (tests/soak/soak.cpp), the cost measured against a fixed scene the probe
# draws on the same thread; its own X server, the software renderer on the game's own thread (30 to
# 42 minutes). Not in `make test`.
SOAK_MINUTES ?= 20
SOAK_RENDER_THREADS ?= 0
soak: build
	cd $(BUILD) && ./tests/soak/skyvane_soak --minutes $(SOAK_MINUTES) --render-threads $(SOAK_RENDER_THREADS)

# Eighty seconds of five explosions a second, then the idle; the resident size after it must be within
# 10 % of its size before the burst (tests/soak/soak.cpp --burst). Twice: unpaced on the game's own
# renderer thread (game time), then paced as a player runs it with the renderer's own threads (wall
# time). Some ten minutes; not in `make test`. Tables in build/soak-burst/ and build/soak-burst-paced/.
soak-burst: build
	cd $(BUILD) && ./tests/soak/skyvane_soak --burst --render-threads 0 --out soak-burst && \
	  ./tests/soak/skyvane_soak --burst --paced --render-threads -1 --out soak-burst-paced

clean:
	rm -rf $(BUILD) build-asan build-fuzz build-memcheck
