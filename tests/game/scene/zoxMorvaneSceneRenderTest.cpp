/*
 * Draws hand-built scene views through a recording graphics device and checks what reached it:
 * binds, clears, copies, textures and draws. The fake device, the logging programs and the marker
 * commands append to one call log, so a test can compare the order of events that come from
 * different places. The rendering tests create a view, call RenderScene and then read the records,
 * while one test asks PlanPasses directly and draws nothing. Views sit in two session lists, and
 * the console variables and the shader manager are global, so they are emptied or put back between
 * cases.
 */
#include "game/scene/zoxMorvaneScene.h"

#include "core/zoxCvar.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/effects/zoxMorvaneBloodDecals.h"
#include "game/level/zoxMorvaneLevelGroup.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderPostProcessAO.h"
#include "renderer/zoxRenderPassTier.h"
#include "renderer/zoxRenderPostProcessMotionBlur.h"
#include "renderer/zoxRenderTargetCacheFakes.h"
#include "renderer/zoxRenderUtilsFakes.h"
#include "renderer/zoxShader.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "support/ProgramPerNameShaders.h"
#include "support/UnmanagedResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// A program that writes what is done with it into the device's call log.
class LoggingProgram final : public zoxRHIShader {
public:
	LoggingProgram(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
	// Success is reported whatever the state of the program: a failed link is simulated through
	// m_bLinkFailed on the object, not through this result.
	bool Bind() override {
		m_log.push_back("Bind " + m_name);
		return true;
	}
	void SetUniform(const char* uniform, const zoxVec4& value) override {
		m_log.push_back(std::string("Uniform ") + uniform + " " +
			FakeRecordingState::Colour(value.x, value.y, value.z, value.w));
	}

private:
	std::string m_name;
	std::vector<std::string>& m_log;
};

class MorvaneSceneRenderTest : public ::testing::Test {
protected:
	MorvaneSceneRenderTest() : rhi(640, 480), shaders(rhi.state.calls) {}

	void SetUp() override {
		// The command list is global and outlives a test, so only the first test to get here
		// initialises it.
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		// The old manager is kept for TearDown. The reload has to follow the swap, here and there,
		// so that it runs against the manager just installed.
		previousShaders = zoxRHI::cShaders;
		zoxRHI::cShaders = &shaders;
		zoxShader::ReloadShaders();
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
		resource = new zoxMorvaneLevelRenderResource("fixture");
		// Zeroed vertices will do, since the tests count the level's draws and never look at their
		// shape. The three indices match the indexCount that AddBatch sets.
		mxVtx_s vertices[3] = {};
		uint32_t indices[3] = {0, 1, 2};
		resource->vertexBuffer = rhi.state.AllocateVertexBuffer(vertices, 3, sizeof(mxVtx_s), RBOU_STATIC);
		resource->indexBuffer = rhi.state.AllocateIndexBuffer(indices, 3, 4, RBOU_STATIC);
		texture = ownedTexture.Get();
	}
	// Puts the global state back for the next test. The old manager must return before the
	// fixture's own one is destroyed, or zoxRHI::cShaders would point at a dead object.
	void TearDown() override {
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
		zoxRHI::cShaders = previousShaders;
		zoxShader::ReloadShaders();
		r_ambientOcclusion.Set("0");
		r_motionBlur.Set("0");
		r_debugVisibility.Set("0");
		g_cvarScenePasses.Set("0");
	}

	// The session's list owns the view, so the pointer is good only until DestroyHead. The default
	// size equals the fake device's window. The size is set before SetupMatrices so that the
	// matrices are built from it.
	zoxMorvaneScene::subView_s* View(int32_t width = 640, int32_t height = 480) {
		zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_EXTRA, 0);
		view->width = width;
		view->height = height;
		view->renderView.SetWidthHeight(static_cast<float>(width), static_cast<float>(height));
		view->renderView.SetupMatrices();
		return view;
	}

