/*
 * Tests how render resources enter and leave the shared resource list, and when their device
 * objects are created, dropped and recreated. Most tests drive resources that append a line to a
 * log for each device call, then compare that log with the expected lines, clearing it in between
 * so that only the step under test counts. Table-driven tests put a resource into a starting
 * state, run one operation or a series of reference changes, and check the outcome. Work recorded
 * on the fake game thread takes effect when NextFrame swaps and processes the command list. The
 * closing tests swap a fake shader manager into the global pointer and check which program a
 * shader holds after a reload or a device loss.
 */
#include "renderer/zoxRenderResource.h"

#include "renderer/zoxShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "support/AssertRecorder.h"
#include "support/FakePlatformApp.h"
#include "zoxRenderResourceTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using log_t = std::vector<std::string>;

// The labels of the test's own resources in list order (the program's static
// resources share the list and are left out).
std::vector<std::string> ListedLabels() {
	std::vector<std::string> labels;
	zoxRenderResource::ForEach([&](zoxRenderResource& resource) {
		if (LoggingResource* logging = dynamic_cast<LoggingResource*>(&resource)) {
			labels.push_back(logging->Label());
		}
	});
	return labels;
}

// Only the test's own entries of a log.
log_t Only(const log_t& log, const std::vector<std::string>& labels) {
	log_t kept;
	for (const std::string& line : log) {
		for (const std::string& label : labels) {
			// Matches the label as the end of the line, with something before it: "init first"
			// matches "first". A line that carries text after its label, such as "delete it on
			// main", does not match. No label passed in one call should be the ending of another,
			// or a line would be kept twice.
			if (line.size() > label.size() && line.compare(line.size() - label.size(), label.size(), label) == 0) {
				kept.push_back(line);
			}
		}
	}
	return kept;
}

class RenderResourceTest : public RenderResourceFixture {};

TEST_F(RenderResourceTest, ListRunsNewestFirstAndReleaseAllAndReloadKeepIt) {
	// Declared before the resources because they hold a reference to it, so it must be destroyed
	// after them.
	log_t log;
	LoggingResource first(log, "first");
	LoggingResource second(log, "second");
	LoggingResource third(log, "third");
	first.OnInit();
	second.OnInit();
	third.OnInit();
	const std::vector<std::string> labels = {"first", "second", "third"};

	EXPECT_EQ(ListedLabels(), (std::vector<std::string>{"third", "second", "first"}));
	EXPECT_EQ(log, (log_t{"init first", "init second", "init third"}));

	log.clear();
	zoxRenderResource::ReleaseAll();
	EXPECT_EQ(Only(log, labels), (log_t{"release third", "release second", "release first"}));
	EXPECT_TRUE(first.IsInitialised()) << "ReleaseAll must leave the initialised flags alone";

	log.clear();
	// The recreation depends on the flags that ReleaseAll left set: a resource released on its own
	// has its flag cleared, and the lifecycle table below shows that reloading it then does
	// nothing.
	zoxRenderResource::ReloadAll();
	EXPECT_EQ(Only(log, labels), (log_t{"init third", "init second", "init first"}));
	EXPECT_EQ(ListedLabels(), (std::vector<std::string>{"third", "second", "first"}));
}

TEST_F(RenderResourceTest, DestroyedResourceLeavesTheList) {
	log_t log;
	LoggingResource kept(log, "kept");
	kept.OnInit();
	{
		LoggingResource gone(log, "gone");
		gone.OnInit();
		EXPECT_EQ(ListedLabels(), (std::vector<std::string>{"gone", "kept"}));
		// Cleared as the last step of the scope, so anything found in the log afterwards can only
		// come from the destructor.
		log.clear();
	}
	EXPECT_EQ(ListedLabels(), (std::vector<std::string>{"kept"}));
	EXPECT_TRUE(log.empty()) << "the destructor must not call OnRHIRelease";
}

// One operation on a resource in a given state, with the device up or down.
enum state_e { FRESH, REGISTERED, RELEASED };
enum operation_e { OP_INIT, OP_STATIC_INIT, OP_RELEASE, OP_STATIC_RELEASE, OP_RELOAD };

struct lifecycleCase_s {
	const char* name;
	state_e state;
	bool deviceUp;
	operation_e operation;
	// Holds only what the operation itself logs; the calls that set up the state are cleared away
	// first.
	log_t expectedLog;
	// The flag records registration rather than the presence of device objects: static
	// registration with the device down expects true together with an empty log.
	bool initialisedAfter;
	bool listedAfter;
};

