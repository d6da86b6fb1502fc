// The automap's drawing: the shown groups gathered on the game thread, then
// on the main thread the flat-coloured group pass into two targets, the
// edge-finding resolve, anti-aliasing, the bike's arrow model; over them the
// bike's and the exit's marks, the title, the key hint and the legend.
#include "game/hud/zoxMorvaneAutomap.h"
#include "game/hud/zoxMorvaneAutomapDraw.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"

#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxMatrix.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderPostProcess.h"
#include "renderer/zoxRenderPostProcessAA.h"
#include "renderer/zoxRenderScreen.h"
#include "renderer/zoxRenderTargetCache.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "rhi/zoxRHITexture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr const char* TITLE_FONT = "fonts/Infinium Guardian.ttf";
constexpr float TITLE_SIZE = 24.5f;
constexpr uint8_t TARGET_FLAGS_TWO = 3;
constexpr uint8_t TARGET_FLAGS_ONE = 1;
constexpr unsigned int CLEAR_ALL = 15;
// The key hint's line at the bottom of the screen, smaller than the title.
constexpr float HINT_SCALE = 0.6f;
constexpr float HINT_TOP = static_cast<float>(zoxRenderScreen::SCREEN_HEIGHT) - 24.0f;
// The marks over the map, as shares of the view's height, so they keep
// their size on the screen whatever the zoom: the bike's arrow's length and
// the exit diamond's reach.
constexpr float BIKE_MARK_SIZE = 0.075f;
constexpr float EXIT_MARK_SIZE = 0.025f;
// The legend at the left, under the title, in the title's font.
constexpr float LEGEND_X = 12.0f;
constexpr float LEGEND_TOP = 44.0f;
constexpr float LEGEND_LINE = 16.0f;
constexpr float LEGEND_SCALE = 0.5f;
constexpr float LEGEND_SWATCH = 10.0f;
constexpr float LEGEND_TEXT_X = LEGEND_X + LEGEND_SWATCH + 8.0f;
// The font's letters sit low in their line: raised to face their swatch.
constexpr float LEGEND_TEXT_RISE = 3.5f;
// The group colours as the colour textures hold them.
constexpr zoxColor CURRENT_GROUP_COLOUR{64, 255, 64, 255};
constexpr zoxColor VISITED_GROUP_COLOUR{224, 56, 0, 255};
constexpr zoxColor OTHER_GROUP_COLOUR{56, 112, 168, 255};

void BindColour(zoxGlobalTexturePtrBase& colour) {
	if (zoxTextureRenderResource* texture = colour.Get()) {
		texture->Bind();
	}
}

