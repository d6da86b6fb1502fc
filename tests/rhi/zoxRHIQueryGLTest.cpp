// Occlusion and timer queries on a real context: the unknown-result
// sentinel and the polling time-out (timed by a scripted timer), a result
// read after the give-up, the timer query's answers before it ever ended,
// and the live counts of the state's lists.
#include "framework/zoxRefCountPtr.h"
#include "platform/zoxPlatformTimer.h"
#include "rhi/opengl/zoxRHIQueryGL.h"
#include "zoxGLTestFixture.h"

#include <cstdint>

namespace {

using RHIQueryGL = GLTest;
using occlusionPtr_t = zoxRefCountPtr<zoxRHIOcclusionQuery>;
using timerPtr_t = zoxRefCountPtr<zoxRHITimerQuery>;

// Every measured stretch lasts stepMs milliseconds; counts the polls.
class ScriptedTimer final : public zoxPlatformTimer {
public:
	double stepMs = 0.02;
	int sleeps = 0;
	void Sleep(unsigned milliseconds) override { sleeps += 1; }
	uint64_t GetPerformanceCounter() override { return 0; }
	double MeasurePerformance(uint64_t ticks) override { return stepMs; }
};

class scopedTimer_c {
public:
	explicit scopedTimer_c(zoxPlatformTimer* timer) : m_pPrevious(zoxPlatform::cTimer) { zoxPlatform::cTimer = timer; }
	~scopedTimer_c() { zoxPlatform::cTimer = m_pPrevious; }

private:
	zoxPlatformTimer* m_pPrevious;
};

zoxRHIOcclusionQueryGL* AsGL(const occlusionPtr_t& query) {
	return static_cast<zoxRHIOcclusionQueryGL*>(query.Get());
}

}

// A query that never ran has no result to give: with wait it polls until
// more than 0.05 ms have passed, then keeps the sentinel.
TEST_F(RHIQueryGL, WaitingGivesUpWithTheSentinel) {
	occlusionPtr_t query(state().AllocateOcclusionQuery());
	ASSERT_TRUE(query->Available());
	EXPECT_EQ(AsGL(query)->Samples(), zoxRHIOcclusionQuery::OCCLUSION_UNKNOWN);

	struct timeoutCase_s {
		double stepMs;
		int polls; // the poll that passes 0.05 ms gives up
	};
	const timeoutCase_s cases[] = {{0.02, 3}, {0.05, 2}, {0.06, 1}, {0.01, 6}};
	for (const timeoutCase_s& c : cases) {
		ScriptedTimer timer;
		timer.stepMs = c.stepMs;
		scopedTimer_c scoped(&timer);
		// The result of a query that never began is never available.
		EXPECT_FALSE(query->GetOcclusionResult(1000, true)) << c.stepMs;
		zoxGL::DrainErrors();
		EXPECT_EQ(timer.sleeps, c.polls) << c.stepMs;
		EXPECT_EQ(AsGL(query)->Samples(), zoxRHIOcclusionQuery::OCCLUSION_UNKNOWN);
		EXPECT_FALSE(AsGL(query)->ResultReady()) << "the next call asks the GPU again";
	}
	// The sentinel is not occluded for any smaller threshold, and is for itself.
	{
		ScriptedTimer timer;
		timer.stepMs = 1.0;
		scopedTimer_c scoped(&timer);
		for (int threshold : {0, 1, 2147483646}) {
			EXPECT_FALSE(query->GetOcclusionResult(threshold, true)) << threshold;
		}
		EXPECT_TRUE(query->GetOcclusionResult(2147483647, true));
		zoxGL::DrainErrors();
	}

	// After giving up, a query that did run is read on the next call.
	query->BeginQuery();
	query->EndQuery();
	EXPECT_TRUE(AsGL(query)->Ended());
	gl().Finish();
	EXPECT_TRUE(query->GetOcclusionResult(0, true)) << "nothing drawn: no samples passed";
	EXPECT_EQ(AsGL(query)->Samples(), 0);
	EXPECT_EQ(AsGL(query)->VisibleFraction(), 0.0f);
	EXPECT_TRUE(AsGL(query)->ResultReady());
	EXPECT_FALSE(AsGL(query)->Ended());
	// A ready result is used again without asking.
	EXPECT_TRUE(query->GetOcclusionResult(-1, false)) << "-1 is the largest unsigned threshold";
	EXPECT_EQ(AsGL(query)->Samples(), 0);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RHIQueryGL, ClearStateForgetsTheResult) {
	occlusionPtr_t query(state().AllocateOcclusionQuery());
	query->BeginQuery();
	query->EndQuery();
	query->GetOcclusionResult(0, true);
	query->ClearState();
	EXPECT_FALSE(AsGL(query)->ResultReady());
	EXPECT_EQ(AsGL(query)->Samples(), 0);
	query->BeginQuery();
	EXPECT_FALSE(AsGL(query)->ResultReady());
	query->EndQuery();
}

TEST_F(RHIQueryGL, TimerAnswersNothingBeforeItsFirstEnd) {
	timerPtr_t fresh(state().AllocateTimerQuery());
	EXPECT_FALSE(fresh->Busy());
	EXPECT_EQ(fresh->GetResult(), 0.0);

	timerPtr_t begun(state().AllocateTimerQuery());
	begun->BeginQuery();
	EXPECT_EQ(begun->GetResult(), 0.0) << "begun but never ended";
	EXPECT_FALSE(begun->Busy());
	begun->EndQuery();
	state().ForcePipelineSync();
	gl().Finish();
	const double elapsed = begun->GetResult();
	EXPECT_GE(elapsed, 0.0);
	EXPECT_LT(elapsed, 10000.0) << "milliseconds, not nanoseconds";
	EXPECT_FALSE(begun->Busy()) << "the result was read";
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RHIQueryGL, QueriesLiveInTheStateLists) {
	{
		occlusionPtr_t first(state().AllocateOcclusionQuery());
		occlusionPtr_t second(state().AllocateOcclusionQuery());
		timerPtr_t timer(state().AllocateTimerQuery());
		EXPECT_EQ(first->GetRefCount(), 1) << "allocated with 0, held once";
		EXPECT_EQ(DebugFigure("Occlusion Queries"), 2);
		EXPECT_EQ(DebugFigure("Timer Queries"), 1);
	}
	EXPECT_EQ(DebugFigure("Occlusion Queries"), 0);
	EXPECT_EQ(DebugFigure("Timer Queries"), 0);
	EXPECT_TRUE(app().assertions.empty());
}