	void AddBatch(zoxMorvaneScene::subView_s* view, uint32_t sectionFlags, uint8_t water) {
		zoxMorvaneScene::viewMXLModel_s* batch = view->levelBatches.GetNewItem();
		batch->texture = texture;
		batch->levelResource = resource;
		batch->indexCount = 3;
		batch->sectionFlags = sectionFlags;
		batch->water = water;
	}

	// A command that names its pass in the device log when it runs.
	zoxRenderCommandBase* Marker(const char* name) {
		// The command runs later, inside RenderScene, so it captures a pointer to the fixture's
		// log and its own copy of the name rather than the caller's pointer.
		std::vector<std::string>* log = &rhi.state.calls;
		const std::string text = name;
		return zoxRender::cCommands->CreateCommand([log, text] { log->push_back(text); });
	}

	// Compares whole strings, so counting "Bind progs/mxworld" does not pick up "Bind
	// progs/mxworld_water".
	int Count(const std::string& call) const {
		return static_cast<int>(std::count(rhi.state.calls.begin(), rhi.state.calls.end(), call));
	}
	// Gives the index of the first match. A call that was never logged gives the log's size, which
	// is greater than the index of any logged call.
	size_t Position(const std::string& call) const {
		return static_cast<size_t>(
			std::find(rhi.state.calls.begin(), rhi.state.calls.end(), call) - rhi.state.calls.begin());
	}

	// Must stay declared before shaders: members are built in declaration order and destroyed in
	// reverse, and the programs hold a reference to this device's call log.
	ScopedRecordingRHI rhi;
	ProgramPerNameShaders<LoggingProgram> shaders;
	zoxRHIShaderManager* previousShaders = nullptr;
	UnmanagedResource<zoxTextureRenderResource> ownedTexture;
	zoxMorvaneLevelRenderResourcePtr resource;
	zoxTexturePtr texture;
};

TEST_F(MorvaneSceneRenderTest, PassesRunInTheirFixedOrder) {
	zoxMorvaneScene::subView_s* view = View();
	// The batches go in as plain, translucent and water, yet the expected log has the water bind
	// between the two world binds. The order therefore comes from the passes and not from the
	// order of insertion.
	AddBatch(view, 0, 0);
	AddBatch(view, 1, 0);
	AddBatch(view, 0, 1);
	*view->refractionCommands.GetNewItem() = Marker("refraction");
	*view->trailCommands.GetNewItem() = Marker("trail");
	*view->overlayCommands.GetNewItem() = Marker("overlay");

	zoxMorvaneScene::RenderScene(view);

	const std::vector<std::string> order = {
		"BindAndClearRenderTarget 0,0,0,1 15",
		"Bind progs/mxworld",
		"Bind progs/mxworld_water",
		"Bind progs/mxworld",
		"UnBindRenderTarget",
		"refraction",
		"trail",
		"overlay",
	};
	// Each search starts one past the last match. Other calls may lie between the expected ones,
	// but none may come early, and the two equal "Bind progs/mxworld" entries need two separate
	// binds.
	size_t at = 0;
	for (const std::string& call : order) {
		const auto found = std::find(rhi.state.calls.begin() + static_cast<long>(at), rhi.state.calls.end(), call);
		ASSERT_NE(found, rhi.state.calls.end()) << call << " missing or out of order";
		at = static_cast<size_t>(found - rhi.state.calls.begin()) + 1;
	}
	EXPECT_EQ(Count("DrawIndexedGeometry"), 3 + 1) << "three sections and the final quad";
	EXPECT_TRUE(view->refractionCommands.IsEmpty() && view->trailCommands.IsEmpty() && view->overlayCommands.IsEmpty())
		<< "commands are discarded once run";
}

