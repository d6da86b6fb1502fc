// The HUD of four split-screen players, and of one player alone, each with
// the whole common layout (reticle, gauges, weapon names, numbers, reserve
// list, trackers, power-up icons running, the Qel-style widgets, the first
// player's weapon wheel open with the game's weapon icons), three top
// messages and a level message, drawn by the HUD service, against the same
// strings, quads and meshes drawn straight onto the device: the same
// viewports, texts and pictures, without widgets, canvas or render commands
// between. Both on a real OpenGL device in a 640 x 480 window, with the
// build's own fonts and pictures. Each reports draw calls per view; the
// HUD's runs report time_vs_direct (goal: at most 2). Needs a display (make
// bench under xvfb-run); without one the benchmarks skip.
#include "BenchDevice.h"
#include "game/hud/zoxMorvaneCommonHudWidgets.h"
#include "game/framework/zoxGameInstance.h"
#include "game/hud/zoxHud.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderScreen.h"
#include "renderer/zoxRenderView.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "rhi/opengl/zoxRHIStateGL.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

namespace HudDisplayBench {

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
// The arrays indexed by number of views have PLAYERS + 1 slots, so that index 4 is valid. Only
// slots 1 and 4 are filled.
constexpr int PLAYERS = 4;

// Every step the widgets asked for, kept once, to be drawn straight.
class StepRecorder final : public zoxHudCanvas {
public:
	// One flat record for every kind; a step fills only the fields its kind needs. Text, vertices
	// and indices are copied, because the caller's buffers need not outlive the call. Texture and
	// font are plain pointers that must stay valid as long as the recording is replayed.
	struct step_s {
		int kind = 0;  // 0 view, 1 blend, 2 texture, 3 quad, 4 text, 5 shadowed text
		int32_t rect[4] = {};
		zoxTextureRenderResource* texture = nullptr;
		zoxFont* font = nullptr;
		std::string text;
		float x = 0, y = 0, w = 0, h = 0, scale = 1;
		bool centre = false;
		zoxColor colour;
		vertex_s quad[4];
		int32_t blend[2] = {};
		// Kinds 6 (triangles by index) and 7 (the same in viewport pixels).
		std::vector<vertex_s> vertices;
		std::vector<uint32_t> indices;
	};
	void BeginView(int32_t x, int32_t y, int32_t w, int32_t h, int32_t windowHeight) override {
		step_s step;
		step.kind = 0;
		step.rect[0] = x;
		// Turns a y counted from the top of the window into one counted from the bottom, as OpenGL
		// viewports are. With a window height of 480, a view at y 0 that is 240 high gets 480 - 0
		// - 240 = 240.
		step.rect[1] = windowHeight - y - h;
		step.rect[2] = w;
		step.rect[3] = h;
		steps.push_back(step);
	}
	// Leaves no step: DrawStraight puts the whole-window viewport back itself after the last one.
	void EndViews(int32_t, int32_t) override {}
	// Leaves no step: the replay sets its 640 x 480 projection with each view step.
	void SetOrtho() override {}
	void SetBlend(int32_t source, int32_t destination) override {
		step_s step;
		step.kind = 1;
		step.blend[0] = source;
		step.blend[1] = destination;
		steps.push_back(step);
	}
	void Texture(zoxTextureRenderResource* texture, float x, float y, float w, float h, const zoxColor& colour) override {
		step_s step;
		step.kind = 2;
		step.texture = texture;
		step.x = x;
		step.y = y;
		step.w = w;
		step.h = h;
		step.colour = colour;
		steps.push_back(step);
	}
	void Quad(zoxTextureRenderResource* texture, const vertex_s (&vertices)[4]) override {
		step_s step;
		step.kind = 3;
		step.texture = texture;
		for (int i = 0; i < 4; ++i) {
			step.quad[i] = vertices[i];
		}
		steps.push_back(step);
	}
	void Quads(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t quadCount) override {
		AddQuads(6, texture, vertices, quadCount);
	}
	// Takes the indices as given, already in triangles, and shares kind 6 with Quads, so one
	// replay path draws both.
	void Mesh(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t vertexCount,
		const uint32_t* indices, int32_t indexCount) override {
		step_s step;
		step.kind = 6;
		step.texture = texture;
		step.vertices.assign(vertices, vertices + vertexCount);
		step.indices.assign(indices, indices + indexCount);
		steps.push_back(step);
	}
	void ViewportQuads(zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t quadCount) override {
		AddQuads(7, texture, vertices, quadCount);
	}
	// Turns quads into indexed triangles, two for each four vertices, split in the same corner
	// order as the single quad of kind 3. The second quad (q = 1) starts at vertex 4 and gets 4,
	// 6, 5 and 5, 6, 7.
	void AddQuads(int kind, zoxTextureRenderResource* texture, const vertex_s* vertices, int32_t quadCount) {
		step_s step;
		step.kind = kind;
		step.texture = texture;
		step.vertices.assign(vertices, vertices + quadCount * 4);
		for (uint32_t q = 0; q < static_cast<uint32_t>(quadCount); ++q) {
			for (uint32_t i : {0u, 2u, 1u, 1u, 2u, 3u}) {
				step.indices.push_back(q * 4 + i);
			}
		}
		steps.push_back(step);
	}
	// Keeps only the top colour, so the replay draws each text in a single colour.
	void Text(zoxFont* font, const char* text, float x, float y, float scale, bool centre, const zoxColor& top,
		const zoxColor&) override {
		step_s step;
		step.kind = 4;
		step.font = font;
		step.text = text;
		step.x = x;
		step.y = y;
		step.scale = scale;
		step.centre = centre;
		step.colour = top;
		steps.push_back(step);
	}
	void ShadowedText(zoxFont* font, const char* text, float x, float y, float scale, bool centre, float, float,
		const zoxColor& top, const zoxColor& bottom) override {
		Text(font, text, x, y, scale, centre, top, bottom);
		// Relies on Text having just appended exactly one step; only its kind differs from plain
		// text.
		steps.back().kind = 5;
	}
	void ViewportShadowedText(zoxFont* font, const char* text, float x, float y, float offsetY, float scale,
		bool centre, float, float, const zoxColor& top, const zoxColor& bottom) override {
		// The benchmark's views fill the window at 640 x 480: pixels are HUD units.
		Text(font, text, x, y + offsetY, scale, centre, top, bottom);
		steps.back().kind = 5;
	}
	void Flash(const zoxColor&) override {}