// The groups of the executed list, flat-coloured into T1, outlined into T2,
// anti-aliased and laid over the viewport.
void MapPass(const zoxRenderView& view) {
	zoxRHIState* state = zoxRHI::cState;
	if (!state) {
		return;
	}
	zoxRenderView committed = view;
	committed.CommitToUniformBuffer();
	zoxRHIShader* groups = g_cMXWorldAutomapShader.GetProgram();
	zoxRHIShader* resolve = g_cAutomapResolveShader.GetProgram();
	if (!state || !groups || !resolve) {
		return;
	}
	state->SetBlend(false);
	state->SetDepthMask(1);
	const zoxRHIState::viewportRect_t rect = state->GetViewPortRect();
	state->SetMSAA(false);

	// Every texture and target is held while the next is fetched: the cache
	// lends out only what nobody holds.
	zoxRefCountPtr<zoxRHIRenderTarget> first(
		zoxRenderTargetCache::FetchRenderTargetCache(rect.width, rect.height, TARGET_FLAGS_TWO));
	if (!first.IsValid()) {
		return;
	}
	const zoxRefCountPtr<zoxRHITexture> colour(
		zoxRenderTargetCache::FetchTextureCache(first.Get(), RPF_RGBA8, RTFM_FONT_LINEAR, RTCM_CLAMP_TO_EDGE, 1));
	const zoxRefCountPtr<zoxRHITexture> faces(
		zoxRenderTargetCache::FetchTextureCache(first.Get(), RPF_R32F, RTFM_FONT_LINEAR, RTCM_CLAMP_TO_EDGE, 1));
	first->AddColorAttachment(0, colour.Get(), RPF_RGBA8, 0);
	first->AddColorAttachment(1, faces.Get(), RPF_R32F, 0);
	const zoxVec2 texel(1.0f / static_cast<float>(first->Width()), 1.0f / static_cast<float>(first->Height()));
	resolve->Bind();
	resolve->SetUniform("uMapTexelSize", texel);
	state->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);

	zoxRefCountPtr<zoxRHIRenderTarget> second(
		zoxRenderTargetCache::FetchRenderTargetCache(rect.width, rect.height, TARGET_FLAGS_ONE));
	if (!second.IsValid()) {
		return;
	}
	const zoxRefCountPtr<zoxRHITexture> outlinedColour(
		zoxRenderTargetCache::FetchTextureCache(second.Get(), RPF_RGBA8, RTFM_FONT_LINEAR, RTCM_CLAMP_TO_EDGE, 1));
	second->AddColorAttachment(0, outlinedColour.Get(), RPF_RGBA8, 0);

	groups->Bind();
	state->BindAndClearRenderTarget(first.Get(), 0.0f, 0.0f, 0.0f, 1.0f, CLEAR_ALL);
	state->SetCull(true);
	state->SetDepth(false);
	state->SetBlend(true);
	state->SetBlendFormula(RSB_ONE, RDB_ONE, RSB_ZERO, RDB_ZERO);
	state->SetScissorRectState(false);
	state->SetViewport(0, 0, first->Width(), first->Height());
	state->SetActiveTexture(0);
	zoxMatrix quarter;
	quarter.m[0] = zoxMorvaneAutomapLocal::MAP_SCALE;
	quarter.m[5] = zoxMorvaneAutomapLocal::MAP_SCALE;
	quarter.m[10] = zoxMorvaneAutomapLocal::MAP_SCALE;
	const zoxMatrix modelView = committed.m_current.modelView;
	g_cAutomapDrawList.ForEach(zoxRender::cCommands->GetExecutedIndex(), [&](const automapDrawGroup_s& drawn) {
		const zoxMorvaneLevelRenderResource* resource = drawn.levelResource.Get();
		if (!resource || !resource->vertexBuffer.IsValid() || !resource->indexBuffer.IsValid() ||
			!committed.TestBoundingBox(drawn.bounds)) {
			return;
		}
		BindColour(drawn.current ? static_cast<zoxGlobalTexturePtrBase&>(g_cInsideGroupColor)
		           : drawn.visited ? static_cast<zoxGlobalTexturePtrBase&>(g_cVisitedGroupColor)
		                           : static_cast<zoxGlobalTexturePtrBase&>(g_cOutsideGroupColor));
		zoxAutoRenderViewUniformBufferField<zoxMatrix, 64> scaled(quarter * modelView);
		state->DrawIndexedGeometry(RGT_TRIANGLES, resource->vertexBuffer.Get(), resource->indexBuffer.Get(),
			zoxMorvaneMXRenderResource::g_vertexLayout, 4, drawn.indexCount, 0);
	});

	resolve->Bind();
	state->BindAndClearRenderTarget(second.Get(), 0.0f, 0.0f, 0.0f, 1.0f, CLEAR_ALL);
	state->SetBlend(true);
	state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
	state->SetActiveTexture(1);
	state->BindTexture(first->ColorTexture(1));
	state->SetActiveTexture(0);
	state->BindTexture(first->ColorTexture(0));
	zoxRenderUtils::DrawScreenQuadWithFrustumCorners(zoxColor::white);
	state->UnBindRenderTarget();
	state->ClearScissorRect();

	zoxRHITexture* outlined = outlinedColour.Get();
	if (zoxRenderPostProcessAA* aa = zoxRenderPostProcess::AA(); aa && outlined && outlined->Get2DTexture()) {
		aa->ProcessFXAA(outlined->Get2DTexture(), false);
	}
	state->UnBindRenderTarget();
	state->SetViewport(rect.x, rect.y, rect.width, rect.height);
	state->SetActiveTexture(0);
	state->BindTexture(outlined);
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	state->SetBlend(false);
	zoxRenderUtils::DrawScreenQuad(zoxColor::white);
}

