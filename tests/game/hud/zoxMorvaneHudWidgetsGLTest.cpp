// The common HUD on the real OpenGL device (under Xvfb; skipped without a
// display), with the fonts and pictures the build drew: in every style the
// crosshair lights the aim point, the gauges, numbers and weapon names show
// where their style puts them and stay dark where it does not, top messages
// show at the top and a hit flash tints the corners.
#include "support/FileEnvironment.h"
#include "framework/zoxDelegate.h"
#include "game/hud/zoxMorvaneCommonHudWidgets.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxGameLocal.h"
#include "game/hud/zoxHud.h"
#include "rhi/zoxRHIState.h"
#include "game/hud/zoxMorvaneHudSimpleStatus.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "renderer/zoxRendererGLFixture.h"
#include "renderer/zoxRendererGLShot.h"
#include "support/BikeSkins.h"
#include "support/WeaponTexts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

::testing::Environment* const s_hudWidgetsGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<640, 480>));

constexpr int HUD_WIDGETS_GL_WIDTH = 640;
constexpr int HUD_WIDGETS_GL_HEIGHT = 480;

struct widgetArea_s {
	int left, top, right, bottom;  // inclusive, HUD units = pixels in a 640 x 480 window
};

// The brightest of each channel inside the area.
rgba_t Brightest(const widgetArea_s& area) {
	rgba_t most = {0, 0, 0, 0};
	for (int y = area.top; y <= area.bottom; ++y) {
		for (int x = area.left; x <= area.right; ++x) {
			const rgba_t p = ReadPixelTopDown(x, y, HUD_WIDGETS_GL_HEIGHT);
			for (int c = 0; c < 3; ++c) {
				most[c] = std::max(most[c], p[c]);
			}
		}
	}
	return most;
}

class HudWidgetsGL : public RendererGLTest {
protected:
	void SetUp() override {
		RendererGLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		const std::filesystem::path generated(ZOX_GENERATED_DIR);
		for (const char* name : {"fonts/hudfont.zfont", "fonts/smallnum.zfont", "gfx/fonts/hudfont.png",
				 "gfx/fonts/smallnum.png", "gfx/hud_crosshair_large.png", "gfx/hud_crosshair_simple.png",
				 "gfx/hud_crosshair_bar.png", "gfx/hud_orbital.png", "gfx/hud_powercell.png", "fonts/qelnums.zfont",
				 "gfx/fonts/qelnums.png", "gfx/hud_target.png", "gfx/p_stealth.png", "gfx/p_gpod.png",
				 "gfx/p_invul.png", "gfx/p_scatter.png", "gfx/hud_qel_hull_bar.png", "gfx/hud_qel_shield_bar.png",
				 "gfx/hud_qel_nitro_bar.png", "gfx/hud_qel_tlback.png", "gfx/hud_qel_player_barframe.png",
				 "gfx/hud_qel_boss_barframe.png"}) {
			const std::filesystem::path to = RendererGLEnvironment::base / name;
			std::filesystem::create_directories(to.parent_path());
			std::filesystem::copy_file(generated / name, to, std::filesystem::copy_options::overwrite_existing);
		}
		ResetRendererGLState();
		// No widget parked by an earlier level: a parked reticle holds the
		// pictures it found, empty where its files were missing, and a new
		// one would be given the same by name.
		zoxGame::cHud->Reset();
		player = game.GetClientPlayer(0);
		// The view is this window whole, whatever screen an earlier test
		// sized it for: the crosshair sits at its centre.
		player->UpdateViewport();
		bike = new zoxPuppet();
		bike->SetSkin("Skin_Didizorid");
		bike->m_fShield = 128.0f;
		bike->m_fHull = 128.0f;
		player->m_pActor = bike.Get();
		WeaponTexts::Load("cells { }\n", "\"Pulse laser\" { selectSlot 0 }\n",
			"Seeker { selectSlot 0 maxAmmo 20 }\n");
		player->Reset();
		player->GivePrimary("Pulse laser");
		player->GiveSecondary("Seeker", 12);
		player->m_powerLevel = 2;
		player->m_nitro = 100.0f;
		zoxGame::cHud->Init();
		player->SetupCommonHudWidgets();
	}
	void TearDown() override {
		if (IsSkipped()) {
			return;
		}
		zoxGame::cHud->Reset();
		player->m_pActor = nullptr;
		bike = nullptr;
		WeaponTexts::Clear();
		player->Reset();
		player->m_nitro = 0.0f;
	}
	void Show(int style) {
		zoxGameLocal::Delegate().Exec(zoxGameEvents::OnHudStyleChange, style);
		// A frame of its own, as the game gives each picture: the vertex
		// batch starts empty on a new frame number, and without one it fills
		// with every earlier test's drawing until it drops the last draws.
		zoxRHI::cState->SwapBuffers();
		ClearToBlack();
		zoxGame::cHud->Display();
	}

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	ScopedBikeSkins skins;
	zoxPlayer* player = nullptr;
	zoxRefCountPtr<zoxPuppet> bike;
};

