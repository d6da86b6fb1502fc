// The common HUD widgets over a recording canvas, with a measurable
// "hudfont" and "smallnum" and pictures of known sizes: the reticle in each
// style, the gauges, weapon names and status numbers, top and level
// messages, the death prompt, the hit flash, the weapon wheels, the clock,
// power-up icons and reserve list, the Qel-style bars and the trackers'
// markers.
#include "game/hud/zoxMorvaneCommonHudWidgets.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxGameState.h"
#include "game/framework/zoxPlayerCmd.h"
#include "game/hud/RecordingHudCanvas.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/gameMode/zoxGameModeSP.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameInstance.h"
#include "game/enemy/zoxMorvaneEnemy.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "game/framework/zoxGameLocal.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxTranslationLocal.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxSpriteManager.h"
#include "renderer/zoxTextureManager.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHIState.h"
#include "support/AssertRecorder.h"
#include "support/BikeSkins.h"
#include "support/CollisionLevels.h"
#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"
#include "support/ScopedGameLevel.h"
#include "support/ScopedSetting.h"
#include "support/UnmanagedResource.h"
#include "support/WeaponTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <iterator>
#include <memory>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Every character 6 units wide, lines 10 high.
constexpr float GLYPH_WIDTH = 6.0f;
constexpr float LINE_HEIGHT = 10.0f;

// Alloc keeps the font in a table under its name, so a later Alloc of the same name, as in
// MakeBar, hands back this one with these metrics. SetUp therefore has to make the fonts before a
// widget asks for them.
void MakeFont(const char* name) {
	zoxFont* font = zoxFont::Alloc(name, nullptr, 0.0f, 1.0f);
	font->lineHeight = LINE_HEIGHT;
	// An int counter, since a char could not reach 256. The cast gives codes above 127 the same
	// char value that a text holding them has.
	for (int c = 32; c < 256; ++c) {
		font->MapChar(static_cast<char>(c), atlas_t{0, 0, static_cast<int32_t>(GLYPH_WIDTH), 10, 0});
	}
}

// deviceWidth is the width of the texture that holds the image. It differs from w for the simple
// crosshair, 48 units in a texture of 64. Tests name a picture by its index in the table, so a new
// entry belongs at the end.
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
	{"gfx/weapons/Seeker.png", 32, 32, 32},
};

// Gives the upper-case key under which the pictures are registered. The cast to unsigned char is
// needed because std::toupper is undefined for a negative char.
std::string Upper(const char* name) {
	std::string key(name);
	for (char& c : key) {
		c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
	}
	return key;
}

// Gives player 0 a bike, a Blaster and seven Seekers, and registers pictures that have a size and
// a name but no pixels. Widgets are drawn straight onto the recording canvas, and the tests read
// back its steps. Players, fonts, weapon tables and textures live in globals that outlast a test,
// so whatever SetUp changes there TearDown has to undo.
class HudWidgets : public ::testing::Test {
protected:
	void SetUp() override {
		// A font an earlier test asked for without its file stays in the
		// table unloaded, and would be handed back here instead of made.
		zoxFont::ClearFonts();
		MakeFont("hudfont");
		MakeFont("smallnum");
		for (const picture_s& p : PICTURES) {
			// owned keeps the texture alive while the manager and the widgets refer to it. The
			// tests compare the address and the sizes, so the layout is all it needs.
			zoxTextureRenderResource* texture = owned.emplace_back(std::make_unique<picture_t>())->Get();
			texture->SetLayout(p.w, p.h, p.deviceWidth, p.h, RPF_RGBA8);
			texture->SetName(Upper(p.name).c_str());
			zoxRender::cTextureManager->RegisterTexture(Upper(p.name).c_str(), texture);
			textures.emplace_back(texture);
		}
		player = game.GetPlayer(0);
		bike = new zoxPuppet();
		player->m_pActor = bike.Get();
		WeaponTexts::Load("cells { max 800 }\n", "Blaster { selectSlot 0 }\n",
			"Seeker { selectSlot 0 maxAmmo 20 }\n");
		// Comes after the definitions are loaded, because the player's weapon slots are made for
		// the loaded tables. The two Give calls then fill those slots.
		player->Reset();
		player->GivePrimary("Blaster");
		player->GiveSecondary("Seeker", 7);
	}
	void TearDown() override {
		// The HUD keeps the widgets of a view out of play: they go before the pictures.
		zoxGame::cHud->Reset();
		player->m_pActor = nullptr;
		bike = nullptr;
		// Reset runs once while the definitions still exist, to drop the weapons that refer to
		// them, and once more after Clear, so that the slots fit the emptied tables.
		player->Reset();
		WeaponTexts::Clear();
		player->Reset();
		// The texture manager outlives the fixture and the textures do not, so their names must be
		// taken out before owned is destroyed.
		for (const picture_s& p : PICTURES) {
			zoxRender::cTextureManager->UnregisterTexture(Upper(p.name).c_str());
		}
		zoxFont::ClearFonts();
	}
	// The index is the position in PICTURES, as SetUp fills textures in the same order. 2 is the
	// bar sheet, 3 the orbital, 4 the power cell and 5 the Seeker.
	zoxTextureRenderResource* Picture(int index) const { return textures[index].Get(); }

	using picture_t = UnmanagedResource<zoxTextureRenderResource>;
	// First, so that the pictures outlive every holder below.
	std::vector<std::unique_ptr<picture_t>> owned;
	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedFakePlatformApp app;
	// Pictures not registered above are missing: the texture manager's fallback.
	MemoryPakFiles files;
	RecordingHudCanvas canvas;
	// Declared after owned, so these holders let go before the textures themselves are destroyed.
	std::vector<zoxTexturePtr> textures;
	zoxPlayer* player = nullptr;
	zoxRefCountPtr<zoxPuppet> bike;
};

// Reticle -----------------------------------------------------------------------

class Reticle : public HudWidgets {
protected:
	// Clears the canvas after the style change, so that a test counts the steps of its next Draw
	// alone.
	void Style(zoxMorvaneHudReticle& reticle, int style) {
		reticle.OnHudStyleChange(style);
		canvas.steps.clear();
	}
	// Counts the texture steps that used this very picture, by address. A missing picture's
	// fallback is another resource and does not count.
	size_t Drawn(int picture) const {
		size_t count = 0;
		for (const auto& step : canvas.Of("texture")) {
			count += step.resource == Picture(picture) ? 1 : 0;
		}
		return count;
	}
};

// The side is a quarter of the image times the style's scale: 64 / 4 x 2 = 32 for the large
// crosshair, 48 / 4 x 1 = 12 for the simple one. Power level 1 gives two pods, except in style 1,
// which shows none.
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
		// The crosshair is the first texture step of the draw. At 32 units it starts at 304, 224
		// and at 12 units at 314, 234, both centred on 320, 240.
		const auto crosshair = canvas.Of("texture")[0];
		EXPECT_EQ(crosshair.w, c.crosshairSide) << "style " << c.style;
		EXPECT_EQ(crosshair.x, 320.0f - c.crosshairSide / 2) << "centred on the aim point";
		EXPECT_EQ(crosshair.y, 240.0f - c.crosshairSide / 2);
		EXPECT_EQ(Drawn(4), c.pods) << "style " << c.style;
		// The fixture's Blaster names no ammunition, so the frame of the sheet stays out. The flat
		// bar of styles 2 and 4 is drawn even then.
		const auto quads = canvas.Of("quad");
		EXPECT_EQ(quads.size(), c.flatBar ? 1u : 0u) << "style " << c.style << ": an empty pool shows no frame";
		EXPECT_EQ(canvas.Of("shadowed").size(), c.number ? 1u : 0u) << "style " << c.style;
		// The y of a blend step carries the destination factor. The second step matters to the
		// widgets drawn afterwards: without it they would be added onto the picture instead of
		// blended over it.
		const auto blends = canvas.Of("blend");
		ASSERT_EQ(blends.size(), 2u);
		EXPECT_EQ(blends[0].y, static_cast<float>(RDB_ONE)) << "additive while drawing";
		EXPECT_EQ(blends[1].y, static_cast<float>(RDB_ONE_MINUS_SRC_ALPHA)) << "and back";
	}
}

TEST_F(Reticle, TheSecondarysCountBesideTheCrosshairShowsTheWeaponsPictureWhenThePackHasOne) {
	// The Seeker's texture is registered in both passes, so the file in the pack is what decides
	// whether the picture shows. The reticle is built anew in each pass, after the pack is set.
	for (const bool pictured : {true, false}) {
		if (pictured) {
			files.Set("gfx/weapons/Seeker.png", "picture");
		}
		zoxMorvaneHudReticle reticle(player);
		Style(reticle, 0);
		reticle.Draw();
		const auto numbers = canvas.Of("shadowed");
		ASSERT_EQ(numbers.size(), 1u) << "the count itself, pictured or not";
		EXPECT_EQ(numbers[0].text, "07");
		size_t icons = 0;
		// Looks at all texture steps rather than a fixed place, as the crosshair and the pods are
		// drawn as textures too.
		for (const auto& step : canvas.Of("texture")) {
			if (step.resource == Picture(5)) {
				++icons;
				EXPECT_LE(step.x + step.w, numbers[0].x) << "the picture stands left of the count";
			}
		}
		EXPECT_EQ(icons, pictured ? 1u : 0u) << (pictured ? "with" : "without") << " a picture in the pack";
		files.files.clear();
	}
}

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
	// A pod is 8 wide and level + 1 of them are drawn. Three in style 0 stand 8 apart, 24 in
	// total, so they start at 320 - 12 = 308. In style 2 they stand 6 apart and overlap, 20 in
	// total, so they start at 310, and their top is fixed at 400.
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

// The fixture's Blaster has no pool, so the test links one by hand: the definition gets the cells,
// and the current weapon points into the player's own pool. With 200 of 800 the reticle has to
// show a quarter.
TEST_F(Reticle, TheAmmunitionFrameFollowsThePool) {
	primaryAmmoInfo_s* cells = g_cPrimWeaponInfo.m_ammo.Find("cells");
	ASSERT_NE(cells, nullptr);
	ASSERT_EQ(cells->maximum, 800);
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
	// The frames run from full to empty: a quarter left gives (1 - 0.25) x 8 = 6. The square of 32
	// around 350, 270 reaches from 334, 254 to 366.
	EXPECT_EQ(quads[0].quad[0].x, 334.0f);
	EXPECT_EQ(quads[0].quad[0].y, 254.0f);
	EXPECT_EQ(quads[0].quad[3].x, 366.0f);
	EXPECT_FLOAT_EQ(quads[0].quad[0].u, 6.0f * 16.0f / 128.0f);
	// The right edge stops 0.0005 short of the next frame, so that sampling at the border does not
	// pick up a line of frame 7.
	EXPECT_FLOAT_EQ(quads[0].quad[1].u, 7.0f * 16.0f / 128.0f - 0.0005f);
	EXPECT_EQ(quads[0].quad[0].colour, zoxColor(0, 255, 0, 255)) << "top green";
	EXPECT_EQ(quads[0].quad[2].colour, zoxColor(255, 0, 0, 255)) << "bottom red";

	Style(reticle, 2);
	reticle.Draw();
	quads = canvas.Of("quad");
	ASSERT_EQ(quads.size(), 1u);
	EXPECT_EQ(quads[0].quad[0].x, 352.0f);
	// The flat bar is 20 long when full, so a quarter is 5, from 352 to 357. The colour at its end
	// is mixed by the same share: 255 x 0.75 = 191 red and 255 x 0.25 = 63 green.
	EXPECT_EQ(quads[0].quad[1].x, 357.0f) << "20 x a quarter";
	EXPECT_EQ(quads[0].quad[1].colour, zoxColor(191, 63, 0, 255)) << "a quarter of the way from red to green";
}

// Draws once with everything visible, so that the empty draws afterwards prove the condition at
// work and not a reticle that had nothing to show.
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
		size_t blends;
	};
	// The two blend steps tell how far Draw got. With a wheel open or in the rear view it still
	// sets and restores the blending around nothing, and for a dying bike it leaves before the
	// first step.
	const case_s cases[] = {
		{"wheel open", [](zoxMorvaneHudReticle& r, zoxPuppet&) { r.m_bWheelVisible = true; }, 2},
		{"rear view", [](zoxMorvaneHudReticle&, zoxPuppet& b) { b.m_stateFlags |= 0x8000; }, 2},
		{"dying", [](zoxMorvaneHudReticle&, zoxPuppet& b) { b.m_deathState = 1; }, 0},
	};
	for (const case_s& c : cases) {
		// Puts the three conditions back before each case, since the changes would otherwise add
		// up and hide which one had the effect.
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

// The orbital's icon is 8 wide, a quarter of 32, so its centre lies 4 from its corner. The circle
// has a radius of 0.75 x 32 = 24, with the sine for x and the cosine for y, so an angle of 0 is
// straight below the crosshair.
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
	// The angle is read back from the interpolant instead of being written into the test, so the
	// check does not depend on where the circle starts.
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
	// The caller owns the bar and wraps it in a unique_ptr. The bar keeps the two pointers and
	// reads through them when it draws, so value and flags must outlive it. The 5 is the style
	// mask, bits 0 and 2 for styles 0 and 2.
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
	// The bar flashes while this bit is set in the flags it points to. A flags value of 0x100
	// turns it on and 0 turns it off.
	bar->m_flashMask = 0x100;
	bar->m_pFont = zoxFont::Alloc("hudfont");
	return bar;
}

// The frame is 128 long with a border of 2 at both ends, which leaves 124 to fill. 50 of 100 is
// 62, from 102 when filled from the left and from 102 + 62 = 164 otherwise. While the flash bit is
// set the bar shows full, even at a value of 0.
TEST_F(HudWidgets, ABarShowsItsShareAndItsLabelOrNothingWhenEmpty) {
	struct case_s {
		float value;
		bool fromLeft;
		uint32_t flags;
		size_t steps;
		float fillX, fillW;
		float labelX;
		// The view's texts drawn larger (a split-screen view).
		float textScale = 1.0f;
	};
	const case_s cases[] = {
		{0.0f, true, 0, 0, 0, 0, 0},
		{-5.0f, false, 0, 0, 0, 0, 0},
		{50.0f, false, 0, 3, 164.0f, 62.0f, 100.0f - (5 * GLYPH_WIDTH + 8.0f)},
		{50.0f, true, 0, 3, 102.0f, 62.0f, 232.0f},
		{0.0f, true, 0x100, 3, 102.0f, 124.0f, 232.0f},
		// A label left of its bar still ends clear of it.
		{50.0f, false, 0, 3, 164.0f, 62.0f, 100.0f - (1.25f * 5 * GLYPH_WIDTH + 8.0f), 1.25f},
		{50.0f, true, 0, 3, 102.0f, 62.0f, 232.0f, 1.25f},
	};
	for (const case_s& c : cases) {
		canvas.steps.clear();
		// A copy of its own for each case, because the bar keeps a pointer to it and the row
		// itself is const.
		uint32_t flags = c.flags;
		std::unique_ptr<zoxMorvaneHudBar<float>> bar(MakeBar(&c.value, c.fromLeft, &flags));
		// The text scale belongs to the canvas class and not to this bar, so it goes back to 1
		// right after the draw. At 1.25 the five letters of the label take 37.5 instead of 30, and
		// a label on the left starts at 100 - 45.5 = 54.5 to end 8 clear of the bar.
		zoxHudCanvas::SetTextScale(c.textScale);
		bar->Draw();
		zoxHudCanvas::SetTextScale(1.0f);
		ASSERT_EQ(canvas.steps.size(), c.steps) << c.value;
		if (c.steps == 0) {
			continue;
		}
		EXPECT_EQ(canvas.steps[0].w, 128.0f);
		// The back is 12 high from y 420. The fill is inset by 2 on both sides, hence 422 and a
		// height of 8.
		EXPECT_EQ(canvas.steps[0].h, 12.0f);
		EXPECT_EQ(canvas.steps[0].colour, zoxColor(0, 12, 0, 127));
		EXPECT_EQ(canvas.steps[1].x, c.fillX) << c.value;
		EXPECT_EQ(canvas.steps[1].w, c.fillW) << c.value;
		EXPECT_EQ(canvas.steps[1].y, 422.0f);
		EXPECT_EQ(canvas.steps[1].h, 8.0f);
		EXPECT_EQ(canvas.steps[2].text, "NITRO");
		EXPECT_EQ(canvas.steps[2].x, c.labelX) << c.value;
		EXPECT_EQ(canvas.steps[2].y, 418.0f);
		EXPECT_EQ(canvas.steps[2].kind, "outlined") << "ringed in black to read on pale floors";
	}
}

