#include "game/scene/zoxMorvaneScene.h"

#include "core/zoxCvar.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/level/zoxMorvaneLevelGroup.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderPostProcessAO.h"
#include "renderer/zoxRenderPostProcessMotionBlur.h"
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
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		previousShaders = zoxRHI::cShaders;
		zoxRHI::cShaders = &shaders;
		zoxShader::ReloadShaders();
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
		resource = new zoxMorvaneLevelRenderResource("fixture");
		mxVtx_s vertices[3] = {};
		uint32_t indices[3] = {0, 1, 2};
		resource->vertexBuffer = rhi.state.AllocateVertexBuffer(vertices, 3, sizeof(mxVtx_s), RBOU_STATIC);
		resource->indexBuffer = rhi.state.AllocateIndexBuffer(indices, 3, 4, RBOU_STATIC);
		texture = ownedTexture.Get();
	}
	void TearDown() override {
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
		zoxRHI::cShaders = previousShaders;
		zoxShader::ReloadShaders();
		r_ambientOcclusion.Set("0");
		r_motionBlur.Set("0");
		r_debugVisibility.Set("0");
	}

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
		std::vector<std::string>* log = &rhi.state.calls;
		const std::string text = name;
		return zoxRender::cCommands->CreateCommand([log, text] { log->push_back(text); });
	}

	int Count(const std::string& call) const {
		return static_cast<int>(std::count(rhi.state.calls.begin(), rhi.state.calls.end(), call));
	}
	size_t Position(const std::string& call) const {
		return static_cast<size_t>(
			std::find(rhi.state.calls.begin(), rhi.state.calls.end(), call) - rhi.state.calls.begin());
	}

	ScopedRecordingRHI rhi;
	ProgramPerNameShaders<LoggingProgram> shaders;
	zoxRHIShaderManager* previousShaders = nullptr;
	UnmanagedResource<zoxTextureRenderResource> ownedTexture;
	zoxMorvaneLevelRenderResourcePtr resource;
	zoxTexturePtr texture;
};

TEST_F(MorvaneSceneRenderTest, PassesRunInTheirFixedOrder) {
	zoxMorvaneScene::subView_s* view = View();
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
		const recordedDraw_s& quad = rhi.state.draws.back();
		ASSERT_FALSE(quad.vertices.empty());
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
	const size_t before = rhi.app.printed.size();
	for (int frame = 0; frame < 2; ++frame) {
		zoxMorvaneScene::subView_s* view = View();
		AddBatch(view, 0, 0);
		zoxMorvaneScene::RenderScene(view);
	}
	world->m_bLinkFailed = false;
	EXPECT_EQ(Count("Bind progs/mxworld"), 0);
	EXPECT_EQ(Count("DrawIndexedGeometry"), 2) << "only the two final quads";
	const std::string printed = rhi.app.printed.substr(before);
	int warnings = 0;
	for (size_t at = printed.find("\"progs/mxworld\""); at != std::string::npos;
		 at = printed.find("\"progs/mxworld\"", at + 1)) {
		++warnings;
	}
	EXPECT_EQ(warnings, 1) << printed;
}

}
