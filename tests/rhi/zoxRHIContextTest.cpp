// The graphics context: the vendor rules and the first start's choices
// (without a device), and the OpenGL context's figures, extensions and
// first-start decisions on the real device under Xvfb.
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "rhi/zoxRHIContext.h"
#include "support/FakePlatformApp.h"
#include "zoxGLTestFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

namespace {

// One row of the vendor table: a vendor text, the answer expected from each of the five
// classifiers, and the script a first start must run. The flags are separate columns, so a text
// may match none of them, and such a row expects gpu_safemode.cfg.
struct vendorCase_s {
	const char* vendor;
	bool amd;
	bool nvidia;
	bool intel;
	bool mesa;
	bool nouveau;
	const char* firstStartConfig;
};

// Near-miss rows pin how strict each rule is. "nvidia corporation" still counts as NVIDIA but a
// trailing "(beta)" does not, the ATI text must match in case, and "intel" is found anywhere in
// the text in any case. Mesa and nouveau texts are recognised yet get the same safe script as an
// unknown, empty or null vendor.
const vendorCase_s vendorCases[] = {
	{"NVIDIA Corporation", false, true, false, false, false, "gpu_high.cfg"},
	{"nvidia corporation", false, true, false, false, false, "gpu_high.cfg"},
	{"NVIDIA Corporation (beta)", false, false, false, false, false, "gpu_safemode.cfg"},
	{"ATI Technologies Inc.", true, false, false, false, false, "gpu_high.cfg"},
	{"ati technologies inc.", false, false, false, false, false, "gpu_safemode.cfg"},
	{"Intel", false, false, true, false, false, "gpu_low.cfg"},
	{"INTEL", false, false, true, false, false, "gpu_low.cfg"},
	{"intel inc.", false, false, true, false, false, "gpu_low.cfg"},
	{"Parallels and Intel Inc.", false, false, true, false, false, "gpu_low.cfg"},
	{"Intel Open Source Technology Center", false, false, true, false, false, "gpu_low.cfg"},
	{"Some Vendor with Intel inside", false, false, true, false, false, "gpu_low.cfg"},
	{"Mesa/X.org", false, false, false, true, false, "gpu_safemode.cfg"},
	{"Mesa project: www.mesa3d.org", false, false, false, true, false, "gpu_safemode.cfg"},
	{"mesa project", false, false, false, true, false, "gpu_safemode.cfg"},
	{"nouveau", false, false, false, false, true, "gpu_safemode.cfg"},
	{"VMware, Inc.", false, false, false, false, true, "gpu_safemode.cfg"},
	{"", false, false, false, false, false, "gpu_safemode.cfg"},
	{nullptr, false, false, false, false, false, "gpu_safemode.cfg"},
};

// A context that classifies a given vendor text, for the first-start rules.
class VendorContext final : public zoxRHIContext {
public:
	// Keeps the pointer without copying the text, so the text must outlive the context. The string
	// literals of the table do.
	explicit VendorContext(const char* vendor) : m_pVendor(vendor) {}
	void Init() override {}
	void Shutdown() override {}
	// These three overrides feed the stored text to the static rules, so
	// DetermineAppropriateConfigs decides from the table's vendor and not from a graphics driver.
	bool IsAMD() override { return VendorIsAMD(m_pVendor); }
	bool IsNVidia() override { return VendorIsNVidia(m_pVendor); }
	bool IsIntel() override { return VendorIsIntel(m_pVendor); }

private:
	const char* m_pVendor;
};

// Plays both kinds of start: userConfigExists false is a first start, true a later one. Script
// names are recorded in call order instead of being run.
class ConfigRecordingApp : public FakePlatformApp {
public:
	bool userConfigExists = false;
	std::vector<std::string> configsRead;
	// The name is ignored, so the answer is the same whichever file is asked for.
	bool UserConfigExists(const char* name) override { return userConfigExists; }
	bool ReadConfigFile(const char* name) override {
		configsRead.emplace_back(name);
		// Reports success, so the caller goes on as if the script had been found.
		return true;
	}
};

}

TEST(RHIContextVendor, ClassifiesVendorTexts) {
	for (const vendorCase_s& entry : vendorCases) {
		// A std::string must not be built from a null pointer, so the null row gets a printable
		// label.
		const std::string name = entry.vendor ? entry.vendor : "(null)";
		EXPECT_EQ(zoxRHIContext::VendorIsAMD(entry.vendor), entry.amd) << name;
		EXPECT_EQ(zoxRHIContext::VendorIsNVidia(entry.vendor), entry.nvidia) << name;
		EXPECT_EQ(zoxRHIContext::VendorIsIntel(entry.vendor), entry.intel) << name;
		EXPECT_EQ(zoxRHIContext::VendorIsMesa(entry.vendor), entry.mesa) << name;
		EXPECT_EQ(zoxRHIContext::VendorIsNouveau(entry.vendor), entry.nouveau) << name;
	}
}

