# Kelumbar: the two set-up commands are `make run` and `make test`.
BUILD     ?= build
BUILDTYPE ?= RelWithDebInfo
JOBS      ?= $(shell nproc 2>/dev/null || echo 2)
SANITIZE  ?= 0
PACKAGES  := $(shell grep -v '^\#' packages.txt)
SUDO      := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

ifeq ($(SANITIZE),1)
  BUILD := build-sanitize
  CMAKE_EXTRA := -DKELUMBAR_SANITIZE=ON
endif

.PHONY: run test build deps bench format clean fuzz install package screenshots soak

FUZZ_SECONDS ?= 60
FUZZERS      ?= numbers import bank_csv readings

# Installs whichever Debian packages of packages.txt are missing; nothing when all are there.
deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; done); \
	if [ -n "$$missing" ]; then \
	    echo "Memasang pakej: $$missing"; \
	    $(SUDO) apt-get update && \
	    DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=$(BUILDTYPE) $(CMAKE_EXTRA)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/src/app/kelumbar

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS) --timeout 600

# The crash test at length: a storing process killed with SIGKILL SOAK_KILLS times; then the
# whole failure sweep: every kind of failure at every write, sync and truncate of every store
# operation, with every way after it.
SOAK_KILLS ?= 1000
soak: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen QTEST_FUNCTION_TIMEOUT=36000000 \
	    KELUMBAR_CRASH_KILLS=$(SOAK_KILLS) tests/reliability/test_crash
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen QTEST_FUNCTION_TIMEOUT=36000000 \
	    KELUMBAR_SWEEP=full tests/reliability/test_sweep
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen QTEST_FUNCTION_TIMEOUT=36000000 \
	    KELUMBAR_SWEEP=full KELUMBAR_TEST_ENGINE=postgresql tests/reliability/test_sweep

# Installs the program, its helper, the menu entry and the icons under PREFIX.
PREFIX ?= /usr/local
install: build
	@if [ -w "$(PREFIX)" ] || [ ! -e "$(PREFIX)" -a -w "$$(dirname "$(PREFIX)")" ]; then \
	    cmake --install $(BUILD) --prefix "$(PREFIX)"; \
	else \
	    $(SUDO) cmake --install $(BUILD) --prefix "$(PREFIX)"; \
	fi

# The Debian package, written into $(BUILD)/.
package: build
	cd $(BUILD) && cpack -G DEB
	@ls -1 $(BUILD)/*.deb

# Pictures of every window, a bill, the test page and a report into docs/screenshots/.
screenshots: build
	cmake --build $(BUILD) -j $(JOBS) --target kelumbar_screenshots
	packaging/screenshots.sh $(BUILD) docs/screenshots

# Release build, then every benchmark at the sizes of BENCH_SIZES (1,000, 10,000 and 100,000
# accounts unless given: make bench BENCH_SIZES=1000,100000,1000000), on the file in the order
# of its keys and on one whose kept order was shuffled ("kunci" and "susun").
BENCH_SIZES ?= 1000,10000,100000
bench: deps
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release
	cmake --build build-release -j $(JOBS) --target kelumbar_bench
	build-release/bench/kelumbar_bench --sizes $(BENCH_SIZES) --csv build-release/bench-results.csv

# Each fuzzer runs for FUZZ_SECONDS; new inputs are kept in tests/fuzz/corpus/<name> (those of the
# import, mostly pieces of the real Access files it is seeded with, in build-fuzz), crashes in
# build-fuzz/crashes: fix them and keep the input as a regression case (tests/fuzz/corpus for
# the number rules; tests/fuzz/regressions/import for files on which the Access reader, which
# runs in the import helper, hangs or crashes).
fuzz: deps
	cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELUMBAR_FUZZ=ON \
	    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
	cmake --build build-fuzz -j $(JOBS) --target $(addprefix fuzz_,$(FUZZERS))
	mkdir -p build-fuzz/crashes
	for f in $(FUZZERS); do \
	    corpus=tests/fuzz/corpus/$$f; seeds=; more=; \
	    if [ $$f = import ]; then corpus=build-fuzz/corpus/import; mkdir -p $$corpus; \
	        seeds="tests/fuzz/corpus/import tests/fixtures"; \
	        more="-max_len=300000 -timeout=10 -close_fd_mask=2 -fork=2 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1"; fi; \
	    build-fuzz/tests/fuzz/fuzz_$$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$more \
	        -artifact_prefix=build-fuzz/crashes/ $$corpus $$seeds || exit 1; \
	done

format:
	find src tests bench tools -name '*.cpp' -o -name '*.h' | xargs clang-format -i

clean:
	rm -rf build build-sanitize build-release build-fuzz
