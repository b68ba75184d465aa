# Hornfall: single entry point.
#   make run    installs dependencies, builds Release and starts the game
#   make test   installs dependencies, builds with ASan+UBSan and runs every test
#   make bench  builds Release and runs the benchmarks
#   make package builds Release and the Debian package (build/release/hornfall_*.deb)
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
ARGS ?=

.PHONY: deps release debug asan run test bench package clean

deps:
	@./scripts/install-deps

release: deps
	cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
	cmake --build build/release -j $(JOBS)

debug: deps
	cmake -S . -B build/debug -DCMAKE_BUILD_TYPE=Debug
	cmake --build build/debug -j $(JOBS)

# -O1 -g1: the sanitizers' usual optimisation and line tables for their stack traces, at half the compile time
asan: deps
	cmake -S . -B build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO='-O1 -g1 -DNDEBUG' \
		-DHORNFALL_SANITIZE=ON -DHORNFALL_BENCH=OFF
	cmake --build build/asan -j $(JOBS)

run: release
	./build/release/app/hornfall $(ARGS)

test: asan
	cd build/asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
		ctest --output-on-failure -j $(JOBS) --timeout 600

bench: release
	@for b in build/release/bench/*/hornfall-bench-*; do echo "== $$b"; $$b $(ARGS) || exit 1; done

package: release
	cmake --build build/release --target package

clean:
	rm -rf build