TEST(RHIContextVendor, FirstStartRunsTheVendorsScriptAndLaterStartsNone) {
	ConfigRecordingApp app;
	// The global must not keep pointing at the local app after the test. The checks below are
	// EXPECTs, which do not return early, so the restoring line at the end is reached even when a
	// row fails.
	zoxPlatformApp* previous = zoxPlatform::cApp;
	zoxPlatform::cApp = &app;
	for (const vendorCase_s& entry : vendorCases) {
		const std::string name = entry.vendor ? entry.vendor : "(null)";
		VendorContext context(entry.vendor);
		app.configsRead.clear();
		app.userConfigExists = false;
		context.DetermineAppropriateConfigs();
		// Comparing the whole list also fails on a second script or on the same script run twice.
		EXPECT_EQ(app.configsRead, std::vector<std::string>{entry.firstStartConfig}) << name;

		// The same context is asked again with just the app's answer changed, so an empty list can
		// come from nothing but the existing user config.
		app.configsRead.clear();
		app.userConfigExists = true;
		context.DetermineAppropriateConfigs();
		EXPECT_TRUE(app.configsRead.empty()) << name << ": a later start runs no gpu script";
	}
	zoxPlatform::cApp = previous;
}

TEST(RHIContextExtensions, AnEntryMustMatchWholly) {
	struct extensionCase_s {
		const char* list;
		const char* name;
		bool listed;
	};
	// A plain substring search would fail several rows: "GL_B" occurs inside "GL_BB" and "GL_A"
	// inside "GL_AB", yet neither is a whole entry. Doubled and trailing spaces are tolerated,
	// case matters, and an empty name or a null list gives false.
	const extensionCase_s cases[] = {
		{"GL_A GL_B GL_C", "GL_B", true},
		{"GL_A GL_B GL_C", "GL_A", true},
		{"GL_A GL_B GL_C", "GL_C", true},
		{"GL_A GL_BB", "GL_B", false},
		{"GL_AB", "GL_A", false},
		{"GL_A  GL_B ", "GL_B", true},
		{"", "GL_A", false},
		{nullptr, "GL_A", false},
		{"GL_A", "", false},
		{"gl_a", "GL_A", false},
	};
	for (const extensionCase_s& entry : cases) {
		EXPECT_EQ(zoxRHIContext::ExtensionListed(entry.list, entry.name), entry.listed)
			<< "'" << (entry.list ? entry.list : "(null)") << "' / '" << entry.name << "'";
	}
}

TEST(RHIContextUniformBuffers, FirstStartKeepsThemOnlyOnNVidia) {
	struct uniformCase_s {
		bool supported;
		bool firstStart;
		bool nvidia;
		const char* settingBefore;
		bool used;
		bool settingAfter;
	};
	// In the first row the setting starts at "1", but a first start without NVIDIA returns false
	// and also writes the setting off. The last row returns false as well and leaves the setting
	// on: missing device support does not overwrite the saved choice.
	const uniformCase_s cases[] = {
		{true, true, false, "1", false, false},  // AMD, Intel, Mesa: off and saved off
		{true, true, true, "1", true, true},     // NVIDIA keeps them
		{true, false, false, "1", true, true},   // later start: the saved choice rules
		{true, false, true, "0", false, false},  // switched off by the user
		{false, false, true, "1", false, true},  // the device lacks them
	};
	ScopedFakePlatformApp scope;
	for (const uniformCase_s& entry : cases) {
		// Set anew for each row because the decision may write to it. After the first row it is
		// off, while the second row needs it on.
		r_gl_useUniformBuffers.Set(entry.settingBefore);
		EXPECT_EQ(zoxRHIContextGL::DecideUniformBuffers(entry.supported, entry.firstStart, entry.nvidia,
					  r_gl_useUniformBuffers),
			entry.used)
			<< "supported " << entry.supported << " first start " << entry.firstStart << " nvidia " << entry.nvidia;
		EXPECT_EQ(r_gl_useUniformBuffers.GetBool(), entry.settingAfter);
	}
	// The setting is global and the last table rows change it, so it is left switched on for the
	// tests that follow.
	r_gl_useUniformBuffers.Set("1");
}

// ---------------------------------------------------------------------------
// On the device

using RHIContextGL = GLTest;

