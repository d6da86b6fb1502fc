// The title screen's disc menus without drawing: the springs, the camera's
// flight, the selection's skipping, the menu tree, the timing of a menu
// change and of a flight to a menu screen, picking a disc through the view
// it is drawn with, and the labels' colours against the discs.
#include "game/gameState/zoxTitleDiscMenus.h"

#include "geometry/zoxBound.h"
#include "renderer/zoxRenderView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class RecordingEffects : public zoxTitleEffects {
public:
	std::vector<int32_t> sounds;
	int32_t choices = 0;
	std::vector<std::string> commands;
	std::vector<std::string> opened;
	int32_t layouts = 0;
	float nextRandom = 0.5f;

	void PlaySound(int32_t number) override { sounds.push_back(number); }
	void PlayChoice() override { ++choices; }
	void Execute(const char* command) override { commands.emplace_back(command); }
	void OpenMenu(const char* className) override { opened.emplace_back(className); }
	void LayoutLabels() override { ++layouts; }
	float Random() override {
		// Both spin directions turn up.
		nextRandom = -nextRandom;
		return nextRandom;
	}
};

class TitleDiscMenusTest : public ::testing::Test {
protected:
	void SetUp() override {
		stack.FirstStart();
		stack.Restart();
		SettleCamera();
		effects = RecordingEffects();
	}
	void Tick(bool menuOpen = false, int32_t language = 0) {
		stack.TickCamera(menuOpen);
		stack.AdvanceSequence(language);
	}
	void SettleCamera() {
		for (int32_t tick = 0; tick < 200 && stack.m_cCamera.moving; ++tick) {
			Tick();
		}
		ASSERT_FALSE(stack.m_cCamera.moving);
	}
	// Ticks until input is taken again; how many it took (at most limit).
	int32_t TicksUntilIdle(int32_t limit = 600) {
		int32_t ticks = 0;
		while (!stack.AcceptsInput() && ticks < limit) {
			Tick();
			++ticks;
		}
		return ticks;
	}
	// A menu press as the title screen hands it over once input is taken.
	bool Press(int32_t words) { return stack.AcceptsInput() && stack.Navigate(words); }
	void Choose(int32_t entry) {
		stack.m_iSelected = static_cast<int8_t>(entry);
		ASSERT_TRUE(Press(zoxTitleDiscStack::INPUT_SELECT));
	}

	RecordingEffects effects;
	zoxTitleDiscStack stack{effects};
};

TEST(TitleSpringTest, TargetStopsAtTheLimitAndTheGainFollowsTheErrorsSign) {
	struct {
		const char* name;
		titleSpring_s spring;
		float limit;
		float offset;
		float target;
		float velocity;
	} cases[] = {
		// Target 0.5 + 1 passes the limit 1: it stops there; the pull uses
		// the old target: velocity = 0.5 * (2 * 0.5) + (0.5 - 0) * 6 / 60.
		{"rising past the limit", {0.5f, 6.0f, 60.0f, 0.0f, 0.0f, 0.5f, 1.0f, 0.0f}, 1.0f, 0.0f, 1.0f, 0.55f},
		{"falling past the limit", {0.5f, 60.0f, 6.0f, 0.0f, 0.0f, -0.5f, -1.0f, 0.0f}, -1.0f, 0.0f, -1.0f, -0.55f},
		// Short of the limit the target takes the whole step.
		{"short of the limit", {0.0f, 6.0f, 6.0f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f}, 1.0f, 0.0f, 0.25f, 0.0f},
		// A positive step with the limit below the target drops it onto the
		// limit at once (the stack opening from 35 down to 8); the rest
		// offset pulls above the target: error = 35 + 8 - 35.
		{"limit behind a positive step", {0.0f, 60.0f, 6.0f, 0.0f, 35.0f, 35.0f, 0.01f, 35.0f}, 8.0f, 8.0f, 8.0f,
			8.0f},
		// A negative error takes the negative gain.
		{"below the position", {0.0f, 60.0f, 6.0f, 1.0f, 10.0f, 0.0f, 0.0f, 0.0f}, 0.0f, 0.0f, 0.0f, 0.0f},
	};
	for (auto& c : cases) {
		SCOPED_TRACE(c.name);
		const float position = c.spring.position;
		c.spring.Step(c.limit, c.offset);
		EXPECT_FLOAT_EQ(c.spring.target, c.target);
		EXPECT_NEAR(c.spring.velocity, c.velocity, 1e-5f);
		EXPECT_NEAR(c.spring.position, position + c.spring.velocity, 1e-5f);
	}
}