// The phase runs from -1 to 1 and wraps, a range of 2 in 60 ticks or 1/30 a tick. Fifteen ticks
// from 0 give 0.5, and halfway from 0, 128, 255 to white is 127, 191, 255.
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
		// A phase lower than before means that it wrapped, as it rises on the other ticks.
		const float before = bar->m_flashPhase;
		bar->Update();
		wraps += bar->m_flashPhase < before ? 1 : 0;
		EXPECT_GE(bar->m_flashPhase, -1.0f);
		EXPECT_LE(bar->m_flashPhase, 1.0f);
	}
	EXPECT_EQ(wraps, 1) << "one flash in 60 ticks";
	flags = 0;
	canvas.steps.clear();
	bar->Draw();
	// With the bit cleared the bar goes back to its share, 10 of 100 over 124 units, and to its
	// plain colour, whatever the phase stands at.
	EXPECT_FLOAT_EQ(canvas.steps[1].w, 12.4f) << "no flag, its own value";
	EXPECT_EQ(canvas.steps[1].colour, zoxColor(0, 128, 255, 255));
}

// Each widget gets the player, a position, whether to show ammunition, the offset to it, whether
// to centre, and the style mask. The classic one puts the count 88 to the right, 480 + 88 = 568,
// the corner one 12 below, 418 + 12 = 430.
TEST_F(HudWidgets, WeaponNamesShowTheirTranslatedDisplayNameAndTheirAmmunitionLabelledOrNothingWithoutAWeapon) {
	// This local pack stands in front of the fixture's own for the length of the test and holds
	// the texts that the two dollar names are looked up in.
	MemoryPakFiles files;
	files.Set("localization/loc_english.txt", "weapon_blaster = \"Blaster Mk II\"\nHUD_AMMO = \"Ammo\"\n");
	auto& translation = *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation);
	translation.Clear();
	translation.ParseLocalizationFile("loc_english.txt", LANGUAGE_ENGLISH);
	ScopedSetting language("g_language", 0);
	// The blaster has a display name; the seeker shows its identifier.
	WeaponTexts::Load("cells { max 800 }\n", "Blaster { selectSlot 0 ammoDefinition cells displayName \"$weapon_blaster\" }\n",
		"Seeker { selectSlot 0 maxAmmo 20 }\n");
	// The tables were just loaded again, so the weapons given in SetUp refer to definitions that
	// are gone. Reset makes slots for the new tables before the weapons are given once more.
	player->Reset();
	player->GivePrimary("Blaster");
	player->GiveSecondary("Seeker", 7);
	// The primary's count comes from the shared pool of cells, which the test fills by hand. The
	// Seeker carries its own count of 7.
	player->m_ammo.FindAdd(zoxMorvaneGame::GetPrimaryAmmo("cells")) = 250;

	struct text_s {
		std::string text;
		float x, y;
		bool centre;
	};
	struct case_s {
		const char* what;
		std::unique_ptr<zoxHudWidget> widget;
		std::vector<text_s> texts;
	};
	case_s cases[] = {
		{"the classic secondary, its ammunition to the right",
			std::make_unique<zoxMorvaneSecondaryWeaponDisplay>(player, 480.0f, 436.0f, true, 88.0f, false, 2),
			{{"Seeker", 480.0f, 436.0f, false}, {"Ammo 7", 568.0f, 436.0f, false}}},
		{"the corner primary, its ammunition under it",
			std::make_unique<zoxMorvanePrimaryWeaponDisplay>(player, 64.0f, 418.0f, true, 0.0f, true, 5, 12.0f),
			{{"Blaster Mk II", 64.0f, 418.0f, true}, {"Ammo 250", 64.0f, 430.0f, true}}},
		{"a name alone", std::make_unique<zoxMorvanePrimaryWeaponDisplay>(player, 64.0f, 418.0f, false, 0.0f, true, 5),
			{{"Blaster Mk II", 64.0f, 418.0f, true}}},
	};
	for (case_s& c : cases) {
		SCOPED_TRACE(c.what);
		canvas.steps.clear();
		c.widget->Draw();
		ASSERT_EQ(canvas.steps.size(), c.texts.size());
		for (size_t i = 0; i < c.texts.size(); ++i) {
			EXPECT_EQ(canvas.steps[i].text, c.texts[i].text);
			EXPECT_EQ(canvas.steps[i].x, c.texts[i].x) << c.texts[i].text;
			EXPECT_EQ(canvas.steps[i].y, c.texts[i].y) << c.texts[i].text;
			EXPECT_EQ(canvas.steps[i].centre, c.texts[i].centre) << c.texts[i].text;
			EXPECT_EQ(canvas.steps[i].colour, zoxColor::green) << c.texts[i].text;
			EXPECT_EQ(canvas.steps[i].kind, "outlined") << c.texts[i].text << ": ringed to read on pale floors";
		}
	}
	// The same widgets are drawn again with no current weapon. They ask the player at every draw,
	// so nothing may remain of the names they showed before.
	player->m_pCurrentSecondary = nullptr;
	player->m_pCurrentPrimary = nullptr;
	canvas.steps.clear();
	for (case_s& c : cases) {
		c.widget->Draw();
	}
	EXPECT_TRUE(canvas.steps.empty()) << "no weapon, no name";
	// The translations are global, so these texts must not be left for a later test to find.
	translation.Clear();
}

// The second element stands at x plus the offset plus 4. LABEL_FIRST puts the value at 560 + 86 +
// 4 = 650, VALUE_FIRST puts the label at 10 + 30 + 4 = 44, and a position that is neither leaves
// both at 0.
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
	const case_s expected[] = {{"NITRO", 560.0f, zoxColor::green}, {"2", 650.0f, zoxColor::red},
		{"NITRO", 44.0f, zoxColor::green}, {"-1294967296", 10.0f, zoxColor::red}, {"NITRO", 0.0f, zoxColor::green},
		{"-4", 0.0f, zoxColor::red}};
	for (size_t i = 0; i < 6; ++i) {
		EXPECT_EQ(canvas.steps[i].text, expected[i].text) << i;
		EXPECT_EQ(canvas.steps[i].x, expected[i].x) << i;
		EXPECT_EQ(canvas.steps[i].colour, expected[i].colour) << i;
		// Both ringed: the red value to read over red walls, the label over pale floors.
		EXPECT_EQ(canvas.steps[i].kind, "outlined") << i;
	}
	// The widget holds a pointer and no copy, so a change to the variable shows at the next draw
	// without telling the widget.
	power = 0;
	canvas.steps.clear();
	first.Draw();
	EXPECT_EQ(canvas.steps[1].text, "0") << "read anew";
}

// A count toward a total shows both, read each frame; a total of none shows
// the count alone.
TEST_F(HudWidgets, AStatusNumberOutOfASecondShowsBothWhileTheSecondIsAboveNone) {
	using status_t = zoxMorvaneHudSimpleStatus<unsigned int>;
	unsigned int found = 0;
	unsigned int total = 0;
	status_t status(player, "CRYSTALS", status_t::LABEL_FIRST, 32.0f, 48.0f, 48.0f, &found, 7, &total);
	// The count is not capped by the total, so 31 of 30 shows as it is.
	const struct {
		unsigned int found;
		unsigned int total;
		const char* shown;
	} rows[] = {{0, 5, "0/5"}, {3, 5, "3/5"}, {31, 30, "31/30"}, {3, 0, "3"}, {12, 30, "12/30"}};
	for (const auto& row : rows) {
		found = row.found;
		total = row.total;
		canvas.steps.clear();
		status.Draw();
		ASSERT_EQ(canvas.steps.size(), 2u) << row.shown;
		EXPECT_EQ(canvas.steps[1].text, row.shown);
		// 32 + 48 + 4: the start of the value does not move with the length of the text.
		EXPECT_EQ(canvas.steps[1].x, 84.0f) << row.shown;
	}
}

// Messages and prompts -------------------------------------------------------------

TEST_F(HudWidgets, FiveTopMessagesLeaveTheFifthSecondThirdAndFourthInSlotOrder) {
	// There are four slots, taken round and round. The fifth message replaces the first in slot 0,
	// and lines are drawn by slot, so the newest text stands at the top here.
	zoxMorvaneHudTopMsg messages(player);
	for (const char* text : {"one", "two", "three", "four", "five"}) {
		messages.AddMessage(text, zoxColor::red, 60);
	}
	// Neither call may move on the slot: five messages leave it at 5 - 4 = 1, and it must still be
	// 1 afterwards.
	messages.AddMessage("", zoxColor::red, 60);
	messages.AddMessage(static_cast<const char*>(nullptr), zoxColor::red, 60);
	EXPECT_EQ(messages.CurrentSlot(), 1u) << "empty texts take no slot";
	// One tick into its appearance a line is still faint. Its alpha of 31 comes from how far it
	// has come up, not from the 255 of the colour it was given.
	messages.Update();
	messages.Draw();
	EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"five", "two", "three", "four"}));
	const auto lines = canvas.Of("outlined");
	for (size_t i = 0; i < lines.size(); ++i) {
		EXPECT_EQ(lines[i].y, 16.0f + LINE_HEIGHT * static_cast<float>(i));
		EXPECT_EQ(lines[i].x, 320.0f);
		EXPECT_TRUE(lines[i].centre);
		EXPECT_EQ(lines[i].colour, zoxColor(255, 0, 0, 31)) << "appearing: alpha from the line, not the colour";
	}
}