TEST_F(HudWidgetsGL, EachStyleShowsItsPartsInTheirPlaces) {
	const widgetArea_s aim = {316, 236, 324, 244};
	const widgetArea_s shieldFill = {124, 423, 246, 428};
	const widgetArea_s hullFill = {396, 423, 516, 428};
	// The classic labels start at the left edge; the other styles' labelled
	// ammunition is centred under the weapon's name, clear of it.
	const widgetArea_s classicNumbers = {0, 430, 24, 445};
	const widgetArea_s weaponNameLeft = {20, 418, 108, 424};
	// Level 2: three 8-unit pods from x 308, their tops at 240 + 16 + 8 - 4.
	const widgetArea_s pods = {308, 260, 331, 267};
	struct case_s {
		int style;
		bool gauges;
		bool numbers;
		bool centredNames;
		bool podsUnder;
	};
	const case_s cases[] = {
		{0, true, false, true, true},
		{1, false, true, false, false},
		{2, true, false, true, false},
		{3, false, false, false, true},
		{4, false, false, false, false},
	};
	for (const case_s& c : cases) {
		Show(c.style);
		const rgba_t centre = Brightest(aim);
		EXPECT_GT(centre[0] + centre[1] + centre[2], 3 * 150) << "style " << c.style << ": the crosshair";
		const rgba_t shield = Brightest(shieldFill);
		const rgba_t hull = Brightest(hullFill);
		if (c.gauges) {
			EXPECT_GT(shield[2], 200) << "style " << c.style << ": the shield fill is blue " << PixelText(shield);
			EXPECT_LT(shield[0], 40) << "style " << c.style;
			EXPECT_GT(hull[0], 200) << "style " << c.style << ": the hull fill is red " << PixelText(hull);
			EXPECT_LT(hull[1], 40) << "style " << c.style;
		} else {
			EXPECT_LT(shield[2], 40) << "style " << c.style << ": no shield gauge " << PixelText(shield);
			EXPECT_LT(hull[0], 40) << "style " << c.style << ": no hull gauge " << PixelText(hull);
		}
		EXPECT_EQ(Brightest(classicNumbers)[1] > 150, c.numbers) << "style " << c.style << ": the numbers at the lower left";
		EXPECT_EQ(Brightest(weaponNameLeft)[1] > 150, c.centredNames) << "style " << c.style << ": the primary's name";
		EXPECT_EQ(Brightest(pods)[0] > 100, c.podsUnder) << "style " << c.style << ": the pods under the crosshair";
	}
}