TEST(TitleCameraTest, AFlightLastsSixtyTicksAndEndsOnItsDestination) {
	zoxMorvaneCameraTitleInfo camera;
	camera.SetCameraPosition(kCameraStart);
	camera.MoveTo(kCameraCenter);
	float lastShare = 0.0f;
	int32_t ticks = 0;
	while (camera.moving && ticks < 100) {
		camera.Advance();
		++ticks;
		// Always onwards, never past the destination.
		const float share = zoxMorvaneCameraTitleInfo::Curve(camera.progress, camera.end);
		EXPECT_GT(share, lastShare);
		EXPECT_LE(share, 1.0f + 1e-6f);
		lastShare = share;
	}
	EXPECT_EQ(ticks, 60);
	EXPECT_EQ(camera.progress, 1.0f);
	EXPECT_NEAR(camera.eye.Distance(kCameraCenter.eye), 0.0f, 1e-3f);
	EXPECT_NEAR(camera.look.Distance(kCameraCenter.look), 0.0f, 1e-3f);
}

TEST(TitleCameraTest, AimTurnsTheViewsForwardOntoTheLookedAtPoint) {
	const struct {
		zoxVec3 eye;
		zoxVec3 look;
	} cases[] = {
		{zoxVec3(0.0f, 0.0f, 0.0f), zoxVec3(0.0f, 10.0f, 0.0f)},
		{kCameraCenter.eye, kCameraCenter.look},
		{kCameraRight.eye, kCameraRight.look},
		{kCameraStart.eye, kCameraStart.look},
	};
	for (const auto& c : cases) {
		const zoxQuat aim = zoxMorvaneCameraTitleInfo::Aim(c.eye, c.look);
		EXPECT_NEAR(aim.x * aim.x + aim.y * aim.y + aim.z * aim.z + aim.w * aim.w, 1.0f, 1e-5f);
		// (sin(-p/2) cos(y/2), -sin(-p/2) sin(y/2), cos(-p/2) sin(y/2), cos(-p/2) cos(y/2)):
		// the pitch and yaw come back out of its parts.
		zoxVec3 direction = c.look - c.eye;
		direction.Normalize();
		const float halfPitch = std::atan2(std::sqrt(aim.x * aim.x + aim.y * aim.y),
			std::sqrt(aim.z * aim.z + aim.w * aim.w));
		EXPECT_NEAR(2.0f * halfPitch, std::fabs(direction.ToPitch()), 1e-4f);
		EXPECT_NEAR(2.0f * std::atan2(aim.z, aim.w), direction.ToYaw(), 1e-4f);
	}
}

