// The common HUD widgets over a recording canvas, with a measurable
// "hudfont" and "smallnum" and pictures of known sizes: the reticle in each
// style, the gauges, weapon names and status numbers, top and level
// messages, the death prompt and the hit flash.
#include "game/hudWidgets/zoxMorvaneCommonHudWidgets.h"

#include "core/zoxCvar.h"
#include "framework/zoxDelegate.h"
#include "game/hudWidgets/RecordingHudCanvas.h"
#include "game/zoxGameInstance.h"
#include "game/zoxGameLocal.h"
#include "game/zoxPlayer.h"
#include "game/zoxPuppet.h"
#include "game/zoxTranslationLocal.h"
#include "game/zoxWeaponDefinitions.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxTextureManager.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHIState.h"
#include "support/AssertRecorder.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/WeaponTexts.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

// The death prompt test forces this to a known value and puts the old one back before it ends.
extern zoxCvar g_language;

namespace {

// Every character 6 units wide, lines 10 high.
constexpr float GLYPH_WIDTH = 6.0f;
constexpr float LINE_HEIGHT = 10.0f;

// Registers a font under the given name so a later Alloc of that name can find it. All codes from
// 32 to 255 get the same 6-unit cell, so the width of a text is its length times 6 and expected
// label positions can be worked out by hand.
void MakeFont(const char* name) {
	zoxFont* font = zoxFont::Alloc(name, nullptr, 0.0f, 1.0f);
	font->lineHeight = LINE_HEIGHT;
	for (int c = 32; c < 256; ++c) {
		font->MapChar(static_cast<char>(c), atlas_t{0, 0, static_cast<int32_t>(GLYPH_WIDTH), 10, 0});
	}
}

// Table order matters: the tests pass positions in PICTURES to Picture() and Drawn(), so 0 is the
// large crosshair, 1 the simple one, 2 the bar sheet, 3 the orbital and 4 the power cell. The
// simple crosshair is 48 wide in a 64-wide surface, which tells apart a widget that sizes by the
// image from one that sizes by the surface.
struct picture_s {
	const char* name;
	int32_t w, h, deviceWidth;
};
// Image sizes as the recipes draw them; the bar sheet is eight 64-unit frames.
const picture_s PICTURES[] = {
	{"gfx/hud_crosshair_large.png", 64, 64, 64},
	{"gfx/hud_crosshair_simple.png", 48, 48, 64},
	{"gfx/hud_crosshair_bar.png", 512, 64, 512},
	{"gfx/hud_orbital.png", 32, 32, 32},
	{"gfx/hud_powercell.png", 32, 16, 32},
};

// Textures are registered and unregistered under the upper-case form of their name, so both sides
// go through here. The cast to unsigned char is needed because std::toupper is undefined for
// negative values.
std::string Upper(const char* name) {
	std::string key(name);
	for (char& c : key) {
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	}
	return key;
}

// Gives each test a player riding a bike, with one primary and one secondary weapon, plus the
// fonts and pictures the widgets use. Tests build their widgets in the body, after SetUp, so these
// resources are already registered by then. What a widget draws ends up as an ordered list in
// canvas.steps, which the tests read back by kind or by index.
class HudWidgets : public ::testing::Test {
protected:
	void SetUp() override {
		MakeFont("hudfont");
		MakeFont("smallnum");
		for (const picture_s& p : PICTURES) {
			auto* texture = new zoxTextureRenderResource();
			texture->SetLayout(p.w, p.h, p.deviceWidth, p.h, RPF_RGBA8);
			texture->SetName(Upper(p.name).c_str());
			zoxRender::cTextureManager->RegisterTexture(Upper(p.name).c_str(), texture);
			// Kept in table order, so Picture(i) can be compared with the resource a recorded step
			// carries.
			textures.emplace_back(texture);
		}
		player = game.GetPlayer(0);
		bike = new zoxPuppet();
		player->m_pActor = bike.Get();
		// The weapon definitions have to be loaded before the player is reset and given weapons by
		// name. The limits of 800 cells and 20 Seekers, and the 7 Seekers handed out below, turn
		// up again in the expected numbers.
		WeaponTexts::Load("cells { max 800 }\n", "Blaster { selectSlot 0 }\n",
			"Seeker { selectSlot 0 maxAmmo 20 }\n");
		player->Reset();
		player->GivePrimary("Blaster");
		player->GiveSecondary("Seeker", 7);
	}
	// Player 0 comes from the game instance, not from the fixture, so whatever SetUp attached is
	// undone here. The actor pointer is cleared before the fixture lets go of the bike, so the
	// player does not keep pointing at it.
	void TearDown() override {
		player->m_pActor = nullptr;
		bike = nullptr;
		player->Reset();
		WeaponTexts::Clear();
		player->Reset();
		for (const picture_s& p : PICTURES) {
			zoxRender::cTextureManager->UnregisterTexture(Upper(p.name).c_str());
		}
		zoxFont::ClearFonts();
	}
	zoxTextureRenderResource* Picture(int index) const { return textures[index].Get(); }