TEST_F(RHIContextGL, ReadsTheDeviceAndBuildsTheExtensionTextOnACoreContext) {
	// The getters below are called through the OpenGL class, and the cast is unchecked, so the
	// current context must be an OpenGL one.
	const zoxRHIContextGL& context = *static_cast<zoxRHIContextGL*>(zoxRHI::cCtx);
	EXPECT_GT(context.Vendor().Length(), 0);
	// Folds the version into one number: 3.2 becomes 32 and 4.5 becomes 45.
	EXPECT_GE(context.MajorVersion() * 10 + context.MinorVersion(), 32);
	EXPECT_GT(context.MaxTextureSize(), 0);
	EXPECT_GT(context.MaxTextureUnits(), 0) << "a core context must still report its texture units";
	EXPECT_GT(context.MaxColorAttachments(), 0);
	EXPECT_TRUE(context.HasVertexArrayObjects());
	EXPECT_TRUE(zoxRHI::cCtx->ReversedDC());

	// A core context has no single extension string: the text is built from
	// the indexed list, one entry per extension.
	std::istringstream words(context.Extensions().c_str());
	std::string word;
	int count = 0;
	while (words >> word) {
		// rfind with start position 0 can match at the very beginning only, which makes it a
		// prefix test.
		EXPECT_EQ(word.rfind("GL_", 0), 0u) << word;
		count += 1;
	}
	// Words are split at whitespace, so two names joined without a space would make the count fall
	// short of the device's own figure.
	EXPECT_EQ(count, Integer(GL_NUM_EXTENSIONS));
	// llvmpipe offers anisotropic filtering; finding it needs the built text.
	EXPECT_TRUE(zoxRHI::cCtx->HasAnisotropicTextures());
	EXPECT_GE(context.MaxAnisotropy(), 2.0f);
	EXPECT_EQ(gl().GetError(), static_cast<GLenum>(GL_NO_ERROR)) << "Init leaves no error behind";

	// Mesa tells no memory figure: unknown, not none.
	zoxRHIContext::rhiGPUInfo_t info = {1, 1, 1};
	// The figures start at 1, so finding UNKNOWN afterwards proves that the call wrote all three.
	zoxRHI::cCtx->GetGPUInfo(info);
	EXPECT_EQ(info.dedicatedVideoMemory, zoxRHIContext::rhiGPUInfo_t::UNKNOWN);
	EXPECT_EQ(info.totalAvailableMemory, zoxRHIContext::rhiGPUInfo_t::UNKNOWN);
	EXPECT_EQ(info.currentAvailableMemory, zoxRHIContext::rhiGPUInfo_t::UNKNOWN);
}

TEST_F(RHIContextGL, FirstStartOnMesaEmulatesUniformBuffersAndRunsSafeMode) {
	// The script and the emulation expected below hold for a Mesa vendor text, so another driver
	// stops the test here.
	ASSERT_TRUE(zoxRHI::cCtx->IsMesa()) << static_cast<zoxRHIContextGL*>(zoxRHI::cCtx)->Vendor().c_str();
	r_gl_useUniformBuffers.Set("1");
	app().userConfigExists = false;
	zoxRHI::cCtx->Init();
	EXPECT_FALSE(zoxRHI::cCtx->HasUniformBuffers());
	EXPECT_FALSE(r_gl_useUniformBuffers.GetBool()) << "the choice is kept in the archived setting";
	EXPECT_EQ(app().configsRead, std::vector<std::string>{"gpu_safemode.cfg"});
	// A core context has uniform buffers: the engine chose not to use them.
	EXPECT_NE(app().printed.find("GL_ARB_uniform_buffer_object = 1\nUniform buffers are emulated (r_gl_useUniformBuffers 0)\n"),
		std::string::npos) << app().printed;
	EXPECT_NE(app().printed.find("GL_VENDOR: "), std::string::npos);
	EXPECT_NE(app().printed.find("OpenGL Initialized\n"), std::string::npos);
	const std::string title = app().GetWindowTitle();
	// " (OpenGL)" is nine characters long, hence the last nine of the title are compared.
	EXPECT_EQ(title.substr(title.size() - 9), " (OpenGL)");

	app().configsRead.clear();
	// Without this the text printed by the first Init would still be there and the search for
	// "emulated" below would find it.
	app().printed.clear();
	app().userConfigExists = true;
	// The first Init saved the setting as off, and a later start obeys the saved value, so it has
	// to be switched on again.
	r_gl_useUniformBuffers.Set("1");
	zoxRHI::cCtx->Init();
	EXPECT_TRUE(zoxRHI::cCtx->HasUniformBuffers());
	EXPECT_TRUE(app().configsRead.empty());
	EXPECT_NE(app().printed.find("GL_ARB_uniform_buffer_object = 1\n"), std::string::npos);
	EXPECT_EQ(app().printed.find("Uniform buffers are emulated"), std::string::npos) << app().printed;
}

TEST_F(RHIContextGL, ListsEveryExtensionOnItsOwnLine) {
	zox::cCommands->Execute("listopenglextensions");
	const std::string& printed = app().printed;
	EXPECT_NE(printed.find("Supported OpenGL extensions:\n"), std::string::npos);
	const char* first = reinterpret_cast<const char*>(gl().GetStringi(GL_EXTENSIONS, 0));
	// A null pointer would be used to build a std::string two lines on, so the test must stop
	// here.
	ASSERT_NE(first, nullptr);
	EXPECT_NE(printed.find(std::string(first) + "\n"), std::string::npos);
}
