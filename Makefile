# Quick start: `make run` (the program with the simulated unit in a window), `make test`.
# The configurations are the presets of CMakePresets.json (run, test, package; fuzz and bench
# for tests/fuzz.sh and the figures), so a build by hand with `cmake --preset NAME` is the same.
RUN_BUILD  := build/run
PACKAGE_BUILD ?= build/package
WORKDIR    := work
JOBS       ?= $(shell nproc)

.PHONY: run test build deps workdir package clean

deps:
	@./scripts/install-deps.sh

$(RUN_BUILD)/build.ninja: | deps
	cmake --preset run

# The programs and tools only (the run preset's targets); the tests are built by `make test`.
build: deps $(RUN_BUILD)/build.ninja
	cmake --build --preset run -j $(JOBS)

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
	cmake --preset test
	cmake --build --preset test -j $(JOBS)
	ctest --preset test -j $(JOBS)

# The Debian package (tensiovex_VERSION_ARCH.deb in $(PACKAGE_BUILD)): a Release build for /usr with
# Debian's hardening flags, which the package preset takes from the environment, without the tests.
BUILDFLAGS := DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags
package: deps
	eval "$$($(BUILDFLAGS) --export=sh)" && cmake --preset package -B $(PACKAGE_BUILD)
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	cd $(PACKAGE_BUILD) && cpack -G DEB

clean:
	rm -rf build
