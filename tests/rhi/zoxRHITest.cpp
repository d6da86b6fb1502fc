// Choosing and starting the graphics device among the registered adapters:
// the exact-name lookup, the warning for an unknown family, the red report
// of an adapter that fails, and the fallback that rewrites the setting and
// re-creates the window. Runs without a display: the "opengl" adapter fails
// here (no GL entry points), which the fallback cases rely on.
#include "framework/zoxException.h"
#include "support/NullRenderState.h"
#include "core/zoxCvar.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIAdapter.h"
#include "rhi/zoxRHIContext.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> s_log;

class LoggingContext final : public zoxRHIContext {
public:
	void Init() override {
		s_log.push_back("context Init");
		if (failInit) {
			throw zoxException("no device here");
		}
	}
	void Shutdown() override {}
	bool failInit = false;
};

class LoggingState final : public NullRenderState {
public:
	void Reset() override { s_log.push_back("state Reset"); }
};

class LoggingShaders final : public zoxRHIShaderManager {
public:
	void Init() override { s_log.push_back("shaders Init"); }
	void Shutdown() override {}
	zoxRHIShader* LoadShaderProgram(const char*) override { return nullptr; }
	bool SetDefaultShaders() override { return false; }
	bool HasCurrentProgram() override { return false; }
};

LoggingContext s_workingContext;
LoggingContext s_failingContext;
LoggingState s_state;
LoggingShaders s_shaders;

void CreateWorking() {
	s_log.push_back("create test_working");
	zoxRHI::cCtx = &s_workingContext;
	zoxRHI::cState = &s_state;
	zoxRHI::cShaders = &s_shaders;
}

void CreateFailing() {
	s_log.push_back("create test_failing");
	s_failingContext.failInit = true;
	zoxRHI::cCtx = &s_failingContext;
	zoxRHI::cState = &s_state;
	zoxRHI::cShaders = &s_shaders;
}

zoxRHIAdapter<void (*)()> s_working("test_working", &CreateWorking);
zoxRHIAdapter<void (*)()> s_failing("test_failing", &CreateFailing);

class WindowCountingApp : public FakePlatformApp {
public:
	void DestroyWindow() override { s_log.push_back("DestroyWindow"); }
	void Init() override { s_log.push_back("window Init"); }
};

// The registered adapters in the registry's order.
std::vector<std::string> RegistryOrder() {
	std::vector<std::string> names;
	for (auto& node : zoxRHIAdapterBase::GetAdapterMap()) {
		names.emplace_back(node.m_value->GetName().c_str());
	}
	return names;
}

class RHIInitialize : public ::testing::Test {
protected:
	void SetUp() override {
		m_previous = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
		s_log.clear();
	}
	void TearDown() override {
		zoxPlatform::cApp = m_previous;
		r_rhirenderfamily.Set("opengl");
		zoxRHI::cCtx = nullptr;
		zoxRHI::cState = nullptr;
		zoxRHI::cShaders = nullptr;
	}

	size_t Count(const std::string& text) const {
		size_t count = 0;
		for (size_t at = app.printed.find(text); at != std::string::npos; at = app.printed.find(text, at + 1)) {
			count += 1;
		}
		return count;
	}

	WindowCountingApp app;

private:
	zoxPlatformApp* m_previous = nullptr;
};

}

TEST_F(RHIInitialize, StartsTheAdapterNamedBySettingInOrder) {
	r_rhirenderfamily.Set("test_working");
	zoxRHI::Initialize();
	EXPECT_EQ(s_log, (std::vector<std::string>{"create test_working", "context Init", "state Reset", "shaders Init"}));
	EXPECT_EQ(zoxRHI::cCtx, &s_workingContext);
	EXPECT_EQ(zoxRHI::cState, &s_state);
	EXPECT_EQ(zoxRHI::cShaders, &s_shaders);
	EXPECT_EQ(Count("Initializing Rendering Hardware Interface\n"), 1u);
	EXPECT_EQ(Count("zoxRHI::Initialize:"), 0u) << app.printed;
}

