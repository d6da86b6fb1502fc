# make run   build, then run the game on its own data pack
# make test  build, then run every test (SANITIZE=1: ASan+UBSan, SANITIZE=thread: TSan)
# make bench build, then run the benchmarks
# make fuzz  build the libFuzzer targets with clang and run each for FUZZ_SECONDS

SANITIZE ?=
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)
FUZZ_SECONDS ?= 60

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

.PHONY: all deps configure build test run bench fuzz clean

all: build

deps:
	@tools/install-deps

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DZOX_SANITIZE=$(SANITIZER) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

# Tests that open a window or a GL context get a virtual display.
test: build
	@cd $(BUILD_DIR) && UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ALSOFT_DRIVERS=null \
	  xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --no-tests=error --timeout 600 -j $(JOBS)

# The program runs beside its data pack; ARGS are handed to it ("-window", "+name value" ...).
run: build
	@cd $(BUILD_DIR) && ./Morvaneth $(ARGS)

# The frame benchmarks draw on a device, so they get a virtual display too.
bench: build
	@xvfb-run -a -s "-screen 0 1280x1024x24" $(BUILD_DIR)/bench/zox_bench --benchmark_counters_tabular=true

fuzz: deps
	@cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DZOX_BUILD_FUZZERS=ON >/dev/null
	@cmake --build $(FUZZ_DIR) -j $(JOBS) --target fuzzers
	@tools/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)

clean:
	rm -rf build build-asan build-tsan build-fuzz
