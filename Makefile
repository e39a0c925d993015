# SPDX-License-Identifier: MIT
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

# Each build is a configure preset of CMakePresets.json, in the folder it
# names there (build, build-test, ...), with a build preset of the same
# name. The Makefile adds the warnings setting and, where a target picks
# one, the compiler: $(call configure,PRESET,MORE CMAKE OPTIONS).
configure = $(CMAKE) --preset $(1) -DTAMSEL_WERROR=$(WERROR) $(2)
build = $(CMAKE) --build --preset $(1) -j $(JOBS)

.PHONY: all demo test bench fuzz fuzz-short cross crosscheck web web-test every-target package package-check install clean

all:
	@$(SETUP) packages build
	$(call configure,release)
	$(call build,release)

demo: all
	cd examples && ../build/tamsel sample
	@echo "Wrote examples/SAMPLE.EPS"

# The sanitizer build runs under Clang where clang++ and its sanitizer
# runtime are installed (TEST_CXX=g++ chooses GCC).
TEST_CXX ?=
test:
	@$(SETUP) packages build test
	cxx=$(or $(TEST_CXX),$$($(SETUP) sanitizer-cxx)) && \
	$(call configure,test,-DCMAKE_CXX_COMPILER=$$cxx)
	$(call build,test)
	ctest --preset test -j $(JOBS)
	@$(SETUP) missing build test

bench: web
	@$(SETUP) packages build bench
	$(call configure,bench)
	$(call build,bench)
	$(WEB_NPM)
	@# All five run even when one misses a target; any miss fails.
	status=0; build-bench/bench/tamsel_bench || status=1; build-bench/bench/bench_deflate || status=1; bench/link_order.sh build-bench || status=1; \
	bench/run_bench.sh build-bench || status=1; \
	TAMSEL_WEB_PAGE=build-web/index.html TAMSEL_BINARY=build-bench/tamsel TAMSEL_WEB_WORK=build-bench/web-work \
	  TAMSEL_SHARED_DIR=$$($(SETUP) shared-dir build-bench) node web/test/bench.mjs || status=1; \
	exit $$status

fuzz:
	@$(SETUP) packages build fuzz
	cxx=$$($(SETUP) clang-cxx) && \
	$(call configure,fuzz,-DCMAKE_CXX_COMPILER=$$cxx)
	$(call build,fuzz)

# About a minute of fuzzing per harness from the seeds; fails on any finding.
FUZZ_SECONDS ?= 60
fuzz-short: fuzz
	fuzz/run_short.sh build-fuzz $(FUZZ_SECONDS)

# Windows (mingw-w64), big-endian s390x, 32-bit i686 and 64-bit ARM (plain
# char unsigned), each in build-cross/TARGET (preset cross-TARGET).
CROSS_TARGETS = mingw-w64-x86_64 s390x-linux-gnu i686-linux-gnu aarch64-linux-gnu

cross:
	@$(SETUP) packages build cross
	for t in $(CROSS_TARGETS); do \
	  $(call configure,cross-$$t) && $(call build,cross-$$t) || exit 1; \
	done

# Compares the cross builds' output with the native build's on the same cases.
crosscheck: cross
	$(call configure,crosscheck)
	$(call build,crosscheck)
	tests/cross/crosscheck.sh build-cross/native build-cross

# The page build-web/index.html, with the program compiled by Emscripten
# (the preset finds its toolchain file through em-config).
web:
	@$(SETUP) packages web
	$(call configure,web)
	$(call build,web)
	@echo "Wrote build-web/index.html"

# The page in Chromium and Firefox ESR against the native program
# (web/test/), driven by puppeteer-core at the version
# web/test/package-lock.json pins.
WEB_NPM = cd web/test && npm ci --no-audit --no-fund
web-test: web
	@$(SETUP) packages build
	$(WEB_NPM)
	$(call configure,web-test)
	$(call build,web-test)
	ctest --preset web-test

# Compiles every target (the program, tests, benchmarks, fuzz replay tools,
# cross cases and the sample's generator) in Release with COMPILER, g++ or
# clang++, in build-every/g++ or build-every/clang++ (presets
# every-target-gcc and every-target-clang; another name of either compiler,
# such as g++-12, builds in its folder). The libFuzzer harnesses are make fuzz's.
COMPILER ?= g++
EVERY_TARGET_PRESET = every-target-$(if $(findstring clang,$(COMPILER)),clang,gcc)
every-target:
	@$(SETUP) packages build test bench
	cxx=$(COMPILER) && if [ "$$cxx" = clang++ ]; then cxx=$$($(SETUP) clang-cxx); fi && \
	cc=$$(echo "$$cxx" | sed 's/clang++/clang/; s/g++/gcc/') && \
	$(call configure,$(EVERY_TARGET_PRESET),-DCMAKE_CXX_COMPILER=$$cxx -DCMAKE_C_COMPILER=$$cc)
	$(call build,$(EVERY_TARGET_PRESET))

# The Debian package (the program built with dpkg-buildflags' hardening),
# the source tarball and the Windows zip, in build-package/. It fails when
# the tarball lacks a file git tracks (outside git, a file the build needs).
package: WERROR = OFF
package:
	@$(SETUP) packages build package
	$(call configure,package)
	$(call build,package)
	$(call configure,package-win64)
	$(call build,package-win64)
	cpack --preset package && cpack --preset package-source && cpack --preset package-win64
	tests/package/check_source.sh build-package

# Judges the package with lintian, checks the licence files, installs the
# package in a scratch root and compares its output with the plain build's
# (build/), removes it again, and runs the zip's tamsel.exe under wine.
package-check: package all
	@$(SETUP) packages build package
	tests/package/check_package.sh build-package build

install: all
	$(CMAKE) --install build --prefix $(PREFIX)

clean:
	rm -rf build build-test build-bench build-fuzz build-cross build-every build-web build-web-test build-package