TEST_F(MorvaneSceneRenderTest, DrawLevelRunsOnlyForTheKindsOfSectionsTheLevelHas) {
	struct row_s {
		const char* label;
		uint32_t flags;
		uint8_t water;
		int worldBinds;
		int waterBinds;
	};
	const row_s rows[] = {
		{"plain sections", 0, 0, 1, 0},
		{"a translucent section", 1, 0, 2, 0},
		{"a water section", 0, 1, 1, 1},
		{"translucent water: met as translucent only", 1, 1, 2, 0},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.label);
		rhi.state.calls.clear();
		zoxMorvaneScene::subView_s* view = View();
		// This plain batch is in every row and accounts for one world bind, so a row's second
		// batch explains whatever is counted beyond that.
		AddBatch(view, 0, 0);
		AddBatch(view, row.flags, row.water);
		zoxMorvaneScene::RenderScene(view);
		EXPECT_EQ(Count("Bind progs/mxworld"), row.worldBinds);
		EXPECT_EQ(Count("Bind progs/mxworld_water"), row.waterBinds);
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
	}
}

TEST_F(MorvaneSceneRenderTest, OcclusionRefractionAndMotionBlurRunOnlyWhenAsked) {
	struct row_s {
		bool occlusion;
		bool refraction;
		bool blur;
		// One rebind is the base, occlusion and blur add one each, and refraction adds none. With
		// all three on that makes 1 + 1 + 1 = 3.
		int targetRebinds;
	};
	// The target is bound again before the particles in every case: the depth
	// resolve leaves the window bound.
	const row_s rows[] = {
		{false, false, false, 1},
		{true, false, false, 2},
		{false, true, false, 1},
		{false, false, true, 2},
		{true, true, true, 3},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << "occlusion " << row.occlusion << " refraction " << row.refraction
										<< " blur " << row.blur);
		rhi.state.calls.clear();
		r_ambientOcclusion.Set(row.occlusion ? "1" : "0");
		r_motionBlur.Set(row.blur ? "1" : "0");
		// An odd width makes the rounding visible: 641 / 2 is 320.5, and the check below looks for
		// a texture exactly 320 wide. With 640 the result would be 320 whichever way it was
		// rounded.
		zoxMorvaneScene::subView_s* view = View(641, 480);
		AddBatch(view, 0, 0);
		if (row.refraction) {
			*view->refractionCommands.GetNewItem() = Marker("refraction");
		}
		rhi.state.textures.clear();
		zoxMorvaneScene::RenderScene(view);
		EXPECT_EQ(Count("BindRenderTarget 1"), row.targetRebinds);
		EXPECT_EQ(Count("refraction"), row.refraction ? 1 : 0);
		const bool halfSize = std::any_of(rhi.state.textures.begin(), rhi.state.textures.end(),
			[](const FakeTargetState::textureRequest_s& request) { return request.width == 320; });
		EXPECT_EQ(halfSize, row.occlusion) << "the occlusion texture is half the view, rounded down";
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
	}
}

TEST_F(MorvaneSceneRenderTest, TheFinalQuadTakesTheResolutionScale) {
	struct row_s {
		float scaleX;
		float scaleY;
		float width;
		float height;
	};
	const row_s rows[] = {
		{1.0f, 1.0f, 640.0f, 480.0f},
		{0.5f, 1.0f, 320.0f, 480.0f},
		{0.5f, 0.5f, 320.0f, 240.0f},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(testing::Message() << "scale " << row.scaleX << " x " << row.scaleY);
		rhi.state.draws.clear();
		zoxMorvaneScene::subView_s* view = View();
		view->resolutionScaleX = row.scaleX;
		view->resolutionScaleY = row.scaleY;
		zoxMorvaneScene::RenderScene(view);
		ASSERT_FALSE(rhi.state.draws.empty());
		// The final quad is the last draw of the frame, so it is at the back of the list; the
		// assertion before it guards back() against an empty list.
		const recordedDraw_s& quad = rhi.state.draws.back();
		ASSERT_FALSE(quad.vertices.empty());
		// The limits start inverted, so the first vertex replaces all four of them.
		float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
		for (const drawnVertex_s& vertex : quad.vertices) {
			minX = std::min(minX, vertex.x);
			maxX = std::max(maxX, vertex.x);
			minY = std::min(minY, vertex.y);
			maxY = std::max(maxY, vertex.y);
		}
		EXPECT_FLOAT_EQ(minX, 0.0f) << "from the view's left edge";
		EXPECT_FLOAT_EQ(maxX - minX, row.width);
		EXPECT_FLOAT_EQ(maxY - minY, row.height);
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
	}
}

