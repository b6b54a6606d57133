# Convenience entry points; the build itself is CMake + Ninja in build/.
BUILD ?= build
CMAKE_FLAGS ?=
PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps build install uninstall deb run test test-asan fuzz bench clean

all: build

deps:
	@scripts/deps build

$(BUILD)/build.ninja:
	@scripts/deps build
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

# The programs alone: no test or benchmark is built, none of their tools wanted.
build: $(BUILD)/build.ninja
	@scripts/deps build
	cmake --build $(BUILD) --target programs

# The programs, header.ps, the manual pages and bash completion under PREFIX
# (staged under DESTDIR when given); the list of what went where is kept in
# $(BUILD)/install_manifest.txt for uninstall.
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

uninstall:
	@test -f $(BUILD)/install_manifest.txt || { echo "make uninstall: nothing installed from $(BUILD)" >&2; exit 1; }
	@while read -r f || [ -n "$$f" ]; do rm -f "$(DESTDIR)$$f"; done < $(BUILD)/install_manifest.txt
	@rmdir "$(DESTDIR)$(PREFIX)/share/tyrax" 2>/dev/null || true
	@rm -f $(BUILD)/install_manifest.txt
	@echo "removed the files listed in $(BUILD)/install_manifest.txt"

# The Debian package, build/tyrax_VERSION_ARCH.deb, installed in /usr.
deb: build
	@scripts/deps deb
	cd $(BUILD) && cpack -G DEB

run: build
	cd $(BUILD) && ESI=$${ESI:-vga} ./tyrax

# The tests, built as CI builds them: a warning is an error.
test:
	@scripts/deps test
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DTYRAX_WERROR=ON
	cmake --build $(BUILD)
	cd $(BUILD) && ctest --output-on-failure -j2

# The same tests with the address and undefined-behaviour sanitizers.
test-asan:
	@scripts/deps test
	cmake -S . -B build-asan -G Ninja -DTYRAX_SANITIZE=ON -DTYRAX_WERROR=ON
	cmake --build build-asan
	cd build-asan && ctest --output-on-failure -j2

# The readers of outside input under libFuzzer (clang), about a minute in all.
fuzz:
	@scripts/deps fuzz
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTYRAX_FUZZ=ON -DTYRAX_WERROR=ON
	cmake --build build-fuzz
	scripts/fuzz

bench:
	@scripts/deps bench
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTYRAX_BOUNDS=OFF
	cmake --build build-bench
	@for b in build-bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) build-bench build-asan build-fuzz