TEST_F(HudWidgets, ATopMessageAppearsHoldsAndVanishesOnTime) {
	struct case_s {
		int32_t holdTime;
		int32_t appearing, holding, vanishing;
	};
	// Appearing takes 9 ticks and vanishing 11, whatever the hold time. A hold time of 0 still
	// gives one tick of holding, the same as 1.
	const case_s cases[] = {{0, 9, 1, 11}, {1, 9, 1, 11}, {120, 9, 120, 11}};
	for (const case_s& c : cases) {
		zoxMorvaneHudTopMsg messages(player);
		messages.AddMessage("hello", zoxColor::green, c.holdTime);
		int32_t ticks[4] = {};
		int32_t guard = 0;
		// The guard ends the loop after 1000 ticks should the line not go away, so that such a
		// failure shows in the counts below and not as a hang.
		while (messages.Message(0).state != zoxMorvaneHudTopMsg::STATE_EMPTY && guard++ < 1000) {
			// The state is read before the update, so a tick counts for the state it started in.
			// The state's value serves as the index: 1 appearing, 2 holding, 3 vanishing.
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

// A line lives for 9 + 30 + 11 = 50 ticks. At 3 it is coming up, at 20 it holds, at 43 it has been
// vanishing since 39, and at 60 it is gone.
TEST_F(HudWidgets, AMessageGivenAgainWhileItShowsRenewsItsLineInsteadOfStackingASecond) {
	struct case_s {
		const char* what;
		int32_t ticksBetween; // from the first message to the second
		std::vector<std::string> lines;
		int32_t state;        // of the first slot afterwards
	};
	// The first line appears for 9 ticks, holds 30, then vanishes for 11.
	const case_s cases[] = {
		{"while appearing", 3, {"restart"}, zoxMorvaneHudTopMsg::STATE_APPEARING},
		{"while holding", 20, {"restart"}, zoxMorvaneHudTopMsg::STATE_HOLDING},
		{"while vanishing: back in full", 43, {"restart"}, zoxMorvaneHudTopMsg::STATE_HOLDING},
		{"once gone: a line again", 60, {"restart"}, zoxMorvaneHudTopMsg::STATE_EMPTY},
	};
	for (const case_s& c : cases) {
		SCOPED_TRACE(c.what);
		zoxMorvaneHudTopMsg messages(player);
		messages.AddMessage("restart", zoxColor::green, 30);
		for (int32_t tick = 0; tick < c.ticksBetween; ++tick) {
			messages.Update();
		}
		// The same text is looked for among the lines still showing. In the last case there is
		// none, so the message goes to the next slot, and slot 0 stays empty although one line is
		// drawn.
		messages.AddMessage("restart", zoxColor::green, 30);
		canvas.steps.clear();
		messages.Draw();
		EXPECT_EQ(canvas.Texts(), c.lines);
		EXPECT_EQ(messages.Message(0).state, c.state);
		// A renewed line holds its full time again.
		int32_t ticks = 0;
		// Counts how long slot 0 still lives. In the last case the slot is empty already and the
		// loop does not run.
		while (messages.Message(0).state != zoxMorvaneHudTopMsg::STATE_EMPTY && ticks < 1000) {
			messages.Update();
			++ticks;
		}
		if (c.state != zoxMorvaneHudTopMsg::STATE_EMPTY) {
			// A lower bound, because a line renewed while appearing still has the rest of its
			// appearance ahead of it.
			EXPECT_GE(ticks, 30 + 11) << "held anew";
		}
	}
	// The counterpart to the cases above: the text decides whether a line is renewed, so two
	// different texts take two slots.
	zoxMorvaneHudTopMsg messages(player);
	messages.AddMessage("restart", zoxColor::green, 30);
	messages.AddMessage("other", zoxColor::green, 30);
	canvas.steps.clear();
	messages.Draw();
	EXPECT_EQ(canvas.Texts(), (std::vector<std::string>{"restart", "other"})) << "different messages still stack";
}

TEST_F(HudWidgets, SetMessageRewritesASlotButNotOneStillAppearing) {
	zoxMorvaneHudTopMsg messages(player);
	// SetMessage names its slot and makes the following one current, where AddMessage takes the
	// current one. The text keeps its dollar sign, as no translation is looked up.
	messages.SetMessage("$raw", 0, zoxColor::red, 5);
	EXPECT_EQ(messages.Message(0).text, zoxStr("$raw")) << "stored untranslated";
	EXPECT_EQ(messages.Message(0).state, zoxMorvaneHudTopMsg::STATE_APPEARING);
	EXPECT_EQ(messages.CurrentSlot(), 1u);
	messages.SetMessage("again", 0, zoxColor::red, 9);
	EXPECT_EQ(messages.Message(0).text, zoxStr("$raw")) << "appearing: left alone";
	// Nine ticks bring the line through its appearance, after which its slot may be written again.
	for (int i = 0; i < 9; ++i) {
		messages.Update();
	}
	ASSERT_EQ(messages.Message(0).state, zoxMorvaneHudTopMsg::STATE_HOLDING);
	// In a holding line the hold time is replaced and the state stays, so the text does not come
	// up a second time.
	messages.SetMessage("held", 0, zoxColor::red, 30);
	EXPECT_EQ(messages.Message(0).state, zoxMorvaneHudTopMsg::STATE_HOLDING) << "keeps holding";
	EXPECT_EQ(messages.Message(0).holdTime, 30);
	// The slots run from 0 to 3. Slot 4 does not exist, so the call is dropped and the current
	// slot stays where it was, while a write to slot 3 wraps it round to 0.
	messages.SetMessage("nowhere", 4, zoxColor::red, 30);
	EXPECT_EQ(messages.CurrentSlot(), 1u);
	messages.SetMessage("last", 3, zoxColor::red, 30);
	EXPECT_EQ(messages.CurrentSlot(), 0u) << "wraps";
}

TEST_F(HudWidgets, ALongTopMessageWrapsAndTheNextLineGoesBelowIt) {
	zoxMorvaneHudTopMsg messages(player);
	// 120 characters of 6 units do not fit in 620.
	std::string word = "abcdefghij";
	std::string text;
	// Twelve words of ten letters and eleven spaces are 131 characters or 786 units, wider than
	// the 620 a line may take. Eleven rounds give a word with a space after it, and the last word
	// is added without one.
	for (int i = 0; i < 11; ++i) {
		text += word + " ";
	}
	text += word;
	messages.AddMessage(text.c_str(), zoxColor::red, 60);
	messages.AddMessage("short", zoxColor::red, 60);
	messages.Draw();
	const auto lines = canvas.Of("outlined");
	ASSERT_EQ(lines.size(), 2u);
	EXPECT_NE(lines[0].text.find('\n'), std::string::npos);
	// The wrapped message is one step whose text holds the line break, and it counts for two
	// lines. The next message therefore starts at 16 + 20 = 36 instead of 26.
	EXPECT_EQ(lines[1].y, 16.0f + 2.0f * LINE_HEIGHT);
}

// The first message is replaced after 100 of its 480 ticks. Had the second inherited the rest, it
// would show for 380.
TEST_F(HudWidgets, ATriggerMessageShowsForFourHundredEightyTicks) {
	zoxMorvaneHudTriggerMsg box(player);
	box.SetMessage("first");
	for (int tick = 0; tick < 100; ++tick) {
		box.Update();
	}
	box.SetMessage("second");
	int shown = 0;
	// 600 rounds go well past the end, so the count also proves that the box goes dark. Drawing
	// before the update makes the first tick count.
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
	EXPECT_EQ(canvas.steps[0].kind, "outlined") << "ringed to read on pale floors";
}

// Answers whether a controller is in use.
class ControllerInput final : public zoxPlatformInput {
public:
	bool JoystickActive(int32_t) override { return active; }
	bool active = false;
};

TEST_F(HudWidgets, TheDeathPromptSpeaksForTheBikesLifeState) {
	MemoryPakFiles files;
	// The first text has a placeholder between dollar signs. The prompt fills it with the word for
	// a key or for a button, depending on whether a controller is active.
	files.Set("localization/loc_english.txt",
		"PRESS_ANY_KEY2 = \"Press any $key$\"\nword_key = \"key\"\nword_button = \"button\"\n"
		"phrase_gameover = \"GAME OVER\"\nNO_LIVES_LEFT = \"No lives left\"\n");
	auto& translation = *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation);
	translation.Clear();
	translation.ParseLocalizationFile("loc_english.txt", LANGUAGE_ENGLISH);
	ScopedSetting language("g_language", 0);
	ControllerInput input;
	zoxPlatformInput* previousInput = zoxPlatform::cInput;
	zoxPlatform::cInput = &input;

	zoxMorvaneHudDeathPrompt prompt(player);
	EXPECT_TRUE(prompt.m_bDrawWhenDead);
	struct case_s {
		int32_t state;
		bool controller;
		std::vector<std::string> texts;
	};
	// State 3 asks for a key or button and state 5 ends the game with two lines. The other states
	// in the table, 0 and 4, draw nothing.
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
	// The prompt asks the player for its bike at each draw and has to cope with there being none.
	// The bike is put back afterwards for the rest of the test.
	player->m_pActor = nullptr;
	canvas.steps.clear();
	prompt.Draw();
	EXPECT_TRUE(canvas.steps.empty()) << "no bike";
	player->m_pActor = bike.Get();
	bike->m_deathState = 0;

	// input is a local of this test, so the global pointer must leave it before the function
	// returns.
	zoxPlatform::cInput = previousInput;
	translation.Clear();
}

// AddFlash takes the ticks of fading in, holding and fading out. With 0, 0, 64 the first two
// phases are skipped and the flash starts at its full alpha.
TEST_F(HudWidgets, AFlashFadesInHoldsAndFadesOut) {
	zoxMorvaneHudFlash flash(player);
	flash.Draw();
	EXPECT_TRUE(canvas.steps.empty()) << "idle";
	flash.AddFlash(zoxColor(255, 64, 64, 224), 0, 0, 64);
	EXPECT_EQ(flash.m_color.a, 224) << "starts at full alpha";
	for (int tick = 0; tick < 64; ++tick) {
		flash.Update();
		// The alpha falls in whole steps from 224. On the last of the 64 ticks it is 224 - int(63
		// / 64 x 224) = 224 - 220 = 4, the value the draw below shows.
		EXPECT_EQ(flash.m_color.a, 224 - static_cast<int>(tick / 64.0f * 224)) << tick;
		EXPECT_EQ(flash.m_state, zoxMorvaneHudFlash::STATE_FADING_OUT);
	}
	flash.Draw();
	ASSERT_EQ(canvas.Of("flash").size(), 1u);
	EXPECT_EQ(canvas.Of("flash")[0].colour, zoxColor(255, 64, 64, 4));
	// The flash ends on the tick after its last step, the 65th, and not on the 64th.
	flash.Update();
	EXPECT_EQ(flash.m_state, zoxMorvaneHudFlash::STATE_IDLE);

	// The alpha follows the ticks already passed: 0 on the first of the ten, 9 / 10 x 200 = 180 on
	// the tenth.
	flash.AddFlash(zoxColor(64, 64, 255, 200), 10, 2, 5);
	flash.Update();
	EXPECT_EQ(flash.m_color.a, 0) << "the first tick of the fade-in";
	for (int tick = 1; tick < 10; ++tick) {
		flash.Update();
	}
	EXPECT_EQ(flash.m_color.a, 180) << "nine tenths on the tenth";
	// The tick that changes the phase does not touch the alpha. The full 200 arrives with the
	// first tick of holding, so the flash reaches it on the twelfth update.
	flash.Update();
	EXPECT_EQ(flash.m_state, zoxMorvaneHudFlash::STATE_HOLDING);
	EXPECT_EQ(flash.m_color.a, 180) << "the phase change keeps the alpha";
	flash.Update();
	EXPECT_EQ(flash.m_color.a, 200);
}

TEST_F(HudWidgets, AWidgetWithoutItsPlayerSaysSo) {
	using make_t = void (*)();
	// Lambdas without captures turn into plain function pointers, so one table can build widgets
	// of unrelated types. Each widget is destroyed again as its lambda returns.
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
		// A recorder for each round, so that the list holds the conditions of this one widget.
		// Exactly one is expected: a second assertion, or a use of the missing player, would show
		// as well.
		AssertRecorder asserts;
		makes[i]();
		EXPECT_EQ(asserts.Conditions(), std::vector<std::string>{"m_pPlayer"}) << i;
	}
}

// Rider takes a player's index and ClientRider a local client's number. The two agree only while a
// client watches the player of its own number, so the last part makes client 1 watch player 5.
TEST_F(HudWidgets, TheHudFindsEachPlayerByIndexAndEachLocalClientsPlayer) {
	struct case_s {
		int32_t id;
		const zoxPlayer* expected;
	};
	const case_s cases[] = {
		{-1, nullptr},
		{0, game.GetPlayer(0)},
		{MAX_PLAYERS - 1, game.GetPlayer(MAX_PLAYERS - 1)},
		{MAX_PLAYERS, nullptr},
	};
	// The bounds are tested from both sides: 0 and MAX_PLAYERS - 1 give a player, -1 and
	// MAX_PLAYERS give null without an assertion.
	for (const case_s& c : cases) {
		AssertRecorder asserts;
		EXPECT_EQ(zoxMorvaneHudPlayerView::Rider(c.id), c.expected) << c.id;
		EXPECT_TRUE(asserts.Conditions().empty()) << "an index outside the players is no fault: " << c.id;
	}
	// A client watching another player than its own number.
	const int32_t before = game.GetClientPlayerID(1);
	game.SetClientPlayer(1, 5);
	EXPECT_EQ(zoxMorvaneHudPlayerView::ClientRider(1), game.GetPlayer(5));
	EXPECT_EQ(zoxMorvaneHudPlayerView::ClientRider(1)->HudPlayerId(), 5);
	game.SetClientPlayer(1, before);
}

}

// Weapon wheel ------------------------------------------------------------------

namespace {

// A wheel whose every slot selects itself except the empty ones, counting
// how often its slot map is rebuilt.
class TestWheel final : public zoxHudQuickSelectWidget {
public:
	// slots and empty are kept in members of this class because the base asks for them later, from
	// Init and Toggle, through the two overrides.
	TestWheel(zoxPlayer* player, uint32_t slots, std::vector<int32_t> empty)
		: zoxHudQuickSelectWidget(player), m_slots(slots), m_empty(std::move(empty)) {}
	void BuildIcons() override {
		// Init runs this and sizes the slot map by m_numSlots, so the number has to be set here.
		// icon is copied at the same time, which is why a test must set it before Init.
		m_numSlots = m_slots;
		for (uint32_t i = 0; i < m_slots; ++i) {
			m_icons.Add(zoxTexturePtr(icon));
		}
	}
	void BuildSelectionSlots() override {
		++rebuilds;
		// The map already has one entry for each slot. -1 marks a slot that cannot be selected,
		// which also draws its icon dark.
		for (uint32_t i = 0; i < m_slotMap.Length(); ++i) {
			const bool empty = std::find(m_empty.begin(), m_empty.end(), static_cast<int32_t>(i)) != m_empty.end();
			m_slotMap[i] = empty ? -1 : static_cast<int32_t>(i);
		}
	}
	zoxTextureRenderResource* icon = nullptr;
	int rebuilds = 0;

private:
	uint32_t m_slots;
	std::vector<int32_t> m_empty;
};

constexpr float WHEEL_PI = 3.14159265f;

}

TEST_F(HudWidgets, TheWheelPointsAtTheSlotOfTheTurnOrTheMoveStick) {
	struct case_s {
		const char* what;
		float yaw, pitch, forward, strafe;
		int32_t selected;     // after the input, from -1 (4 when a selection was made before)
		float targetDegrees;  // the arrow's target; 0 untouched
	};
	const float diagonal = 0.1f / std::sqrt(2.0f);
	// The angle is 0 straight down and -180 straight up, and the slots run counter-clockwise from
	// the top. With eight slots of 45 degrees the slot is (angle + 180) / 45: -90 gives 2, -45
	// gives 3, 0 gives 4 and 90 gives 6, which is the empty one.
	const case_s cases[] = {
		{"a turn upwards", 0.0f, -0.1f, 0.0f, 0.0f, 0, -180.0f},
		{"the move stick to the left", 0.0f, 0.0f, 0.0f, -1.0f, 2, -90.0f},
		{"the move stick forwards", 0.0f, 0.0f, 1.0f, 0.0f, 0, -180.0f},
		{"a move stick at 0.81 squared", 0.0f, 0.0f, -0.9f, 0.0f, -1, 0.0f},
		{"a turn of 0.0025 squared (onto the empty slot)", 0.05f, 0.0f, 0.0f, 0.0f, -1, 90.0f},
		{"a turn of 0.0016 squared", 0.04f, 0.0f, 0.0f, 0.0f, -1, 0.0f},
		{"a turn down and left", -diagonal, diagonal, 0.0f, 0.0f, 3, -45.0f},
		{"the turn wins over the stick", 0.0f, 0.1f, 0.0f, -1.0f, 4, 0.0f},
		{"an empty slot keeps the selection", 0.0f, 0.0f, 0.0f, 1.0f, 4, 90.0f},
	};
	// The threshold is on the squared length. A turn of 0.05 counts and one of 0.04 does not, and
	// the move stick counts at full throw and not at 0.9. Below it neither selection nor arrow
	// changes.
	for (const case_s& c : cases) {
		TestWheel wheel(player, 8, {6});
		wheel.Init();
		wheel.Toggle(true);
		// The selection held before the input is chosen by the word in the row's label. Rewording
		// that label changes what the row tests.
		const bool keeps = std::string(c.what).find("keeps") != std::string::npos;
		wheel.m_selected = keeps ? 4 : -1;
		zoxPlayerCmd cmd;
		cmd.m_yaw = c.yaw;
		cmd.m_pitch = c.pitch;
		cmd.m_forward = c.forward;
		cmd.m_strafe = c.strafe;
		wheel.ProcessInput(cmd);
		EXPECT_EQ(wheel.m_selected, c.selected) << c.what;
		// An empty slot still turns the arrow: the turn of 0.05 aims at 90 degrees although it
		// selects nothing.
		EXPECT_NEAR(static_cast<float>(wheel.m_targetAngle), c.targetDegrees * WHEEL_PI / 180.0f, 1e-5f) << c.what;
	}
}

// The openness moves by 1 / 30 a tick in either direction and starts from where it stands, so ten
// ticks open and one closed leave 9 / 30.
TEST_F(HudWidgets, TheWheelOpensAndClosesOverThirtyTicksAndForgetsItsSelectionClosed) {
	TestWheel wheel(player, 8, {});
	wheel.Init();
	EXPECT_EQ(wheel.m_slotMap.Length(), 8u);
	wheel.Toggle(true);
	wheel.Toggle(true);
	EXPECT_EQ(wheel.rebuilds, 1) << "opening twice rebuilds the slots once";
	for (int i = 0; i < 10; ++i) {
		wheel.Update();
	}
	EXPECT_NEAR(wheel.m_openness, 10.0f / 30.0f, 1e-5f);
	wheel.m_selected = 5;
	// Closing rebuilds the slot map as opening does, hence two rebuilds. The selection has to
	// survive this call, because the player picks it up after closing the wheel and before the
	// wheel's next update.
	wheel.Toggle(false);
	EXPECT_EQ(wheel.rebuilds, 2);
	EXPECT_EQ(wheel.m_selected, 5) << "the player reads it in its own tick";
	wheel.Update();
	EXPECT_EQ(wheel.m_selected, -1) << "the first closed tick forgets it";
	EXPECT_NEAR(wheel.m_openness, 9.0f / 30.0f, 1e-5f) << "fades out from where it got";
	// Nine ticks would do from 9 / 30. The rest show that the openness stops at 0, as the forty
	// below show that it stops at 1.
	for (int i = 0; i < 20; ++i) {
		wheel.Update();
	}
	EXPECT_EQ(wheel.m_openness, 0.0f);
	wheel.Toggle(true);
	for (int i = 0; i < 40; ++i) {
		wheel.Update();
	}
	EXPECT_EQ(wheel.m_openness, 1.0f);
}

TEST_F(HudWidgets, AnOpenWheelDrawsItsRingIconsArrowAndName) {
	TestWheel wheel(player, 8, {2});
	// Set before Init, which copies it into the icons.
	wheel.icon = Picture(3);  // 32 x 32, drawn at half size
	wheel.Init();
	wheel.Draw();
	EXPECT_TRUE(canvas.steps.empty()) << "closed";
	wheel.Toggle(true);
	// Set by hand after opening, so the selection is there without any input. The arrow's angle is
	// not touched and stays at 0.
	wheel.m_selected = 4;
	for (int i = 0; i < 30; ++i) {
		wheel.Update();
	}
	wheel.Draw();
	const auto meshes = canvas.Of("mesh");
	ASSERT_EQ(meshes.size(), 2u) << "ring and arrow";
	EXPECT_EQ(meshes[0].vertices.size(), 129u);
	EXPECT_EQ(meshes[0].indices.size(), 128u * 3u);
	EXPECT_EQ(meshes[0].vertices[1].x, 320.0f - 1.6f * 128.0f) << "the first pair starts left of the centre";
	EXPECT_EQ(meshes[0].vertices[1].colour.a, 176);
	EXPECT_EQ(meshes[0].vertices[1].colour.g, 64);
	const auto icons = canvas.Of("texture");
	ASSERT_EQ(icons.size(), 8u);
	struct case_s {
		int slot;
		float centreX, centreY;
		uint8_t grey, alpha;
	};
	// The icons stand on a circle of radius 160 around 320, 240. Slot 0 is at the top, slot 2 at
	// the left, slot 6 at the right. Slot 2 was given as empty and is drawn black with an alpha of
	// 64.
	const case_s cases[] = {
		{0, 320.0f, 80.0f, 255, 255},
		{2, 160.0f, 240.0f, 0, 64},
		{6, 480.0f, 240.0f, 255, 255},
	};
	for (const case_s& c : cases) {
		const auto& icon = icons[c.slot];
		EXPECT_EQ(icon.w, 16.0f);
		EXPECT_NEAR(icon.x + icon.w / 2, c.centreX, 1e-3f) << "slot " << c.slot;
		EXPECT_NEAR(icon.y + icon.h / 2, c.centreY, 1e-3f) << "slot " << c.slot;
		EXPECT_EQ(icon.colour.r, c.grey) << "slot " << c.slot;
		EXPECT_EQ(icon.colour.a, c.alpha) << "slot " << c.slot;
	}
	// The grey of the selected icon changes with time, so the check gives a lower bound where the
	// others give a value.
	EXPECT_GE(icons[4].colour.r, 129) << "the selected slot pulses";
	// The arrow at angle 0 points straight down.
	EXPECT_EQ(meshes[1].vertices[2].x, 320.0f);
	EXPECT_EQ(meshes[1].vertices[2].y, 240.0f + 96.0f);
	EXPECT_TRUE(canvas.Texts().empty()) << "the base wheel names nothing";
}