TEST_F(TitleDiscMenusTest, SelectionSkipsHeadingsAndEmptyDiscs) {
	struct {
		const discMenuList_s* menu;
		int32_t from;
		int32_t input;
		int32_t expected;
	} cases[] = {
		{&kStartGameMenuList, 1, zoxTitleDiscStack::INPUT_UP, 4},
		{&kStartGameMenuList, 4, zoxTitleDiscStack::INPUT_DOWN, 1},
		{&kMainMenuList, 0, zoxTitleDiscStack::INPUT_UP, 5},
		{&kMainMenuList, 5, zoxTitleDiscStack::INPUT_DOWN, 0},
		{&kExitGameMenuList, 2, zoxTitleDiscStack::INPUT_DOWN, 1},
		{&kExitGameMenuList, 1, zoxTitleDiscStack::INPUT_DOWN, 2},
		// No selection counts as the first disc.
		{&kStartGameMenuList, -1, zoxTitleDiscStack::INPUT_DOWN, 1},
		{&kExtrasMenuList, -1, zoxTitleDiscStack::INPUT_UP, 3},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(testing::Message() << c.menu->entries[0].label << " from " << c.from);
		stack.m_currentMenu = c.menu;
		stack.m_iSelected = static_cast<int8_t>(c.from);
		effects.sounds.clear();
		EXPECT_TRUE(Press(c.input));
		EXPECT_EQ(stack.m_iSelected, c.expected);
		EXPECT_EQ(effects.sounds, std::vector<int32_t>{TITLE_SOUND_MOVE});
	}
}

TEST_F(TitleDiscMenusTest, AMenuChangeIgnoresInputUntilTheStackIsIdleAgain) {
	Choose(0);
	EXPECT_EQ(effects.choices, 1);
	EXPECT_EQ(effects.sounds, std::vector<int32_t>{TITLE_SOUND_CHANGE});
	// The main menu's labels stay until the discs turn their backs.
	EXPECT_EQ(stack.m_currentMenu, &kMainMenuList);
	EXPECT_FALSE(Press(zoxTitleDiscStack::INPUT_DOWN));

	const int32_t ticks = TicksUntilIdle();
	// Opening, a full spin and closing: well over a second, under two.
	EXPECT_GE(ticks, 60);
	EXPECT_LE(ticks, 120);
	EXPECT_EQ(stack.m_currentMenu, &kStartGameMenuList);
	EXPECT_EQ(stack.m_iSelected, kStartGameMenuList.defaultEntry);
	EXPECT_EQ(effects.layouts, 1);
	for (const titleSpring_s& disc : stack.m_cDiscs) {
		EXPECT_NEAR(disc.position, 0.0f, 0.001f);
	}
	EXPECT_TRUE(Press(zoxTitleDiscStack::INPUT_DOWN));
}

TEST_F(TitleDiscMenusTest, NormalDifficultyFliesRightAndOpensLevelSelectOnArrival) {
	Choose(0);
	TicksUntilIdle();
	Choose(1);
	TicksUntilIdle();
	ASSERT_EQ(stack.m_currentMenu, &kSelectDifficultyMenuList);
	ASSERT_EQ(stack.m_iSelected, 2);
	effects.sounds.clear();

	ASSERT_TRUE(Press(zoxTitleDiscStack::INPUT_SELECT));
	EXPECT_EQ(effects.commands, std::vector<std::string>{"seta g_difficulty \"1\""});
	EXPECT_EQ(effects.sounds, std::vector<int32_t>{TITLE_SOUND_FLY_OUT});
	EXPECT_FALSE(stack.m_rightVDU.hidden);
	EXPECT_TRUE(stack.m_leftVDU.hidden);
	EXPECT_FALSE(Press(zoxTitleDiscStack::INPUT_UP));

	int32_t ticks = 0;
	while (effects.opened.empty() && ticks < 200) {
		Tick();
		++ticks;
	}
	EXPECT_EQ(ticks, 60);
	EXPECT_EQ(effects.opened, std::vector<std::string>{"zoxUILevelSelectInstance"});
	EXPECT_NEAR(stack.m_cCamera.eye.Distance(kCameraRight.eye), 0.0f, 1e-3f);
	// The screen swung in on the way.
	EXPECT_FLOAT_EQ(stack.m_rightVDU.angle, stack.m_rightVDU.shownAngle);

	// While the screen is open the discs take keys and act on none.
	stack.m_iSelected = 2;
	Tick(true);
	for (const int32_t input : {zoxTitleDiscStack::INPUT_UP, zoxTitleDiscStack::INPUT_SELECT,
			 zoxTitleDiscStack::INPUT_BACK}) {
		EXPECT_TRUE(Press(input));
	}
	EXPECT_EQ(stack.m_iSelected, 2);
	EXPECT_EQ(effects.commands.size(), 1u);
	EXPECT_FALSE(stack.m_cCamera.moving);

	// Closed: the camera flies back and the difficulty menu is still shown.
	effects.sounds.clear();
	Tick(false);
	EXPECT_EQ(effects.sounds, std::vector<int32_t>{TITLE_SOUND_FLY_BACK});
	SettleCamera();
	EXPECT_EQ(effects.opened.size(), 1u);
	EXPECT_EQ(stack.m_currentMenu, &kSelectDifficultyMenuList);
	EXPECT_FLOAT_EQ(stack.m_rightVDU.angle, stack.m_rightVDU.restAngle);
}