TEST_F(MorvaneSceneRenderTest, DebugVisibilityReplacesTheLevelButNotTheRest) {
	r_debugVisibility.Set("1");
	// The view gets a level batch that would normally bind progs/mxworld, so a count of zero shows
	// that the pass was replaced and not that there was nothing to draw.
	zoxMorvaneScene::subView_s* view = View();
	AddBatch(view, 0, 0);
	*view->overlayCommands.GetNewItem() = Marker("overlay");
	zoxMorvaneScene::RenderScene(view);
	EXPECT_EQ(Count("Bind progs/mxworld"), 0);
	EXPECT_EQ(Count("overlay"), 1);
}

TEST_F(MorvaneSceneRenderTest, AProgramThatFailedToLinkSkipsTheLevelAndSaysSoOnce) {
	zoxRHIShader* world = shaders.LoadShaderProgram("progs/mxworld");
	world->m_bLinkFailed = true;
	// Output printed so far is left out by its length, so that only the warnings of the two frames
	// below are counted.
	const size_t before = rhi.app.printed.size();
	for (int frame = 0; frame < 2; ++frame) {
		zoxMorvaneScene::subView_s* view = View();
		AddBatch(view, 0, 0);
		zoxMorvaneScene::RenderScene(view);
	}
	// Cleared before the checks, so the reload in TearDown does not meet a program still marked as
	// failed.
	world->m_bLinkFailed = false;
	EXPECT_EQ(Count("Bind progs/mxworld"), 0);
	EXPECT_EQ(Count("DrawIndexedGeometry"), 2) << "only the two final quads";
	const std::string printed = rhi.app.printed.substr(before);
	int warnings = 0;
	// The closing quote is part of the search text, which keeps "progs/mxworld_water" from
	// matching. Each search resumes one character past the last hit, and the loop ends at npos.
	for (size_t at = printed.find("\"progs/mxworld\""); at != std::string::npos;
		 at = printed.find("\"progs/mxworld\"", at + 1)) {
		++warnings;
	}
	EXPECT_EQ(warnings, 1) << printed;
}

