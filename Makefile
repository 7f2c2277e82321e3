# Quick start: `make run` (the program with the simulated unit in a window), `make test`.
RUN_BUILD  := build/run
TEST_BUILD := build/test
PACKAGE_BUILD ?= build/package
WORKDIR    := work
JOBS       ?= $(shell nproc)

.PHONY: run test build deps workdir package clean

deps:
	@./scripts/install-deps.sh

$(RUN_BUILD)/build.ninja: | deps
	cmake -S . -B $(RUN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

PROGRAMS := tensiovex tensiovex-setup tensiovex-deluser tensiovex-unit tensiovex-analyse tensiovex-print tensiovex-export

# The programs and tools only; the tests are built by `make test`.
build: deps $(RUN_BUILD)/build.ninja
	cmake --build $(RUN_BUILD) -j $(JOBS) --target $(PROGRAMS)

# The working folder the program runs in: Measure.cfg for VGA, Epson FX and COM1, and the
# clinical table template. Existing files are kept.
workdir: build
	@mkdir -p $(WORKDIR)
	@[ -f $(WORKDIR)/Measure.cfg ] || printf '411\004' > $(WORKDIR)/Measure.cfg
	@[ ! -f data/PATIENT.TAB ] || [ -f $(WORKDIR)/PATIENT.TAB ] || cp data/PATIENT.TAB $(WORKDIR)/

# Both serial ports are the simulated unit, so a measurement works whichever port setup chose.
run: workdir
	cd $(WORKDIR) && ../$(RUN_BUILD)/tensiovex --com1 sim --com2 sim

test: deps
	cmake -S . -B $(TEST_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTVX_WERROR=ON -DTVX_SANITIZE=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(JOBS)

# The Debian package (tensiovex_VERSION_ARCH.deb in $(PACKAGE_BUILD)): a Release build for /usr with
# Debian's hardening flags, without the tests.
BUILDFLAGS := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
	  -DTVX_TESTS=OFF -DTVX_BENCHMARKS=OFF \
	  -DCMAKE_CXX_FLAGS="$$($(BUILDFLAGS) --get CPPFLAGS) $$($(BUILDFLAGS) --get CXXFLAGS)" \
	  -DCMAKE_EXE_LINKER_FLAGS="$$($(BUILDFLAGS) --get LDFLAGS)"
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

clean:
	rm -rf build
