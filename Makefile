# The two ways in: `make demo` and `make test`.  Both install what is missing first.
JOBS ?= $(shell nproc)
TEST_DIR := build/test
DEMO_DIR := build/demo

.PHONY: deps demo test build-test build-demo format check-format fuzz

deps:
	@bash scripts/install-deps.sh

# One clang tree holds the sanitized tests and the fuzz targets, so the
# project's code is compiled once for both; the benchmark report's Release
# tree is g++'s.  Each compiler's warnings are errors in its tree.  The test
# tree's debug information is line tables: all a sanitizer's report needs,
# for less to build and to load at every start of a program under test.
build-test: deps
	cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
	  -DQREL_SANITIZE=ON -DQREL_FUZZ=ON -DQREL_WERROR=ON
	cmake --build $(TEST_DIR) -j $(JOBS)

# The rule language's fuzz target compares the grammar with its quick path:
# one minute of it, from its seeds with a fixed seed, after the replay.
test: build-test
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS)
	@FUZZ_BUILD_DIR=$(TEST_DIR) JOBS=$(JOBS) bash scripts/fuzz-replay.sh
	@FUZZ_BUILD_DIR=$(TEST_DIR) JOBS=$(JOBS) bash scripts/fuzz-timed.sh LangParser_fuzz 60
	@bash scripts/check-format.sh
	@JOBS=$(JOBS) bash scripts/bench-report.sh

build-demo: deps
	cmake -S . -B $(DEMO_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQREL_TESTS=OFF
	cmake --build $(DEMO_DIR) -j $(JOBS)

demo: build-demo
	@bash scripts/demo.sh $(DEMO_DIR)

format:
	@bash scripts/check-format.sh --fix

check-format:
	@bash scripts/check-format.sh

# Each fuzz target for FUZZ_SECONDS, starting from its seeds (fuzz/corpus/,
# read only) and the inputs of earlier sessions (build/fuzz/corpus/).
FUZZ_SECONDS ?= 30
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DQREL_SANITIZE=ON -DQREL_FUZZ=ON -DQREL_TESTS=OFF
	cmake --build build/fuzz -j $(JOBS)
	@for t in build/fuzz/fuzz/*_fuzz; do n=$$(basename $$t); echo "== $$n"; \
	  mkdir -p build/fuzz/corpus/$$n; \
	  dict=; [ -f fuzz/$$n.dict ] && dict=-dict=fuzz/$$n.dict; \
	  $$t build/fuzz/corpus/$$n fuzz/corpus/$$n $$dict -max_total_time=$(FUZZ_SECONDS) \
	    -max_len=8192 || exit 1; done