TEST_F(MorvaneSceneRenderTest, PlanPassesRunsWhatIsAskedInFullAndOnlyWhatThePictureNeedsInLean) {
	using inputs_t = zoxMorvaneScene::passInputs_s;
	using plan_t = zoxMorvaneScene::passPlan_s;
	// Inputs and the plan, field by field in declaration order.
	struct row_s {
		const char* label;
		inputs_t in;
		plan_t out;
	};
	inputs_t plain;
	plain.fillsWindow = true;
	// Takes the inputs by value and returns the changed copy, so calls can be nested to set
	// several fields while plain stays as it was.
	const auto with = [](inputs_t in, bool inputs_t::*field) {
		in.*field = true;
		return in;
	};
	const auto lean = [](inputs_t in) {
		in.lean = true;
		return in;
	};
	// Fields that are not named keep their defaults, so a row states which passes must stay off as
	// well as which must run.
	const auto only = [](std::initializer_list<bool plan_t::*> fields, bool offscreen) {
		plan_t plan;
		plan.offscreen = offscreen;
		for (bool plan_t::*field : fields) {
			plan.*field = true;
		}
		return plan;
	};
	inputs_t scaledInterlaced = with(with(plain, &inputs_t::interlaced), &inputs_t::scaled);
	scaledInterlaced.fillsWindow = false;
	// In these rows the window is drawn into directly only when the tier is lean, the view fills
	// the window and nothing reads the depth or a copy. Lean sprites pass that test, but lean
	// decals need the depth attachment and so a target. A final copy appears with multisampling,
	// or when interlacing meets a reduced picture: interlaced alone gives none, interlaced with
	// scaled gives one.
	const row_s rows[] = {
		{"full, nothing asked: a target, no attachment past the colour, no copy", plain, only({}, true)},
		{"lean, nothing asked: straight into the window", lean(plain), only({}, false)},
		{"lean, a view beside others", lean(inputs_t{}), only({}, true)},
		{"full, sprites: soft over the depth", with(plain, &inputs_t::particles),
			only({&plan_t::softParticles, &plan_t::depthAttachment}, true)},
		{"lean, sprites: hard, into the window", lean(with(plain, &inputs_t::particles)), only({}, false)},
		{"lean, decals still read the depth", lean(with(plain, &inputs_t::bloodDecals)),
			only({&plan_t::depthAttachment}, true)},
		{"water that does not read the picture: no copy", lean(plain), only({}, false)},
		{"refraction that reads the picture, in either tier", lean(with(plain, &inputs_t::refractionReadsScreen)),
			only({&plan_t::screenCopy, &plan_t::depthAttachment}, true)},
		{"full, motion blur: depth and velocity", with(plain, &inputs_t::motionBlur),
			only({&plan_t::motionBlur, &plan_t::depthAttachment, &plan_t::velocityAttachment}, true)},
		{"lean drops motion blur", lean(with(plain, &inputs_t::motionBlur)), only({}, false)},
		{"full, occlusion reads the depth", with(plain, &inputs_t::ambientOcclusion),
			only({&plan_t::ambientOcclusion, &plan_t::depthAttachment}, true)},
		{"full, screen anti-aliasing over the target's own picture", with(plain, &inputs_t::screenAA),
			only({&plan_t::screenAA}, true)},
		{"full, multisampling: resolved, so copied, and no screen filter",
			with(with(plain, &inputs_t::msaa), &inputs_t::screenAA), only({&plan_t::msaa, &plan_t::finalCopy}, true)},
		{"lean drops multisampling and the filters", lean(with(with(plain, &inputs_t::msaa), &inputs_t::screenAA)),
			only({}, false)},
		{"full, interlaced at full size keeps nothing", with(plain, &inputs_t::interlaced),
			only({&plan_t::interlaced}, true)},
		{"full, interlaced reduced picture is kept, so copied", scaledInterlaced,
			only({&plan_t::interlaced, &plan_t::finalCopy}, true)},
		{"lean, reduced: no reconstruction, the target's picture as it is", lean(scaledInterlaced), only({}, true)},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.label);
		const plan_t plan = zoxMorvaneScene::PlanPasses(row.in);
		// The fields are compared one at a time so that a failure names the one that differs. A
		// field added to passPlan_s goes unchecked until it gets a line here.
		EXPECT_EQ(plan.offscreen, row.out.offscreen);
		EXPECT_EQ(plan.depthAttachment, row.out.depthAttachment);
		EXPECT_EQ(plan.velocityAttachment, row.out.velocityAttachment);
		EXPECT_EQ(plan.msaa, row.out.msaa);
		EXPECT_EQ(plan.screenAA, row.out.screenAA);
		EXPECT_EQ(plan.ambientOcclusion, row.out.ambientOcclusion);
		EXPECT_EQ(plan.motionBlur, row.out.motionBlur);
		EXPECT_EQ(plan.interlaced, row.out.interlaced);
		EXPECT_EQ(plan.softParticles, row.out.softParticles);
		EXPECT_EQ(plan.screenCopy, row.out.screenCopy);
		EXPECT_EQ(plan.finalCopy, row.out.finalCopy);
	}
}