	// The cast is unchecked: the test program must have put a zoxGameInstance into cLocal before a
	// fixture is constructed.
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	RecordingHudCanvas canvas;
	std::vector<zoxTexturePtr> textures;
	zoxPlayer* player = nullptr;
	zoxRefCountPtr<zoxPuppet> bike;
};

// Reticle -----------------------------------------------------------------------

class Reticle : public HudWidgets {
protected:
	// Clears the recording after the switch, so the steps that follow come from the next Draw
	// alone.
	void Style(zoxMorvaneHudReticle& reticle, int style) {
		reticle.OnHudStyleChange(style);
		canvas.steps.clear();
	}
	// Counts the texture steps that used one picture, which separates crosshair, pods and orbitals
	// although they are all recorded as the same kind of step.
	size_t Drawn(int picture) const {
		size_t count = 0;
		for (const auto& step : canvas.Of("texture")) {
			count += step.resource == Picture(picture) ? 1 : 0;
		}
		return count;
	}
};

// Power level 1 makes two pods in each style that has pods. The crosshair side is a quarter of the
// image size times a scale for the style: 64 / 4 x 2 = 32 for the large one, 48 / 4 x 1 = 12 for
// the simple one. Centred on (320, 240), the large one starts at (304, 224).
TEST_F(Reticle, EachStyleDrawsItsOwnParts) {
	player->m_powerLevel = 1;
	struct case_s {
		int style;
		int crosshair;        // picture index
		float crosshairSide;  // quarter size x scale
		size_t pods;
		bool ammoFrame;       // the sheet's frame (else a flat bar or none)
		bool flatBar;
		bool number;
	};
	const case_s cases[] = {
		{0, 0, 32.0f, 2, true, false, true},
		{3, 0, 32.0f, 2, true, false, true},
		{1, 1, 12.0f, 0, false, false, false},
		{2, 1, 12.0f, 2, false, true, true},
		{4, 1, 12.0f, 2, false, true, true},
	};
	zoxMorvaneHudReticle reticle(player);
	// Half the pool: a frame of the sheet in the middle.
	for (const case_s& c : cases) {
		Style(reticle, c.style);
		reticle.Draw();
		ASSERT_EQ(Drawn(c.crosshair), 1u) << "style " << c.style;
		// Relies on the crosshair being the first texture a Draw emits, ahead of the pods.
		const auto crosshair = canvas.Of("texture")[0];
		EXPECT_EQ(crosshair.w, c.crosshairSide) << "style " << c.style;
		EXPECT_EQ(crosshair.x, 320.0f - c.crosshairSide / 2) << "centred on the aim point";
		EXPECT_EQ(crosshair.y, 240.0f - c.crosshairSide / 2);
		EXPECT_EQ(Drawn(4), c.pods) << "style " << c.style;
		// Nothing in this test gives the Blaster any cells. Styles 2 and 4 still emit their one
		// quad, while 0, 1 and 3 emit none.
		const auto quads = canvas.Of("quad");
		EXPECT_EQ(quads.size(), c.flatBar ? 1u : 0u) << "style " << c.style << ": an empty pool shows no frame";
		EXPECT_EQ(canvas.Of("shadowed").size(), c.number ? 1u : 0u) << "style " << c.style;
		// The recorder keeps the destination blend factor in y. A Draw must change blending
		// exactly twice and end on inverse source alpha, or whatever is drawn next would inherit
		// the additive state.
		const auto blends = canvas.Of("blend");
		ASSERT_EQ(blends.size(), 2u);
		EXPECT_EQ(blends[0].y, static_cast<float>(RDB_ONE)) << "additive while drawing";
		EXPECT_EQ(blends[1].y, static_cast<float>(RDB_ONE_MINUS_SRC_ALPHA)) << "and back";
	}
}

// Level n shows n + 1 pods, each 8 wide. In style 0 they sit edge to edge: three pods span 24
// units, so the first starts at 320 - 12 = 308. Style 2 spaces them by 6, so neighbours overlap by
// 2 and the row runs from 310 to 330, still centred on 320, at a fixed top of 400.
TEST_F(Reticle, PodsSitCentredUnderTheCrosshairOnePerLevelAndOneMore) {
	zoxMorvaneHudReticle reticle(player);
	struct case_s {
		int style;
		int32_t level;
		std::vector<float> lefts;
		float top;
	};
	// Large crosshair quarter 16 x 16, pod quarter 8 x 4; simple quarter 12.
	const case_s cases[] = {
		{0, 0, {316.0f}, 240.0f + 16.0f + 8.0f - 2.0f},
		{0, 2, {308.0f, 316.0f, 324.0f}, 262.0f},
		{2, 2, {310.0f, 316.0f, 322.0f}, 400.0f},
	};
	for (const case_s& c : cases) {
		player->m_powerLevel = c.level;
		Style(reticle, c.style);
		reticle.Draw();
		std::vector<float> lefts;
		for (const auto& step : canvas.Of("texture")) {
			if (step.resource == Picture(4)) {
				lefts.push_back(step.x);
				EXPECT_EQ(step.y, c.top) << "style " << c.style;
				EXPECT_EQ(step.w, 8.0f);
				EXPECT_EQ(step.h, 4.0f);
			}
		}
		EXPECT_EQ(lefts, c.lefts) << "style " << c.style << " level " << c.level;
	}
}

// The pool is a quarter full, 200 of 800, and both ways of showing it are checked: a frame picked
// from the sheet in style 0 and a flat bar in style 2.
TEST_F(Reticle, TheAmmunitionFrameFollowsThePool) {
	primaryAmmoInfo_s* cells = g_cPrimWeaponInfo.m_ammo.Find("cells");
	ASSERT_NE(cells, nullptr);
	ASSERT_EQ(cells->maximum, 800);
	// The definition names the ammunition type, and the carried weapon points at the player's own
	// counter for that type. Both are linked by hand because the loaded Blaster text names no
	// ammunition.
	g_cPrimWeaponInfo.m_weapons.Find("Blaster")->ammo = cells;
	player->CurrentPrimary()->m_pAmmo = &player->m_ammo.FindAdd(cells);
	*player->CurrentPrimary()->m_pAmmo = 200;
	zoxMorvaneHudReticle reticle(player);
	ASSERT_EQ(reticle.m_barFrames, 8) << "512 wide over 64 high";
	Style(reticle, 0);
	reticle.Draw();
	auto quads = canvas.Of("quad");
	ASSERT_EQ(quads.size(), 1u);
	// A quarter full: frame 6 of 8, a 32-unit square centred on (350, 270).
	EXPECT_EQ(quads[0].resource, Picture(2));
	// The 32-unit square runs from 350 - 16 = 334 to 366 across and starts at 270 - 16 = 254. In
	// quarter units a frame is 16 wide on a 128-wide sheet, so frame 6 covers u from 0.75 to
	// 0.875, and the right edge stops 0.0005 short of frame 7.
	EXPECT_EQ(quads[0].quad[0].x, 334.0f);
	EXPECT_EQ(quads[0].quad[0].y, 254.0f);
	EXPECT_EQ(quads[0].quad[3].x, 366.0f);
	EXPECT_FLOAT_EQ(quads[0].quad[0].u, 6.0f * 16.0f / 128.0f);
	EXPECT_FLOAT_EQ(quads[0].quad[1].u, 7.0f * 16.0f / 128.0f - 0.0005f);
	EXPECT_EQ(quads[0].quad[0].colour, zoxColor(0, 255, 0, 255)) << "top green";
	EXPECT_EQ(quads[0].quad[2].colour, zoxColor(255, 0, 0, 255)) << "bottom red";

	Style(reticle, 2);
	reticle.Draw();
	quads = canvas.Of("quad");
	ASSERT_EQ(quads.size(), 1u);
	EXPECT_EQ(quads[0].quad[0].x, 352.0f);
	EXPECT_EQ(quads[0].quad[1].x, 357.0f) << "20 x a quarter";
	// Red is 255 x 0.75 = 191.25 and green 255 x 0.25 = 63.75, both cut down to whole numbers.
	EXPECT_EQ(quads[0].quad[1].colour, zoxColor(191, 63, 0, 255)) << "a quarter of the way from red to green";
}

// First shows that the reticle does draw with this setup, so the empty results below are caused by
// the changed condition and not by missing pictures.
TEST_F(Reticle, NothingShowsWhileAWheelIsOpenTheViewLooksBackOrTheBikeIsDown) {
	player->m_cOrbitals.Empty();
	for (int32_t i = 0; i < 3; ++i) {
		player->m_cOrbitals.Add(zoxMorvaneOrbitalWeapon());
	}
	zoxMorvaneHudReticle reticle(player);
	reticle.Update();
	Style(reticle, 0);
	reticle.Draw();
	EXPECT_EQ(canvas.Of("texture").size(), 1u + 3u + 1u) << "crosshair, three orbitals, one pod";

	struct case_s {
		const char* label;
		void (*change)(zoxMorvaneHudReticle&, zoxPuppet&);
		// An open wheel or the rear view still sets and restores the blend state around nothing,
		// whereas a dying bike makes Draw leave before it touches blending.
		size_t blends;
	};
	const case_s cases[] = {
		{"wheel open", [](zoxMorvaneHudReticle& r, zoxPuppet&) { r.m_bWheelVisible = true; }, 2},
		{"rear view", [](zoxMorvaneHudReticle&, zoxPuppet& b) { b.m_stateFlags |= 0x8000; }, 2},
		{"dying", [](zoxMorvaneHudReticle&, zoxPuppet& b) { b.m_deathState = 1; }, 0},
	};
	for (const case_s& c : cases) {
		// Each case changes one condition only, so the changes made by the case before it are
		// taken back first.
		reticle.m_bWheelVisible = false;
		bike->m_stateFlags = 0;
		bike->m_deathState = 0;
		c.change(reticle, *bike);
		canvas.steps.clear();
		reticle.Draw();
		EXPECT_TRUE(canvas.Of("texture").empty()) << c.label;
		EXPECT_TRUE(canvas.Of("quad").empty()) << c.label;
		EXPECT_TRUE(canvas.Of("shadowed").empty()) << c.label;
		EXPECT_EQ(canvas.Of("blend").size(), c.blends) << c.label;
	}
	bike->m_deathState = 0;
	bike->m_stateFlags = 0;
}

// Orbitals are drawn 8 wide, a quarter of 32, so adding 4 to the left or top gives the centre.
// That centre lies on a circle of radius 0.75 x 32 = 24 around (320, 240), with sine across and
// cosine down, so angle 0 is straight below the crosshair. The 7 Seekers are padded to "07".
TEST_F(Reticle, OrbitalsCircleTheCrosshairAndTheNumberHasTwoDigits) {
	player->m_cOrbitals.Empty();
	for (int32_t i = 0; i < 1; ++i) {
		player->m_cOrbitals.Add(zoxMorvaneOrbitalWeapon());
	}
	zoxMorvaneHudReticle reticle(player);
	reticle.Update();
	reticle.m_orbitalInterpolants[0].Reset();
	Style(reticle, 0);
	reticle.Draw();
	const auto textures = canvas.Of("texture");
	ASSERT_GE(textures.size(), 2u);
	// The interpolant is reset before the Draw and no Update follows it, so the value read here is
	// the angle that was drawn.
	const float a = reticle.m_orbitalInterpolants[0].GetValue();
	EXPECT_NEAR(textures[1].x + 4.0f, 320.0f + 0.75f * 32.0f * std::sin(a), 1e-3f);
	EXPECT_NEAR(textures[1].y + 4.0f, 240.0f + 0.75f * 32.0f * std::cos(a), 1e-3f);
	const auto number = canvas.Of("shadowed");
	ASSERT_EQ(number.size(), 1u);
	EXPECT_EQ(number[0].text, "07");
	EXPECT_EQ(number[0].x, 258.0f);
	EXPECT_EQ(number[0].colour, zoxColor(64, 255, 0, 255));
}

// Gauges, weapon names and numbers --------------------------------------------------

zoxMorvaneHudBar<float>* MakeBar(const float* value, bool fromLeft, const uint32_t* flags) {
	// The caller owns the bar. It holds plain pointers to the value and the flags, so both must
	// outlive it; in return a test can change them between two draws.
	auto* bar = new zoxMorvaneHudBar<float>(5);
	bar->m_bFillFromLeft = fromLeft;
	bar->m_pValue = value;
	bar->m_maxValue = 100.0f;
	bar->m_length = 128.0f;
	bar->m_x = 100.0f;
	bar->m_y = 420.0f;
	bar->m_label = "NITRO";
	bar->m_color = zoxColor(0, 128, 255, 255);
	bar->m_pFlashFlags = flags;
	bar->m_flashMask = 0x100;
	bar->m_pFont = zoxFont::Alloc("hudfont");
	return bar;
}

// A visible bar is three steps in fixed order: background, fill, label. The fill sits 2 units
// inside the 128 x 12 background, so a full one is 124 wide and a half one 62. Filling from the
// left starts at 102; from the right it starts at 226 - 62 = 164. The label goes on the side where
// the fill begins to run out: right of the bar at 232, or left of it at 62. A set flash flag shows
// a full bar even when the value is 0.
TEST_F(HudWidgets, ABarShowsItsShareAndItsLabelOrNothingWhenEmpty) {
	struct case_s {
		float value;
		bool fromLeft;
		uint32_t flags;
		size_t steps;
		float fillX, fillW;
		float labelX;
	};
	const case_s cases[] = {
		{0.0f, true, 0, 0, 0, 0, 0},
		{-5.0f, false, 0, 0, 0, 0, 0},
		{50.0f, false, 0, 3, 164.0f, 62.0f, 100.0f - (5 * GLYPH_WIDTH + 8.0f)},
		{50.0f, true, 0, 3, 102.0f, 62.0f, 232.0f},
		{0.0f, true, 0x100, 3, 102.0f, 124.0f, 232.0f},
	};
	for (const case_s& c : cases) {
		canvas.steps.clear();
		// Declared before the bar, so it is destroyed after the bar that points at it.
		uint32_t flags = c.flags;
		std::unique_ptr<zoxMorvaneHudBar<float>> bar(MakeBar(&c.value, c.fromLeft, &flags));
		bar->Draw();
		ASSERT_EQ(canvas.steps.size(), c.steps) << c.value;
		if (c.steps == 0) {
			continue;
		}
		EXPECT_EQ(canvas.steps[0].w, 128.0f);
		EXPECT_EQ(canvas.steps[0].h, 12.0f);
		EXPECT_EQ(canvas.steps[0].colour, zoxColor(0, 12, 0, 127));
		EXPECT_EQ(canvas.steps[1].x, c.fillX) << c.value;
		EXPECT_EQ(canvas.steps[1].w, c.fillW) << c.value;
		EXPECT_EQ(canvas.steps[1].y, 422.0f);
		EXPECT_EQ(canvas.steps[1].h, 8.0f);
		EXPECT_EQ(canvas.steps[2].text, "NITRO");
		EXPECT_EQ(canvas.steps[2].x, c.labelX) << c.value;
		EXPECT_EQ(canvas.steps[2].y, 418.0f);
	}
}

// The phase gains 1/30 per tick and runs from -1 to 1, which makes a cycle of 60 ticks. Fifteen
// ticks bring it to 0.5, where (0, 128, 255) is half way to white: 127, 191, 255.
TEST_F(HudWidgets, AFlashingBarRunsTowardsWhiteOnceEverySixtyTicks) {
	const float value = 10.0f;
	uint32_t flags = 0x100;
	std::unique_ptr<zoxMorvaneHudBar<float>> bar(MakeBar(&value, true, &flags));
	for (int tick = 0; tick < 15; ++tick) {
		bar->Update();
	}
	bar->Draw();
	EXPECT_EQ(canvas.steps[1].colour, zoxColor(127, 191, 255, 255)) << "half way at a phase of 0.5";
	int wraps = 0;
	for (int tick = 0; tick < 60; ++tick) {
		const float before = bar->m_flashPhase;
		bar->Update();
		// The phase only falls when it jumps from the top of its range back to the bottom, so each
		// fall counts as one flash.
		wraps += bar->m_flashPhase < before ? 1 : 0;
		EXPECT_GE(bar->m_flashPhase, -1.0f);
		EXPECT_LE(bar->m_flashPhase, 1.0f);
	}
	EXPECT_EQ(wraps, 1) << "one flash in 60 ticks";
	flags = 0;
	canvas.steps.clear();
	bar->Draw();
	// With the flag cleared the bar returns to its value at once: 10 of 100 is a tenth of 124.
	EXPECT_FLOAT_EQ(canvas.steps[1].w, 12.4f) << "no flag, its own value";
	EXPECT_EQ(canvas.steps[1].colour, zoxColor(0, 128, 255, 255));
}

// The secondary display is built with its ammunition count on, 88 units to the right of the name:
// 560 + 88 = 648. The primary one has it off and is centred, hence three steps in all.
TEST_F(HudWidgets, WeaponNamesShowWithTheirAmmunitionOrNothingWithoutAWeapon) {
	zoxMorvaneSecondaryWeaponDisplay classic(player, 560.0f, 436.0f, true, 88.0f, false, 2);
	zoxMorvanePrimaryWeaponDisplay centred(player, 64.0f, 418.0f, false, 0.0f, true, 5);
	classic.Draw();
	centred.Draw();
	ASSERT_EQ(canvas.steps.size(), 3u);
	EXPECT_EQ(canvas.steps[0].text, "Seeker");
	EXPECT_FALSE(canvas.steps[0].centre);
	EXPECT_EQ(canvas.steps[1].text, "7");
	EXPECT_EQ(canvas.steps[1].x, 648.0f);
	EXPECT_EQ(canvas.steps[2].text, "Blaster");
	EXPECT_TRUE(canvas.steps[2].centre);
	EXPECT_EQ(canvas.steps[2].colour, zoxColor::green);
	player->m_pCurrentSecondary = nullptr;
	player->m_pCurrentPrimary = nullptr;
	canvas.steps.clear();
	classic.Draw();
	centred.Draw();
	EXPECT_TRUE(canvas.steps.empty());
}

// The label is recorded before the value whichever side it stands on. The second part is placed at
// x plus the column width plus 4: 560 + 86 + 4 = 650 and 10 + 30 + 4 = 44. A position that is
// neither of the two leaves both parts at 0.
TEST_F(HudWidgets, StatusNumbersReadTheirValueEachFrameBesideTheirLabel) {
	unsigned char power = 2;
	unsigned int big = 3000000000u;
	int hull = -4;
	zoxMorvaneHudSimpleStatus<unsigned char> first(player, "NITRO", zoxMorvaneHudSimpleStatus<unsigned char>::LABEL_FIRST,
		560.0f, 406.0f, 86.0f, &power, 2);
	zoxMorvaneHudSimpleStatus<unsigned int> second(player, "NITRO", zoxMorvaneHudSimpleStatus<unsigned int>::VALUE_FIRST,
		10.0f, 20.0f, 30.0f, &big, 2);
	zoxMorvaneHudSimpleStatus<int> other(player, "NITRO", static_cast<zoxMorvaneHudSimpleStatus<int>::labelPosition_e>(7),
		10.0f, 20.0f, 30.0f, &hull, 2);
	first.Draw();
	second.Draw();
	other.Draw();
	ASSERT_EQ(canvas.steps.size(), 6u);
	struct case_s {
		const char* text;
		float x;
		zoxColor colour;
	};
	// The unsigned 3000000000 comes out as a signed 32-bit number, 3000000000 - 4294967296 =
	// -1294967296. The unsigned char is shown as the number 2, not as a character.
	const case_s expected[] = {{"NITRO", 560.0f, zoxColor::green}, {"2", 650.0f, zoxColor::red},
		{"NITRO", 44.0f, zoxColor::green}, {"-1294967296", 10.0f, zoxColor::red}, {"NITRO", 0.0f, zoxColor::green},
		{"-4", 0.0f, zoxColor::red}};
	for (size_t i = 0; i < 6; ++i) {
		EXPECT_EQ(canvas.steps[i].text, expected[i].text) << i;
		EXPECT_EQ(canvas.steps[i].x, expected[i].x) << i;
		EXPECT_EQ(canvas.steps[i].colour, expected[i].colour) << i;
	}
	power = 0;
	canvas.steps.clear();
	first.Draw();
	EXPECT_EQ(canvas.steps[1].text, "0") << "read anew";
}

// Messages and prompts -------------------------------------------------------------

TEST_F(HudWidgets, FiveTopMessagesLeaveTheFifthSecondThirdAndFourthInSlotOrder) {
	// There are four slots used as a ring, so the fifth message replaces "one" in slot 0 and the
	// next goes to slot 1. Drawing follows slot order, not age, which puts the newest text on top
	// here.
	zoxMorvaneHudTopMsg messages(player);
	for (const char* text : {"one", "two", "three", "four", "five"}) {
		messages.AddMessage(text, zoxColor::red, 60);
	}
	messages.AddMessage("", zoxColor::red, 60);
	// The cast states which type of null is meant, so the call picks the overload for plain text.
	messages.AddMessage(static_cast<const char*>(nullptr), zoxColor::red, 60);
	EXPECT_EQ(messages.CurrentSlot(), 1u) << "empty texts take no slot";
	messages.Update();
	messages.Draw();
	EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"five", "two", "three", "four"}));
	const auto lines = canvas.Of("text");
	for (size_t i = 0; i < lines.size(); ++i) {
		EXPECT_EQ(lines[i].y, 16.0f + LINE_HEIGHT * static_cast<float>(i));
		EXPECT_EQ(lines[i].x, 320.0f);
		EXPECT_TRUE(lines[i].centre);
		EXPECT_EQ(lines[i].colour, zoxColor(255, 0, 0, 31)) << "appearing: alpha from the line, not the colour";
	}
}