// A screen closed for another at the same side (a lobby whose session
// ended, for the multiplayer screen): the camera stays there and opens it,
// rather than taking the close for a return to the discs.
TEST_F(TitleDiscMenusTest, AFlightToAScreenRightAfterAnotherClosedOpensItAtItsSide) {
	stack.FlyToMenu(kCameraRight, "zoxUILobbyInstance");
	SettleCamera();
	ASSERT_EQ(effects.opened, std::vector<std::string>{"zoxUILobbyInstance"});
	Tick(true);
	effects.sounds.clear();

	stack.FlyToMenu(kCameraRight, "zoxUIMultiplayerInstance");
	for (int32_t tick = 0; tick < 200 && effects.opened.size() < 2; ++tick) {
		Tick();
	}
	EXPECT_EQ(effects.opened, (std::vector<std::string>{"zoxUILobbyInstance", "zoxUIMultiplayerInstance"}));
	EXPECT_NEAR(stack.m_cCamera.eye.Distance(kCameraRight.eye), 0.0f, 1e-3f) << "opened away from its side";
	EXPECT_EQ(effects.sounds, std::vector<int32_t>{TITLE_SOUND_FLY_OUT}) << "no flight back to the discs";
}

TEST_F(TitleDiscMenusTest, BackRemovesTheMenuFromTheHistoryInsteadOfAddingOne) {
	Choose(0);
	TicksUntilIdle();
	Choose(1);
	TicksUntilIdle();
	ASSERT_EQ(stack.m_cHistory.Length(), 2u);

	// The back disc of the difficulty menu, then the back key.
	Choose(5);
	TicksUntilIdle();
	EXPECT_EQ(stack.m_currentMenu, &kStartGameMenuList);
	ASSERT_EQ(stack.m_cHistory.Length(), 1u);
	EXPECT_EQ(stack.m_cHistory[0], &kMainMenuList);

	EXPECT_TRUE(Press(zoxTitleDiscStack::INPUT_BACK));
	TicksUntilIdle();
	EXPECT_EQ(stack.m_currentMenu, &kMainMenuList);
	EXPECT_TRUE(stack.m_cHistory.IsEmpty());
	EXPECT_EQ(stack.m_iSelected, 0);
}

