// Calling a core script function from the engine: by its declaration (the
// console's `call`, the game's hooks), and by a function pointer already
// looked up, through the script manager, against the bare AngelScript call
// the manager wraps (Prepare and Execute on a context of the same engine,
// the function looked up once, no line callback, no time limit). Each
// manager run reports time_vs_bare, its time per call over the bare call's
// in the same run, and allocs/call, heap allocations per call once warm
// (goal: none).
#include "script/zoxScriptManagerLocal.h"
#include "support/MemoryPakFiles.h"
#include "BenchHelpers.h"

#include <angelscript.h>
#include <benchmark/benchmark.h>

namespace ScriptCallBench {

namespace {

using namespace AngelScript;

constexpr const char* kDeclaration = "void bump(void)";

double s_bareSeconds = 0.0;

// The script manager started over a core module of one function, and
// stopped again, for the scope of one benchmark.
class scriptFixture_t {
public:
	scriptFixture_t() {
		m_files.Set("scripts/main.txt", "int calls = 0;\nvoid bump(void)\n{\n\tcalls++;\n}\n");
		g_cScriptManagerLocal.Init();
	}
	~scriptFixture_t() { g_cScriptManagerLocal.Shutdown(); }
	scriptFixture_t(const scriptFixture_t&) = delete;
	scriptFixture_t& operator=(const scriptFixture_t&) = delete;

	asIScriptFunction* Function() const { return g_cScriptManagerLocal.CoreModule()->GetFunctionByDecl(kDeclaration); }

private:
	MemoryPakFiles m_files;
};

void ReportAllocations(benchmark::State& state, int64_t allocations) {
	if (allocations < 0) {
		state.SkipWithError("the allocation counter does not see this program's allocations");
		return;
	}
	state.counters["allocs/call"] = double(allocations) / double(state.iterations());
}

void BM_ScriptCall_BareContext(benchmark::State& state) {
	scriptFixture_t fixture;
	asIScriptFunction* function = fixture.Function();
	asIScriptContext* context = g_cScriptManagerLocal.Engine()->CreateContext();
	s_bareSeconds = TimePasses(state, [&] {
		context->Prepare(function);
		benchmark::DoNotOptimize(context->Execute());
	});
	context->Release();
}
BENCHMARK(BM_ScriptCall_BareContext);

template <typename Call>
void MeasureManagerCall(benchmark::State& state, Call call) {
	// Warm: the first call of a declaration looks it up.
	call();
	const int64_t begun = zoxBenchAllocationsBegin();
	const double seconds = TimePasses(state, call);
	const int64_t allocations = zoxBenchAllocationsEnd();
	ReportAllocations(state, begun < 0 ? -1 : allocations);
	if (s_bareSeconds > 0.0) {
		state.counters["time_vs_bare"] = seconds / s_bareSeconds;
	}
}

void BM_ScriptCall_ByDeclaration(benchmark::State& state) {
	scriptFixture_t fixture;
	MeasureManagerCall(state, [] {
		if (g_cScriptManagerLocal.PrepareFunction(kDeclaration)) {
			g_cScriptManagerLocal.Execute();
		}
	});
}
BENCHMARK(BM_ScriptCall_ByDeclaration);

void BM_ScriptCall_ByFunctionPointer(benchmark::State& state) {
	scriptFixture_t fixture;
	asIScriptFunction* function = fixture.Function();
	MeasureManagerCall(state, [function] {
		if (g_cScriptManagerLocal.PrepareFunction(function)) {
			g_cScriptManagerLocal.Execute();
		}
	});
}
BENCHMARK(BM_ScriptCall_ByFunctionPointer);

void BM_ScriptCall_Command(benchmark::State& state) {
	scriptFixture_t fixture;
	MeasureManagerCall(state, [] { g_cScriptManagerLocal.CallCommand(kDeclaration); });
}
BENCHMARK(BM_ScriptCall_Command);

}

} // namespace ScriptCallBench