const lifecycleCase_s kLifecycleCases[] = {
	{"RegisteringWithTheDeviceUpCreatesDeviceObjects", FRESH, true, OP_INIT, {"init it"}, true, true},
	{"StaticRegistrationBeforeTheDeviceWaits", FRESH, false, OP_STATIC_INIT, {}, true, true},
	{"RegisteringTwiceDoesNothing", REGISTERED, true, OP_STATIC_INIT, {}, true, true},
	{"ReleaseDropsDeviceObjectsAndStaysListed", REGISTERED, true, OP_RELEASE, {"release it"}, false, true},
	{"ReleaseWithoutDeviceChangesNothing", REGISTERED, false, OP_RELEASE, {}, true, true},
	{"ReleaseOfANeverRegisteredResourceDoesNothing", FRESH, true, OP_RELEASE, {}, false, false},
	{"StaticReleaseDropsDeviceObjects", REGISTERED, true, OP_STATIC_RELEASE, {"release it"}, false, true},
	{"StaticReleaseOfAReleasedResourceDoesNothing", RELEASED, true, OP_STATIC_RELEASE, {}, false, true},
	{"ReloadRecreatesDeviceObjects", REGISTERED, true, OP_RELOAD, {"init it"}, true, true},
	{"ReloadOfAReleasedResourceDoesNothing", RELEASED, true, OP_RELOAD, {}, false, true},
	{"ReloadWithoutDeviceDoesNothing", REGISTERED, false, OP_RELOAD, {}, true, true},
};

// GoogleTest builds a new fixture for every row, so a context shut down by one row is up again for
// the next.
class RenderResourceLifecycleTest : public RenderResourceFixture,
									public ::testing::WithParamInterface<lifecycleCase_s> {};

TEST_P(RenderResourceLifecycleTest, FollowsItsStates) {
	const lifecycleCase_s& c = GetParam();
	log_t log;
	LoggingResource resource(log, "it");
	// The state is set up while the context is still up. A REGISTERED row with the device down
	// therefore means a resource that got its objects first and lost the device afterwards.
	if (c.state != FRESH) {
		resource.OnInit();
	}
	if (c.state == RELEASED) {
		resource.OnRelease();
	}
	if (!c.deviceUp) {
		context.Shutdown();
	}
	log.clear();

	switch (c.operation) {
	case OP_INIT: resource.OnInit(); break;
	case OP_STATIC_INIT: resource.OnStaticInit(); break;
	case OP_RELEASE: resource.OnRelease(); break;
	case OP_STATIC_RELEASE: resource.OnStaticRelease(); break;
	case OP_RELOAD: resource.OnReload(); break;
	}

	EXPECT_EQ(log, c.expectedLog);
	EXPECT_EQ(resource.IsInitialised(), c.initialisedAfter);
	EXPECT_EQ(resource.IsListed(), c.listedAfter);
	// IsListed gives only yes or no, so the entries are counted as well: a second registration
	// that linked the resource again would show up here as 2.
	EXPECT_EQ(ListedLabels().size(), c.listedAfter ? 1u : 0u) << "a resource is listed at most once";
}

// The row's name becomes part of the test name, so names must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(States, RenderResourceLifecycleTest, ::testing::ValuesIn(kLifecycleCases),
	[](const ::testing::TestParamInfo<lifecycleCase_s>& info) { return std::string(info.param.name); });

TEST_F(RenderResourceTest, StaticResourceBuiltBeforeTheDeviceGetsItsObjectsAtStartUp) {
	log_t log;
	// The context has to go down before the global is constructed, since construction alone puts
	// it on the list and the test wants that to happen without a device.
	context.Shutdown();
	zoxGlobalRenderResource<LoggingResource> early(log, "early");
	EXPECT_EQ(ListedLabels(), (std::vector<std::string>{"early"}));
	EXPECT_TRUE(log.empty());

	context.Init();
	zoxRenderResource::InitAll();
	EXPECT_EQ(Only(log, {"early"}), (log_t{"init early"}));
}

TEST_F(RenderResourceTest, GameThreadRegistrationWaitsForTheMainThread) {
	log_t log;
	LoggingResource resource(log, "late");
	OnGameThread([&] { resource.GameThreadInit(); });
	EXPECT_FALSE(resource.IsListed()) << "registered on the game thread";
	EXPECT_TRUE(log.empty());

	NextFrame();
	EXPECT_TRUE(resource.IsListed());
	EXPECT_TRUE(resource.IsInitialised());
	EXPECT_EQ(log, (log_t{"init late"}));
}

// Device work on the game thread is reported, except that releases are
// allowed once the application shuts down (everything runs at once then).
struct threadCheckCase_s {
	const char* name;
	operation_e operation;
	bool shuttingDown;
	std::vector<std::string> expectedAssertions;
};