// Counts the ticks spent in each state, using the state before the Update as index. Appearing
// takes 9 ticks and vanishing 11 whatever the hold time is. A hold time of 0 still holds for one
// tick, the same as 1, and 120 gives 9 + 120 + 11 = 140 ticks in all.
TEST_F(HudWidgets, ATopMessageAppearsHoldsAndVanishesOnTime) {
	struct case_s {
		int32_t holdTime;
		int32_t appearing, holding, vanishing;
	};
	const case_s cases[] = {{0, 9, 1, 11}, {1, 9, 1, 11}, {120, 9, 120, 11}};
	for (const case_s& c : cases) {
		zoxMorvaneHudTopMsg messages(player);
		messages.AddMessage("hello", zoxColor::green, c.holdTime);
		int32_t ticks[4] = {};
		int32_t guard = 0;
		// The guard ends the loop if a message never becomes empty, so a broken state change fails
		// the counts instead of hanging the run.
		while (messages.Message(0).state != zoxMorvaneHudTopMsg::STATE_EMPTY && guard++ < 1000) {
			const int32_t before = messages.Message(0).state;
			ticks[before] += 1;
			messages.Update();
			if (before == zoxMorvaneHudTopMsg::STATE_HOLDING) {
				EXPECT_EQ(messages.Message(0).scale, 1.0f) << "full size while holding";
			}
		}
		EXPECT_EQ(ticks[1], c.appearing) << c.holdTime;
		EXPECT_EQ(ticks[2], c.holding) << c.holdTime;
		EXPECT_EQ(ticks[3], c.vanishing) << c.holdTime;
	}
}

