// The benchmarks' entry: the libraries they link install what they must
// (their registration calls), then Google Benchmark runs.
#include "framework/zoxRegisterLinked.h"

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
	zox::RegisterLinked();
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
		return 1;
	}
	benchmark::RunSpecifiedBenchmarks();
	benchmark::Shutdown();
	return 0;
}
