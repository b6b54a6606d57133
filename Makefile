# Convenience entry points; the build itself is CMake + Ninja in build/.
BUILD ?= build
CMAKE_FLAGS ?=

.PHONY: all deps build run test test-asan fuzz bench clean

all: build

deps:
	@scripts/deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS)

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD)

run: build
	cd $(BUILD) && ESI=$${ESI:-vga} ./tyrax

# The tests, built as CI builds them: a warning is an error.
test: deps
	cmake -S . -B $(BUILD) -G Ninja $(CMAKE_FLAGS) -DTYRAX_WERROR=ON
	cmake --build $(BUILD)
	cd $(BUILD) && ctest --output-on-failure -j2

# The same tests with the address and undefined-behaviour sanitizers.
test-asan: deps
	cmake -S . -B build-asan -G Ninja -DTYRAX_SANITIZE=ON -DTYRAX_WERROR=ON
	cmake --build build-asan
	cd build-asan && ctest --output-on-failure -j2

# The readers of outside input under libFuzzer (clang), about a minute in all.
fuzz: deps
	cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DTYRAX_FUZZ=ON -DTYRAX_WERROR=ON
	cmake --build build-fuzz
	scripts/fuzz

bench: deps
	cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DTYRAX_BOUNDS=OFF
	cmake --build build-bench
	@for b in build-bench/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD) build-bench build-asan build-fuzz