const threadCheckCase_s kThreadCheckCases[] = {
	{"InitOnTheGameThread", OP_INIT, false, {"!zox::cEngine->InGameThread()"}},
	{"ReleaseOnTheGameThread", OP_RELEASE, false, {"!zox::cEngine->InGameThread()"}},
	{"ReleaseOnTheGameThreadDuringShutdown", OP_RELEASE, true, {}},
};

class RenderResourceThreadCheckTest : public RenderResourceFixture,
									  public ::testing::WithParamInterface<threadCheckCase_s> {};

TEST_P(RenderResourceThreadCheckTest, ReportsDeviceWorkOnTheGameThread) {
	const threadCheckCase_s& c = GetParam();
	AssertRecorder asserts;
	log_t log;
	LoggingResource resource(log, "it");
	// Releasing a resource that was never registered does nothing, so it is registered here on the
	// main thread first. That call must raise no assertion of its own, because the recorder is
	// already listening.
	if (c.operation == OP_RELEASE) {
		resource.OnInit();
	}
	// Set only after the setup above, and put back by the fixture's TearDown so that later tests
	// still get deferred game-thread work.
	zoxPlatform::cApp->m_bShuttingDown.store(c.shuttingDown);
	OnGameThread([&] {
		if (c.operation == OP_INIT) {
			resource.OnInit();
		} else {
			resource.OnRelease();
		}
	});
	EXPECT_EQ(asserts.Conditions(), c.expectedAssertions);
}

INSTANTIATE_TEST_SUITE_P(Threads, RenderResourceThreadCheckTest, ::testing::ValuesIn(kThreadCheckCases),
	[](const ::testing::TestParamInfo<threadCheckCase_s>& info) { return std::string(info.param.name); });

// The last reference of a counted resource, dropped on the main thread or
// on the game thread, possibly taken again before the next frame.
enum dropStep_e { DROP, TAKE };

struct releaseCase_s {
	const char* name;
	bool initialised;
	bool onGameThread;
	std::vector<dropStep_e> steps; // after the first reference is taken on the main thread
	log_t expectedBeforeFrame;
	log_t expectedAfterFrame;
};

// In the row that drops twice, the count goes 1, 0, 1, 0 before the frame. It reaches zero two
// times, yet one release and one delete are expected.
const releaseCase_s kReleaseCases[] = {
	{"MainThreadReleasesAtOnce", true, false, {DROP}, {"release it", "delete it on main"}, {}},
	{"GameThreadReleaseWaitsForTheNextFrame", true, true, {DROP}, {}, {"release it", "delete it on main"}},
	{"TakenAgainBeforeTheFrameSurvives", true, true, {DROP, TAKE}, {}, {}},
	{"DroppedTwiceBeforeTheFrameIsDeletedOnce", true, true, {DROP, TAKE, DROP}, {},
		{"release it", "delete it on main"}},
	{"NeverInitialisedIsLeftAlone", false, false, {DROP}, {}, {}},
};

class RenderResourceReleaseTest : public RenderResourceFixture,
								  public ::testing::WithParamInterface<releaseCase_s> {};