// Unlike AddMessage, this names its slot. An accepted call moves the current slot to the one after
// it, so slot 3 wraps to 0. A slot still appearing refuses the new text, a holding one takes the
// new text and time without appearing again, and slot 4 is out of range and changes nothing.
TEST_F(HudWidgets, SetMessageRewritesASlotButNotOneStillAppearing) {
	zoxMorvaneHudTopMsg messages(player);
	messages.SetMessage("$raw", 0, zoxColor::red, 5);
	EXPECT_EQ(messages.Message(0).text, zoxStr("$raw")) << "stored untranslated";
	EXPECT_EQ(messages.Message(0).state, zoxMorvaneHudTopMsg::STATE_APPEARING);
	EXPECT_EQ(messages.CurrentSlot(), 1u);
	messages.SetMessage("again", 0, zoxColor::red, 9);
	EXPECT_EQ(messages.Message(0).text, zoxStr("$raw")) << "appearing: left alone";
	// Nine ticks is the whole appearing phase, so the slot is holding when the next text arrives.
	for (int i = 0; i < 9; ++i) {
		messages.Update();
	}
	ASSERT_EQ(messages.Message(0).state, zoxMorvaneHudTopMsg::STATE_HOLDING);
	messages.SetMessage("held", 0, zoxColor::red, 30);
	EXPECT_EQ(messages.Message(0).state, zoxMorvaneHudTopMsg::STATE_HOLDING) << "keeps holding";
	EXPECT_EQ(messages.Message(0).holdTime, 30);
	messages.SetMessage("nowhere", 4, zoxColor::red, 30);
	EXPECT_EQ(messages.CurrentSlot(), 1u);
	messages.SetMessage("last", 3, zoxColor::red, 30);
	EXPECT_EQ(messages.CurrentSlot(), 0u) << "wraps";
}

