#include "support/FileEnvironment.h"
#include "renderer/zoxTextureManagerLocal.h"

#include "renderer/zoxImage.h"
#include "renderer/zoxRenderLoading.h"
#include "zoxRendererGLFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

::testing::Environment* const s_textureManagerEnvironment = AddFileEnvironment(__FILE__, new RendererGLEnvironment());

zoxTextureManagerLocal& Manager() {
	return *static_cast<zoxTextureManagerLocal*>(zoxRender::cTextureManager);
}


class TextureManagerTest : public RendererGLTest {};

TEST_F(TextureManagerTest, MissingFileDrawsTheCheckerboard) {
	zoxTexturePtr texture = Manager().LoadTextureFromFile("gfx/nothing_here.tga", RTCM_CLAMP_TO_EDGE, RTFM_LINEAR);
	ASSERT_TRUE(texture);
	EXPECT_EQ(texture->GetWidth(), 64);
	EXPECT_EQ(texture->GetHeight(), 64);
	EXPECT_EQ(texture->GetTextureWidth(), 64);
	EXPECT_EQ(texture->GetTextureHeight(), 64);
	EXPECT_EQ(BoundTexels(*texture), Checkerboard());
	EXPECT_EQ(app().printed.find("nothing_here"), std::string::npos) << "a missing image must be silent";
}

TEST_F(TextureManagerTest, UnknownExtensionWarnsAndDrawsTheCheckerboard) {
	WriteTGA("gfx/odd.Tga", 2, 2, Solid(4, kRed));
	zoxTexturePtr texture = Manager().LoadTextureFromFile("gfx/odd.Tga", RTCM_CLAMP_TO_EDGE, RTFM_LINEAR);
	EXPECT_NE(app().printed.find("zoxImage::LoadFromFile(gfx/odd.Tga) - Unknown file format"), std::string::npos)
		<< app().printed;
	EXPECT_EQ(BoundTexels(*texture), Checkerboard());
}

TEST_F(TextureManagerTest, FileTextureHoldsThePictureWithItsPaddedSize) {
	const std::vector<rgba_t> picture = {kRed, kBlue, kRed, kBlue, kRed, kBlue};
	WriteTGA("gfx/three_by_two.tga", 3, 2, picture);
	zoxTexturePtr texture = Manager().LoadTextureFromFile("gfx/three_by_two.tga", RTCM_CLAMP_TO_EDGE, RTFM_NEAREST);
	EXPECT_EQ(texture->GetWidth(), 3);
	EXPECT_EQ(texture->GetHeight(), 2);
	EXPECT_EQ(texture->GetTextureWidth(), 4);
	EXPECT_EQ(texture->GetTextureHeight(), 2);
	EXPECT_EQ(texture->GetFormat(), RPF_RGBA8);
	const std::vector<rgba_t> expected = {kRed, kBlue, kRed, {0, 0, 0, 0}, kBlue, kRed, kBlue, {0, 0, 0, 0}};
	EXPECT_EQ(BoundTexels(*texture), expected);
}

// Every later spelling finds the first load; its modes are ignored.
TEST_F(TextureManagerTest, NameLookupsIgnoreCase) {
	WriteTGA("gfx/Cursor.tga", 1, 1, Solid(1, kBlue));
	zoxTexturePtr first = Manager().LoadTextureFromFile("gfx/Cursor.tga", RTCM_CLAMP_TO_EDGE, RTFM_FONT_NEAREST);
	EXPECT_EQ(first->GetName(), zoxStr("GFX/CURSOR.TGA"));

	const char* const spellings[] = {"gfx/Cursor.tga", "GFX/CURSOR.TGA", "gfx/cursor.tga", "Gfx/cUrSoR.TgA"};
	for (const char* spelling : spellings) {
		zoxTexturePtr again = Manager().LoadTextureFromFile(spelling, RTCM_REPEAT, RTFM_LINEAR);
		EXPECT_EQ(again.Get(), first.Get()) << spelling;
	}
	EXPECT_EQ(first->GetClampMode(), RTCM_CLAMP_TO_EDGE);
	EXPECT_EQ(first->GetFilterMode(), RTFM_FONT_NEAREST);
	EXPECT_EQ(Manager().FileEntriesOf(first.Get()), 1);
}

struct builtinCase_s {
	const char* spelling;
	zoxGlobalTexturePtrBase* pointer;
	int size;
	rgba_t colour; // every texel; ignored for the checkerboard
};

const builtinCase_s kBuiltins[] = {
	{"_white", &zoxRender::g_cWhiteTexture, 4, {255, 255, 255, 255}},
	{"_WHITE", &zoxRender::g_cWhiteTexture, 4, {255, 255, 255, 255}},
	{"_Black", &zoxRender::g_cBlackTexture, 4, {0, 0, 0, 255}},
	{"_wireframemesh", &zoxRender::g_cWireframeTexture, 4, {0, 128, 128, 255}},
	{"_wireframeMeshSelected", &zoxRender::g_cWireframeSelectTexture, 4, {0, 255, 255, 255}},
	{"_DEFAULT", &zoxRender::g_cDefaultTexture, 64, {}},
};

