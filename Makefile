# Front door: make demo, make test, make asan, make tsan, make bench, make format-check.
PYTHON      := /usr/bin/python3
BUILD       := build
ASAN_BUILD  := build-asan
TSAN_BUILD  := build-tsan
JOBS        ?= $(shell nproc)
WERROR      := $(if $(CI),ON,OFF)

# What the module and the demo need; make test adds the test tools.
PACKAGES       := g++ cmake ninja-build python3-dev libtbb-dev libboost-dev robin-map-dev \
                  python3-plotly
TEST_PACKAGES  := libgtest-dev python3-pytest python3-numpy python3-networkx python3-scipy \
                  python3-igraph clang-format
BENCH_PACKAGES := libbenchmark-dev python3-mapbox-earcut python3-sklearn python3-igraph python3-networkx \
                  libcgal-dev

.PHONY: demo test asan tsan bench format-check setup setup-test build clean

# Installs the missing Debian packages when run as root; otherwise prints the
# exact apt-get line and stops.
define ensure_packages
	@missing=""; \
	for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q "install ok installed" || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  if [ "$$(id -u)" = 0 ]; then \
	    echo "installing:$$missing"; \
	    apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq$$missing >/dev/null || exit 1; \
	  else \
	    echo "missing Debian packages; run: sudo apt-get install -y$$missing"; exit 1; \
	  fi; \
	fi
endef

# Runs ctest in the build folder $(1) with the environment $(2), printing only
# the tests that fail (with their output) and the one-line summary; the whole
# run stays in $(1)/ctest.log.
define quiet_ctest
	@echo "ctest in $(1) (all of it in $(1)/ctest.log)"
	@cd $(1) && $(2) ctest --output-on-failure -j $(JOBS) >ctest.log 2>&1; status=$$?; \
	grep -v -E -e '^ *Start +[0-9]+: ' -e 'Test +#[0-9]+: .* Passed +[0-9.]+ sec$$' \
	  -e '^Test project ' -e '^Total Test time' -e '^$$' ctest.log; \
	test -z "$$(tail -c 1 ctest.log)" || echo; exit $$status
endef

CONFIGURE := cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_WERROR=$(WERROR) \
             -DPython3_EXECUTABLE=$(PYTHON)

setup:
	$(call ensure_packages,$(PACKAGES))

setup-test:
	$(call ensure_packages,$(PACKAGES) $(TEST_PACKAGES))

# The module alone. A first configure leaves the tests out (no GoogleTest
# needed); a build folder that make test configured keeps them, unbuilt here.
build: setup
	$(CONFIGURE) $(if $(wildcard $(BUILD)/CMakeCache.txt),,-DQV_BUILD_TESTS=OFF)
	cmake --build $(BUILD) -j $(JOBS) --target quorvelid_fast

demo: build
	PYTHONPATH=$(CURDIR)/$(BUILD)/python $(PYTHON) examples/demo.py

# The same build folder with the tests switched on: what make demo built is reused.
test: setup-test
	$(CONFIGURE) -DQV_BUILD_TESTS=ON
	cmake --build $(BUILD) -j $(JOBS)
	$(call quiet_ctest,$(BUILD))
	QV_MODULE_DIR=$(CURDIR)/$(BUILD)/python $(PYTHON) -m pytest tests/python -q -p no:cacheprovider

asan: setup-test
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_SANITIZE=ON \
	  -DQV_WERROR=$(WERROR) -DPython3_EXECUTABLE=$(PYTHON)
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	$(call quiet_ctest,$(ASAN_BUILD),ASAN_OPTIONS=detect_leaks=0)
	QV_MODULE_DIR=$(CURDIR)/$(ASAN_BUILD)/python LD_PRELOAD="$$(g++ -print-file-name=libasan.so) $$(g++ -print-file-name=libstdc++.so)" \
	  PYTHONMALLOC=malloc ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=halt_on_error=1 \
	  $(PYTHON) -m pytest tests/python -q -p no:cacheprovider

# The kernel's concurrency tests under ThreadSanitizer: the tests that start
# their own threads on the store and its locks. The module is not built (the
# interpreter is not instrumented), nor are tests through the worker pool
# (oneTBB is not instrumented: its own synchronisation would read as races).
TSAN_TESTS := RwLock.*:StoreLockStress.*:StoreStress.*:EntityDictionary.Concurrent*:$\
              FaceMeasure.MeasuresRunConcurrently*:EdgeKernel.DerivedEdgesOnWorkerThreads:$\
              MemberListTest.Concurrent*:GraphEditSharingTest.Concurrent*:BulkStress.*

tsan: setup-test
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_TSAN=ON \
	  -DQV_WERROR=$(WERROR) -DPython3_EXECUTABLE=$(PYTHON)
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target core_tests
	cd $(TSAN_BUILD) && TSAN_OPTIONS=halt_on_error=1 ./core_tests --gtest_brief=1 --gtest_filter='$(TSAN_TESTS)'

bench: build
	$(call ensure_packages,$(BENCH_PACKAGES))
	cmake -S . -B $(BUILD) -DQV_BUILD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS)
	$(BUILD)/core_bench
	for f in bench/*.py; do echo "== $$f"; PYTHONPATH=$(CURDIR)/$(BUILD)/python $(PYTHON) $$f || exit 1; done

# Every C++ source formatted as .clang-format says (a dry run: changes nothing).
format-check:
	$(call ensure_packages,clang-format)
	clang-format --dry-run --Werror $$(git ls-files '*.h' '*.cpp')

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