// Twelve words with eleven spaces are 131 characters or 786 units, enough for one break and two
// lines. The wrapped text stays a single draw step with a newline in it, and the next message
// starts at 16 + 2 x 10 = 36.
TEST_F(HudWidgets, ALongTopMessageWrapsAndTheNextLineGoesBelowIt) {
	zoxMorvaneHudTopMsg messages(player);
	// 120 characters of 6 units do not fit in 620.
	std::string word = "abcdefghij";
	std::string text;
	for (int i = 0; i < 11; ++i) {
		text += word + " ";
	}
	text += word;
	messages.AddMessage(text.c_str(), zoxColor::red, 60);
	messages.AddMessage("short", zoxColor::red, 60);
	messages.Draw();
	const auto lines = canvas.Of("text");
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_NE(lines[0].text.find('\n'), std::string::npos);
	EXPECT_EQ(lines[1].y, 16.0f + 2.0f * LINE_HEIGHT);
}

TEST_F(HudWidgets, ATriggerMessageShowsForFourHundredEightyTicks) {
	// The second text arrives 100 ticks into the first and must restart the timer rather than use
	// up what is left of it. Drawing before updating counts the frame on which the text was set.
	zoxMorvaneHudTriggerMsg box(player);
	box.SetMessage("first");
	for (int tick = 0; tick < 100; ++tick) {
		box.Update();
	}
	box.SetMessage("second");
	int shown = 0;
	for (int tick = 0; tick < 600; ++tick) {
		canvas.steps.clear();
		box.Draw();
		shown += canvas.steps.empty() ? 0 : 1;
		box.Update();
	}
	EXPECT_EQ(shown, 480) << "a second message shows for the full time";
	box.SetMessage("third");
	canvas.steps.clear();
	box.Draw();
	ASSERT_EQ(canvas.steps.size(), 1u);
	EXPECT_EQ(canvas.steps[0].text, "third");
	EXPECT_EQ(canvas.steps[0].x, 320.0f);
	EXPECT_EQ(canvas.steps[0].y, 360.0f);
	EXPECT_EQ(canvas.steps[0].colour, zoxColor::cyan);
}