// The bike at the map's scale: the arrow model (its mark is drawn over the map later).
void ArrowPass(const zoxVec3& origin, const zoxMatrix& orientation, const zoxMatrix& modelView) {
	zoxRHIState* state = zoxRHI::cState;
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	if (!state) {
		return;
	}
	state->ClearScissorRect();
	const zoxMorvaneMXRenderResource* arrow = g_pArrowMX.Get();
	if (arrow && arrow->m_bLoaded) {
		zoxMatrix placed = orientation;
		for (int row = 0; row < 3; ++row) {
			for (int column = 0; column < 3; ++column) {
				placed.m[row * 4 + column] *= zoxMorvaneAutomapLocal::MAP_SCALE;
			}
		}
		placed.SetTranslation(origin * zoxMorvaneAutomapLocal::MAP_SCALE);
		zoxAutoRenderViewUniformBufferField<zoxMatrix, 64> scaled(placed * modelView);
		if (zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get()) {
			white->Bind();
		}
		state->SetBlend(false);
		state->SetDepthMask(1);
		state->SetDepth(true);
		for (uint64_t g = 0; g < arrow->m_groups.Length(); ++g) {
			const mxGroup_s& group = arrow->m_groups[g];
			const zoxRHIBuffer* vertices = group.vertexBuffer.Get();
			if (!vertices || !group.indexBuffer.IsValid()) {
				continue;
			}
			for (uint64_t j = 0; j < group.texGroupList.Length(); ++j) {
				const mxTextureGroupList_s& list = group.texGroupList[j];
				for (uint64_t s = 0; s < list.textureGroup.Length(); ++s) {
					const mxGroupSection_s& section = list.textureGroup[s];
					state->DrawIndexedGeometry(RGT_TRIANGLES, const_cast<zoxRHIBuffer*>(vertices),
						group.indexBuffer.Get(), zoxMorvaneMXRenderResource::g_vertexLayout, 4, section.indexCount,
						section.firstIndex);
				}
			}
		}
		zoxRenderUtils::DrawLine(zoxVec3(0.0f, 0.0f, 0.0f), zoxVec3(0.0f, 0.0f, 100.0f), zoxColor::green);
	}
	state->SetDepth(false);
}

// The marks and the legend are flat: the map's culling and depth go.
void FlatOverlay() {
	if (zoxRender::cScreen) {
		zoxRender::cScreen->SetOrtho(false, static_cast<float>(zoxRenderScreen::SCREEN_WIDTH),
			static_cast<float>(zoxRenderScreen::SCREEN_HEIGHT));
	}
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	if (zoxRHIState* state = zoxRHI::cState) {
		state->UnBindRenderTarget();
		state->SetCull(false);
		state->SetDepth(false);
		state->SetBlend(true);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
	}
}

}

void zoxMorvaneAutomapLocal::OnGameInit() {
	RegisterInterpolants();
	g_pArrowMX = new zoxMorvaneMXRenderResource("models/automap_arrow.mx");
	g_pArrowMX->GameThreadInit();
}