// Definitions with slots ----------------------------------------------------------

class HudWeaponSlots : public HudWidgets {
protected:
	void SetUp() override {
		// The base fixture comes first and loads its own two weapons. The tables set here then
		// take their place, and the player is reset to fit them.
		HudWidgets::SetUp();
		files.Set("defs/primaryAmmoInfo.txt", "cells { max 800 perPod 200 }\n");
		// Slot 2 is left without a primary on purpose, and laser is the default and needs no
		// ammunition. vulcan and lance share the one pool of cells.
		files.Set("defs/primaryWeaponInfo.txt",
			"laser { weaponID 1 selectSlot 0 bDefault 1 }\n"
			"vulcan { weaponID 2 selectSlot 1 ammoDefinition cells }\n"
			"lance { weaponID 3 selectSlot 3 ammoDefinition cells }\n");
		files.Set("defs/secondaryWeaponInfo.txt",
			"seeker { weaponID 1 selectSlot 0 weaponClass 0 bTargetingHud 1 }\n"
			"mine { weaponID 2 selectSlot 1 weaponClass 1 }\n"
			"swarm { weaponID 3 selectSlot 2 weaponClass 1 }\n");
		g_cPrimWeaponInfo.OnGameStart();
		g_cSecondaryWeaponInfo.OnGameStart();
		// Slots for these tables, nothing owned, no current weapon.
		player->Reset();
	}
	void TearDown() override {
		// The player goes first, while the definitions its weapons refer to still exist. The base
		// then clears up after its own.
		player->Reset();
		g_cPrimWeaponInfo.Clear();
		g_cSecondaryWeaponInfo.Clear();
		HudWidgets::TearDown();
	}
	// Owned as a pickup would leave it, but with the pool as it is.
	void Own(const char* primary) {
		// A failed assertion in a helper leaves the helper and not the test. It marks the test as
		// failed, and the message names the weapon.
		const primaryWeaponInfo_s* info = zoxMorvaneGame::GetPrimaryWeapon(primary);
		// The selectSlot of the definition, not the weaponID, is the place in the player's array.
		// A weapon without ammunition, such as laser, gets a null pool.
		ASSERT_NE(info, nullptr) << primary;
		player->m_primaries[static_cast<uint32_t>(info->selectSlot)].Setup(player, info,
			info->ammo ? &player->m_ammo.FindAdd(info->ammo) : nullptr);
	}
	void Own(const char* secondary, int32_t count) {
		// The second argument picks this overload: with a count the name is that of a secondary,
		// which carries its own ammunition instead of sharing a pool.
		const secondaryWeaponInfo_s* info = zoxMorvaneGame::GetSecondaryWeapon(secondary);
		ASSERT_NE(info, nullptr) << secondary;
		player->m_secondaries[static_cast<uint32_t>(info->selectSlot)].Setup(player, info, count);
	}
	void Current(int32_t primarySlot, int32_t secondarySlot) {
		// Both arguments are slots. The player points into its own arrays here, so these pointers
		// hold until the slots are made again.
		player->m_pCurrentPrimary = &player->m_primaries[static_cast<uint32_t>(primarySlot)];
		player->m_pCurrentSecondary = &player->m_secondaries[static_cast<uint32_t>(secondarySlot)];
	}
};

TEST_F(HudWeaponSlots, TheWheelsOfferOwnedWeaponsWithAmmunitionOrADefault) {
	Own("laser");
	Own("vulcan");
	Own("seeker", 0);
	Own("mine", 3);
	Current(0, 0);
	zoxHudQuickSelectPrimaryWidget primary(player);
	primary.Init();
	// The highest selectSlot is 3, so the wheel has four slots, and slot 2 stays as a gap with an
	// invalid icon.
	EXPECT_EQ(primary.m_numSlots, 4u);
	EXPECT_EQ(primary.m_icons.Length(), 4u);
	EXPECT_FALSE(primary.m_icons[2].IsValid()) << "a slot without a weapon has no icon";
	EXPECT_TRUE(primary.m_icons[3].IsValid()) << "a missing picture is the fallback";
	// Opening is what builds the map. Slot 1 is owned but out of cells, slot 2 has no weapon and
	// slot 3 holds the lance that was not given, so laser alone is offered.
	primary.Toggle(true);
	EXPECT_EQ(std::vector<int32_t>(primary.m_slotMap.begin(), primary.m_slotMap.end()),
		(std::vector<int32_t>{0, -1, -1, -1}))
		<< "the default laser without ammunition stays, the empty vulcan does not";
	// A change to the pool does not reach the map by itself. The wheel has to be closed and opened
	// again before the vulcan appears.
	player->m_ammo.FindAdd(zoxMorvaneGame::GetPrimaryAmmo("cells")) = 200;
	primary.Toggle(false);
	primary.Toggle(true);
	EXPECT_EQ(primary.m_slotMap[1], 1) << "with cells the vulcan is offered at the next opening";

	zoxHudQuickSelectSecondaryWidget secondary(player);
	secondary.Init();
	secondary.Toggle(true);
	// The seeker is owned with a count of 0, the mine with 3, and the swarm was not given. Unlike
	// the default primary, an empty secondary is not kept.
	EXPECT_EQ(std::vector<int32_t>(secondary.m_slotMap.begin(), secondary.m_slotMap.end()),
		(std::vector<int32_t>{-1, 1, -1}))
		<< "a secondary without ammunition is empty";
	// GetName goes by m_selected, so setting that field is enough to ask for a name. With -1 there
	// is none and the result is null.
	secondary.m_selected = 1;
	EXPECT_STREQ(secondary.GetName(), "mine");
	primary.m_selected = -1;
	EXPECT_EQ(primary.GetName(), nullptr);
}

TEST_F(HudWeaponSlots, HoldingTheSelectActionOpensTheWheelAndReleasingItSelects) {
	Own("laser");
	Own("seeker", 2);
	Own("mine", 3);
	Current(0, 0);
	auto* primaryWheel = new zoxHudQuickSelectPrimaryWidget(player);
	primaryWheel->Init();
	auto* secondaryWheel = new zoxHudQuickSelectSecondaryWidget(player);
	secondaryWheel->Init();
	// The player refers to its wheels by weak pointers. These two are what keeps the wheels alive,
	// and the raw pointers used below depend on them.
	const zoxHudWidgetPtr held[2] = {zoxHudWidgetPtr(primaryWheel), zoxHudWidgetPtr(secondaryWheel)};
	player->m_primaryWheel = held[0];
	player->m_secondaryWheel = held[1];
	const uint32_t state = player->m_state;
	// Makes the player active and the rider of local client 0, so that its Tick handles the
	// command. The state is put back at the end because the player is global.
	player->m_state = zoxPlayer::STATE_ACTIVE;
	game.SetLocalPlayerActive(0, true);
	game.SetClientPlayer(0, player->m_playerID);

	// A turn left and down: the second secondary slot of three (drawn 120 degrees
	// counter-clockwise from the top).
	player->m_cmd.m_buttons = 1u << zoxPlayerCmd::ACTION_SECONDARYSELECT;
	player->m_cmd.m_strafe = 0.0f;
	player->m_cmd.m_forward = 0.0f;
	player->m_cmd.m_yaw = -0.0866f;
	player->m_cmd.m_pitch = 0.05f;
	player->Tick();
	EXPECT_TRUE(secondaryWheel->m_bOpen);
	EXPECT_FALSE(primaryWheel->m_bOpen);
	EXPECT_TRUE(player->m_bWheelOpen) << "the bike does not turn by this command";
	EXPECT_EQ(secondaryWheel->m_selected, 1);
	secondaryWheel->Update();
	// An empty command means that the button was let go. The tick closes the wheel and reads its
	// selection in one go, before an update of the closed wheel would forget it.
	player->m_cmd = zoxPlayerCmd();
	player->Tick();
	EXPECT_FALSE(secondaryWheel->m_bOpen);
	EXPECT_FALSE(player->m_bWheelOpen);
	EXPECT_EQ(player->m_pCurrentSecondary, &player->m_secondaries[1]) << "the mine";

	// held ends with this function, so the player's references are emptied with it.
	player->m_primaryWheel = zoxHudWidgetWeakPtr();
	player->m_secondaryWheel = zoxHudWidgetWeakPtr();
	player->m_state = state;
}

// The rows are 10 apart: laser at 204, lance at 214, then two empty rows, and mine at 244. The
// counts stand 88 to the right, 560 + 88 = 648. A primary without ammunition is still listed, with
// a 0.
TEST_F(HudWeaponSlots, TheReserveListsPrimariesThenEachClassOfSecondaries) {
	Own("laser");
	Own("lance");
	Own("mine", 4);
	zoxMorvaneHudReserve reserve(player, 560.0f, 204.0f, 88.0f, 6);
	reserve.Draw();
	const auto texts = canvas.Of("outlined");
	ASSERT_EQ(texts.size(), 6u);
	struct case_s {
		const char* text;
		float x, y;
	};
	const case_s cases[] = {
		{"laser", 560.0f, 204.0f}, {"0", 648.0f, 204.0f}, {"lance", 560.0f, 214.0f}, {"0", 648.0f, 214.0f},
		{"mine", 560.0f, 244.0f}, {"4", 648.0f, 244.0f},
	};
	for (size_t i = 0; i < texts.size(); ++i) {
		EXPECT_EQ(texts[i].text, cases[i].text) << i;
		EXPECT_EQ(texts[i].x, cases[i].x) << i;
		EXPECT_EQ(texts[i].y, cases[i].y) << cases[i].text << ": two empty rows before the class-1 secondary";
		EXPECT_EQ(texts[i].colour, zoxColor::yellow);
	}
}

// Clock, thermometer, power-ups -----------------------------------------------------

TEST_F(HudWidgets, TheClockShowsMinutesSecondsAndHundredthsAndGrowsInItsLastTenSeconds) {
	MemoryPakFiles files;
	// Sprites 0, 3 and 6 are the horizontal bars of a digit, 1, 2, 4 and 5 the upright ones, and 7
	// is a dot of the colon.
	files.Set("sprites/NUM2_sprite.txt",
		"texture \"gfx/sprites/NUM2.png\"\n"
		"sprite 0 0 0 16 3\nsprite 1 20 0 3 17\nsprite 2 24 0 3 17\nsprite 3 0 4 16 3\n"
		"sprite 4 28 0 3 17\nsprite 5 32 0 3 17\nsprite 6 0 8 16 3\nsprite 7 40 0 4 4\n");
	// A game mode's clock made before may have cached the sheet without its file.
	zoxRender::cSpriteManager->Shutdown();
	zoxTexturePtr sheet(owned.emplace_back(std::make_unique<picture_t>())->Get());
	sheet->SetLayout(48, 20, 64, 32, RPF_RGBA8);
	zoxRender::cTextureManager->RegisterTexture("GFX/SPRITES/NUM2.PNG", sheet.Get());
	// The clock refers to this variable, so the cases below change it without telling the clock.
	float time = 0.0f;
	zoxMorvaneHudDigitalClock clock(player, 100.0f, 50.0f, zoxColor::red, time);
	clock.Draw();
	EXPECT_TRUE(canvas.steps.empty()) << "no time, no clock";

	struct case_s {
		float time;
		size_t quads;  // lit segments and four colon dots
		float scale;
		float left;  // the first digit's top bar starts 2 units in
	};
	// 60 ticks are a second: 7530 is 125.5 seconds or 02:05:50. Its digits light 6, 5, 6, 5, 5 and
	// 6 bars, and with the four dots that makes 37 quads. At 600, exactly ten seconds, the clock
	// is still small, and at 300 it has grown and moved left.
	const case_s cases[] = {
		{7530.0f, 6 + 5 + 6 + 5 + 5 + 6 + 4, 0.5f, 100.0f + 1.0f},  // 02:05:50
		{600.0f, 6 + 6 + 2 + 6 + 6 + 6 + 4, 0.5f, 100.0f + 1.0f},   // 00:10:00
		{300.0f, 6 + 6 + 6 + 5 + 6 + 6 + 4, 1.25f, 100.0f - 160.0f + 2.5f},  // 00:05:00
	};
	for (const case_s& c : cases) {
		time = c.time;
		canvas.steps.clear();
		clock.Draw();
		const auto quads = canvas.Of("quads");
		ASSERT_EQ(quads.size(), 1u) << "one step for the whole clock";
		// Four vertices for each quad, with the whole clock in a single step. The first quad is
		// the top bar of the first digit, a 0, which starts 2 units in: 1 at a scale of 0.5 and
		// 2.5 at 1.25.
		EXPECT_EQ(quads[0].vertices.size(), c.quads * 4) << c.time;
		EXPECT_EQ(quads[0].resource, sheet.Get());
		EXPECT_FLOAT_EQ(quads[0].vertices[0].x, c.left) << c.time;
		EXPECT_FLOAT_EQ(quads[0].vertices[1].x - quads[0].vertices[0].x, 16.0f * c.scale) << c.time;
		EXPECT_FLOAT_EQ(quads[0].vertices[0].y, 50.0f) << c.time;
		EXPECT_EQ(quads[0].vertices[0].colour, zoxColor::red);
		const auto blends = canvas.Of("blend");
		ASSERT_EQ(blends.size(), 2u);
		EXPECT_EQ(blends[0].y, static_cast<float>(RDB_ONE)) << "additive";
	}
	// The comparison covers the first six entries, two digits each for minutes, seconds and
	// hundredths.
	int32_t digits[8];
	zoxMorvaneHudDigitalClock::DigitsFor(7530.0f, digits);
	EXPECT_EQ(std::vector<int32_t>(digits, digits + 6), (std::vector<int32_t>{0, 2, 0, 5, 5, 0}));
	// The sheet holds its picture until the sprite cache lets go of it.
	zoxRender::cSpriteManager->Shutdown();
	zoxRender::cTextureManager->UnregisterTexture("GFX/SPRITES/NUM2.PNG");
}