// Answers whether a controller is in use.
class ControllerInput final : public zoxPlatformInput {
public:
	// Gives the same answer for every controller index, so the test does not depend on which one
	// the prompt asks about.
	bool JoystickActive(int32_t) override { return active; }
	bool active = false;
};

// State 3 asks for a key or a button and state 5 announces the end of the game in two lines, while
// 0 and 4 show nothing. The word in place of $key$ is chosen at each Draw by whether a controller
// is active.
TEST_F(HudWidgets, TheDeathPromptSpeaksForTheBikesLifeState) {
	MemoryPakFiles files;
	files.Set("localization/loc_english.txt",
		"PRESS_ANY_KEY2 = \"Press any $key$\"\nword_key = \"key\"\nword_button = \"button\"\n"
		"phrase_gameover = \"GAME OVER\"\nNO_LIVES_LEFT = \"No lives left\"\n");
	auto& translation = *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation);
	translation.Clear();
	translation.ParseLocalizationFile("loc_english.txt", LANGUAGE_ENGLISH);
	// Copied into a string of its own, because the value is forced to something else before it is
	// needed again.
	const zoxStr language = g_language.GetString();
	g_language.Force(0);
	ControllerInput input;
	zoxPlatformInput* previousInput = zoxPlatform::cInput;
	// The input object lives on this test's stack, so the old pointer has to be restored before
	// returning. The checks in this body are all EXPECT, which carry on after a failure, so the
	// clean-up at the end is reached; an ASSERT would skip it.
	zoxPlatform::cInput = &input;

	zoxMorvaneHudDeathPrompt prompt(player);
	EXPECT_TRUE(prompt.m_bDrawWhenDead);
	struct case_s {
		int32_t state;
		bool controller;
		std::vector<std::string> texts;
	};
	const case_s cases[] = {
		{0, false, {}},
		{3, false, {"Press any key"}},
		{3, true, {"Press any button"}},
		{5, true, {"GAME OVER", "No lives left"}},
		{4, false, {}},
	};
	for (const case_s& c : cases) {
		bike->m_deathState = c.state;
		input.active = c.controller;
		canvas.steps.clear();
		prompt.Draw();
		EXPECT_EQ(canvas.Texts(), c.texts) << c.state;
	}
	player->m_pActor = nullptr;
	canvas.steps.clear();
	prompt.Draw();
	EXPECT_TRUE(canvas.steps.empty()) << "no bike";
	player->m_pActor = bike.Get();
	bike->m_deathState = 0;

	zoxPlatform::cInput = previousInput;
	g_language.Force(language.c_str());
	translation.Clear();
}