void zoxMorvaneAutomapLocal::Draw() {
	if (!IsValid()) {
		return;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	zoxGameLocal* game = zoxGame::cLocal;
	zoxMorvaneHudRider* player = zoxMorvaneHudPlayerView::Rider(0);
	zoxMorvaneBike* bike = player ? player->HudBike() : nullptr;
	// Without a bike there is nothing to centre on: nothing is drawn.
	if (!level || !bike) {
		return;
	}
	const bool revealAll = (game->GetCheatFlags() & CHEAT_ALLMAP) != 0 ||
		(player->HudBikeState() & zoxMorvaneHudRider::BIKE_STATE_AUTOMAP) != 0;
	zoxBound shown;
	shown.Clear();
	for (uint32_t g = 0; g < level->GroupCount(); ++g) {
		if (!GroupIsShown(*level, g, bike->m_dwGroup, revealAll)) {
			continue;
		}
		levelGroup_s& group = level->Group(g);
		automapDrawGroup_s* drawn = g_cAutomapDrawList.GetNewItem();
		drawn->levelResource = group.renderResource;
		drawn->group = g;
		for (uint64_t t = 0; t < group.texGroupList.Length(); ++t) {
			const textureGroup_s& sections = group.texGroupList[t];
			for (uint64_t s = 0; s < sections.sections.Length(); ++s) {
				const groupSection_s& section = sections.sections[s];
				drawn->indexCount = std::max(drawn->indexCount, section.firstIndex + section.indexCount);
			}
		}
		drawn->bounds = zoxBound(group.bounds.m_vMin * MAP_SCALE, group.bounds.m_vMax * MAP_SCALE);
		drawn->visited = group.visited ? 1 : 0;
		drawn->current = g == bike->m_dwGroup ? 1 : 0;
		shown.AddPoint(drawn->bounds.m_vMin);
		shown.AddPoint(drawn->bounds.m_vMax);
	}
	// Nothing shown (no group visited yet): the last far distance stays.
	const float far = shown.m_vMin.x <= shown.m_vMax.x ? shown.Radius() * 4.0f : m_maxDistance;
	// The exit is marked where the map shows its group.
	uint32_t exitGroup = 0;
	m_bExitShown = ExitPoint(*level, m_exitPoint, exitGroup) &&
		GroupIsShown(*level, exitGroup, bike->m_dwGroup, revealAll);
	player->HudUpdateView();
	RenderAutomapPlayerView(player, far);
	zoxRender::cCommands->AddCommand([] {
		if (zoxRHIState* state = zoxRHI::cState) {
			state->SetDepthMask(1);
			state->SetScissorRectState(false);
		}
		g_cAutomapDrawList.DestroyItems(zoxRender::cCommands->GetExecutedIndex());
	});

	// The exit under the bike's arrow, so the arrow stays readable when the
	// bike is at the exit.
	zoxRender::cCommands->AddCommand([] { FlatOverlay(); });
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	if (m_exitMark.shown) {
		zoxHudCanvas::vertex_s diamond[4];
		DiamondQuad(m_exitMark.x, m_exitMark.y, m_markScale * EXIT_MARK_SIZE, EXIT_MARK_COLOUR, diamond);
		canvas.ViewportQuads(nullptr, diamond, 1);
	}
	if (m_bikeMark.shown) {
		zoxHudCanvas::vertex_s arrow[8];
		ArrowQuads(m_bikeMark.x, m_bikeMark.y, m_bikeMark.directionX, m_bikeMark.directionY,
			m_markScale * BIKE_MARK_SIZE, BIKE_MARK_COLOUR, arrow);
		canvas.ViewportQuads(nullptr, arrow, 2);
	}

	// Taken once, and again after the font table was emptied: the map lives
	// as long as the program, past every clearing of the fonts.
	if (!m_pFont || m_uFontClears != zoxFont::ClearCount()) {
		m_uFontClears = zoxFont::ClearCount();
		m_pFont = zoxFont::AllocTrueType(TITLE_FONT, TITLE_SIZE, false, RTFM_FONT_LINEAR);
	}
	if (!m_pFont) {
		return;
	}
	zoxFont* font = m_pFont;
	if (!(m_titleSource == level->m_missionName)) {
		m_titleSource = level->m_missionName;
		m_title = zoxStr::UTF8CharToString(level->m_missionName.c_str());
	}
	// The command's own copy of the text lives in the frame, so drawing the
	// title every frame allocates nothing.
	const size_t length = std::strlen(m_title.c_str()) + 1;
	char* title = static_cast<char*>(zoxRender::cCommands->AllocateFromFrameData(length));
	std::memcpy(title, m_title.c_str(), length);
	const size_t hintLength = std::strlen(m_hint.c_str()) + 1;
	char* hint = static_cast<char*>(zoxRender::cCommands->AllocateFromFrameData(hintLength));
	std::memcpy(hint, m_hint.c_str(), hintLength);
	const float centre = static_cast<float>(zoxRenderScreen::SCREEN_WIDTH) * 0.5f;
	zoxRender::cCommands->AddCommand([font, title, hint, centre] {
		if (zoxRender::cScreen) {
			zoxRender::cScreen->SetOrtho(false, static_cast<float>(zoxRenderScreen::SCREEN_WIDTH),
				static_cast<float>(zoxRenderScreen::SCREEN_HEIGHT));
		}
		if (zoxRHI::cShaders) {
			zoxRHI::cShaders->SetDefaultShaders();
		}
		zoxRHIState* state = zoxRHI::cState;
		if (state) {
			state->UnBindRenderTarget();
			state->SetBlend(true);
			state->SetDepth(false);
			state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
		}
		const float width = font->StringWidth(title, 1.0f, 0);
		font->DrawShadowedString(title, centre - width * 0.5f, 4.0f, 1.0f, false, 2.0f, 2.0f, zoxColor::white,
			zoxColor::white);
		const float hintWidth = font->StringWidth(hint, HINT_SCALE, 0);
		font->DrawShadowedString(hint, centre - hintWidth * 0.5f, HINT_TOP, HINT_SCALE, false, 1.0f, 1.0f,
			zoxColor::yellow, zoxColor::yellow);
	});
	DrawLegend(canvas, font);
}

void zoxMorvaneAutomapLocal::DrawLegend(zoxHudCanvas& canvas, zoxFont* font) {
	// Each row's swatch is the mark or the colour it names.
	const zoxColor groupColours[LEGEND_ROWS] = {BIKE_MARK_COLOUR, EXIT_MARK_COLOUR, CURRENT_GROUP_COLOUR,
		VISITED_GROUP_COLOUR, OTHER_GROUP_COLOUR};
	zoxHudCanvas::vertex_s swatches[4 * (LEGEND_ROWS + 1)];
	int32_t quads = 0;
	const float half = LEGEND_SWATCH * 0.5f;
	for (int32_t row = 0; row < LEGEND_ROWS; ++row) {
		const float top = LEGEND_TOP + LEGEND_LINE * static_cast<float>(row);
		const float centreX = LEGEND_X + half;
		const float centreY = top + half;
		zoxHudCanvas::vertex_s* at = swatches + quads * 4;
		if (row == LEGEND_BIKE) {
			zoxHudCanvas::vertex_s arrow[8];
			ArrowQuads(centreX, centreY, 0.0f, -1.0f, LEGEND_SWATCH + 2.0f, groupColours[row], arrow);
			std::copy(arrow, arrow + 8, at);
			quads += 2;
		} else if (row == LEGEND_EXIT) {
			zoxHudCanvas::vertex_s diamond[4];
			DiamondQuad(centreX, centreY, half + 1.0f, groupColours[row], diamond);
			std::copy(diamond, diamond + 4, at);
			quads += 1;
		} else {
			const float corners[4][2] = {{LEGEND_X, top}, {LEGEND_X + LEGEND_SWATCH, top},
				{LEGEND_X, top + LEGEND_SWATCH}, {LEGEND_X + LEGEND_SWATCH, top + LEGEND_SWATCH}};
			for (int i = 0; i < 4; ++i) {
				at[i] = zoxHudCanvas::vertex_s();
				at[i].x = corners[i][0];
				at[i].y = corners[i][1];
				at[i].colour = groupColours[row];
			}
			quads += 1;
		}
	}
	canvas.Quads(nullptr, swatches, quads);
	for (int32_t row = 0; row < LEGEND_ROWS; ++row) {
		const float top = LEGEND_TOP + LEGEND_LINE * static_cast<float>(row);
		canvas.ShadowedText(font, m_legend[row].Get(LEGEND_KEYS[row]), LEGEND_TEXT_X, top - LEGEND_TEXT_RISE,
			LEGEND_SCALE, false, 1.0f, 1.0f, zoxColor::white, zoxColor::white);
	}
}

void zoxMorvaneAutomapLocal::RenderAutomapPlayerView(zoxMorvaneHudRider* player, float far) {
	m_yawRate = 0.0f;
	m_pitchRate = 0.0f;
	m_zoomRate = 0.0f;
	m_bikeMark = mapMark_s();
	m_exitMark = mapMark_s();
	if (!zoxMorvaneGame::GetLevel().Get() || !player) {
		return;
	}
	int32_t x = 0, y = 0, width = 0, height = 0;
	player->HudViewRect(x, y, width, height);
	zoxRender::cCommands->AddCommand([x, y, width, height] {
		if (zoxRHIState* state = zoxRHI::cState) {
			state->SetViewport(x, y, width, height);
		}
	});
	zoxRenderView view;
	SetupRenderView(player, view, far);
	zoxRender::cCommands->AddCommand([view] { MapPass(view); });
	const zoxMorvaneBike* bike = player->HudBike();
	if (!bike) {
		return;
	}
	const zoxVec3 origin = bike->m_vOrigin;
	const zoxMatrix orientation = bike->m_rotation;
	// The marks Draw lays over the map, placed through this view.
	m_markScale = view.m_fHeight;
	m_bikeMark = FacingMark(view, origin, orientation.GetRow(1));
	m_exitMark = m_bExitShown ? PointMark(view, m_exitPoint) : mapMark_s();
	// The map view's model-view, which the map pass leaves in the block.
	const zoxMatrix modelView = view.m_current.modelView;
	zoxRender::cCommands->AddCommand(
		[origin, orientation, modelView] { ArrowPass(origin, orientation, modelView); });
}