TEST_F(HudWidgetsGL, ARedNumberReadsOverRedBrownBrickRingedInBlack) {
	// Alone, over a wall of the red-brown brick some levels are built of.
	zoxGame::cHud->Reset();
	int value = 88;
	zoxMorvaneHudSimpleStatus<int> status(player, "NITRO", zoxMorvaneHudSimpleStatus<int>::LABEL_FIRST, 200.0f, 200.0f,
		100.0f, &value, 2);
	zoxRHI::cState->SetClearColor(0.55f, 0.25f, 0.18f, 1.0f);
	zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_COLOR);
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.BeginView(0, 0, HUD_WIDGETS_GL_WIDTH, HUD_WIDGETS_GL_HEIGHT, HUD_WIDGETS_GL_HEIGHT);
	status.Draw();
	canvas.EndViews(HUD_WIDGETS_GL_WIDTH, HUD_WIDGETS_GL_HEIGHT);
	// The value from x 304, clear of its label.
	int red = 0, black = 0;
	for (int y = 190; y <= 225; ++y) {
		for (int x = 298; x <= 345; ++x) {
			const rgba_t p = ReadPixelTopDown(x, y, HUD_WIDGETS_GL_HEIGHT);
			red += p[0] > 200 && p[1] < 60 && p[2] < 60 ? 1 : 0;
			black += p[0] < 40 && p[1] < 40 && p[2] < 40 ? 1 : 0;
		}
	}
	EXPECT_GT(red, 10) << "the number in red";
	EXPECT_GT(black, red / 2) << "a black ring around the number's strokes";
}

TEST_F(HudWidgetsGL, TopMessagesShowAtTheTopAndAHitTintsTheCorners) {
	zoxMorvaneHudTopMsg* messages = player->m_pTopMsg;
	ASSERT_NE(messages, nullptr);
	messages->AddMessage("RESTART POINT", zoxColor(255, 255, 0, 255), 120);
	for (int tick = 0; tick < 10; ++tick) {
		zoxGame::cHud->Update();
	}
	Show(0);
	const rgba_t top = Brightest({250, 16, 390, 28});
	EXPECT_GT(top[0], 200) << "yellow text at the top " << PixelText(top);
	EXPECT_GT(top[1], 200);
	EXPECT_LT(top[2], 80);
	EXPECT_LT(Brightest({0, 0, 40, 40})[0], 40) << "no flash yet";

	zoxMorvaneHudFlash* flash = nullptr;
	for (uint32_t i = 0; i < zoxGame::cHud->GetViewHud(0).m_widgets.Length(); ++i) {
		if (auto* found = dynamic_cast<zoxMorvaneHudFlash*>(zoxGame::cHud->GetViewHud(0).m_widgets[i].Get())) {
			flash = found;
		}
	}
	ASSERT_NE(flash, nullptr);
	flash->AddFlash(zoxColor(255, 64, 64, 224), 0, 0, 64);
	Show(0);
	const rgba_t corner = ReadPixelTopDown(1, 1, HUD_WIDGETS_GL_HEIGHT);
	EXPECT_GT(corner[0], 180) << PixelText(corner);
	EXPECT_LT(ReadPixelTopDown(280, 240, HUD_WIDGETS_GL_HEIGHT)[0], 40) << "the centre stays clear";
}

TEST_F(HudWidgetsGL, APlayerLeavingTheLevelTakesTheGaugesOffItsBike) {
	// The level's objects are freed right after: no widget may still read the bike.
	auto* shield = zoxHudWidget::GetValid<zoxMorvaneHudBar<float>>(player->m_shieldBarWidget);
	ASSERT_NE(shield, nullptr);
	ASSERT_EQ(shield->m_pValue, &bike->m_fShield) << "the gauges read the bike";
	player->DisconnectLevel();
	EXPECT_EQ(bike->GetRefCount(), 1) << "only the test holds the bike";
	EXPECT_EQ(zoxGame::cHud->GetViewHud(0).m_widgets.Length(), 0u);
	EXPECT_EQ(player->m_pTopMsg, nullptr);
	zoxGame::cHud->Update();
	Show(0);
	EXPECT_LT(Brightest({124, 423, 246, 428})[2], 40) << "no shield gauge";
}

