# Mirthly: `make demo` runs it, `make test` tests it.
SAN_DIR     := build/asan
REL_DIR     := build/release
BENCH_DIR   := build/bench
LINT_DIR    := build/lint
# Lint reads only the compile commands of a configured build, one without precompiled headers.
LINT_CONFIGURE := cmake -S . -B $(LINT_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DMIRTHLY_PCH=OFF >/dev/null
# -Werror in CI for the test build; optimised builds keep warnings as warnings, since g++ 12
# reports false restrict/overflow warnings inside the standard library at -O2 and above.
WERROR      := $(if $(CI),ON,OFF)
JOBS        ?= $(shell nproc)
PCH         ?= OFF
FUZZ_SECONDS       ?= 300
FUZZ_QUICK_SECONDS ?= 5
# Targets listed here only replay their seeds in the short pass: for one that finds a known
# fault within seconds, until the fault is mended.
FUZZ_QUICK_REPLAY  ?=

.PHONY: setup build test fuzz bench demo format format-check lint clean

setup:
	@scripts/setup

build: setup
	@cmake -S . -B $(REL_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMIRTHLY_WERROR=OFF >/dev/null
	@cmake --build $(REL_DIR) -j $(JOBS)

# The test build's debug information is line tables only (-g1): enough for the sanitizers' and
# gdb's backtraces, and a quarter less compiling than full -g. PCH=ON precompiles the common
# headers per target (cmake/Mirthly.cmake).
# ctest, the shuffled run of every test binary, the short fuzz pass (its clang build included)
# and lint run side by side, each into its own log in $(SAN_DIR)/logs, printed as it ends: the
# tests wait on their clocks much of the time, which the fuzz build and clang-tidy fill.
test: setup format-check
	@cmake -S . -B $(SAN_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g1 -O1" \
	    -DMIRTHLY_SANITIZE=ON -DMIRTHLY_WERROR=$(WERROR) -DMIRTHLY_PCH=$(PCH) >/dev/null
	@cmake --build $(SAN_DIR) -j $(JOBS)
	@scripts/side-by-side $(SAN_DIR)/logs \
	    ctest "cd $(SAN_DIR) && ctest --output-on-failure -j8 --timeout 300" \
	    shuffled "JOBS=$(JOBS) scripts/shuffled-tests $(SAN_DIR)" \
	    fuzz "scripts/fuzz --quick --seconds $(FUZZ_QUICK_SECONDS) $(addprefix --replay-only ,$(FUZZ_QUICK_REPLAY))" \
	    lint "$(LINT_CONFIGURE) && JOBS=$(JOBS) scripts/lint $(LINT_DIR)"

# libFuzzer targets of fuzz/ (clang, build/fuzz): FUZZ_SECONDS each, growing build/fuzz/corpus;
# FUZZ_TARGETS="PngFuzz GifFuzz" picks some.
fuzz: setup
	@scripts/fuzz --seconds $(FUZZ_SECONDS) $(FUZZ_TARGETS)

bench: setup
	@cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DMIRTHLY_BENCH=ON -DMIRTHLY_WERROR=OFF >/dev/null
	@cmake --build $(BENCH_DIR) -j $(JOBS) --target benchmarks
	@scripts/run-benchmarks $(BENCH_DIR) --benchmark_min_time=0.2

demo: build
	@scripts/demo $(REL_DIR)

# The style of .clang-format (scripts/format tells which files it leaves as they are).
format: setup
	@scripts/format

format-check: setup
	@scripts/format --check

# clang-tidy over every source file, headers included, JOBS at a time. It needs only a
# configured build (its compile commands), one without precompiled headers.
lint: setup
	@$(LINT_CONFIGURE)
	@JOBS=$(JOBS) scripts/lint $(LINT_DIR)

clean:
	rm -rf build
