# Skyvane's two commands and their helpers. `make run` plays, `make test` checks everything headless.
BUILD      ?= build
BUILD_TYPE ?= Release
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_ARGS ?=

# Headless runs: a private X server with Mesa's software renderer, and no sound card needed.
HEADLESS = xvfb-run -a -s "-screen 0 1280x1024x24 -nolisten tcp" env SDL_AUDIODRIVER=dummy LIBGL_ALWAYS_SOFTWARE=1

.PHONY: all deps configure build run test test-unit test-asan fuzz bench soak clean

all: build

deps:
	@./tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/run && ../skyvane

test: build
	cd $(BUILD) && $(HEADLESS) ctest --output-on-failure -j 2 --timeout 900
	@$(MAKE) --no-print-directory fuzz-smoke

# Every test again, built with AddressSanitizer and UndefinedBehaviorSanitizer. Leaks are checked in
# the test processes, less what libX11 keeps (tests/lsan.supp). Not in the programs the tests start:
# the game closes its display at exit, Mesa then unloads its driver, and what the driver kept shows
# as leaks with no stack to tell them by; there memory errors and undefined behaviour still fail.
test-asan: deps
	@cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DSKYVANE_SANITIZE=address,undefined -DSKYVANE_BENCH=OFF >/dev/null
	@cmake --build build-asan -j $(JOBS)
	cd build-asan && $(HEADLESS) ASAN_OPTIONS=detect_leaks=1 SKYVANE_CHILD_ASAN_OPTIONS=detect_leaks=0 \
	  LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp:print_suppressions=0 \
	  ctest --output-on-failure -j 2 --timeout 1800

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

bench: build
	cd $(BUILD) && $(HEADLESS) ./bench/skyvane_bench

# Twenty minutes of game time of a battle that cannot end, unpaced, with the game's memory and frame
# cost sampled every minute (tests/soak/soak.cpp); its own X server. Not in `make test`.
SOAK_MINUTES ?= 20
soak: build
	cd $(BUILD) && ./tests/soak/skyvane_soak --minutes $(SOAK_MINUTES)

clean:
	rm -rf $(BUILD) build-asan build-fuzz