TEST_F(HudWidgetsGL, TheWholeLayoutShowsInEachStyleWithTheWheelOpen) {
	// The game's weapons with their wheel icons, and a player holding some of them.
	const std::filesystem::path data(ZOX_DATA_DIR);
	const std::filesystem::path generated(ZOX_GENERATED_DIR);
	std::filesystem::create_directories(RendererGLEnvironment::base / "defs");
	for (const char* name : {"primaryAmmoInfo.txt", "primaryWeaponInfo.txt", "secondaryWeaponInfo.txt"}) {
		std::filesystem::copy_file(data / "defs" / name, RendererGLEnvironment::base / "defs" / name,
			std::filesystem::copy_options::overwrite_existing);
	}
	std::filesystem::copy(generated / "gfx/weapons", RendererGLEnvironment::base / "gfx/weapons",
		std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
	g_cPrimWeaponInfo.OnGameStart();
	g_cSecondaryWeaponInfo.OnGameStart();
	player->Reset();
	player->GivePrimary("pulseLaser");
	player->GivePrimary("vulcanCannon");
	player->GiveSecondary("homingMissile", 6);
	// Reset emptied the tank and the power level the fixture gave.
	player->m_powerLevel = 2;
	player->m_nitro = 100.0f;
	zoxGame::cHud->Reset();
	player->SetupCommonHudWidgets();
	bike->m_stealthTime = 300.0f;
	bike->m_invulTime = 120.0f;
	auto* wheel = zoxHudWidget::GetValid<zoxHudQuickSelectWidget>(player->m_primaryWheel);
	ASSERT_NE(wheel, nullptr);
	ASSERT_EQ(wheel->m_icons.Length(), 3u);
	wheel->Toggle(true);
	for (int tick = 0; tick < 120; ++tick) {
		zoxGame::cHud->Update();
	}
	const widgetArea_s stealthRight = {544, 238, 559, 253};
	const widgetArea_s stealthLeft = {32, 238, 47, 253};
	const widgetArea_s qelBars = {28, 27, 108, 32};
	const widgetArea_s qelNitro = {531, 446, 611, 451};
	const widgetArea_s reserve = {560, 204, 640, 213};
	// Inside the ring, above the centre, clear of the icons and the arrow.
	const widgetArea_s ring = {300, 100, 340, 110};
	struct case_s {
		int style;
		bool leftIcons;
		bool qel;
		bool reserveList;
	};
	const case_s cases[] = {
		{0, false, false, false},
		{1, true, false, true},
		{2, true, false, true},
		{3, false, true, false},
		{4, false, true, false},
	};
	for (const case_s& c : cases) {
		Show(c.style);
		SaveOpaqueShot(("hud-layout-style" + std::to_string(c.style)).c_str());
		const rgba_t right = Brightest(stealthRight);
		const rgba_t left = Brightest(stealthLeft);
		EXPECT_EQ(left[2] > 150, c.leftIcons) << "style " << c.style << ": stealth icon at the left " << PixelText(left);
		EXPECT_EQ(right[2] > 150, !c.leftIcons) << "style " << c.style << ": at the right " << PixelText(right);
		const rgba_t shield = Brightest(qelBars);
		EXPECT_EQ(shield[2] > 150, c.qel) << "style " << c.style << ": the Qel shield bar " << PixelText(shield);
		EXPECT_EQ(Brightest(qelNitro)[1] > 150, c.qel) << "style " << c.style << ": the Qel nitro bar";
		EXPECT_EQ(Brightest(reserve)[0] > 150, c.reserveList) << "style " << c.style << ": the reserve list";
		const rgba_t green = Brightest(ring);
		EXPECT_GT(green[1], 30) << "style " << c.style << ": the dark green ring " << PixelText(green);
		EXPECT_GT(green[1], 2 * green[0]);
	}
	wheel->Toggle(false);
	for (int tick = 0; tick < 30; ++tick) {
		zoxGame::cHud->Update();
	}
	Show(0);
	EXPECT_LT(Brightest(ring)[1], 10) << "the closed wheel is gone";
	g_cPrimWeaponInfo.Clear();
	g_cSecondaryWeaponInfo.Clear();
}

}