TEST_F(HudWidgets, TheThermometerShowsTheFrameOfItsValueOnlyWhereTheLevelLowersATemperature) {
	// Eight frames of 32 by 64 side by side fill the sheet of 256, so frame n starts at u = n / 8.
	files.Set("sprites/thermo_sprite.txt",
		"texture \"gfx/sprites/thermo.png\"\n"
		"sprite 0 0 0 32 64\nsprite 1 32 0 32 64\nsprite 2 64 0 32 64\nsprite 3 96 0 32 64\n"
		"sprite 4 128 0 32 64\nsprite 5 160 0 32 64\nsprite 6 192 0 32 64\nsprite 7 224 0 32 64\n");
	// A level entered before may have cached the sheet without its picture.
	zoxRender::cSpriteManager->Shutdown();
	zoxTexturePtr sheet(owned.emplace_back(std::make_unique<picture_t>())->Get());
	sheet->SetLayout(256, 64, 256, 64, RPF_RGBA8);
	zoxRender::cTextureManager->RegisterTexture("GFX/SPRITES/THERMO.PNG", sheet.Get());
	zoxMorvaneLevel level;
	ScopedGameLevel installed(level);
	float value = 100.0f;
	zoxMorvaneHudThermo thermo(player, 448.0f, 320.0f, value);
	// The value is set and the picture is there, so the level without its temperature variable is
	// what keeps the gauge away. Setting that pointer below is enough to show it.
	thermo.Draw();
	EXPECT_TRUE(canvas.steps.empty()) << "a level without the temperature variable";
	zoxMorvaneTriggerMgr::triggervar_t heat;
	level.m_cTriggerMgr.m_pDecreaseTemperatureVar = &heat;
	struct case_s {
		float value;
		float u;  // the left edge of the frame shown, over the sheet
	};
	// The frame is value x 8 / 100, rounded down: 12.5 gives 1 and 99.9 gives 7. 100 and 130 would
	// give 8 and more, past the end of the sheet, and stay at 7.
	const case_s cases[] = {{0.0f, 0.0f}, {12.5f, 0.125f}, {50.0f, 0.5f}, {99.9f, 0.875f}, {100.0f, 0.875f}, {130.0f, 0.875f}};
	for (const case_s& c : cases) {
		value = c.value;
		canvas.steps.clear();
		thermo.Draw();
		const auto quads = canvas.Of("quads");
		ASSERT_EQ(quads.size(), 1u) << c.value;
		// The picture is one quarter of the gauge and is drawn four times, mirrored. A copy is
		// 1.25 times the frame, 40 by 80, so the whole is 80 wide around x 448 and 160 high from y
		// 320 down.
		ASSERT_EQ(quads[0].vertices.size(), 16u) << "four mirrored copies";
		EXPECT_FLOAT_EQ(quads[0].vertices[0].u, c.u) << c.value;
		// The gauge is 2.5 frames wide and high around its top centre.
		float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
		for (const auto& v : quads[0].vertices) {
			left = std::min(left, v.x);
			right = std::max(right, v.x);
			top = std::min(top, v.y);
			bottom = std::max(bottom, v.y);
		}
		EXPECT_EQ(left, 448.0f - 40.0f);
		EXPECT_EQ(right, 448.0f + 40.0f);
		EXPECT_EQ(top, 320.0f);
		EXPECT_EQ(bottom, 320.0f + 160.0f);
		EXPECT_EQ(quads[0].vertices[4].u, quads[0].vertices[1].u) << "the left copy is mirrored";
		EXPECT_EQ(canvas.Of("blend")[0].y, static_cast<float>(RDB_ONE)) << "additive";
	}
	// heat was declared after level and is destroyed before it, so the level must not keep
	// pointing to it.
	level.m_cTriggerMgr.m_pDecreaseTemperatureVar = nullptr;
	// The sheet holds its picture until the sprite cache lets go of it.
	zoxRender::cSpriteManager->Shutdown();
	zoxRender::cTextureManager->UnregisterTexture("GFX/SPRITES/THERMO.PNG");
}

TEST_F(HudWidgets, APowerUpShowsItsSecondsBesideItsIconOnTheSideItsStylePuts) {
	float left = 0.0f;
	// The icon is found by its path among the registered pictures, whose keys are in upper case.
	// Index 3 is the orbital, 32 wide and drawn at 16.
	zoxMorvaneHudPowerup powerup(player, "gfx/hud_orbital.png", 242.0f, &left);
	EXPECT_EQ(powerup.m_icon.Get(), Picture(3));
	powerup.Draw();
	EXPECT_TRUE(canvas.steps.empty()) << "run out";
	// 90 ticks are 1.5 seconds. The widget reads the variable through its pointer, so the same
	// widget that drew nothing at 0 now shows.
	left = 90.0f;
	struct case_s {
		int style;
		float iconX, textX;
	};
	// Styles 1 and 2 put the icon at the left edge and the other three at the right. The text
	// starts 32 after the icon on both sides.
	const case_s cases[] = {{0, 544.0f, 576.0f}, {1, 32.0f, 64.0f}, {2, 32.0f, 64.0f}, {3, 544.0f, 576.0f},
		{4, 544.0f, 576.0f}};
	for (const case_s& c : cases) {
		int style = c.style;
		powerup.OnHudStyleChange(style);
		EXPECT_FALSE(powerup.m_bHidden) << "every style";
		canvas.steps.clear();
		powerup.Draw();
		const auto texts = canvas.Of("shadowed");
		const auto icons = canvas.Of("texture");
		ASSERT_EQ(texts.size(), 1u);
		ASSERT_EQ(icons.size(), 1u);
		EXPECT_EQ(texts[0].text, "1.5");
		EXPECT_EQ(texts[0].x, c.textX) << "style " << c.style;
		EXPECT_EQ(texts[0].colour, zoxColor(255, 255, 0, 255));
		EXPECT_EQ(icons[0].x, c.iconX) << "style " << c.style;
		EXPECT_EQ(icons[0].y, 238.0f);
		EXPECT_EQ(icons[0].w, 16.0f);
	}
}

// Qel-style widgets ---------------------------------------------------------------

TEST_F(HudWidgets, QelBarsChaseTheirValueByAStepOfTheFullValue) {
	struct case_s {
		float shown, target, full, after;
	};
	// A step is 1 / 256 of the full value but at least 1: a full value of 1000 gives 3.90625, and
	// 100 or 50 give 1. The last step stops at the target, so 99.5 goes to 100 and not to 100.5.
	const case_s cases[] = {
		{0.0f, 100.0f, 100.0f, 1.0f},
		{0.0f, 1000.0f, 1000.0f, 3.90625f},
		{99.5f, 100.0f, 100.0f, 100.0f},
		{50.0f, 0.0f, 1000.0f, 46.09375f},
		{1.0f, 0.0f, 50.0f, 0.0f},
		{30.0f, 30.0f, 100.0f, 30.0f},
	};
	for (const case_s& c : cases) {
		// A copy, since the call changes its first argument in place and the row is const.
		float shown = c.shown;
		zoxMorvaneHudQelBarWidget::UpdateBarPos(shown, c.target, c.full);
		EXPECT_FLOAT_EQ(shown, c.after) << c.shown << " toward " << c.target << " of " << c.full;
	}
	zoxMorvaneHudQelNitroBar nitro(player);
	int style = 3;
	nitro.OnHudStyleChange(style);
	EXPECT_FALSE(nitro.m_bHidden);
	style = 0;
	nitro.OnHudStyleChange(style);
	EXPECT_TRUE(nitro.m_bHidden) << "the Qel styles only";
	// Half of 100 over 81 units would be 0.405 wide and hardly seen, so the bar is raised to 1. A
	// value of 0, further down, gets no bar. The back is 83 wide, 2 more than the bar can be.
	nitro.DrawBar(zoxMorvaneHudQelBarWidget::BAR_SHIELD, 28.0f, 27.0f, 0.5f / 100.0f * 81.0f, 6.0f, 81.0f);
	auto bars = canvas.Of("texture");
	ASSERT_EQ(bars.size(), 2u);
	EXPECT_EQ(bars[0].w, 83.0f) << "the back";
	EXPECT_EQ(bars[0].colour.a, 128);
	EXPECT_EQ(bars[1].w, 1.0f) << "half a unit of 100 is one unit wide";
	EXPECT_EQ(bars[1].resource, nitro.m_shieldBar.Get());
	canvas.steps.clear();
	nitro.DrawBar(zoxMorvaneHudQelBarWidget::BAR_HULL, 28.0f, 27.0f, 0.0f, 6.0f, 81.0f);
	EXPECT_EQ(canvas.Of("texture").size(), 1u) << "an empty bar shows its back only";
}

TEST_F(HudWidgets, TheQelNitroBarFillsOneUnitATickAndFullWithAGoldenCell) {
	zoxMorvaneHudQelNitroBar nitro(player);
	// The player has 2.5 but the bar starts at 0, and Draw shows what the updates have reached. It
	// takes three ticks, 1, 2 and 2.5, and the other two show that it stops there.
	player->m_nitro = 2.5f;
	nitro.Draw();
	EXPECT_TRUE(canvas.steps.empty()) << "nothing shown yet";
	for (int i = 0; i < 5; ++i) {
		nitro.Update();
	}
	EXPECT_EQ(nitro.m_nitroShown, 2.5f);
	// With the flag set the bar heads for full whatever the tank holds, so one tick adds 1. The
	// flag goes before the draw, which still shows the 3.5 reached.
	bike->m_dwShipFlags |= zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL;
	nitro.Update();
	EXPECT_EQ(nitro.m_nitroShown, 3.5f);
	bike->m_dwShipFlags &= ~zoxPuppet::OBJFLAG_GOLDEN_POWER_CELL;
	nitro.Draw();
	const auto texts = canvas.Texts();
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(canvas.Of("outlined")[0].x, 571.5f);
	EXPECT_EQ(canvas.Of("outlined")[0].y, 429.0f);
	// Drawn in the order frame, back, bar, so the third step is the fill: 3.5 / 100 x 81 = 2.835
	// wide.
	const auto textures = canvas.Of("texture");
	ASSERT_EQ(textures.size(), 3u) << "frame, back, bar";
	EXPECT_EQ(textures[0].x, 527.0f);
	EXPECT_EQ(textures[0].y, 443.0f);
	EXPECT_FLOAT_EQ(textures[2].w, 3.5f / 100.0f * 81.0f);
	player->m_nitro = 0.0f;
}

TEST_F(HudWidgets, QelPlayerBarsShowLivesKillsAndTheBikesShieldAndHull) {
	const int32_t savedMode = game.m_gameMode;
	// The mode number picks the kind of mode object, and 0 gives the single-player one, which
	// holds the lives. Both are put back at the end, as the game object is shared by all tests.
	game.m_gameMode = 0;
	game.NewGameModeObject();
	auto* sp = dynamic_cast<zoxGameModeSP*>(game.GetGameModeObject());
	ASSERT_NE(sp, nullptr);
	sp->m_dwLives = 3;
	zoxGame::Session().intermission.kills = 7;
	bike->m_fShield = 64.0f;
	bike->m_fHull = 0.0f;
	zoxMorvaneHudQelPlayerBars bars(player);
	// The shield shown starts at 0 and gains at least 1 a tick, so 300 ticks are more than enough
	// to reach 64.
	for (int i = 0; i < 300; ++i) {
		bars.Update();
	}
	EXPECT_EQ(bars.m_mode, zoxMorvaneHudQelPlayerBars::MODE_SP);
	EXPECT_EQ(bars.m_number, 3u);
	// The expected label is built from the same translation that the widget uses, so the test
	// holds whether or not a text is loaded for the name.
	const std::string kills = zoxGame::cTranslation->TranslateStringFromUTF8("$extras_gallery_kills").c_str();
	EXPECT_EQ(std::string(bars.m_label.c_str()), kills + "7") << "no space before the count";
	EXPECT_FLOAT_EQ(bars.m_shieldShown, 64.0f);
	bars.Draw();
	const auto texts = canvas.Of("text");
	ASSERT_EQ(texts.size(), 1u) << "the lives on the frame";
	EXPECT_EQ(texts[0].text, "3");
	EXPECT_FLOAT_EQ(texts[0].scale, 0.28f);
	EXPECT_EQ(texts[0].x, 118.0f);
	const auto labels = canvas.Of("outlined");
	ASSERT_EQ(labels.size(), 1u) << "the kills over the level, ringed to read on pale floors";
	EXPECT_EQ(labels[0].text, kills + "7");
	const auto textures = canvas.Of("texture");
	// The hull is 0 and gets its back without a bar, which makes four steps and not five. The
	// third step is the shield's fill.
	ASSERT_EQ(textures.size(), 4u) << "frame, shield back and bar, hull back (empty hull)";
	EXPECT_EQ(textures[0].x, 24.0f);
	EXPECT_FLOAT_EQ(textures[2].w, 64.0f / bike->MaxShield() * 81.0f);
	zoxGame::Session().intermission.kills = 0;
	game.m_gameMode = savedMode;
	game.NewGameModeObject();
}

TEST_F(HudWidgets, ABossBarFillsFromEmptyAndLetsGoWhenItsShieldIsGone) {
	zoxRefCountPtr<zoxMorvaneEnemy> boss(new zoxMorvaneEnemy());
	boss->m_fShield = 2.5f;
	zoxMorvaneHudQelBossBar bar(1);
	bar.Draw();
	EXPECT_TRUE(canvas.steps.empty()) << "inactive";
	// Activating starts the shown shield at 0, so the bar fills up before the eyes of the player.
	// It gains 1 a tick here: 1, 2, and then 2.5 where it stops.
	bar.Activate(boss.Get());
	EXPECT_EQ(bar.m_shieldShown, 0.0f);
	bar.Update();
	bar.Update();
	EXPECT_EQ(bar.m_shieldShown, 2.0f) << "a unit a tick at the least";
	bar.Update();
	EXPECT_EQ(bar.m_shieldShown, 2.5f);
	bar.Draw();
	const auto texts = canvas.Of("outlined");
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(texts[0].x, 111.25f + 68.5f) << "bar 1 sits right of bar 0";
	EXPECT_EQ(texts[0].y, 429.0f);
	boss->m_fShield = 0.0f;
	// The bar has to run down first: 2.5, 1.5, 0.5, 0 takes three ticks. Reaching 0 turns it off
	// and drops the reference to the enemy.
	for (int i = 0; i < 3; ++i) {
		bar.Update();
	}
	EXPECT_FALSE(bar.m_bActive);
	EXPECT_FALSE(bar.m_pEnemy.IsValid());
}

TEST_F(HudWidgets, QelWeaponNamesAreRightAlignedAtTheTopRight) {
	zoxMorvaneHudQelWeapons names(player);
	// Update fetches the names and Draw shows what was fetched, so the order of the two matters.
	// For the same reason the name goes away below with an update alone.
	names.Update();
	names.Draw();
	const auto texts = canvas.Of("outlined");
	ASSERT_EQ(texts.size(), 2u);
	EXPECT_EQ(texts[0].text, "Blaster");
	// The right edge is at 616. Seven letters of 6 units start at 574 and six start at 580, and
	// the second line is 12 lower.
	EXPECT_EQ(texts[0].x, 616.0f - 7 * GLYPH_WIDTH);
	EXPECT_EQ(texts[0].y, 24.0f);
	EXPECT_EQ(texts[1].text, "Seeker");
	EXPECT_EQ(texts[1].x, 616.0f - 6 * GLYPH_WIDTH);
	EXPECT_EQ(texts[1].y, 36.0f);
	zoxMorvaneSecondaryWeapon* const current = player->m_pCurrentSecondary;
	player->m_pCurrentSecondary = nullptr;
	names.Update();
	EXPECT_TRUE(names.m_secondaryName.IsEmpty());
	player->m_pCurrentSecondary = current;
}

// Trackers' markers -----------------------------------------------------------------