TEST_P(RenderResourceReleaseTest, LastReleaseRunsOnTheMainThread) {
	const releaseCase_s& c = GetParam();
	log_t log;
	// Held by a raw pointer because the last counted release is expected to delete it; a stack
	// object or an owning pointer would be destroyed a second time.
	CountedLoggingResource* resource = new CountedLoggingResource(log, "it");
	if (c.initialised) {
		resource->OnInit();
	}
	log.clear();
	countedLoggingPtr_t holder(resource);

	auto run = [&] {
		for (dropStep_e step : c.steps) {
			if (step == DROP) {
				holder = nullptr;
			} else {
				// Taking the reference again is valid only while the object is alive. A TAKE after
				// a DROP therefore belongs in game-thread rows, where deletion waits for the
				// frame; for an initialised resource on the main thread, the DROP would already
				// have deleted it.
				holder = resource;
			}
		}
	};
	if (c.onGameThread) {
		OnGameThread(run);
	} else {
		run();
	}
	EXPECT_EQ(log, c.expectedBeforeFrame);

	log.clear();
	NextFrame();
	EXPECT_EQ(log, c.expectedAfterFrame);

	// Whatever survived is the test's to end: a last release on the main
	// thread deletes at once.
	const auto deletedIn = [](const log_t& lines) {
		return std::find(lines.begin(), lines.end(), "delete it on main") != lines.end();
	};
	// The raw pointer dangles once the resource is deleted, so it is touched only when the row
	// expects no deletion. The count is then 1 for the row that took the reference again and 0 for
	// the one never initialised.
	if (!deletedIn(c.expectedBeforeFrame) && !deletedIn(c.expectedAfterFrame)) {
		EXPECT_EQ(resource->GetRefCount(), holder ? 1 : 0);
		log.clear();
		holder = nullptr;
		if (c.initialised) {
			EXPECT_EQ(log, (log_t{"release it", "delete it on main"}));
		} else {
			EXPECT_TRUE(log.empty());
			// Dropping the last reference leaves a never-initialised resource in place, so the
			// test has to delete it itself.
			delete resource;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(References, RenderResourceReleaseTest, ::testing::ValuesIn(kReleaseCases),
	[](const ::testing::TestParamInfo<releaseCase_s>& info) { return std::string(info.param.name); });

TEST_F(RenderResourceTest, CountedGlobalIsNeverDeletedThroughItsCount) {
	log_t log;
	zoxGlobalRenderResource<CountedLoggingResource> global(log, "global");
	log.clear();
	{
		// Takes the count up to one and back to zero at the end of the scope. The frame that
		// follows gives a postponed release the chance to show itself.
		countedLoggingPtr_t borrowed(&global);
	}
	NextFrame();
	EXPECT_EQ(Only(log, {"global"}), log_t{}) << "dropping the only outside reference released a static object";
}

// Programs change identity at every rebuild, as a recompiled program would.
class FakeShaderManager final : public zoxRHIShaderManager {
public:
	void Init() override {}
	void Shutdown() override {}
	zoxRHIShader* LoadShaderProgram(const char* name) override {
		// The key joins the name and the rebuild count: "progs/first#0" becomes "progs/first#1"
		// after one rebuild. Old slots stay allocated, so a new program can never reuse an old
		// one's address and comparing pointers is meaningful.
		auto& slot = programs[std::string(name) + "#" + std::to_string(rebuilds)];
		if (!slot) {
			slot = std::make_unique<char>();
		}
		// The pointer serves as an identity only; it points to a single char and must not be
		// dereferenced as a shader.
		return reinterpret_cast<zoxRHIShader*>(slot.get());
	}
	bool SetDefaultShaders() override { return true; }
	void ReloadShaders() override { rebuilds += 1; }
	bool HasCurrentProgram() override { return false; }

	int rebuilds = 0;
	std::map<std::string, std::unique_ptr<char>> programs;
};

TEST_F(RenderResourceTest, ReloadShadersRebuildsAndEveryShaderTakesItsNewProgram) {
	ScopedFakePlatformApp scopedApp;
	FakePlatformApp& app = scopedApp.app;
	FakeShaderManager shaders;
	zoxRHIShaderManager* previous = zoxRHI::cShaders;
	zoxRHI::cShaders = &shaders;
	{
		zoxShader first("progs/first");
		zoxShader second("progs/second");
		zoxRenderResource::InitAll();
		zoxRHIShader* const before = first.GetProgram();
		ASSERT_NE(before, nullptr);

		app.printed.clear();
		zoxShader::ReloadShaders();
		EXPECT_EQ(app.printed, "Shader programs reloaded\n") << "the command answers";
		EXPECT_EQ(shaders.rebuilds, 1);
		EXPECT_NE(first.GetProgram(), before) << "the shader kept its old program";
		// Asking the manager again returns the slot of the current rebuild, here "progs/first#1",
		// so a shader still holding the "#0" pointer fails the comparison.
		EXPECT_EQ(first.GetProgram(), shaders.LoadShaderProgram("progs/first"));
		EXPECT_EQ(second.GetProgram(), shaders.LoadShaderProgram("progs/second"));
	}
	// Without a manager the command must still answer, with its other message.
	zoxRHI::cShaders = nullptr;
	app.printed.clear();
	zoxShader::ReloadShaders();
	EXPECT_EQ(app.printed, "No graphics device: no shader programs to reload\n");
	zoxRHI::cShaders = previous;
}

// The programs belong to the manager and go with the device: a shader that
// kept its program past the release would bind a dead one on the next device.
TEST_F(RenderResourceTest, AShaderForgetsItsProgramWhenTheDeviceGoesAndTakesANewOneAfter) {
	FakeShaderManager shaders;
	zoxRHIShaderManager* previous = zoxRHI::cShaders;
	zoxRHI::cShaders = &shaders;
	{
		zoxShader shader("progs/first");
		zoxRenderResource::InitAll();
		ASSERT_NE(shader.GetProgram(), nullptr);
		zoxRenderResource::ReleaseAll();
		EXPECT_EQ(shader.GetProgram(), nullptr) << "the shader kept a program of the device that went";
		// Stands in for the new device's recompiled programs: the expected pointer becomes that of
		// "progs/first#1", which differs from the one held before the release.
		shaders.rebuilds += 1;
		zoxRenderResource::ReloadAll();
		EXPECT_EQ(shader.GetProgram(), shaders.LoadShaderProgram("progs/first")) << "the new device's program";
	}
	// Restored before the local manager is destroyed, so the global pointer does not outlive it.
	zoxRHI::cShaders = previous;
}

}
