# make run   build the program and what it loads, then run the game on its own data pack
# make test  build everything, then run every test (SANITIZE=1: ASan+UBSan, SANITIZE=thread: TSan)
# make bench build, then run the benchmarks
# make fuzz  build the libFuzzer targets with clang and run each for FUZZ_SECONDS
# make hostile-net  the hostile-datagram table against a server built with ASan+UBSan
# make test-asan-game  build and run only the game's logic tests under ASan+UBSan
# WERROR=1   compiler warnings are errors (the CI build, .ci/run)

SANITIZE ?=
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
# Tests wait on programs and the virtual display as much as they compute.
TEST_JOBS ?= $(shell echo $$(( $(JOBS) * 2 )))
FUZZ_SECONDS ?= 60
WERROR ?=
WERROR_ARG := -DZOX_WERROR=$(if $(filter 1,$(WERROR)),ON,OFF)

ifeq ($(SANITIZE),)
  BUILD_DIR ?= build
  SANITIZER :=
else ifeq ($(SANITIZE),thread)
  BUILD_DIR ?= build-tsan
  SANITIZER := thread
else
  BUILD_DIR ?= build-asan
  SANITIZER := address
endif
FUZZ_DIR ?= build-fuzz

.PHONY: all deps configure build build-game test test-asan-game run bench fuzz clean hostile-net hostile-net-run

all: build

deps:
	@tools/install-deps

# CMake runs again only for a new build folder or other settings; the build
# itself reruns it when a CMakeLists.txt changes.
CONFIGURE_ARGS := -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZOX_SANITIZE=$(SANITIZER) $(WERROR_ARG)
configure: deps
	@if [ ! -f $(BUILD_DIR)/build.ninja ] || [ "$$(cat $(BUILD_DIR)/configure-args 2>/dev/null)" != "$(CONFIGURE_ARGS)" ]; then \
	  cmake -S . -B $(BUILD_DIR) $(CONFIGURE_ARGS) >/dev/null && echo "$(CONFIGURE_ARGS)" > $(BUILD_DIR)/configure-args; \
	fi

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# The program with its data pack, movies and music: no tests, benchmarks or fuzz targets.
build-game: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target Morvaneth

# CTest runs most test programs whole, one entry each (ctest -R test_game_hud);
# one test alone: build/tests/<program> --gtest_filter=Suite.Test, or a build
# configured with -DZOX_TEST_EACH=ON, where ctest -R Suite.Test finds it.
# Tests that open a window or a GL context get a virtual display. The
# server must not reset when its last client leaves: with tests coming and
# going in parallel a test connecting during the reset finds no display.
# The tests run in a network namespace of their own with only loopback up
# (tools/private-net): nothing they send reaches the machine's network.
PRIVATE_NET := $(CURDIR)/tools/private-net
test: build
	@cd $(BUILD_DIR) && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ALSOFT_DRIVERS=null \
	  $(PRIVATE_NET) xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure --no-tests=error --timeout 600 -j $(TEST_JOBS)

# A real server built with the sanitizers takes the hostile-datagram table
# and a connect flood (tests/main_pc/HostileNetworkProgramTest.cpp); only
# the program and the program tests are built, in build-asan.
hostile-net:
	@$(MAKE) --no-print-directory SANITIZE=1 hostile-net-run

hostile-net-run: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target test_main_pc
	@cd $(BUILD_DIR) && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ALSOFT_DRIVERS=null \
	  $(PRIVATE_NET) xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest -R '^HostileNetworkProgram\.' --output-on-failure --no-tests=error --timeout 900
# The game's logic under the sanitizers: the game's test programs that need
# no real window, GL or sound (some still start the video subsystem, so they
# get the virtual display), built alone in the sanitizer folder. A whole
# sanitized build takes longer than the plain CI build's budget; this part
# fits where time remains (a nightly run, or before merging game changes).
GAME_LOGIC_TESTS := test_game_framework test_game_effects test_game_scene test_game_player \
  test_game_gameState test_game_net test_game_enemy test_game_level test_game_model test_game_scenery \
  test_game_effects_particles test_game_effects_trails test_game_gameMode
empty :=
space := $(empty) $(empty)
test-asan-game:
	@$(MAKE) --no-print-directory configure SANITIZE=1
	@cmake --build build-asan -j $(JOBS) --target $(GAME_LOGIC_TESTS)
	@cd build-asan && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 ALSOFT_DRIVERS=null \
	  $(PRIVATE_NET) xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure --no-tests=error --timeout 600 -j $(TEST_JOBS) \
	  -R '^($(subst $(space),|,$(GAME_LOGIC_TESTS)))$$'

# The program runs in its own folder of the build, beside its data pack;
# ARGS are handed to it ("-window", "+name value" ...).
run: build-game
	@cd $(BUILD_DIR)/game && ./Morvaneth $(ARGS)

# The frame benchmarks draw on a device, so they get a virtual display too.
# OpenMP, the job benchmark's reference, sleeps between loops as the job
# threads do, rather than spinning on a machine it shares.
bench: build
	@OMP_WAIT_POLICY=passive xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" $(BUILD_DIR)/bench/zox_bench --benchmark_counters_tabular=true

fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZOX_BUILD_FUZZERS=ON $(WERROR_ARG) >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@tools/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-tsan build-fuzz