TEST_F(HudWidgets, NameTagsFadeWithDistanceAndShowTeamMatesInGreen) {
	// DrawTargetItem is called directly with a position, a facing and a distance, so no level or
	// view is needed. The search that finds the bikes has its own test further down.
	zoxMorvaneHudNames names(player);
	EXPECT_TRUE(names.m_bPlayersOnly);
	EXPECT_TRUE(names.m_bDrawAll);
	names.m_font = zoxFont::Alloc("hudfont");
	zoxPlayer* other = game.GetPlayer(5);
	zoxRefCountPtr<zoxPuppet> otherBike(new zoxPuppet());
	// The tag takes the name from the bike's owner and the numbers from the bike, shield first.
	otherBike->m_pOwner = other;
	otherBike->m_fShield = 64.0f;
	otherBike->m_fHull = 100.0f;
	other->m_name = "Vex";
	struct case_s {
		float distance, facing;
		int alpha;  // -1: no tag
	};
	// The alpha is full at 256, half at 1280 and gone at 2048. A facing of 0.25 halves it once
	// more, 127 to 63, and a facing of 0 hides a bike that is only 100 away.
	const case_s cases[] = {
		{256.0f, 1.0f, 255}, {1280.0f, 1.0f, 127}, {1280.0f, 0.25f, 63}, {2048.0f, 1.0f, -1}, {4000.0f, 1.0f, -1},
		{100.0f, 0.0f, -1},
	};
	for (const case_s& c : cases) {
		canvas.steps.clear();
		names.DrawTargetItem(zoxVec3(300.0f, 200.0f, 0.5f), otherBike.Get(), c.facing, c.distance);
		const auto tags = canvas.Of("viewporttext");
		if (c.alpha < 0) {
			EXPECT_TRUE(tags.empty()) << c.distance;
			continue;
		}
		ASSERT_EQ(tags.size(), 2u) << c.distance;
		EXPECT_EQ(tags[0].text, "Vex");
		// The h of such a step carries the offset from the projected point, 20 to one side for the
		// name and 20 to the other for the numbers.
		EXPECT_EQ(tags[0].h, -20.0f);
		EXPECT_EQ(tags[1].text, "64 100");
		EXPECT_EQ(tags[1].h, 20.0f);
		EXPECT_EQ(tags[0].scale, 0.5f);
		EXPECT_EQ(tags[0].colour.a, c.alpha) << c.distance;
		EXPECT_EQ(tags[0].colour.r, c.alpha) << "red outside team games";
	}
	canvas.steps.clear();
	names.DrawTargetItem(zoxVec3(300.0f, 200.0f, 0.5f), bike.Get(), 1.0f, 100.0f);
	EXPECT_TRUE(canvas.steps.empty()) << "never the own bike";
	// The players are global and outlast the test, so the name is taken back.
	other->m_name = "";
}

// A rule set played in teams.
class HudTeamMode : public zoxGameMode {
	ZOX_DECLARE_CLASS(HudTeamMode)

public:
	// The one answer the name tags need to colour by team. The rest of the mode is that of the
	// base class.
	bool TeamGame() override { return true; }
};
ZOX_IMPLEMENT_CLASS(HudTeamMode, zoxGameMode)

TEST_F(HudWidgets, InATeamGameAMatesTagIsGreenAndAnOpponentsRed) {
	// Modes are made from a table of classes by number. Swapping entry 0 makes NewGameModeObject
	// build the team mode, so the entry has to be saved and put back.
	zoxRTTI* const savedInfo = zoxGameLocal::gameModeObjects[0];
	const int32_t savedMode = game.m_gameMode;
	zoxGameLocal::gameModeObjects[0] = &HudTeamMode::info;
	game.m_gameMode = 0;
	game.NewGameModeObject();
	zoxMorvaneHudNames names(player);
	names.m_font = zoxFont::Alloc("hudfont");
	player->m_team = 1;
	struct case_s {
		int32_t team;
		zoxColor colour;
	};
	// The tag's own hue stands at 255 and the other two channels at 25. The alpha is full, as the
	// bike is 100 away and faced directly.
	const case_s cases[] = {{1, zoxColor(25, 255, 25, 255)}, {2, zoxColor(255, 25, 25, 255)}};
	zoxPlayer* other = game.GetPlayer(7);
	zoxRefCountPtr<zoxPuppet> otherBike(new zoxPuppet());
	otherBike->m_pOwner = other;
	for (const case_s& c : cases) {
		other->m_team = c.team;
		canvas.steps.clear();
		names.DrawTargetItem(zoxVec3(300.0f, 200.0f, 0.5f), otherBike.Get(), 1.0f, 100.0f);
		const auto tags = canvas.Of("viewporttext");
		ASSERT_EQ(tags.size(), 2u);
		EXPECT_EQ(tags[1].colour, c.colour) << "team " << c.team;
	}
	// -1 is put back as the team for both players, which are shared with other tests.
	other->m_team = -1;
	player->m_team = -1;
	// The table goes back before the mode object is made again, or the new object would still be
	// the team mode.
	zoxGameLocal::gameModeObjects[0] = savedInfo;
	game.m_gameMode = savedMode;
	game.NewGameModeObject();
}

TEST_F(HudWidgets, TheDefendGaugeEmptiesFromItsLeftEnd) {
	zoxMorvaneLevel level;
	ScopedGameLevel installed(level);
	zoxMorvaneHudDefendObjTracker tracker(player);
	EXPECT_TRUE(tracker.m_bWallsOnly);
	// OnTick looks at the level and disables the tracker while there is no object to defend. The
	// draw calls below go to DrawTargetItem and depend on nothing but the target.
	tracker.OnTick();
	EXPECT_TRUE(tracker.m_bDisabled) << "nothing to defend";
	zoxRefCountPtr<zoxMorvaneObject> target(new zoxMorvaneObject());
	level.m_pDefendBGObject = target.Get();
	tracker.OnTick();
	EXPECT_FALSE(tracker.m_bDisabled);
	EXPECT_TRUE(tracker.ValidObject(target.Get()));
	struct case_s {
		float shield;
		float fillX, fillWidth;
		uint8_t red, green;
	};
	// The back is 100 wide from the given point and leaves 96 between its borders of 2. A shield
	// of 128 fills it. 32 is a quarter, 24 wide, and starts at 102 + 96 - 24 = 174, so the right
	// end stays put.
	const case_s cases[] = {{128.0f, 102.0f, 96.0f, 0, 255}, {32.0f, 174.0f, 24.0f, 191, 63}};
	for (const case_s& c : cases) {
		target->m_fShield = c.shield;
		canvas.steps.clear();
		tracker.DrawTargetItem(zoxVec3(100.0f, 50.0f, 0.5f), target.Get(), 1.0f, 10.0f);
		const auto quads = canvas.Of("viewportquads");
		ASSERT_EQ(quads.size(), 1u);
		// Four vertices for the back and then four for the fill in a single step, so the fill
		// starts at index 4.
		ASSERT_EQ(quads[0].vertices.size(), 8u);
		EXPECT_EQ(quads[0].vertices[1].x - quads[0].vertices[0].x, 100.0f) << "the back";
		EXPECT_EQ(quads[0].vertices[0].colour, zoxColor(0, 12, 0, 127));
		EXPECT_FLOAT_EQ(quads[0].vertices[4].x, c.fillX) << c.shield;
		EXPECT_FLOAT_EQ(quads[0].vertices[5].x - quads[0].vertices[4].x, c.fillWidth) << c.shield;
		EXPECT_EQ(quads[0].vertices[4].colour.r, c.red) << c.shield;
		EXPECT_EQ(quads[0].vertices[4].colour.g, c.green) << c.shield;
	}
	// target is destroyed before level is, so the level's pointer to it is cleared here.
	level.m_pDefendBGObject = nullptr;
}

TEST_F(HudWidgets, EnemyBracketsNeedAnArmedTargetingSecondary) {
	zoxMorvaneHudNMETracker tracker(player);
	zoxRefCountPtr<zoxMorvaneEnemy> enemy(new zoxMorvaneEnemy());
	EXPECT_TRUE(tracker.ValidObject(enemy.Get()));
	EXPECT_FALSE(tracker.ValidObject(bike.Get()));
	// The tick finds no secondary that asks for brackets and disables the tracker. DrawTargetItem,
	// called directly, draws all the same, which lets the test check the shape without such a
	// weapon.
	tracker.OnTick();
	EXPECT_TRUE(tracker.m_bDisabled) << "the seeker of the fixture has no definition";
	canvas.steps.clear();
	tracker.DrawTargetItem(zoxVec3(200.0f, 150.0f, 0.5f), enemy.Get(), 1.0f, 10.0f);
	const auto quads = canvas.Of("viewportquads");
	ASSERT_EQ(quads.size(), 1u);
	ASSERT_EQ(quads[0].vertices.size(), 16u);
	// Each copy's centre, 75 pixels off along both axes, and its mirroring.
	struct case_s {
		float cx, cy, u0, v0;
	};
	const case_s cases[] = {{125.0f, 75.0f, 0, 0}, {275.0f, 225.0f, 1, 1}, {275.0f, 75.0f, 1, 0}, {125.0f, 225.0f, 0, 1}};
	for (int i = 0; i < 4; ++i) {
		// The first and last vertex of a quad are opposite corners, so their mean is its centre.
		// The four quads stand 75 to the sides of 200, 150 and differ in which corner of the
		// picture they start with.
		const auto& first = quads[0].vertices[i * 4];
		const auto& last = quads[0].vertices[i * 4 + 3];
		EXPECT_FLOAT_EQ((first.x + last.x) / 2, cases[i].cx) << i;
		EXPECT_FLOAT_EQ((first.y + last.y) / 2, cases[i].cy) << i;
		EXPECT_EQ(first.u, cases[i].u0) << i;
		EXPECT_EQ(first.v, cases[i].v0) << i;
	}
	EXPECT_EQ(canvas.Of("blend")[0].y, static_cast<float>(RDB_ONE)) << "additive";
}

// The player's common layout ------------------------------------------------------

namespace {

// dynamic_cast accepts derived classes too, so a match says that the widget is of this kind, not
// that it is exactly this class.
template <typename T>
bool Is(zoxHudWidget* widget) {
	return dynamic_cast<T*>(widget) != nullptr;
}

// One row of an expected layout. The function pointer stands for a type, which a table could not
// hold. Bit n of the mask is style n: 5 is styles 0 and 2, 6 is styles 1 and 2, 24 the two Qel
// styles, and 0 means that every style shows the widget.
struct row_s {
	bool (*is)(zoxHudWidget*);
	int32_t mask;  // -1: not a style widget
	const char* what;
};

// Every row of the common layout, in order; the four gauge and number rows
// need a bike whose skin has handling data.
const row_s LAYOUT[] = {
	{&Is<zoxMorvaneHudNames>, -1, "name tags"},
	{&Is<zoxMorvaneHudDeathPrompt>, -1, "death prompt"},
	{&Is<zoxMorvaneHudTopMsg>, -1, "top messages"},
	{&Is<zoxMorvaneHudFlash>, -1, "hit flash"},
	{&Is<zoxMorvaneHudBar<float>>, 5, "shield gauge"},
	{&Is<zoxMorvaneHudBar<float>>, 5, "hull gauge"},
	{&Is<zoxMorvaneHudSimpleStatus<int32_t>>, 2, "shield number"},
	{&Is<zoxMorvaneHudSimpleStatus<int32_t>>, 2, "hull number"},
	{&Is<zoxMorvaneHudBar<float>>, 7, "nitro gauge"},
	{&Is<zoxMorvanePrimaryWeaponDisplay>, 5, "primary name"},
	{&Is<zoxMorvaneSecondaryWeaponDisplay>, 5, "secondary name"},
	{&Is<zoxMorvanePrimaryWeaponDisplay>, 2, "primary with ammunition"},
	{&Is<zoxMorvaneSecondaryWeaponDisplay>, 2, "secondary with ammunition"},
	{&Is<zoxMorvaneHudSimpleStatus<uint8_t>>, 2, "power level"},
	{&Is<zoxMorvaneHudReserve>, 6, "reserve"},
	{&Is<zoxMorvaneHudReticle>, 0, "reticle"},
	{&Is<zoxHudQuickSelectPrimaryWidget>, -1, "primary wheel"},
	{&Is<zoxHudQuickSelectSecondaryWidget>, -1, "secondary wheel"},
	{&Is<zoxMorvaneHudPowerup>, 0, "stealth"},
	{&Is<zoxMorvaneHudPowerup>, 0, "golden power cell"},
	{&Is<zoxMorvaneHudPowerup>, 0, "invulnerability"},
	{&Is<zoxMorvaneHudPowerup>, 0, "scattered"},
	{&Is<zoxMorvaneHudQelPlayerBars>, 24, "Qel bars"},
	{&Is<zoxMorvaneHudQelWeapons>, 24, "Qel weapon names"},
	{&Is<zoxMorvaneHudQelNitroBar>, 24, "Qel nitro"},
};

}

TEST_F(HudWidgets, EveryLocalPlayerGetsTheCommonLayoutInItsOrder) {
	ScopedBikeSkins skins;
	zoxPlayer* local = game.GetClientPlayer(0);
	zoxRefCountPtr<zoxPuppet> ridden(new zoxPuppet());
	local->m_pActor = ridden.Get();
	struct case_s {
		const char* what;
		bool skin;
		size_t skipFrom, skipTo;  // rows left out
	};
	// The rows left out run from skipFrom up to but not including skipTo, so 4 and 8 take away the
	// two gauges and the two numbers of shield and hull.
	const case_s cases[] = {{"a skinned bike", true, 0, 0}, {"a bike without handling data", false, 4, 8}};
	for (const case_s& c : cases) {
		if (c.skin) {
			ridden->SetSkin("Skin_Didizorid");
		} else {
			ridden->m_pSkin = nullptr;
		}
		zoxGame::cHud->Reset();
		local->SetupCommonHudWidgets();
		const zoxArray<zoxHudWidgetPtr>& widgets = zoxGame::cHud->GetViewHud(0).m_widgets;
		ASSERT_EQ(widgets.Length(), std::size(LAYOUT) - (c.skipTo - c.skipFrom)) << c.what;
		// Counts the widgets while row counts the table. The two drift apart once rows are left
		// out, so the widget must be fetched after the skip.
		size_t at = 0;
		for (size_t row = 0; row < std::size(LAYOUT); ++row) {
			if (row >= c.skipFrom && row < c.skipTo) {
				continue;
			}
			zoxHudWidget* widget = widgets[static_cast<uint32_t>(at++)].Get();
			// The message counts rows from 1 while the table counts from 0.
			EXPECT_TRUE(LAYOUT[row].is(widget)) << c.what << ": row " << row + 1 << " " << LAYOUT[row].what;
			if (LAYOUT[row].mask >= 0) {
				auto* styled = dynamic_cast<zoxMorvaneHudInterchangeable*>(widget);
				ASSERT_NE(styled, nullptr) << LAYOUT[row].what;
				EXPECT_EQ(styled->m_dwStyleMask, static_cast<uint32_t>(LAYOUT[row].mask)) << LAYOUT[row].what;
			}
		}
		EXPECT_NE(zoxHudWidget::GetValid<zoxMorvaneHudTopMsg>(local->m_topMsg), nullptr) << c.what;
		EXPECT_NE(zoxHudWidget::GetValid<zoxMorvaneHudFlash>(local->m_flash), nullptr);
		EXPECT_NE(zoxHudWidget::GetValid<zoxMorvaneHudReticle>(local->m_reticle), nullptr);
		// The player's references to the shield and hull gauges exist only with handling data, as
		// the gauges are not made without it. The other references do not depend on the skin.
		EXPECT_EQ(zoxHudWidget::GetValid<zoxHudWidget>(local->m_shieldBarWidget) != nullptr, c.skin);
		EXPECT_EQ(zoxHudWidget::GetValid<zoxHudWidget>(local->m_hullBarWidget) != nullptr, c.skin);
		EXPECT_NE(zoxHudWidget::GetValid<zoxHudQuickSelectPrimaryWidget>(local->m_primaryWheel), nullptr);
		EXPECT_NE(zoxHudWidget::GetValid<zoxHudQuickSelectSecondaryWidget>(local->m_secondaryWheel), nullptr);
		EXPECT_NE(zoxHudWidget::GetValid<zoxMorvaneHudQelPlayerBars>(local->m_qelPlayerBars), nullptr);
		EXPECT_NE(zoxHudWidget::GetValid<zoxMorvaneHudQelWeapons>(local->m_qelWeapons), nullptr);
	}
	zoxGame::cHud->Reset();
	EXPECT_TRUE(local->m_topMsg.IsExpired()) << "the references expire with the view";
	EXPECT_TRUE(local->m_primaryWheel.IsExpired());

	// A player that is no local client of this machine gets nothing.
	zoxPlayer* remote = game.GetPlayer(9);
	ASSERT_LT(game.GetLocalClientIDFromPlayer(remote), 0);
	remote->m_pActor = ridden.Get();
	remote->SetupCommonHudWidgets();
	for (int32_t view = 0; view < zoxHud::VIEW_COUNT; ++view) {
		EXPECT_TRUE(zoxGame::cHud->GetViewHud(view).m_widgets.IsEmpty()) << view;
	}
	EXPECT_TRUE(remote->m_topMsg.IsExpired());
	remote->m_pActor = nullptr;
	// The fixture's bike takes the place of ridden, which is released as the test ends.
	local->m_pActor = bike.Get();
}