// Each way back lights the disc the player left the menu by, not the
// menu's first one: from Extras or Exit game Up would otherwise wrap round.
TEST_F(TitleDiscMenusTest, GoingBackLightsTheDiscThatWasChosen) {
	struct {
		const char* name;
		std::vector<int32_t> chosen; // the discs chosen on the way in
		bool backKey;				 // the back key, else each menu's back disc
		std::vector<int32_t> lit;	 // the disc lit after each step back
	} cases[] = {
		{"extras by its back disc", {2}, false, {2}},
		{"exit game by the back key", {5}, true, {5}},
		{"a difficulty, twice back", {0, 1}, true, {1, 0}},
		{"a difficulty by the back discs", {0, 1}, false, {1, 0}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		stack.FirstStart();
		stack.Restart();
		SettleCamera();
		for (int32_t entry : c.chosen) {
			Choose(entry);
			TicksUntilIdle();
		}
		for (int32_t lit : c.lit) {
			if (c.backKey) {
				ASSERT_TRUE(Press(zoxTitleDiscStack::INPUT_BACK));
			} else {
				int32_t backDisc = -1;
				for (int32_t i = 0; i < discMenuList_s::DISC_COUNT; ++i) {
					if (stack.m_currentMenu->entries[i].kind == DISC_BACK) {
						backDisc = i;
					}
				}
				ASSERT_GE(backDisc, 0);
				Choose(backDisc);
			}
			TicksUntilIdle();
			EXPECT_EQ(static_cast<int32_t>(stack.m_iSelected), lit);
		}
		EXPECT_EQ(stack.m_currentMenu, &kMainMenuList);
		// A menu chosen again afresh opens on its default disc.
		Choose(c.chosen[0]);
		TicksUntilIdle();
		EXPECT_EQ(static_cast<int32_t>(stack.m_iSelected), static_cast<int32_t>(stack.m_currentMenu->defaultEntry));
	}
}

TEST_F(TitleDiscMenusTest, ChoicesThatDoNothingAreNotTaken) {
	struct {
		const char* name;
		const discMenuList_s* menu;
		int32_t entry;
		std::vector<std::string> commands;
	} cases[] = {
		{"back with no history", &kExitGameMenuList, 2, {}},
		{"a heading", &kStartGameMenuList, 0, {}},
		{"an empty disc", &kExtrasMenuList, 5, {}},
		// Its command runs; whether a screen opens is the command's business.
		{"a flight without a side", &kStartGameMenuList, 2, {"openmultiplayermenu"}},
		{"a command disc", &kMainMenuList, 4, {"showcredits"}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		effects = RecordingEffects();
		stack.m_currentMenu = c.menu;
		stack.m_iSelected = static_cast<int8_t>(c.entry);
		EXPECT_FALSE(Press(zoxTitleDiscStack::INPUT_SELECT));
		EXPECT_EQ(effects.commands, c.commands);
		EXPECT_EQ(effects.choices, 0);
		EXPECT_TRUE(effects.sounds.empty());
		EXPECT_TRUE(stack.AcceptsInput());
		EXPECT_EQ(stack.m_currentMenu, c.menu);
	}
	stack.m_iSelected = -1;
	EXPECT_FALSE(Press(zoxTitleDiscStack::INPUT_SELECT));
	EXPECT_FALSE(Press(zoxTitleDiscStack::INPUT_BACK));
}

TEST_F(TitleDiscMenusTest, ALanguageChangeLaysTheLabelsOutAgainOnce) {
	struct {
		int32_t language;
		int32_t layouts;
	} steps[] = {{0, 0}, {2, 1}, {2, 1}, {9, 2}, {-1, 2}, {4, 3}};
	for (const auto& step : steps) {
		SCOPED_TRACE(step.language);
		Tick(false, step.language);
		EXPECT_EQ(effects.layouts, step.layouts);
	}
}

// The title's view from the disc stack's resting place, as the title sets
// it up for a window of that size.
zoxRenderView TitleView(float width, float height) {
	zoxRenderView view;
	view.SetWidthHeight(width, height);
	view.m_fAspect = width / height;
	view.SetFOV(65.7f);
	view.m_vOrigin = kCameraCenter.eye;
	view.m_qRotation = zoxMorvaneCameraTitleInfo::Aim(kCameraCenter.eye, kCameraCenter.look);
	view.SetupMatrices();
	view.MakeClipPlanes();
	return view;
}

TEST_F(TitleDiscMenusTest, ADiscIsPickedWhereItsLabelIsDrawn) {
	// The disc model: radius 70, 10 thick.
	const zoxBound disc(-70.0f, -70.0f, -5.0f, 70.0f, 70.0f, 5.0f);
	zoxMatrix discs[discMenuList_s::DISC_COUNT];
	stack.DiscMatrices(discs);
	struct {
		const char* what;
		zoxVec3 place; // in the disc's own space
	} points[] = {{"label", zoxVec3(0.0f, 67.0f, 0.0f)}, {"rim beside the label", zoxVec3(20.0f, 64.0f, 0.0f)}};
	struct {
		float width;
		float height;
	} windows[] = {{1280.0f, 1024.0f}, {1920.0f, 1080.0f}, {640.0f, 480.0f}};
	for (const auto& window : windows) {
		const zoxRenderView view = TitleView(window.width, window.height);
		for (const auto& point : points) {
			for (int32_t i = 0; i < discMenuList_s::DISC_COUNT; ++i) {
				SCOPED_TRACE(::testing::Message() << window.width << "x" << window.height << ", " << point.what
												  << " of disc " << i);
				const zoxVec3 screen = view.ProjectPoint(discs[i].TransformPoint(point.place));
				zoxVec3 from;
				zoxVec3 to;
				view.ScreenSegment(screen.x, screen.y, 10000.0f, from, to);
				EXPECT_EQ(PickTitleDisc(kMainMenuList, discs, disc, from, to), i);
			}
		}
		// The corners of the window show the room, not a disc.
		zoxVec3 from;
		zoxVec3 to;
		view.ScreenSegment(2.0f, 2.0f, 10000.0f, from, to);
		EXPECT_EQ(PickTitleDisc(kMainMenuList, discs, disc, from, to), -1);
		view.ScreenSegment(window.width - 2.0f, window.height - 2.0f, 10000.0f, from, to);
		EXPECT_EQ(PickTitleDisc(kMainMenuList, discs, disc, from, to), -1);
		// A heading and an empty slot are there but cannot be chosen.
		for (const int32_t i : {0, 5}) {
			const zoxVec3 screen = view.ProjectPoint(discs[i].TransformPoint(zoxVec3(0.0f, 67.0f, 0.0f)));
			view.ScreenSegment(screen.x, screen.y, 10000.0f, from, to);
			EXPECT_EQ(PickTitleDisc(kStartGameMenuList, discs, disc, from, to), -1) << i;
		}
	}
}

TEST_F(TitleDiscMenusTest, UnProjectingTheTitleViewGivesBackWhatItProjects) {
	const struct {
		const char* name;
		const cameraPositionInfo_s* camera;
	} cameras[] = {{"start", &kCameraStart}, {"centre", &kCameraCenter}, {"left", &kCameraLeft},
		{"right", &kCameraRight}};
	const struct {
		float width;
		float height;
	} windows[] = {{1280.0f, 1024.0f}, {1920.0f, 1080.0f}, {640.0f, 480.0f}};
	for (const auto& camera : cameras) {
		for (const auto& window : windows) {
			SCOPED_TRACE(::testing::Message() << camera.name << ", " << window.width << "x" << window.height);
			const zoxVec3 eye = camera.camera->eye;
			zoxRenderView view;
			view.SetWidthHeight(window.width, window.height);
			view.m_fAspect = window.width / window.height;
			view.SetFOV(65.7f);
			view.m_vOrigin = eye;
			view.m_qRotation = zoxMorvaneCameraTitleInfo::Aim(eye, camera.camera->look);
			view.SetupMatrices();
			view.MakeClipPlanes();
			// A grid around the point the camera looks at.
			for (float x = -150.0f; x <= 150.0f; x += 50.0f) {
				for (float y = -150.0f; y <= 150.0f; y += 50.0f) {
					for (float z = -50.0f; z <= 100.0f; z += 50.0f) {
						const zoxVec3 point = camera.camera->look + zoxVec3(x, y, z);
						const zoxVec3 screen = view.ProjectPoint(point);
						if (screen.x <= 0.0f || screen.x >= window.width || screen.y <= 0.0f ||
							screen.y >= window.height) {
							continue; // clamped onto the window's edge: not where it lies
						}
						const zoxVec3 back = view.UnProjectPoint(screen);
						const zoxVec3 expected = point - eye;
						const float length = std::sqrt(expected.UnitSq());
						const float backLength = std::sqrt(back.UnitSq());
						ASSERT_GT(backLength, 0.0f);
						// The same line of sight to a hundredth of a degree ...
						const zoxVec3 across = back.Cross(expected);
						EXPECT_LT(std::sqrt(across.UnitSq()) / (backLength * length), 0.01f * 0.017453292f)
							<< "at (" << x << ", " << y << ", " << z << ")";
						EXPECT_GT(back.Dot(expected), 0.0f) << "and not behind the eye";
						// ... and the same distance along it, to the depth's rounding.
						EXPECT_NEAR(backLength, length, 0.01f * length) << "at (" << x << ", " << y << ", " << z << ")";
					}
				}
			}
			// The other way round: a grid of window positions at the depth the
			// title's picking reads, projected back onto the same pixels (to a
			// quarter of one: the point lies a unit from an eye hundreds of
			// units out, and the sum rounds).
			for (float u = 0.05f; u < 1.0f; u += 0.15f) {
				for (float v = 0.05f; v < 1.0f; v += 0.15f) {
					const zoxVec3 screen(u * window.width, v * window.height, 0.9f);
					const zoxVec3 again = view.ProjectPoint(eye + view.UnProjectPoint(screen));
					EXPECT_NEAR(again.x, screen.x, 0.25f) << "at " << u << ", " << v;
					EXPECT_NEAR(again.y, screen.y, 0.25f) << "at " << u << ", " << v;
				}
			}
		}
	}
}

// The relative luminance of a colour, and the contrast of two (1 to 21).
float Luminance(const zoxColor& colour) {
	const auto linear = [](uint8_t value) {
		const float c = static_cast<float>(value) / 255.0f;
		return c <= 0.03928f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
	};
	return 0.2126f * linear(colour.r) + 0.7152f * linear(colour.g) + 0.0722f * linear(colour.b);
}

float Contrast(const zoxColor& a, const zoxColor& b) {
	const float la = Luminance(a);
	const float lb = Luminance(b);
	return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

TEST(TitleLabelColourTest, UnlitLabelsAndHeadingsReadOnTheirDiscsAndTheLitOneStandsOut) {
	// Each disc's two texture colours (tools/recipes/models/title.mdl); a
	// label must read on the lighter.
	struct {
		const char* what;
		int32_t kind;
		bool lit;
		zoxColor disc;
		float contrast;
	} cases[] = {
		{"an unlit disc", DISC_OPEN_MENU, false, zoxColor(40, 90, 110), 4.5f},
		{"an unlit back disc", DISC_BACK, false, zoxColor(40, 90, 110), 4.5f},
		{"a heading", DISC_HEADING, false, zoxColor(120, 40, 40), 4.5f},
		// Lit, the disc itself is bright; its label is shadowed as all are.
		{"the lit disc", DISC_FLY, true, zoxColor(60, 170, 190), 2.0f},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_GE(Contrast(TitleLabelColour(c.kind, c.lit), c.disc), c.contrast);
	}
	const zoxColor lit = TitleLabelColour(DISC_FLY, true);
	const zoxColor unlit = TitleLabelColour(DISC_FLY, false);
	const int32_t apart = std::abs(lit.r - unlit.r) + std::abs(lit.g - unlit.g) + std::abs(lit.b - unlit.b);
	EXPECT_GE(apart, 150) << "the lit label looks like the others";
}

}
