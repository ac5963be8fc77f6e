# Two commands do all set-up on a fresh Debian 12 machine:
#   make run    install what is missing, build, start the desktop program beside its start-up picture
#   make test   the same set-up, then every test
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
JOBS ?= 2
CTEST_FLAGS = --output-on-failure --no-tests=error --schedule-random -j $(JOBS)
# ccache, where installed, keeps rebuilds of unchanged sources cheap across build folders and clones.
LAUNCHER := $(if $(shell command -v ccache 2>/dev/null),-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)

.PHONY: all deps configure build web run test test-sanitize bench fuzz-smoke screenshots clean install package

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(LAUNCHER)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

# PREFIX: where `make install` puts the programs and their files (default /usr/local).
PREFIX ?= /usr/local
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, $(BUILD)/dithora_<version>_<arch>.deb.
package: build
	cd $(BUILD) && cpack -G DEB

# The web page alone: build/web/index.html with dithora.js, and the one-file build/web/dithora.html.
web: configure
	cmake --build $(BUILD) -j $(JOBS) --target web

run: build
	@bash scripts/run.sh $(BUILD)

test: build
	ctest --test-dir $(BUILD) $(CTEST_FLAGS)

test-sanitize: deps
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDITHORA_SANITIZE=ON $(LAUNCHER)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
		ctest --test-dir $(SANITIZE_BUILD) $(CTEST_FLAGS)

bench: build
	@for b in $(BUILD)/bench/*/bench_*; do [ -x "$$b" ] && "$$b"; done

fuzz-smoke: deps
	bash fuzz/run-smoke.sh

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) build-fuzz

screenshots: build
	bash scripts/screenshots.sh $(BUILD)
	bash scripts/dithering-picture.sh $(BUILD)
	bash scripts/placed-pictures.sh $(BUILD)