// The three numbers are the ticks for fading in, holding and fading out. With the first two at 0
// the flash starts fading out at once. Each Update computes the alpha from the ticks already
// passed: the 64th uses 63, giving 224 - 220 = 4, and only the 65th makes it idle.
TEST_F(HudWidgets, AFlashFadesInHoldsAndFadesOut) {
	zoxMorvaneHudFlash flash(player);
	flash.Draw();
	EXPECT_TRUE(canvas.steps.empty()) << "idle";
	flash.AddFlash(zoxColor(255, 64, 64, 224), 0, 0, 64);
	EXPECT_EQ(flash.m_color.a, 224) << "starts at full alpha";
	for (int tick = 0; tick < 64; ++tick) {
		flash.Update();
		EXPECT_EQ(flash.m_color.a, 224 - static_cast<int>(tick / 64.0f * 224)) << tick;
		EXPECT_EQ(flash.m_state, zoxMorvaneHudFlash::STATE_FADING_OUT);
	}
	flash.Draw();
	ASSERT_EQ(canvas.Of("flash").size(), 1u);
	EXPECT_EQ(canvas.Of("flash")[0].colour, zoxColor(255, 64, 64, 4));
	flash.Update();
	EXPECT_EQ(flash.m_state, zoxMorvaneHudFlash::STATE_IDLE);

	// Now with a fade-in of 10: the first Update gives 0 and the tenth 200 x 9 / 10 = 180. The
	// eleventh only switches to holding, so full alpha is first seen on the twelfth.
	flash.AddFlash(zoxColor(64, 64, 255, 200), 10, 2, 5);
	flash.Update();
	EXPECT_EQ(flash.m_color.a, 0) << "the first tick of the fade-in";
	for (int tick = 1; tick < 10; ++tick) {
		flash.Update();
	}
	EXPECT_EQ(flash.m_color.a, 180) << "nine tenths on the tenth";
	flash.Update();
	EXPECT_EQ(flash.m_state, zoxMorvaneHudFlash::STATE_HOLDING);
	EXPECT_EQ(flash.m_color.a, 180) << "the phase change keeps the alpha";
	flash.Update();
	EXPECT_EQ(flash.m_color.a, 200);
}