TEST_F(MorvaneSceneRenderTest, AFrameCopiesItsPictureOnlyForAPassThatReadsTheCopy) {
	struct row_s {
		const char* label;
		bool water;
		bool waterReadsScreen;
		bool blur;
		int copies;
		bool depthWritten;
	};
	const row_s rows[] = {
		{"no pass: the final quad shows the target's own picture", false, false, false, 0, false},
		{"water drawn over the picture", true, false, false, 0, false},
		{"refraction that samples the picture", true, true, false, 1, true},
		{"motion blur reads the picture it redraws", false, false, true, 1, true},
	};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.label);
		// Targets kept from an earlier row go too, so the texture requests checked below belong to
		// this row alone.
		ScopedFakeTargetRHI::EmptyCaches();
		rhi.state.textures.clear();
		rhi.state.calls.clear();
		FakeTargetCopies() = 0;
		r_motionBlur.Set(row.blur ? "1" : "0");
		zoxMorvaneScene::subView_s* view = View();
		AddBatch(view, 0, 0);
		if (row.water) {
			*view->refractionCommands.GetNewItem() = Marker("water");
			// The marker says nothing about what it samples, so the view's flag is set by hand.
			// Rows two and three differ only in this flag, and the expected copies go from 0 to 1.
			view->refractionReadsScreen = row.waterReadsScreen;
		}
		zoxMorvaneScene::RenderScene(view);
		EXPECT_EQ(FakeTargetCopies(), row.copies);
		EXPECT_EQ(Count("water"), row.water ? 1 : 0) << "the water is drawn whether or not it reads the copy";
		// The attachments are recognised by format alone: RPF_R32F stands for depth here and
		// RPF_RG32F for velocity.
		const bool depthWritten = std::any_of(rhi.state.textures.begin(), rhi.state.textures.end(),
			[](const FakeTargetState::textureRequest_s& request) { return request.format == RPF_R32F; });
		EXPECT_EQ(depthWritten, row.depthWritten) << "the depth attachment only for a pass that reads it";
		const bool velocityWritten = std::any_of(rhi.state.textures.begin(), rhi.state.textures.end(),
			[](const FakeTargetState::textureRequest_s& request) { return request.format == RPF_RG32F; });
		EXPECT_EQ(velocityWritten, row.blur) << "the velocity attachment only for motion blur";
		EXPECT_EQ(Count("DrawIndexedGeometry"), 1 + 1 + (row.blur ? 1 : 0)) << "the section and the final quad";
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
	}
}

TEST_F(MorvaneSceneRenderTest, LeanViewsThatFillTheWindowAreDrawnStraightIntoIt) {
	struct row_s {
		const char* label;
		int32_t x;
		int32_t width;
		float scale;
		bool decal;
		bool intoWindow;
	};
	// The rows break one condition at a time. The second view ends at the window's right edge, 320
	// + 320 = 640, but does not start at 0. The third is one pixel short. The fourth covers the
	// window once stretched, 320 * 2 = 640, but its picture is smaller. The last has the right
	// size and still needs a target, because the decal reads the depth.
	const row_s rows[] = {
		{"the whole window", 0, 640, 1.0f, false, true},
		{"a view beside another", 320, 320, 1.0f, false, false},
		{"a narrower view", 0, 639, 1.0f, false, false},
		{"a reduced picture stretched over the window", 0, 320, 2.0f, false, false},
		{"a decal reads the scene depth", 0, 640, 1.0f, true, false},
	};
	g_cvarScenePasses.Set("1");
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.label);
		rhi.state.calls.clear();
		rhi.state.boundTargets.clear();
		FakeTargetCopies() = 0;
		zoxMorvaneScene::subView_s* view = View(row.width, 480);
		view->x = row.x;
		view->resolutionScaleX = row.scale;
		AddBatch(view, 0, 0);
		*view->refractionCommands.GetNewItem() = Marker("water");
		*view->overlayCommands.GetNewItem() = Marker("overlay");
		if (row.decal) {
			// An otherwise untouched record is enough, since it is the presence of a decal that
			// calls for the depth.
			view->bloodDecals.GetNewItem();
		}
		zoxMorvaneScene::RenderScene(view);
		EXPECT_EQ(rhi.state.boundTargets.empty(), row.intoWindow) << "no target bound";
		EXPECT_EQ(Count("DrawIndexedGeometry"), row.intoWindow ? 1 : 2) << "the section, and a final quad only from a target";
		EXPECT_EQ(FakeTargetCopies(), 0) << "the lean frame copies nothing";
		EXPECT_EQ(Count("water") + Count("overlay"), 2) << "what the picture holds is drawn either way";
		if (row.intoWindow) {
			// With no target bound, the window's full viewport has to be set before the first
			// section is drawn.
			EXPECT_LT(Position("SetViewport 0,0,640,480"), Position("DrawIndexedGeometry"));
		}
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
	}
}

}