class BuiltinTextureTest : public RendererGLTest, public ::testing::WithParamInterface<builtinCase_s> {};

TEST_P(BuiltinTextureTest, IsFoundByNameInAnyCaseWithoutAFile) {
	const builtinCase_s& c = GetParam();
	zoxTextureRenderResource* found = Manager().LoadTextureFromFile(c.spelling, RTCM_REPEAT, RTFM_LINEAR);
	ASSERT_NE(c.pointer->Get(), nullptr);
	EXPECT_EQ(found, c.pointer->Get());
	EXPECT_EQ(Manager().FileEntriesOf(found), 0) << "a built-in became a file texture";
	EXPECT_EQ(found->GetWidth(), c.size);
	const std::vector<rgba_t> expected =
		c.size == 64 ? Checkerboard() : std::vector<rgba_t>(static_cast<size_t>(c.size) * c.size, c.colour);
	EXPECT_EQ(BoundTexels(*found), expected);
}

INSTANTIATE_TEST_SUITE_P(Builtins, BuiltinTextureTest, ::testing::ValuesIn(kBuiltins),
	[](const ::testing::TestParamInfo<builtinCase_s>& info) { return "Spelling" + std::to_string(info.index); });

TEST_F(TextureManagerTest, FirstRegistrationOfANameStays) {
	zoxTextureRenderResource first;
	zoxTextureRenderResource second;
	Manager().RegisterTexture("REGISTERED_TWICE", &first);
	Manager().RegisterTexture("REGISTERED_TWICE", &second);
	EXPECT_EQ(Manager().FindTexture("REGISTERED_TWICE"), &first);
	Manager().UnregisterTexture("REGISTERED_TWICE");
	EXPECT_EQ(Manager().FindTexture("REGISTERED_TWICE"), nullptr);
}

// A static texture from a file: named by its file in upper case, made when
// the device comes up (and again after a restart), drawing "_default" while
// its file is missing.
TEST_F(TextureManagerTest, StaticFileTextureNamesItselfAndFollowsTheDevice) {
	WriteTGA("gfx/Static_Icon.tga", 2, 1, {kRed, kBlue});
	zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_FONT_NEAREST> icon("gfx/Static_Icon.tga");
	zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> absent("gfx/static_absent.tga");
	// Built while the device is up, as the start-up would: device objects
	// come with the next OnRHIInit of the list.
	icon.OnReload();
	absent.OnReload();

	EXPECT_EQ(Manager().LoadTextureFromFile("GFX/static_icon.TGA", RTCM_REPEAT, RTFM_LINEAR), &icon);
	EXPECT_EQ(Manager().FileEntriesOf(&icon), 0);
	EXPECT_EQ(BoundTexels(icon), (std::vector<rgba_t>{kRed, kBlue}));
	EXPECT_EQ(absent.GetRHITexture(), nullptr);
	EXPECT_EQ(BoundTexels(absent), Checkerboard());

	WriteTGA("gfx/Static_Icon.tga", 2, 1, {kBlue, kBlue});
	VideoRestart();
	EXPECT_EQ(Manager().FindTexture("GFX/STATIC_ICON.TGA"), &icon);
	EXPECT_EQ(BoundTexels(icon), (std::vector<rgba_t>{kBlue, kBlue}));
}

// Game-thread loads hand the resource back at once; the device texture
// follows in the next frame, and a file's size is known at once.
struct gameThreadCase_s {
	const char* name;
	bool fileExists;
	int sizeBeforeFrame;
	int sizeAfterFrame;
};

const gameThreadCase_s kGameThreadCases[] = {
	{"gfx/game_thread_present.tga", true, 2, 2},
	{"gfx/game_thread_missing.tga", false, 0, 64},
};

class GameThreadLoadTest : public RendererGLTest, public ::testing::WithParamInterface<gameThreadCase_s> {};