// Constructing a widget without a player must raise exactly one assert, on m_pPlayer, and still
// get through the constructor. The lambdas capture nothing, which lets them convert to plain
// function pointers.
TEST_F(HudWidgets, AWidgetWithoutItsPlayerSaysSo) {
	using make_t = void (*)();
	const make_t makes[] = {
		[] { zoxMorvaneHudReticle widget(nullptr); },
		[] { zoxMorvaneHudTopMsg widget(nullptr); },
		[] { zoxMorvaneHudTriggerMsg widget(nullptr); },
		[] { zoxMorvaneHudDeathPrompt widget(nullptr); },
		[] { zoxMorvaneHudFlash widget(nullptr); },
		[] { zoxMorvanePrimaryWeaponDisplay widget(nullptr, 0.0f, 0.0f, false, 0.0f, false, 0); },
		[] {
			int value = 0;
			zoxMorvaneHudSimpleStatus<int> widget(nullptr, "NITRO", zoxMorvaneHudSimpleStatus<int>::LABEL_FIRST, 0.0f,
				0.0f, 0.0f, &value, 0);
		},
	};
	for (size_t i = 0; i < sizeof(makes) / sizeof(makes[0]); ++i) {
		// A new recorder for each pass keeps the conditions of one widget out of the next one's
		// list.
		AssertRecorder asserts;
		makes[i]();
		EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"m_pPlayer"}) << i;
	}
}

}
