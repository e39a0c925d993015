# Short commands over CMake. See README.md.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE ?= cmake

.PHONY: all demo test bench fuzz fuzz-short cross crosscheck install clean

all:
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=Release
	$(CMAKE) --build build -j $(JOBS)

demo: all
	cd examples && ../build/tamsel sample
	@echo "Wrote examples/SAMPLE.EPS"

test:
	$(CMAKE) -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DTAMSEL_SANITIZE=ON -DTAMSEL_TESTS=ON
	$(CMAKE) --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)

bench:
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTAMSEL_BENCH=ON
	$(CMAKE) --build build-bench -j $(JOBS)
	@# Both run even when the first misses a target; either miss fails.
	status=0; build-bench/bench/tamsel_bench || status=1; bench/run_bench.sh build-bench || status=1; exit $$status

fuzz:
	$(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ -DTAMSEL_FUZZ=ON
	$(CMAKE) --build build-fuzz -j $(JOBS)

# About a minute of fuzzing per harness from the seeds; fails on any finding.
FUZZ_SECONDS ?= 60
fuzz-short: fuzz
	fuzz/run_short.sh build-fuzz $(FUZZ_SECONDS)

# Windows (mingw-w64), big-endian s390x and 32-bit i686, each in build-cross/TARGET.
CROSS_TARGETS = mingw-w64-x86_64 s390x-linux-gnu i686-linux-gnu

cross:
	for t in $(CROSS_TARGETS); do \
	  $(CMAKE) -S . -B build-cross/$$t -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$$t.cmake && \
	  $(CMAKE) --build build-cross/$$t -j $(JOBS) --target tamsel || exit 1; \
	done

# Compares the cross builds' output with the native build's on the same cases.
crosscheck: cross
	$(CMAKE) -S . -B build-cross/native -DCMAKE_BUILD_TYPE=Release -DTAMSEL_CROSSCHECK=ON
	$(CMAKE) --build build-cross/native -j $(JOBS) --target tamsel make_cross_cases
	tests/cross/crosscheck.sh build-cross/native build-cross

install: all
	$(CMAKE) --install build --prefix $(PREFIX)

clean:
	rm -rf build build-test build-bench build-fuzz build-cross
