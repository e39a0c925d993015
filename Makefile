# Short commands over CMake. See README.md.
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
CMAKE ?= cmake
# The targets below install the Debian packages of their groups in
# debian-packages.txt that are missing (as root or with sudo -n), or print
# the apt-get line that would. INSTALL_PACKAGES=no only prints the line.
INSTALL_PACKAGES ?= yes
export INSTALL_PACKAGES
SETUP = tools/setup.sh
# Warnings are errors in the developers' builds (test, bench, fuzz, cross);
# the build a user makes with make, make demo or make install keeps them
# warnings. WERROR=ON or OFF on the command line sets it for any target.
WERROR = ON
all: WERROR = OFF

.PHONY: all demo test bench fuzz fuzz-short cross crosscheck web web-test every-target package package-check install clean

all:
	@$(SETUP) packages build
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=Release -DTAMSEL_WERROR=$(WERROR)
	$(CMAKE) --build build -j $(JOBS)

demo: all
	cd examples && ../build/tamsel sample
	@echo "Wrote examples/SAMPLE.EPS"

# The sanitizer build runs under Clang where clang++ and its sanitizer
# runtime are installed (TEST_CXX=g++ chooses GCC).
TEST_CXX ?=
test:
	@$(SETUP) packages build test
	cxx=$(or $(TEST_CXX),$$($(SETUP) sanitizer-cxx)) && \
	$(CMAKE) -S . -B build-test -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=$$cxx \
	  -DTAMSEL_SANITIZE=ON -DTAMSEL_TESTS=ON -DTAMSEL_WERROR=$(WERROR)
	$(CMAKE) --build build-test -j $(JOBS)
	cd build-test && ctest --output-on-failure -j $(JOBS)
	@$(SETUP) missing build test

bench: web
	@$(SETUP) packages build bench
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DTAMSEL_BENCH=ON -DTAMSEL_WERROR=$(WERROR)
	$(CMAKE) --build build-bench -j $(JOBS)
	$(WEB_NPM)
	@# All three run even when one misses a target; any miss fails.
	status=0; build-bench/bench/tamsel_bench || status=1; bench/run_bench.sh build-bench || status=1; \
	TAMSEL_WEB_PAGE=build-web/index.html TAMSEL_BINARY=build-bench/tamsel TAMSEL_WEB_WORK=build-bench/web-work \
	  TAMSEL_SHARED_DIR=$$($(SETUP) shared-dir build-bench) node web/test/bench.mjs || status=1; \
	exit $$status

fuzz:
	@$(SETUP) packages build fuzz
	cxx=$$($(SETUP) clang-cxx) && \
	$(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=$$cxx \
	  -DTAMSEL_FUZZ=ON -DTAMSEL_WERROR=$(WERROR)
	$(CMAKE) --build build-fuzz -j $(JOBS)

# About a minute of fuzzing per harness from the seeds; fails on any finding.
FUZZ_SECONDS ?= 60
fuzz-short: fuzz
	fuzz/run_short.sh build-fuzz $(FUZZ_SECONDS)

# Windows (mingw-w64), big-endian s390x, 32-bit i686 and 64-bit ARM (plain
# char unsigned), each in build-cross/TARGET.
CROSS_TARGETS = mingw-w64-x86_64 s390x-linux-gnu i686-linux-gnu aarch64-linux-gnu

cross:
	@$(SETUP) packages build cross
	for t in $(CROSS_TARGETS); do \
	  $(CMAKE) -S . -B build-cross/$$t -DCMAKE_BUILD_TYPE=Release -DTAMSEL_WERROR=$(WERROR) \
	    -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/$$t.cmake && \
	  $(CMAKE) --build build-cross/$$t -j $(JOBS) --target tamsel || exit 1; \
	done

# Compares the cross builds' output with the native build's on the same cases.
crosscheck: cross
	$(CMAKE) -S . -B build-cross/native -DCMAKE_BUILD_TYPE=Release -DTAMSEL_CROSSCHECK=ON -DTAMSEL_WERROR=$(WERROR)
	$(CMAKE) --build build-cross/native -j $(JOBS) --target tamsel make_cross_cases
	tests/cross/crosscheck.sh build-cross/native build-cross

# The page build-web/index.html, with the program compiled by Emscripten,
# which finds its JavaScript modules (acorn) through NODE_PATH.
EMSCRIPTEN_ENV = NODE_PATH=/usr/share/nodejs
web:
	@$(SETUP) packages web
	$(EMSCRIPTEN_ENV) emcmake $(CMAKE) -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DTAMSEL_WERROR=$(WERROR)
	$(EMSCRIPTEN_ENV) $(CMAKE) --build build-web -j $(JOBS) --target web_page
	@echo "Wrote build-web/index.html"

# The page in Chromium against the native program (web/test/), driven by
# playwright-core at the version web/test/package-lock.json pins.
WEB_NPM = cd web/test && npm ci --no-audit --no-fund
web-test: web
	@$(SETUP) packages build
	$(WEB_NPM)
	$(CMAKE) -S . -B build-web-test -DCMAKE_BUILD_TYPE=Release -DTAMSEL_WEB_TESTS=ON -DTAMSEL_WERROR=$(WERROR)
	$(CMAKE) --build build-web-test -j $(JOBS)
	cd build-web-test && ctest --output-on-failure

# Compiles every target (the program, tests, benchmarks, fuzz replay tools,
# cross cases and the sample's generator) in Release with COMPILER, g++ or
# clang++, in build-every/COMPILER. The libFuzzer harnesses are make fuzz's.
COMPILER ?= g++
every-target:
	@$(SETUP) packages build test bench
	cxx=$(COMPILER) && if [ "$$cxx" = clang++ ]; then cxx=$$($(SETUP) clang-cxx); fi && \
	cc=$$(echo "$$cxx" | sed 's/clang++/clang/; s/g++/gcc/') && \
	$(CMAKE) -S . -B build-every/$(COMPILER) -DCMAKE_BUILD_TYPE=Release \
	  -DCMAKE_CXX_COMPILER=$$cxx -DCMAKE_C_COMPILER=$$cc \
	  -DTAMSEL_TESTS=ON -DTAMSEL_BENCH=ON -DTAMSEL_CROSSCHECK=ON -DTAMSEL_WERROR=$(WERROR)
	$(CMAKE) --build build-every/$(COMPILER) -j $(JOBS)

# The Debian package and the source tarball, in build/.
package: all
	cd build && cpack -G DEB && cpack --config CPackSourceConfig.cmake

# Installs the package in a scratch root, converts the sample with the
# installed program, compares it with the build's output, and removes it.
package-check: package
	tests/package/check_package.sh build

install: all
	$(CMAKE) --install build --prefix $(PREFIX)

clean:
	rm -rf build build-test build-bench build-fuzz build-cross build-every build-web build-web-test