TEST_F(HudWidgets, ThePlayerLeavingTheLevelParksItsWidgetsAndItsReferencesExpire) {
	ScopedBikeSkins skins;
	zoxPlayer* local = game.GetClientPlayer(0);
	zoxRefCountPtr<zoxPuppet> ridden(new zoxPuppet());
	ridden->SetSkin("Skin_Didizorid");
	local->m_pActor = ridden.Get();
	zoxGame::cHud->Reset();
	local->SetupCommonHudWidgets();
	const zoxHud::viewHud_s& view = zoxGame::cHud->GetViewHud(0);
	EXPECT_FALSE(view.m_widgets.IsEmpty());
	const uint32_t count = view.m_widgets.Length();
	// A raw pointer, taken before the player leaves because the weak reference expires with that
	// call. The widget itself lives on in the view's parked list, so the pointer can still be read
	// afterwards.
	auto* shield = dynamic_cast<zoxMorvaneHudBar<float>*>(zoxHudWidget::GetValid<zoxHudWidget>(local->m_shieldBarWidget));
	ASSERT_NE(shield, nullptr);
	local->DisconnectLevel();
	EXPECT_TRUE(view.m_widgets.IsEmpty()) << "out of play";
	EXPECT_EQ(view.parked.Length(), count) << "kept for the view's next HUD";
	EXPECT_TRUE(local->m_shieldBarWidget.IsExpired()) << "the player no longer reaches them";
	EXPECT_TRUE(local->m_qelPlayerBars.IsExpired());
	EXPECT_EQ(local->m_pTopMsg, nullptr);
	// The bike may be gone before the parked gauge is used again, so both pointers into it must be
	// cleared on parking.
	EXPECT_EQ(shield->m_pValue, nullptr) << "nothing reads the bike's fields any more";
	EXPECT_EQ(shield->m_pFlashFlags, nullptr);
	local->m_pActor = bike.Get();
}

// A HUD kept across a load ---------------------------------------------------------

namespace {

// One drawing step as text: everything of it that reaches the screen, a
// picture by its name (a missing one is made anew when the last holder goes).
std::string Describe(const RecordingHudCanvas::step_s& step) {
	// Two drawings are equal when their lists of these texts are equal, so a field left out here
	// would not be compared. Numbers get the six decimals of std::to_string, and smaller
	// differences do not show.
	std::string text = step.kind + " '" + step.text + "'";
	auto number = [&text](float value) { text += " " + std::to_string(value); };
	auto colour = [&text](const zoxColor& c) {
		text += " #" + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
			std::to_string(c.a);
	};
	for (float value : {step.x, step.y, step.w, step.h, step.scale}) {
		number(value);
	}
	text += step.centre ? " centred" : "";
	colour(step.colour);
	// A font is told by its address. Drawings can therefore be compared only if they were made
	// with the same fonts, with no ClearFonts between them.
	if (step.IsText()) {
		text += " font " + std::to_string(reinterpret_cast<uintptr_t>(step.resource));
	} else if (step.resource) {
		text += " picture " + std::string(static_cast<const zoxTextureRenderResource*>(step.resource)->GetName().c_str());
	}
	for (const zoxHudCanvas::vertex_s& v : step.quad) {
		number(v.x), number(v.y), number(v.u), number(v.v), colour(v.colour);
	}
	for (const zoxHudCanvas::vertex_s& v : step.vertices) {
		number(v.x), number(v.y), number(v.u), number(v.v), colour(v.colour);
	}
	for (uint32_t index : step.indices) {
		text += " " + std::to_string(index);
	}
	return text;
}

}

// The play loop of a single-player game with local client 0's HUD, and a
// level's worth of the HUD's use.
class HudKeptAcrossLoads : public HudWidgets {
protected:
	void SetUp() override {
		HudWidgets::SetUp();
		m_savedMode = game.m_gameMode;
		game.InitLocalPlayers();
		zoxGame::cHud->Init();
		local = game.GetClientPlayer(0);
		local->UpdateViewport();
		game.m_gameMode = 0;
		// The pending state tells NewGameStateObject what to build. It goes back to none right
		// after, so that no further change of state is left waiting.
		game.m_pendingGameState = GAMESTATE_PLAYLOOP;
		game.NewGameStateObject();
		game.m_pendingGameState = GAMESTATE_NONE;
		boss = new zoxMorvaneEnemy();
		boss->m_fShield = 50.0f;
	}
	void TearDown() override {
		// The widgets go first, because they point into the bikes and the mode object that the
		// next lines let go of.
		zoxGame::cHud->Reset();
		local->m_pActor = nullptr;
		rides.clear();
		boss = nullptr;
		game.m_gameMode = m_savedMode;
		game.m_pGameModeObject.Reset();
		game.NewGameModeObject();
		HudWidgets::TearDown();
	}

	// What differs between the game before a load and the one after it. Shield is halved for the
	// hull, stealth and countdown are in ticks.
	struct world_s {
		bool skin;
		float shield;
		float stealth;
		float countdown;
	};
	// What a load leaves: a new bike and game mode, the player's record read.
	void Arrive(const world_s& world) {
		// Each arrival makes a new bike, and rides keeps the earlier ones alive. The new bike thus
		// has an address of its own, and a gauge still reading an old one cannot pass by chance.
		zoxRefCountPtr<zoxPuppet> ridden(new zoxPuppet());
		if (world.skin) {
			ridden->SetSkin("Skin_Didizorid");
		}
		ridden->m_fShield = world.shield;
		ridden->m_fHull = world.shield / 2.0f;
		ridden->m_stealthTime = world.stealth;
		ridden->m_bAlive = true;
		rides.push_back(ridden);
		local->m_pActor = ridden.Get();
		local->Reset();
		local->GivePrimary("Blaster");
		local->GiveSecondary("Seeker", 7);
		local->m_nitro = 40.0f;
		local->m_powerLevel = 1;
		// The mode object is replaced too, so the addresses of its countdown and temperature
		// change as they do with a load.
		game.m_pGameModeObject.Reset(new zoxGameModeSP());
		auto* sp = static_cast<zoxGameModeSP*>(game.GetGameModeObject());
		sp->m_fCountdown = world.countdown;
		sp->m_fTemperature = 30.0f;
		sp->m_dwLives = 2;
	}
	// What the play loop does once the save is read.
	void BuildHud() { game.GetGameStateObject()->PostLoad(); }
	// Weak pointers, so the list can tell later which widgets are still the same without keeping
	// any of them alive itself.
	std::vector<zoxHudWidgetWeakPtr> Widgets() const {
		std::vector<zoxHudWidgetWeakPtr> held;
		for (const zoxHudWidgetPtr& widget : zoxGame::cHud->GetViewHud(0).m_widgets) {
			held.emplace_back(widget);
		}
		return held;
	}
	// Forty ticks and frames: messages, a hit, a level message, the wheel
	// opened and steered, a boss, and every style in turn; the drawing.
	std::vector<std::string> Play() {
		canvas.steps.clear();
		for (int32_t frame = 0; frame < 40; ++frame) {
			// The style changes at frames 0, 8, 16, 24 and 32, to 1, 2, 3, 4 and then 0, so each
			// of the five styles is drawn for eight frames.
			if (frame % 8 == 0) {
				int style = (frame / 8 + 1) % 5;
				hudStyle.Store(style);
				zoxGameLocal::Delegate().Exec(zoxGameEvents::OnHudStyleChange, style);
			}
			// Looked up anew in every frame through the player's weak reference. It is used in
			// frames 4 and 14, between which the wheel stays open and steered.
			auto* wheel = zoxHudWidget::GetValid<zoxHudQuickSelectPrimaryWidget>(local->m_primaryWheel);
			switch (frame) {
			case 1:
				local->m_pTopMsg->AddMessage("Shield boost", zoxColor::green, 20);
				local->m_pTopMsg->AddMessage("Seeker", zoxColor::yellow, 5);
				break;
			case 2:
				zoxHudWidget::GetValid<zoxMorvaneHudFlash>(local->m_flash)->AddFlash(zoxColor::red, 3, 4, 5);
				break;
			case 3:
				local->m_pTriggerMsg->SetMessage("A door opens somewhere");
				break;
			case 4: {
				wheel->Toggle(true);
				zoxPlayerCmd cmd;
				cmd.m_yaw = 0.5f;
				cmd.m_pitch = 0.5f;
				wheel->ProcessInput(cmd);
				break;
			}
			case 5:
				local->SetToBossBar(boss.Get());
				break;
			case 14:
				wheel->Toggle(false);
				break;
			default:
				break;
			}
			zoxGameLocal::Delegate().Exec(zoxGameEvents::OnTick);
			zoxGame::cHud->Update();
			zoxGame::cHud->Display();
			// The trackers search in a level's views only: what decides their search.
			for (const zoxHudWidgetPtr& widget : zoxGame::cHud->GetViewHud(0).m_widgets) {
				if (auto* tracker = dynamic_cast<zoxMorvaneHudObjectTracker*>(widget.Get())) {
					// The search state of a tracker leaves no mark on the canvas, so its flags are
					// added as a step of their own. They are then compared along with the drawing.
					RecordingHudCanvas::step_s step;
					step.kind = std::string("tracker") + (tracker->m_bDisabled ? " disabled" : "") +
						(tracker->m_bPlayersOnly ? " players" : "") + (tracker->m_bDrawAll ? " all" : "") +
						(tracker->m_bWallsOnly ? " walls" : "");
					canvas.steps.push_back(step);
				}
			}
		}
		// Leaves style 0 behind, so that the next HUD starts from the same setting whether this
		// one is kept or thrown away.
		int style = 0;
		hudStyle.Store(style);
		zoxGameLocal::Delegate().Exec(zoxGameEvents::OnHudStyleChange, style);
		std::vector<std::string> drawn;
		for (const RecordingHudCanvas::step_s& step : canvas.steps) {
			drawn.push_back(Describe(step));
		}
		return drawn;
	}

	// The level left in the middle of things: messages coming up, a hit
	// flashing, the wheel open and steered, a boss shown, another style.
	void LeaveMidway() {
		// Style 3 differs from the 0 that Play ends with. The three frames below are too few for
		// any of the things started here to finish, so the widgets are parked with messages, flash
		// and wheel under way.
		int style = 3;
		hudStyle.Store(style);
		zoxGameLocal::Delegate().Exec(zoxGameEvents::OnHudStyleChange, style);
		local->m_pTopMsg->AddMessage("Golden power cell", zoxColor::yellow, 50);
		zoxHudWidget::GetValid<zoxMorvaneHudFlash>(local->m_flash)->AddFlash(zoxColor::blue, 5, 5, 5);
		local->m_pTriggerMsg->SetMessage("The gate is closing");
		auto* wheel = zoxHudWidget::GetValid<zoxHudQuickSelectSecondaryWidget>(local->m_secondaryWheel);
		wheel->Toggle(true);
		zoxPlayerCmd cmd;
		cmd.m_yaw = -0.5f;
		wheel->ProcessInput(cmd);
		local->SetToBossBar(boss.Get());
		for (int32_t frame = 0; frame < 3; ++frame) {
			zoxGame::cHud->Update();
			zoxGame::cHud->Display();
		}
		// The level's objects go, the bike first.
		local->DisconnectLevel();
		// Stored without an event. The widgets were last told style 3 while the setting now says
		// 0, so a HUD that takes them up again has to bring them in line itself.
		hudStyle.Store(0);
	}

	ScopedSetting players{"g_desiredlocalplayers", 1};
	// The player's g_hudType.
	ScopedSetting hudStyle{"g_hudType", 0};
	zoxPlayer* local = nullptr;
	std::vector<zoxRefCountPtr<zoxPuppet>> rides;
	zoxRefCountPtr<zoxMorvaneEnemy> boss;

private:
	int32_t m_savedMode = 0;
};

TEST_F(HudKeptAcrossLoads, ATakenUpHudDrawsTheLoadedGameAsANewHudDoes) {
	ScopedBikeSkins skins;
	constexpr int32_t ALL = -1;
	struct case_s {
		const char* what;
		world_s before;
		world_s after;
		bool clearFonts;
		// Widgets taken up again: all of them, the leading ones the two
		// layouts share (up to and with the first gauge), or none.
		int32_t taken;
	};
	const world_s skinned = {true, 90.0f, 300.0f, 900.0f};
	const world_s loaded = {true, 30.0f, 600.0f, 450.0f};
	// Taking up stops at the first widget whose kind differs. Without handling data the nitro
	// gauge comes fifth, where the shield gauge stands otherwise. Both are bars of float and
	// match, but after them comes a name against another gauge, which leaves five.
	const case_s cases[] = {
		{"the same kind of bike", skinned, loaded, false, ALL},
		{"a bike without handling data before", {false, 90.0f, 300.0f, 900.0f}, loaded, false, 5},
		{"a bike without handling data after", skinned, {false, 30.0f, 600.0f, 450.0f}, false, 5},
		{"the fonts cleared meanwhile", skinned, loaded, true, 0},
	};
	for (const case_s& c : cases) {
		zoxGame::cHud->Reset();
		Arrive(c.before);
		BuildHud();
		// The widgets of the first HUD, to tell afterwards which ones came back.
		const std::vector<zoxHudWidgetWeakPtr> first = Widgets();
		Play();
		LeaveMidway();
		// The fixture's own reference is the one left, so neither the player nor a parked widget
		// holds on to an enemy of a level that is gone.
		EXPECT_EQ(boss->GetRefCount(), 1) << c.what << ": a parked boss bar lets go of the level's enemy";
		if (c.clearFonts) {
			// Widgets that hold the old fonts cannot be used again, so this case expects none of
			// them back. The fonts are made anew before either drawing that is compared.
			zoxFont::ClearFonts();
			MakeFont("hudfont");
			MakeFont("smallnum");
		}

		Arrive(c.after);
		BuildHud();
		const zoxArray<zoxHudWidgetPtr>& widgets = zoxGame::cHud->GetViewHud(0).m_widgets;
		uint32_t taken = 0;
		for (uint32_t i = 0; i < widgets.Length(); ++i) {
			bool before = false;
			// A match is the same object at the same address. A widget that is gone locks to null
			// and matches nothing in the view.
			for (const zoxHudWidgetWeakPtr& held : first) {
				before = before || held.Lock().Get() == widgets[i].Get();
			}
			taken += before ? 1 : 0;
		}
		EXPECT_EQ(taken, c.taken == ALL ? widgets.Length() : static_cast<uint32_t>(c.taken)) << c.what;
		// Whatever the widgets read through a pointer is the loaded game's.
		auto* sp = static_cast<zoxGameModeSP*>(game.GetGameModeObject());
		zoxPuppet* ridden = local->m_pActor.Get();
		for (uint32_t i = 0; i < widgets.Length(); ++i) {
			zoxHudWidget* widget = widgets[i].Get();
			if (auto* bar = dynamic_cast<zoxMorvaneHudBar<float>*>(widget)) {
				// The shield and hull gauges read the bike and the nitro gauge the player. Any of
				// the three will do here, since the drawing compared below tells whether the right
				// gauge has the right one.
				EXPECT_TRUE(bar->m_pValue == &ridden->m_fShield || bar->m_pValue == &ridden->m_fHull ||
					bar->m_pValue == &local->m_nitro) << c.what << ": gauge " << i;
				EXPECT_TRUE(bar->m_pFlashFlags == nullptr || bar->m_pFlashFlags == &ridden->m_dwShipFlags) << c.what;
			} else if (auto* powerup = dynamic_cast<zoxMorvaneHudPowerup*>(widget)) {
				EXPECT_TRUE(powerup->m_pTimeLeft == &ridden->m_stealthTime || powerup->m_pTimeLeft == &ridden->m_invulTime ||
					powerup->m_pTimeLeft == &ridden->m_scatterTime ||
					powerup->m_pTimeLeft == &local->m_goldenPowerCell.timeLeft) << c.what << ": power-up " << i;
			} else if (auto* clock = dynamic_cast<zoxMorvaneHudDigitalClock*>(widget)) {
				EXPECT_EQ(clock->m_pTime, &sp->m_fCountdown) << c.what << ": the loaded game mode's countdown";
			} else if (auto* thermo = dynamic_cast<zoxMorvaneHudThermo*>(widget)) {
				EXPECT_EQ(thermo->m_pValue, &sp->m_fTemperature) << c.what;
			}
		}
		const std::vector<std::string> kept = Play();

		// Reset drops the parked widgets as well, so the second HUD is made from nothing. The same
		// world then arrives and the same forty frames are played, which leaves taking up as the
		// only difference.
		zoxGame::cHud->Reset();
		Arrive(c.after);
		BuildHud();
		const std::vector<std::string> fresh = Play();
		ASSERT_FALSE(fresh.empty());
		EXPECT_EQ(kept, fresh) << c.what << ": drawn as a HUD built anew";
		// Searches for the text with the quotes that Describe puts around it, so that 5.0 is not
		// found inside a longer number.
		const auto shows = [&kept](const std::string& text) {
			return std::any_of(kept.begin(), kept.end(),
				[&text](const std::string& step) { return step.find("'" + text + "'") != std::string::npos; });
		};
		// 600 ticks are 10.0 seconds and the 300 from before the load are 5.0. Play does not count
		// the time down, so the value stands for all forty frames.
		EXPECT_TRUE(shows("10.0")) << c.what << ": the loaded bike's stealth time";
		EXPECT_FALSE(shows("5.0")) << c.what << ": not the bike before the load";
	}
}

