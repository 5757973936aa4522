# Two commands on a fresh Debian 12 machine: `make run` and `make test`.
# Both install what is missing first, through the one install script.

JOBS ?= $(shell nproc)
RUN_DIR := build/run
TEST_DIR := build/test

.PHONY: run test deps build-run build-test bench format clean

deps:
	./scripts/install-deps.sh

build-run: deps
	cmake -S . -B $(RUN_DIR) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(RUN_DIR) -j $(JOBS)

build-test: deps
	cmake -S . -B $(TEST_DIR) -DCMAKE_BUILD_TYPE=Debug -DORLENTA_SANITIZE=ON -DORLENTA_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

run: build-run
	$(RUN_DIR)/bin/orlenta

test: build-test
	cd $(TEST_DIR) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j $(JOBS)

bench: build-run
	$(RUN_DIR)/bin/orlenta_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

clean:
	rm -rf build