TEST_F(RHIInitialize, AFailingAdapterIsReportedAndTheNextOneTried) {
	r_rhirenderfamily.Set("test_failing");
	zoxRHI::Initialize();

	EXPECT_EQ(Count("Failed to initialize test_failing - no device here\n"), 1u) << app.printed;
	EXPECT_EQ(zoxRHI::cCtx, &s_workingContext) << "ends on the adapter that works";
	EXPECT_STREQ(r_rhirenderfamily.GetValue(), "test_working");
	EXPECT_EQ(Count("zoxRHI::Initialize: Falling back to test_working...\n"), 1u);
	// Every fallback comes with a new window: one per adapter tried after the first.
	const size_t fallbacks = Count("zoxRHI::Initialize: Falling back to ");
	size_t destroys = 0;
	size_t inits = 0;
	for (const std::string& entry : s_log) {
		destroys += entry == "DestroyWindow";
		inits += entry == "window Init";
	}
	EXPECT_EQ(destroys, fallbacks);
	EXPECT_EQ(inits, fallbacks);
	EXPECT_EQ(Count("Unsupported graphics driver"), 0u);
}

TEST_F(RHIInitialize, AnUnknownFamilyTriesTheFirstAdapterTwice) {
	// The exact, case-sensitive name is "opengl".
	r_rhirenderfamily.Set("OpenGL");
	const std::vector<std::string> order = RegistryOrder();
	ASSERT_EQ(order.size(), 3u) << "opengl and the two adapters of this test";
	ASSERT_NE(order.front(), "test_working") << "the case needs a failing first adapter to show the retry";
	zoxRHI::Initialize();

	EXPECT_EQ(Count("zoxRHI::Initialize: Unsupported graphics driver (OpenGL)\n"), 1u) << app.printed;
	// Expected attempts: the first adapter, then (when it failed) the same one
	// again after the setting names it, then the others in registry order
	// until one starts.
	std::vector<std::string> attempts;
	std::vector<std::string> remaining = order;
	std::string current = remaining.front();
	for (;;) {
		attempts.push_back(current);
		if (current == "test_working") {
			break;
		}
		current = remaining.front();
		remaining.erase(remaining.begin());
	}
	for (size_t i = 0; i < attempts.size(); ++i) {
		if (attempts[i] != "test_working") {
			EXPECT_NE(app.printed.find("Failed to initialize " + attempts[i] + " - "), std::string::npos)
				<< attempts[i];
		}
	}
	EXPECT_EQ(Count("Failed to initialize "), attempts.size() - 1) << app.printed;
	EXPECT_EQ(Count("zoxRHI::Initialize: Falling back to "), attempts.size() - 1);
	if (attempts.size() > 1) {
		EXPECT_NE(app.printed.find("Falling back to " + attempts[0] + "..."), std::string::npos)
			<< "the first adapter is retried under its own name";
	}
	EXPECT_STREQ(r_rhirenderfamily.GetValue(), "test_working");
}

TEST_F(RHIInitialize, TheOpenGLAdapterFailsCleanlyWithoutAContext) {
	r_rhirenderfamily.Set("opengl");
	zoxRHI::Initialize();
	EXPECT_NE(app.printed.find("Failed to initialize opengl - zoxRHIContextGL::Init: OpenGL entry point glGetString "
							   "is missing\n"),
		std::string::npos)
		<< app.printed;
	EXPECT_EQ(zoxRHI::cCtx, &s_workingContext);
}

TEST_F(RHIInitialize, WhenNoAdapterStartsTheBoxSaysWhyEachFailed) {
	// The cause (a broken shader in a mod, say) was only in the log; the box
	// a player sees must carry it.
	r_rhirenderfamily.Set("test_failing");
	s_workingContext.failInit = true;
	EXPECT_EXIT(zoxRHI::Initialize(), ::testing::ExitedWithCode(zoxPlatformApp::ERROR_EXIT_STATUS),
		"zoxRHI::Initialize: Unable to initialize a suitable graphics driver\n"
		"(.*\n)?test_failing - no device here\n(.*\n)?test_working - no device here");
	s_workingContext.failInit = false;
}

// Nothing draws with occlusion queries: the threshold for re-issuing one says
// so once when set away from its default.
TEST(RHISettings, TheOcclusionThresholdSaysOnceThatNothingIssuesQueries) {
	ScopedFakePlatformApp app;
	const char* const said = "r_maxocclusionunit has no effect: the renderer issues no occlusion queries\n";
	const struct {
		const char* value;
		const char* printed;
	} steps[] = {{"0.01", ""}, {"0.5", said}, {"0.25", ""}};
	for (const auto& step : steps) {
		app.app.printed.clear();
		r_maxocclusionunit.Set(step.value);
		EXPECT_EQ(app.app.printed, step.printed) << step.value;
	}
	r_maxocclusionunit.Force(r_maxocclusionunit.GetDefault());
}