// Trackers' search ----------------------------------------------------------------

namespace {

// An enemy in the room, its sphere as the ray casts see it.
zoxRefCountPtr<zoxMorvaneEnemy> PlaceEnemy(const zoxVec3& origin, float radius) {
	zoxRefCountPtr<zoxMorvaneEnemy> enemy(new zoxMorvaneEnemy());
	// Active: only an active or dying enemy stands in a ray's way.
	enemy->m_state = zoxMorvaneEnemy::STATE_ACTIVE;
	enemy->m_vOrigin = origin;
	enemy->m_fRadius = radius;
	// The box is worked out from the origin and the radius, so it comes after both. Linking comes
	// last, once the enemy is where the search should find it.
	enemy->UpdateBoundingBox();
	enemy->SetAndLinkGroup(0);
	return enemy;
}

}

// One 1536-unit room with a pillar at x and y 640..896; the player's view
// from the west wall looks east along +x at eye height 256.
class HudTrackers : public HudWidgets {
protected:
	void SetUp() override {
		HudWidgets::SetUp();
		// Build answers with the reason for a failure, so an empty text means that the level
		// stands.
		ASSERT_EQ(CollisionLevels::Build(level, CollisionLevels::BoxWithPillar()), "");
		// The level is a member of this fixture and not the pointer's to delete. TearDown must
		// therefore take it out with Release, as a Reset would destroy it.
		zoxMorvaneGame::GetLevel().Reset(&level);
		if (!zoxRender::cCommands->IsInitialised()) {
			zoxRender::cCommands->Init();
		}
		// Views left by an earlier test are removed from both heads, so that a tracker sees the
		// one made by Look and no other.
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
		bike->m_bAlive = true;
		player->m_viewWidth = 640;
		player->m_viewHeight = 480;
	}
	void TearDown() override {
		// The enemies leave their group while the level is still installed, and only then are
		// their references dropped.
		for (auto& enemy : enemies) {
			enemy->UnlinkGroup();
		}
		enemies.clear();
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
		zoxMorvaneGame::GetLevel().Release();
		bike->m_bAlive = false;
		HudWidgets::TearDown();
	}
	void Look(const zoxVec3& eye) {
		zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, 0);
		// The tracker draws in the view that belongs to its player, so the view has to name that
		// player.
		view->viewerPlayer = player->m_playerID;
		zoxRenderView& camera = view->renderView;
		camera.m_vOrigin = eye;
		camera.m_qRotation = zoxVec3(1.0f, 0.0f, 0.0f).ToRotationFromUpVector(zoxVec3(0.0f, 0.0f, 1.0f));
		camera.SetWidthHeight(640.0f, 480.0f);
		// The matrices depend on the origin, rotation and size set above, and the clip planes
		// follow from the matrices. The copy is taken last, so that tests can project points
		// exactly as the tracker does.
		camera.SetupMatrices();
		camera.MakeClipPlanes();
		eyeView = camera;
	}
	zoxMorvaneEnemy* Enemy(const zoxVec3& origin, float radius = 40.0f) {
		// The list owns the enemy and TearDown unlinks whatever is in it. The pointer handed back
		// is for looking at and stays good until the list is cleared.
		enemies.push_back(PlaceEnemy(origin, radius));
		return enemies.back().Get();
	}
	// Where the brackets were centred, or nothing.
	std::vector<zoxVec3> Bracketed() const {
		std::vector<zoxVec3> centres;
		for (const auto& step : canvas.Of("viewportquads")) {
			// The first quad stands 75 to the left of and above the target, so adding 75 to its
			// centre gives the point that was bracketed.
			const auto& first = step.vertices[0];
			const auto& last = step.vertices[3];
			centres.push_back(zoxVec3((first.x + last.x) / 2 + 75.0f, (first.y + last.y) / 2 + 75.0f, 0.0f));
		}
		return centres;
	}

	zoxMorvaneLevel level;
	zoxRenderView eyeView;
	std::vector<zoxRefCountPtr<zoxMorvaneEnemy>> enemies;
};

TEST_F(HudTrackers, OnlyTheSeenEnemyNearestTheViewCentreGetsBrackets) {
	struct case_s {
		const char* what;
		zoxVec3 eye;
		std::vector<zoxVec3> enemies;
		std::vector<float> radii;
		int marked;  // index into enemies, -1 none
	};
	// In the first row the enemies lie 250 and 10 off the line of sight. In the second the
	// straight line at y 768 runs into the pillar, while the one to y 400 passes beside it. In the
	// third the sphere of radius 60 at y 290 reaches down to 230 and covers the line at 250.
	const case_s cases[] = {
		{"two in view: the one nearer the centre", zoxVec3(100, 250, 256),
			{zoxVec3(1400, 500, 256), zoxVec3(1400, 260, 256)}, {40, 40}, 1},
		{"the nearer one behind the pillar: the other", zoxVec3(100, 768, 256),
			{zoxVec3(1400, 768, 256), zoxVec3(1400, 400, 256)}, {40, 40}, 1},
		{"one hidden behind another enemy: the one in front", zoxVec3(100, 250, 256),
			{zoxVec3(1400, 250, 256), zoxVec3(700, 290, 256)}, {40, 60}, 1},
		{"one behind the view", zoxVec3(700, 250, 256), {zoxVec3(300, 250, 256)}, {40}, -1},
	};
	for (const case_s& c : cases) {
		canvas.steps.clear();
		Look(c.eye);
		for (size_t i = 0; i < c.enemies.size(); ++i) {
			Enemy(c.enemies[i], c.radii[i]);
		}
		zoxMorvaneHudNMETracker tracker(player);
		// Draw is called without OnTick on purpose. The tick would disable the tracker, as the
		// fixture's Seeker does not ask for brackets.
		tracker.Draw();
		const auto centres = Bracketed();
		if (c.marked < 0) {
			EXPECT_TRUE(centres.empty()) << c.what;
		} else {
			ASSERT_EQ(centres.size(), 1u) << c.what;
			const zoxVec3 expected = eyeView.ProjectPoint(c.enemies[c.marked]);
			EXPECT_NEAR(centres[0].x, expected.x, 0.01f) << c.what;
			EXPECT_NEAR(centres[0].y, expected.y, 0.01f) << c.what;
		}
		tracker.m_bDisabled = true;
		canvas.steps.clear();
		tracker.Draw();
		EXPECT_TRUE(canvas.steps.empty()) << c.what << ": disabled";
		// Enemies and views are removed after each row, or those of one row would stand in the
		// sight of the next.
		for (auto& enemy : enemies) {
			enemy->UnlinkGroup();
		}
		enemies.clear();
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
	}
	// The enemy stands where the first row found one, but no view was made by Look, so there is
	// nothing to search from.
	zoxMorvaneHudNMETracker tracker(player);
	Enemy(zoxVec3(1400, 260, 256));
	tracker.Draw();
	EXPECT_TRUE(canvas.Of("viewportquads").empty()) << "no player view in this frame";
}

TEST_F(HudTrackers, NameTagsMarkEveryOtherUncloakedBikeOnce) {
	Look(zoxVec3(100, 250, 256));
	zoxMorvaneHudNames names(player);
	names.m_font = zoxFont::Alloc("hudfont");
	struct rider_s {
		int id;
		zoxVec3 at;
		bool cloaked;
	};
	const rider_s riders[] = {{3, zoxVec3(1200, 200, 256), false}, {4, zoxVec3(1200, 400, 256), true},
		{6, zoxVec3(900, 300, 200), false}};
	std::vector<zoxRefCountPtr<zoxPuppet>> bikes;
	for (const rider_s& r : riders) {
		zoxPlayer* other = game.GetPlayer(r.id);
		// A rider needs both sides set: the bike with its owner, place and group for the search,
		// and the player with its bike, presence and name for the tag.
		zoxRefCountPtr<zoxPuppet> otherBike(new zoxPuppet());
		otherBike->m_pOwner = other;
		otherBike->m_vOrigin = r.at;
		otherBike->m_fRadius = 30.0f;
		otherBike->UpdateBoundingBox();
		otherBike->SetAndLinkGroup(0);
		otherBike->m_dwShipFlags = r.cloaked ? zoxPuppet::OBJFLAG_STEALTH : 0u;
		other->m_pActor = otherBike.Get();
		other->m_bPresent = true;
		other->m_name = ("Rider " + std::to_string(r.id)).c_str();
		bikes.push_back(otherBike);
	}
	names.Draw();
	std::vector<std::string> tags;
	for (const auto& step : canvas.Of("viewporttext")) {
		tags.push_back(step.text);
	}
	// The tags come in the order of the player numbers, a name and then its numbers. 128 is what a
	// new bike starts with, as no shield or hull was set. Rider 4 is cloaked and left out.
	EXPECT_EQ(tags, (std::vector<std::string>{"Rider 3", "128 128", "Rider 6", "128 128"}));
	// The players are global. Their bikes, presence and names are taken back before the bikes
	// leave the group and are released.
	for (const rider_s& r : riders) {
		zoxPlayer* other = game.GetPlayer(r.id);
		other->m_pActor = nullptr;
		other->m_bPresent = false;
		other->m_name = "";
	}
	for (auto& other : bikes) {
		other->UnlinkGroup();
	}
}

TEST_F(HudWidgets, TheSinglePlayerModeAddsItsClockThermometerTrackersAndBossBars) {
	const int32_t savedMode = game.m_gameMode;
	game.m_gameMode = 0;
	game.NewGameModeObject();
	auto* sp = dynamic_cast<zoxGameModeSP*>(game.GetGameModeObject());
	ASSERT_NE(sp, nullptr);
	zoxPlayer* local = game.GetClientPlayer(0);
	// Empties the view first, so the list afterwards holds nothing but what the mode adds to it.
	zoxGame::cHud->Reset();
	sp->SetupPlayerHudWidgets();
	const zoxArray<zoxHudWidgetPtr>& widgets = zoxGame::cHud->GetViewHud(0).m_widgets;
	const row_s rows[] = {
		{&Is<zoxMorvaneHudTriggerMsg>, -1, "level messages"},
		{&Is<zoxMorvaneHudDigitalClock>, -1, "clock"},
		{&Is<zoxMorvaneHudThermo>, -1, "thermometer"},
		{&Is<zoxMorvaneHudSimpleStatus<unsigned int>>, 7, "lives"},
		{&Is<zoxMorvaneHudSimpleStatus<unsigned int>>, 7, "gold"},
		{&Is<zoxMorvaneHudSimpleStatus<unsigned int>>, 7, "crystals"},
		{&Is<zoxMorvaneHudSimpleStatus<unsigned int>>, 7, "the campaign's crystals"},
		{&Is<zoxMorvaneHudNMETracker>, -1, "enemy brackets"},
		{&Is<zoxMorvaneHudDefendObjTracker>, -1, "defend gauge"},
		{&Is<zoxMorvaneHudQelBossBar>, 24, "boss bar 0"},
		{&Is<zoxMorvaneHudQelBossBar>, 24, "boss bar 1"},
	};
	ASSERT_EQ(widgets.Length(), std::size(rows));
	for (size_t i = 0; i < std::size(rows); ++i) {
		EXPECT_TRUE(rows[i].is(widgets[static_cast<uint32_t>(i)].Get())) << rows[i].what;
	}
	auto* clock = dynamic_cast<zoxMorvaneHudDigitalClock*>(widgets[1].Get());
	EXPECT_EQ(clock->m_pTime, &sp->m_fCountdown) << "the level countdown";
	EXPECT_EQ(clock->m_x, 448.0f);
	EXPECT_EQ(clock->m_color, zoxColor::red);
	// The player's pointer for level messages has to be the widget in the view, since messages are
	// sent through the player.
	EXPECT_EQ(local->m_pTriggerMsg, widgets[0].Get());
	// Lives and gold count without a total. The two crystal rows read both numbers from the mode
	// by address. The rows are 8 apart from y 32, and the labels are stored with their dollar
	// sign, not yet translated.
	const struct {
		uint32_t row;
		const char* label;
		float y;
		const unsigned int* value;
		const unsigned int* outOf;
	} counts[] = {{3, "$LIVES", 32.0f, &sp->m_dwLives, nullptr}, {4, "$GOLD", 40.0f, &sp->m_dwGold, nullptr},
		{5, "$CRYSTALS", 48.0f, &sp->m_dwCrystals, &sp->m_dwLevelCrystals},
		{6, "$CRYSTALS_CAMPAIGN", 56.0f, &sp->m_dwCampaignCrystals, &sp->m_dwCrystalsNeeded}};
	for (const auto& count : counts) {
		auto* status = dynamic_cast<zoxMorvaneHudSimpleStatus<unsigned int>*>(widgets[count.row].Get());
		ASSERT_NE(status, nullptr) << count.label;
		EXPECT_STREQ(status->m_label.c_str(), count.label);
		EXPECT_EQ(status->m_pValue, count.value) << count.label;
		EXPECT_EQ(status->m_pOutOf, count.outOf) << count.label;
		EXPECT_EQ(status->m_x, 32.0f) << count.label;
		EXPECT_EQ(status->m_y, count.y) << count.label;
		EXPECT_EQ(status->m_valueOffset, 48.0f) << count.label;
	}
	auto* first = zoxHudWidget::GetValid<zoxMorvaneHudQelBossBar>(local->m_bossBar);
	auto* second = zoxHudWidget::GetValid<zoxMorvaneHudQelBossBar>(local->m_bossBar2);
	ASSERT_NE(first, nullptr);
	ASSERT_NE(second, nullptr);
	EXPECT_EQ(first->m_index, 0);
	EXPECT_EQ(second->m_index, 1);
	zoxRefCountPtr<zoxMorvaneEnemy> boss(new zoxMorvaneEnemy());
	// The player has two bars and fills the first one when both are free. ClearBossBarIfTarget
	// then turns it off because it shows this very enemy.
	local->SetToBossBar(boss.Get());
	EXPECT_TRUE(first->m_bActive) << "the player points its first bar at the boss";
	local->ClearBossBarIfTarget(boss.Get());
	EXPECT_FALSE(first->m_bActive);
	zoxGame::cHud->Reset();
	EXPECT_TRUE(local->m_bossBar.IsExpired());
	game.m_gameMode = savedMode;
	game.NewGameModeObject();
}