	// Kept in call order, which matters: view and blend steps set the state that the drawing steps
	// after them use.
	std::vector<step_s> steps;
};

// What each number of views asked for, recorded once.
StepRecorder s_recorded[PLAYERS + 1];

// Local clients 0..views-1 play; each takes its view rectangle.
void UseViews(int32_t views) {
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	// Goes through all the players, not just the wanted ones, so that those an earlier run with
	// more views left active are switched off.
	for (int32_t local = 0; local < PLAYERS; ++local) {
		game.SetLocalPlayerActive(local, local < views);
	}
	// A second loop, so that no viewport is worked out while the active flags are only half set.
	for (int32_t local = 0; local < views; ++local) {
		game.GetClientPlayer(local)->UpdateViewport();
	}
}

// Four players with bikes and their HUDs, on the shared device; set up once.
bool HudReady() {
	// The result is kept for the whole program, a failure too: without a usable device each later
	// benchmark skips at once and no setup is tried again.
	static const bool ready = [] {
		benchDevice_t& device = benchDevice_t::Open(WIDTH, HEIGHT);
		if (!device.ReadyAt(WIDTH, HEIGHT)) {
			return false;
		}
		const std::filesystem::path generated(ZOX_GENERATED_DIR);
		// The files must be in place before the weapon tables, the HUD and the widgets below are
		// set up from them.
		for (const char* name : {"fonts/hudfont.zfont", "fonts/smallnum.zfont", "gfx/fonts/hudfont.png",
				 "gfx/fonts/smallnum.png", "gfx/hud_crosshair_large.png", "gfx/hud_crosshair_simple.png",
				 "gfx/hud_crosshair_bar.png", "gfx/hud_orbital.png", "gfx/hud_powercell.png", "fonts/qelnums.zfont",
				 "gfx/fonts/qelnums.png", "gfx/hud_target.png", "gfx/p_stealth.png", "gfx/p_gpod.png",
				 "gfx/p_invul.png", "gfx/p_scatter.png", "gfx/hud_qel_hull_bar.png", "gfx/hud_qel_shield_bar.png",
				 "gfx/hud_qel_nitro_bar.png", "gfx/hud_qel_tlback.png", "gfx/hud_qel_player_barframe.png",
				 "gfx/hud_qel_boss_barframe.png"}) {
			device.AddFile(generated / name, name);
		}
		// The weapon icons are found by listing the directory, so new ones need no change here. It
		// must exist: this form of the iterator throws if it cannot be opened.
		for (const auto& icon : std::filesystem::directory_iterator(generated / "gfx/weapons")) {
			device.AddFile(icon.path(), std::filesystem::path("gfx/weapons") / icon.path().filename());
		}
		const std::filesystem::path data(ZOX_DATA_DIR);
		for (const char* name : {"defs/primaryAmmoInfo.txt", "defs/primaryWeaponInfo.txt", "defs/secondaryWeaponInfo.txt"}) {
			device.AddFile(data / name, name);
		}
		g_cPrimWeaponInfo.OnGameStart();
		g_cSecondaryWeaponInfo.OnGameStart();
		zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
		zoxGame::cHud->Init();
		for (int32_t local = 0; local < PLAYERS; ++local) {
			game.SetLocalPlayerActive(local, true);
			zoxPlayer* player = game.GetClientPlayer(local);
			auto* bike = new zoxPuppet();
			bike->m_stealthTime = 600.0f;
			bike->m_invulTime = 300.0f;
			player->m_pActor = bike;
			player->Reset();
			// The weapons and gauge values are given after Reset, so that it cannot undo them.
			player->GivePrimary("pulseLaser");
			player->GivePrimary("vulcanCannon");
			player->GiveSecondary("homingMissile", 12);
			player->m_powerLevel = 2;
			// Emptied first, so that there are exactly two whatever the player held before.
			player->m_cOrbitals.Empty();
			for (int32_t i = 0; i < 2; ++i) {
				player->m_cOrbitals.Add(zoxMorvaneOrbitalWeapon());
			}
			player->m_nitro = 60.0f;
			player->SetupCommonHudWidgets();
			player->m_pTopMsg->AddMessage("Shield boost", zoxColor::green, 100000);
			player->m_pTopMsg->AddMessage("Seeker missile x4", zoxColor::green, 100000);
			player->m_pTopMsg->AddMessage("Restart point activated", zoxColor::green, 100000);
			auto* trigger = new zoxMorvaneHudTriggerMsg(player);
			zoxHud::AddWidget(local, zoxHudWidgetPtr(trigger));
			trigger->SetMessage("The door to the reactor opens when both switches are down.");
		}
		if (auto* wheel = zoxHudWidget::GetValid<zoxHudQuickSelectWidget>(game.GetClientPlayer(0)->m_primaryWheel)) {
			wheel->Toggle(true);
		}
		// Brings the HUD to the state that is recorded and timed. Frame calls only Display, never
		// Update, so the HUD runs start from the state the recording was made in.
		for (int i = 0; i < 40; ++i) {
			zoxGame::cHud->Update();
		}
		for (int32_t views : {1, PLAYERS}) {
			UseViews(views);
			zoxHudCanvas::Install(&s_recorded[views]);
			zoxGame::cHud->Display();
			// Ends the recording before any timed frame; a recorder left installed would take the
			// HUD's steps instead of letting them be drawn, and grow with each frame.
			zoxHudCanvas::Install(nullptr);
		}
		return true;
	}();
	return ready;
}

// Replays a recording in its order. HudReady must have succeeded first, and views must be 1 or
// PLAYERS: the other slots hold no steps, so nothing would be drawn.
void DrawStraight(int32_t views) {
	zoxRHIState* state = zoxRHI::cState;
	for (const StepRecorder::step_s& step : s_recorded[views].steps) {
		switch (step.kind) {
		case 0:
			state->SetViewport(step.rect[0], step.rect[1], step.rect[2], step.rect[3]);
			// The projection stays 640 x 480 whatever the size of the view, so the same
			// coordinates shrink to fit: in a view 320 pixels wide, x = 320 lands at pixel 160,
			// its middle. The blend formula is not set here and carries over until the next blend
			// step.
			zoxRender::cScreen->SetOrtho(false, 640.0f, 480.0f);
			zoxRHI::cShaders->SetDefaultShaders();
			state->SetBlend(true);
			break;
		case 1:
			state->SetBlendFormula(static_cast<rhiSrcBlend_t>(step.blend[0]), static_cast<rhiDstBlend_t>(step.blend[1]),
				RSB_ZERO, RDB_ZERO);
			break;
		case 2:
			zoxRender::cScreen->DrawTexture(step.texture, step.x, step.y, step.colour, step.w, step.h);
			break;
		case 3: {
			zoxBatchedVertices* batch = zoxRender::cVertexBatch;
			// The triangles below name their corners from 0, which fits only if the batch starts
			// empty.
			batch->CheckReset();
			for (const auto& v : step.quad) {
				batch->AddVertex(v.x, v.y, 0.0f, v.u, v.v, v.colour);
			}
			batch->AddTriangle(0, 2, 1);
			batch->AddTriangle(1, 2, 3);
			step.texture->Bind();
			batch->DrawElements();
			break;
		}
		case 6:
		case 7: {
			// Declared outside the if so that they live until the end of the case. Inside it they
			// would be destroyed before DrawElements and the pixel projection would not cover the
			// draw.
			std::optional<zoxAutoRenderViewUniformBufferField<zoxMatrix, 0>> projection;
			std::optional<zoxAutoRenderViewUniformBufferField<zoxMatrix, 64>> view;
			if (step.kind == 7) {
				const zoxRHIState::viewportRect_t viewport = state->GetViewPortRect();
				zoxMatrix ortho;
				// One unit is one pixel of the current view, with y growing downwards from 0 at
				// the top, so this depends on the viewport the last view step set.
				ortho.SetOrtho(0.0f, static_cast<float>(viewport.width), static_cast<float>(viewport.height), 0.0f,
					-1.0f, 1.0f);
				projection.emplace(ortho);
				view.emplace(zoxMatrix());
			}
			zoxBatchedVertices* batch = zoxRender::cVertexBatch;
			batch->CheckReset();
			for (const auto& v : step.vertices) {
				batch->AddVertex(v.x, v.y, 0.0f, v.u, v.v, v.colour);
			}
			// Written as i + 2 < size so that an empty list draws nothing and an incomplete last
			// triangle is left out: 7 indices give the triangles at 0 and 3, and the seventh is
			// dropped.
			for (size_t i = 0; i + 2 < step.indices.size(); i += 3) {
				batch->AddTriangle(step.indices[i], step.indices[i + 1], step.indices[i + 2]);
			}
			(step.texture ? step.texture : zoxRender::g_cWhiteTexture.Get())->Bind();
			batch->DrawElements();
			break;
		}
		case 4:
			step.font->DrawString(step.text.c_str(), step.x, step.y, step.scale, step.centre, step.colour);
			break;
		// Kind 5. The one recorded colour serves as both top and bottom.
		default:
			step.font->DrawShadowedString(step.text.c_str(), step.x, step.y, step.scale, step.centre, 1.0f, 1.0f,
				step.colour, step.colour);
			break;
		}
	}
	state->SetViewport(0, 0, WIDTH, HEIGHT);
}

// A running total over all frames, warm-up included; RunFrames takes the difference between two
// readings.
uint64_t s_drawCalls = 0;
// Seconds per frame of the last direct run, by number of views; 0 means none has run yet.
double s_directSeconds[PLAYERS + 1] = {};

// Draws one whole frame either way. Clearing, ending and swapping are common to both runs and are
// timed with them, which pulls time_vs_direct towards 1: if they cost 100 us, drawing times of 300
// and 100 us give 400 / 200 = 2, not 3.
void Frame(bool hud, int32_t views) {
	zoxRHIState* state = zoxRHI::cState;
	state->StartFrame();
	state->ClearBuffer(zoxRHIState::BUFFER_ALL);
	if (hud) {
		zoxGame::cHud->Display();
	} else {
		DrawStraight(views);
	}
	state->EndFrame();
	// The count covers a single frame, so it is added up here, before the next StartFrame.
	s_drawCalls += static_cast<uint64_t>(static_cast<zoxRHIStateGL*>(state)->DrawCallsThisFrame());
	zoxRender::FinishFrameAndSwapBuffers();
}

void RunFrames(benchmark::State& state, bool hud, int32_t views) {
	if (!HudReady()) {
		state.SkipWithError("no display with an OpenGL 3.2 core context at 640 x 480");
		return;
	}
	// Set on each call, since the benchmark before may have used another number of views.
	UseViews(views);
	// Warm-up frames, drawn before both the draw count and the clock are read, so that first-use
	// costs stay out of the results.
	for (int i = 0; i < 30; ++i) {
		Frame(hud, views);
	}
	const uint64_t drawsBefore = s_drawCalls;
	const auto start = std::chrono::steady_clock::now();
	for (auto _ : state) {
		Frame(hud, views);
	}
	const double frames = static_cast<double>(state.iterations());
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / frames;
	// For example, 8000 calls in 200 frames of four views are 8000 / 200 / 4 = 10 per view.
	state.counters["draws_per_view"] = static_cast<double>(s_drawCalls - drawsBefore) / frames / views;
	if (!hud) {
		s_directSeconds[views] = seconds;
	} else if (s_directSeconds[views] > 0.0) {
		// Reported only if the direct run with the same number of views came first, so a filter
		// that leaves that one out also drops this counter.
		state.counters["time_vs_direct"] = seconds / s_directSeconds[views];
	}
}

void BM_HudDisplay_Direct(benchmark::State& state) {
	RunFrames(state, false, PLAYERS);
}
// Registered before the HUD's run with four views, which divides by its time. Real time is used
// because waiting for the graphics driver or the swap need not show up as processor time.
BENCHMARK(BM_HudDisplay_Direct)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_HudDisplay_FourViews(benchmark::State& state) {
	RunFrames(state, true, PLAYERS);
}
BENCHMARK(BM_HudDisplay_FourViews)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_HudDisplay_OneView_Direct(benchmark::State& state) {
	RunFrames(state, false, 1);
}
// Fills slot 1 of s_directSeconds, so it has to stay ahead of the one-view HUD run below.
BENCHMARK(BM_HudDisplay_OneView_Direct)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

void BM_HudDisplay_OneViewWholeLayout(benchmark::State& state) {
	RunFrames(state, true, 1);
}
BENCHMARK(BM_HudDisplay_OneViewWholeLayout)->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(1.0);

}

} // namespace HudDisplayBench