TEST_P(GameThreadLoadTest, DeviceTextureFollowsInTheNextFrame) {
	const gameThreadCase_s& c = GetParam();
	if (c.fileExists) {
		WriteTGA(c.name, 2, 2, Solid(4, kBlue));
	}
	zoxTexturePtr texture;
	OnGameThread([&] { texture = Manager().LoadTextureFromFile(c.name, RTCM_CLAMP_TO_EDGE, RTFM_NEAREST); });
	ASSERT_TRUE(texture);
	EXPECT_EQ(texture->GetWidth(), c.sizeBeforeFrame);
	EXPECT_EQ(texture->GetRHITexture(), nullptr);
	EXPECT_FALSE(texture->IsListed()) << "registered off the main thread";

	NextFrame();
	EXPECT_TRUE(texture->IsInitialised());
	EXPECT_EQ(texture->GetWidth(), c.sizeAfterFrame);
	const std::vector<rgba_t> expected = c.fileExists ? Solid(4, kBlue) : Checkerboard();
	EXPECT_EQ(BoundTexels(*texture), expected);

	// The last reference dropped on the game thread ends the texture on the
	// main thread a frame later, and its name goes with it.
	const zoxStr key = texture->GetName();
	OnGameThread([&] { texture = nullptr; });
	EXPECT_NE(Manager().FindTexture(key), nullptr);
	NextFrame();
	EXPECT_EQ(Manager().FindTexture(key), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Loads, GameThreadLoadTest, ::testing::ValuesIn(kGameThreadCases),
	[](const ::testing::TestParamInfo<gameThreadCase_s>& info) {
		return std::string(info.param.fileExists ? "PresentFile" : "MissingFile");
	});

// A level's textures, all made in its first frame, made that frame long:
// during a load the game thread's textures go to the loading frames, which
// make them within their budget, and the frame's commands do not.
TEST_F(TextureManagerTest, DuringALoadGameThreadTexturesAreMadeByTheLoadingFrames) {
	WriteTGA("gfx/loaded_in_a_load.tga", 2, 1, {kRed, kBlue});
	zoxImage image(2, 1, TCM_RGBA);
	const unsigned char red[] = {255, 0, 0, 255, 255, 0, 0, 255};
	image.Blit(red, 0, 0, 2, 1, true);
	zoxRenderLoading& loading = *zoxRender::cLoading;
	zoxTexturePtr file;
	zoxTexturePtr made;
	OnGameThread([&] {
		loading.Begin(0.0);
		file = Manager().LoadTextureFromFile("gfx/loaded_in_a_load.tga", RTCM_REPEAT, RTFM_NEAREST);
		made = Manager().AllocateTexture(image, "made_in_a_load", RTCM_REPEAT, RTFM_NEAREST);
	});
	EXPECT_EQ(loading.PendingUploads(), 2);
	NextFrame();
	EXPECT_EQ(file->GetRHITexture(), nullptr) << "the frame made a load's texture";
	EXPECT_EQ(made->GetRHITexture(), nullptr) << "the frame made a load's texture";

	EXPECT_TRUE(loading.RunUploads([] { return 0.0; }));
	EXPECT_EQ(loading.PendingUploads(), 0);
	EXPECT_EQ(BoundTexels(*file), (std::vector<rgba_t>{kRed, kBlue}));
	EXPECT_EQ(BoundTexels(*made), (std::vector<rgba_t>{kRed, kRed}));
	OnGameThread([&] { loading.End(); });

	// Outside a load they are the next frame's work, as before.
	zoxTexturePtr later;
	OnGameThread([&] { later = Manager().AllocateTexture(image, "made_after_the_load", RTCM_REPEAT, RTFM_NEAREST); });
	EXPECT_EQ(loading.PendingUploads(), 0);
	NextFrame();
	EXPECT_EQ(BoundTexels(*later), (std::vector<rgba_t>{kRed, kRed}));
	OnGameThread([&] {
		file = nullptr;
		made = nullptr;
		later = nullptr;
	});
	NextFrame();
}

TEST_F(TextureManagerTest, ANameFoundWhileItsLastReleaseIsOnItsWayStaysAlive) {
	WriteTGA("gfx/dying.tga", 2, 2, Solid(4, rgba_t{9, 9, 9, 255}));
	const zoxStr key("GFX/DYING.TGA");
	zoxTexturePtr first;
	OnGameThread([&] { first = Manager().LoadTextureFromFile("gfx/dying.tga", RTCM_REPEAT, RTFM_NEAREST); });
	NextFrame();
	ASSERT_TRUE(first->IsInitialised());
	// The game thread drops the last reference: the release goes to the main thread.
	OnGameThread([&] { first = nullptr; });
	zoxRender::FinishFrameAndSwapBuffers();

	// The next frame finds it by name just before the main thread runs the release.
	zoxTextureRenderResource* found = nullptr;
	OnGameThread([&] { found = Manager().LoadTextureFromFile("gfx/dying.tga", RTCM_REPEAT, RTFM_NEAREST); });
	ASSERT_NE(found, nullptr);
	EXPECT_EQ(Manager().HeldTextureCount(), 1u);
	zoxRender::cCommands->Process();
	ASSERT_EQ(Manager().FindTexture(key), found) << "the release saw the lookup's reference";

	zoxTexturePtr kept;
	OnGameThread([&] { kept = found; });
	NextFrame();
	EXPECT_EQ(Manager().HeldTextureCount(), 0u) << "held for one frame";
	EXPECT_EQ(Manager().FindTexture(key), found) << "the caller's reference keeps it";

	OnGameThread([&] { kept = nullptr; });
	NextFrame();
	EXPECT_EQ(Manager().FindTexture(key), nullptr) << "released as usual afterwards";
}

TEST_F(TextureManagerTest, AllocatedTexturesAreNamedAndMade) {
	zoxImage image(2, 1, TCM_RGBA);
	const unsigned char red[] = {255, 0, 0, 255, 255, 0, 0, 255};
	image.Blit(red, 0, 0, 2, 1, true);
	const zoxSharedPtr<unsigned char> bytes = zoxSharedPtr<unsigned char>::FromArray(new unsigned char[16]);
	for (int i = 0; i < 16; ++i) {
		bytes.Get()[i] = (i % 4 == 2 || i % 4 == 3) ? 255 : 0;
	}

	zoxTexturePtr blank = Manager().AllocateTexture("alloc_blank", 8, 4, RPF_RGBA8, RTCM_REPEAT, RTFM_LINEAR);
	zoxTexturePtr fromImage = Manager().AllocateTexture(image, "alloc_image", RTCM_REPEAT, RTFM_LINEAR);
	zoxTexturePtr fromBytes = Manager().AllocateTexture(bytes, "alloc_bytes", 2, 2, RPF_RGBA8, RTCM_REPEAT, RTFM_LINEAR);

	EXPECT_EQ(Manager().FindTexture("ALLOC_BLANK"), blank.Get());
	EXPECT_EQ(Manager().FindTexture("ALLOC_IMAGE"), fromImage.Get());
	EXPECT_EQ(Manager().FindTexture("ALLOC_BYTES"), fromBytes.Get());
	EXPECT_EQ(Manager().FileEntriesOf(blank.Get()), 0);
	EXPECT_NE(blank->GetRHITexture(), nullptr);
	EXPECT_EQ(blank->GetTextureWidth(), 8);
	EXPECT_EQ(BoundTexels(*fromImage), (std::vector<rgba_t>{kRed, kRed}));
	EXPECT_EQ(BoundTexels(*fromBytes), Solid(4, kBlue));
	EXPECT_EQ(Manager().AllocateTexture("ALLOC_Blank", 1, 1, RPF_RGB8, RTCM_REPEAT, RTFM_LINEAR), blank.Get());
}

// A device restart brings every texture down and up again: file textures
// come back from their files (read again) with the modes they were loaded
// with, and built-ins are made again.
TEST_F(TextureManagerTest, TexturesSurviveADeviceRestart) {
	WriteTGA("gfx/restart.tga", 2, 2, Solid(4, kRed));
	zoxTexturePtr file = Manager().LoadTextureFromFile("gfx/restart.tga", RTCM_MIRRORED_REPEAT, RTFM_NEAREST);
	zoxTexturePtr missing = Manager().LoadTextureFromFile("gfx/restart_missing.tga", RTCM_REPEAT, RTFM_LINEAR);
	ASSERT_EQ(BoundTexels(*file), Solid(4, kRed));

	WriteTGA("gfx/restart.tga", 2, 2, Solid(4, kBlue));
	VideoRestart();

	EXPECT_EQ(BoundTexels(*file), Solid(4, kBlue));
	ASSERT_NE(file->GetRHITexture(), nullptr);
	EXPECT_EQ(file->GetRHITexture()->ClampMode(), RTCM_MIRRORED_REPEAT);
	EXPECT_EQ(file->GetRHITexture()->FilterMode(), RTFM_NEAREST);
	EXPECT_EQ(BoundTexels(*missing), Checkerboard());
	EXPECT_EQ(Manager().FindTexture("_WHITE"), zoxRender::g_cWhiteTexture.Get());
	EXPECT_EQ(BoundTexels(*zoxRender::g_cWhiteTexture.Get()), Solid(16, {255, 255, 255, 255}));

	// The file texture did not re-register: its name now makes a second one.
	zoxTexturePtr second = Manager().LoadTextureFromFile("gfx/restart.tga", RTCM_REPEAT, RTFM_LINEAR);
	EXPECT_NE(second.Get(), file.Get());
	EXPECT_EQ(Manager().FileEntriesOf(file.Get()), 1);
	EXPECT_EQ(Manager().FileEntriesOf(second.Get()), 1);

	// Ending the first leaves the second findable and still reloaded.
	file = nullptr;
	EXPECT_EQ(Manager().FindTexture("GFX/RESTART.TGA"), second.Get());
	EXPECT_EQ(Manager().FileEntriesOf(second.Get()), 1);
	WriteTGA("gfx/restart.tga", 2, 2, Solid(4, kRed));
	VideoRestart();
	EXPECT_EQ(BoundTexels(*second), Solid(4, kRed));
}

}
