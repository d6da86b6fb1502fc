// Screenshots, problem reports and the cursor of the engine object, on a real
// window (skipped without a display). Pictures are read back with libpng and
// libjpeg themselves, not the engine's readers.
#include "support/NullRenderState.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "engine/zoxEngineCursor.h"
#include "engine/zoxEngineLocal.h"
#include "core/zoxGameLoop.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderTestFixture.h"
#include "rhi/zoxGLTestFixture.h"
#include "support/FakePlatformApp.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

#include <jpeglib.h>
#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// A decoded picture, tightly packed, with components bytes per pixel. Width, height and components
// stay zero when a file can't be opened or read, so the tests' size checks notice the failure.
struct picture_s {
	int width = 0;
	int height = 0;
	int components = 0;
	std::vector<unsigned char> pixels;
};

// Reads through libpng's simplified interface in two calls: the first parses the header, the
// second decodes into the buffer. The dimensions are copied only after the second succeeds, so a
// failed decode comes back with zero size.
picture_s ReadPNG(const std::string& path) {
	picture_s picture;
	png_image image = {};
	// libpng refuses an image structure whose version isn't set before the first call.
	image.version = PNG_IMAGE_VERSION;
	if (!png_image_begin_read_from_file(&image, path.c_str())) {
		return picture;
	}
	// Must be set between the two calls, because PNG_IMAGE_SIZE is worked out from it and the
	// decoder converts to it. A 10 by 5 picture needs 10 * 5 * 4 = 200 bytes, whatever channels
	// the file itself stores.
	image.format = PNG_FORMAT_RGBA;
	picture.pixels.resize(PNG_IMAGE_SIZE(image));
	// A row stride of 0 asks for rows without padding, which PixelsOff relies on when it walks the
	// buffer as one run of pixels.
	if (!png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr)) {
		picture.pixels.clear();
		return picture;
	}
	picture.width = static_cast<int>(image.width);
	picture.height = static_cast<int>(image.height);
	picture.components = 4;
	return picture;
}

picture_s ReadJPEG(const std::string& path) {
	picture_s picture;
	std::FILE* file = std::fopen(path.c_str(), "rb");
	if (!file) {
		return picture;
	}
	jpeg_decompress_struct info = {};
	jpeg_error_mgr errors = {};
	// The error manager has to be in place before the decompressor is created, since creation
	// already reports through it.
	info.err = jpeg_std_error(&errors);
	jpeg_create_decompress(&info);
	jpeg_stdio_src(&info, file);
	if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) {
		// The output size and component count are settled only once decompression has started, so
		// they are read after this call.
		jpeg_start_decompress(&info);
		picture.width = static_cast<int>(info.output_width);
		picture.height = static_cast<int>(info.output_height);
		picture.components = info.output_components;
		picture.pixels.resize(static_cast<size_t>(picture.width) * picture.height * picture.components);
		while (info.output_scanline < info.output_height) {
			// libjpeg advances output_scanline as rows are read, so the target is recomputed on
			// each pass. In a picture 10 wide with 3 components, scanline 2 starts at byte 2 * 10
			// * 3 = 60.
			JSAMPROW row = picture.pixels.data() + static_cast<size_t>(info.output_scanline) * picture.width *
				picture.components;
			jpeg_read_scanlines(&info, &row, 1);
		}
		jpeg_finish_decompress(&info);
	}
	// Reached whether or not the header was good, so the decompressor's memory and the file are
	// released on both paths.
	jpeg_destroy_decompress(&info);
	std::fclose(file);
	return picture;
}

// How many pixels differ from the colour by more than the tolerance per channel.
int PixelsOff(const picture_s& picture, const std::vector<int>& colour, int tolerance) {
	int off = 0;
	for (size_t i = 0; i + picture.components <= picture.pixels.size(); i += picture.components) {
		for (int c = 0; c < picture.components; ++c) {
			// One channel out of range counts the whole pixel, once. With tolerance 4, {3, 0, 250}
			// against {0, 0, 255} differs by 3, 0 and 5, so the pixel counts as off. The colour
			// needs an entry for each component: four for ReadPNG, three for a colour JPEG.
			if (std::abs(picture.pixels[i + c] - colour[c]) > tolerance) {
				off += 1;
				break;
			}
		}
	}
	return off;
}

// The game as a problem report sees it: a line of information and a frame.
class ReportGame final : public zoxGameLoop {
public:
	void Init() override {}
	void Start() override {}
	void Stop() override {}
	void Draw() override {
		draws += 1;
		// Through the frame's commands, as the game draws: from a game thread
		// they run a pass later on the main thread.
		zoxRender::cCommands->AddCommand([r = colour[0], g = colour[1], b = colour[2], a = colour[3]] {
			// The colour was copied when the command was recorded, so a test may change it for the
			// next frame while this command still waits to run.
			zoxRHI::cState->SetClearColor(r, g, b, a);
			zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_ALL);
		});
	}
	void Tick() override {}
	// A fixed line, so that the report's text file can be compared whole.
	void PrintInfo(std::FILE* file) override { std::fputs("bugitgo 1.000000 2.000000 3.000000 4 0.5 0.25 0\n", file); }
	bool ProcessInput(inputEvent_s*) override { return false; }

	// Lets a test show that asking for a report draws no frame by itself.
	int draws = 0;
	float colour[4] = {0.0f, 1.0f, 0.0f, 1.0f};
};


// Puts its own engine and game behind the global pointers, so that console commands and drawing
// reach them, and starts each test with a data folder holding nothing but "progs". The previous
// pointers come back in TearDown.
class EngineScreenshotTest : public GLTest {
protected:
	static void TearDownTestSuite() {
		GLTest::TearDownTestSuite();
		// The window and its context are gone; the renderer's static resources,
		// destroyed after the context object at exit, must not ask it anything.
		zoxRHI::cCtx = nullptr;
	}

	void SetUp() override {
		GLTest::SetUp();
		// A skip in the base class leaves the globals untouched. TearDown makes the same test, or
		// it would overwrite them with the null pointers saved here by default.
		if (IsSkipped()) {
			return;
		}
		m_previousEngine = zox::cEngine;
		m_previousGame = zox::cGame;
		zox::cEngine = &engine;
		zox::cGame = &game;
		// Screenshots take the next free number, so a file left by an earlier test would shift the
		// names expected here.
		for (const auto& entry : std::filesystem::directory_iterator(s_dataFolder)) {
			if (entry.path().filename() != "progs") {
				std::filesystem::remove_all(entry.path());
			}
		}
	}
	void TearDown() override {
		if (!IsSkipped()) {
			zox::cEngine = m_previousEngine;
			zox::cGame = m_previousGame;
		}
		// The screenshot test switches this variable between cases, and the tests after it expect
		// PNG names such as shot000.png.
		cl_saveScreenshotsAsJPEG.Force(cl_saveScreenshotsAsJPEG.GetDefault());
	}

	// Paints the window directly through the render state, without the game or the command list.
	static void Clear(float r, float g, float b) {
		zoxRHI::cState->SetClearColor(r, g, b, 1.0f);
		zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_ALL);
	}
	// Lists what a test left in the data folder, passing over "progs" as SetUp does. The names are
	// sorted because directory order is unspecified.
	static std::vector<std::string> Files() {
		std::vector<std::string> names;
		for (const auto& entry : std::filesystem::directory_iterator(s_dataFolder)) {
			if (entry.path().filename() != "progs") {
				names.push_back(entry.path().filename().string());
			}
		}
		std::sort(names.begin(), names.end());
		return names;
	}

	zoxEngineLocal engine;
	ReportGame game;

private:
	zoxEngine* m_previousEngine = nullptr;
	zoxGameLoop* m_previousGame = nullptr;
};

TEST_F(EngineScreenshotTest, ScreenshotsHoldTheWindowsPixelsUnderTheNextFreeNumber) {
	struct case_s {
		bool jpeg;
		std::vector<int> colour;   // 0-255, as cleared
		const char* expectedFile;
	};
	// The cases build on each other, because the files stay in the folder. The last PNG gets 002
	// although four pictures exist by then: only the two PNGs before it count.
	const case_s cases[] = {
		{false, {255, 0, 0, 255}, "shot000.png"},
		{false, {51, 102, 204, 255}, "shot001.png"},
		{true, {0, 0, 255}, "shot000.jpg"},   // JPEG numbers count apart from PNG
		{true, {255, 255, 0}, "shot001.jpg"},
		{false, {0, 255, 0, 255}, "shot002.png"},
	};
	for (const case_s& c : cases) {
		cl_saveScreenshotsAsJPEG.Set(c.jpeg ? "1" : "0");
		// The frame the game draws; alpha cleared to 0 must still come out opaque.
		game.colour[0] = c.colour[0] / 255.0f;
		// Dividing by 255 gives values that an 8-bit channel stores exactly: 102 becomes 0.4 and
		// is read back as 102. That is why PNG pixels can be compared with no tolerance.
		game.colour[1] = c.colour[1] / 255.0f;
		game.colour[2] = c.colour[2] / 255.0f;
		game.colour[3] = 0.0f;
		// The message is compared whole below, so output from the case before has to go first.
		app().printed.clear();
		zox::cCommands->Execute("screenshot");
		const std::filesystem::path path = s_dataFolder / c.expectedFile;
		EXPECT_FALSE(std::filesystem::exists(path)) << "taken when the next frame is finished";
		engine.DrawFrame();
		ASSERT_TRUE(std::filesystem::exists(path)) << c.expectedFile;
		EXPECT_EQ(app().printed, "Saved Screenshot " + path.string() + "\n");
		const picture_s picture = c.jpeg ? ReadJPEG(path.string()) : ReadPNG(path.string());
		EXPECT_EQ(picture.width, WIDTH) << c.expectedFile;
		EXPECT_EQ(picture.height, HEIGHT) << c.expectedFile;
		EXPECT_EQ(picture.components, c.jpeg ? 3 : 4) << c.expectedFile;
		// A flat colour survives JPEG within a few levels.
		EXPECT_EQ(PixelsOff(picture, c.colour, c.jpeg ? 4 : 0), 0) << c.expectedFile;
	}
}

TEST_F(EngineScreenshotTest, AShotAskedForWhileTheFrameBeforeWaitsToRunShowsTheFrameDrawnAfterTheAsk) {
	// Frames recorded on a game thread and run a pass later on the main
	// thread, as the engine runs them: a line said in the game's ticks asks
	// while the frame drawn before those ticks has still to run.
	zoxPlatform::cThread->SetCurrentThreadAsMainThread();
	FakeGameThread gameThread;
	zoxRenderCommandList list;
	// Restores the previous command list even when an ASSERT leaves the test early. Declared after
	// the list, it is destroyed first, so the global pointer never refers to a destroyed list.
	struct installed_s {
		explicit installed_s(zoxRenderCommandList* list) : previous(zoxRender::cCommands) { zoxRender::cCommands = list; }
		~installed_s() { zoxRender::cCommands = previous; }
		zoxRenderCommandList* previous;
	} installed(&list);
	list.SetGameThreadQuery(&gameThread);
	zox::cCvars->Get("r_gameThreadRenderCommands")->Set("1");
	list.Init();
	const auto drawOnTheGameThread = [&](float red, float green) {
		game.colour[0] = red;
		game.colour[1] = green;
		game.colour[2] = 0.0f;
		game.colour[3] = 1.0f;
		std::thread thread([&] {
			gameThread.Enter();
			engine.DrawFrame();
			gameThread.Leave();
		});
		// Joined at once, so recording has finished before the test swaps or runs the list, and
		// the order of steps below is the same on every run.
		thread.join();
	};
	// The red frame is recorded and swapped, ready to run, before the ask. The green one is
	// recorded after it. The first Process runs red and must save nothing; the second Swap and
	// Process run green, which must be the picture saved.
	drawOnTheGameThread(1.0f, 0.0f);
	list.Swap();
	engine.ScreenShot();
	drawOnTheGameThread(0.0f, 1.0f);
	const std::filesystem::path path = s_dataFolder / "shot000.png";
	list.Process();
	EXPECT_FALSE(std::filesystem::exists(path)) << "the red frame was drawn before the ask";
	list.Swap();
	list.Process();
	ASSERT_TRUE(std::filesystem::exists(path)) << "the green frame was drawn after it";
	EXPECT_EQ(PixelsOff(ReadPNG(path.string()), {0, 255, 0, 255}, 0), 0);
}

TEST_F(EngineScreenshotTest, ProblemReportWritesTheGamesInformationNowAndThePictureOfTheNextScene) {
	// Asked for before any frame, as from a start-up script: the window holds
	// nothing worth a picture yet.
	Clear(1.0f, 0.0f, 0.0f);
	// The quotes keep the three words together as one argument, and the title becomes the name of
	// both files.
	zox::cCommands->Execute("bugit \"three word title\"");
	const std::filesystem::path text = s_dataFolder / "three word title.txt";
	const std::filesystem::path jpeg = s_dataFolder / "three word title.jpg";
	EXPECT_EQ(ReadFileText(text), "bugitgo 1.000000 2.000000 3.000000 4 0.5 0.25 0\n");
	EXPECT_NE(app().printed.find("Wrote " + text.string() + "\n"), std::string::npos) << app().printed;
	EXPECT_FALSE(std::filesystem::exists(jpeg)) << "the picture waits for the next frame";
	EXPECT_EQ(game.draws, 0);

	// The window was cleared to red before the request and the game clears to green, so a green
	// picture can only come from this frame.
	engine.DrawFrame();
	const picture_s picture = ReadJPEG(jpeg.string());
	EXPECT_EQ(picture.width, WIDTH);
	EXPECT_EQ(picture.height, HEIGHT);
	EXPECT_EQ(PixelsOff(picture, {0, 255, 0}, 4), 0) << "the picture shows the game's frame";

	// Removed so that a second picture, if one were taken, would show up as a new file.
	std::filesystem::remove(jpeg);
	engine.DrawFrame();
	EXPECT_FALSE(std::filesystem::exists(jpeg)) << "one request, one picture";
}

TEST_F(EngineScreenshotTest, ProblemReportRefusesTitlesThatLeaveTheBaseFolder) {
	// Separators of either kind are refused, and so are two dots in a row, even inside a name such
	// as "a..b" that would stay in the folder.
	const char* titles[] = {"../escape", "sub/report", "back\\slash", "a..b", ".."};
	for (const char* title : titles) {
		app().printed.clear();
		engine.DoBugReport(zoxStr(title));
		EXPECT_TRUE(Files().empty()) << title;
		EXPECT_EQ(app().printed, "zoxEngineLocal::DoBugReport: \"" + std::string(title) + "\" is not a plain file name\n");
	}
	// "../escape" would land beside the data folder, where Files() doesn't look.
	EXPECT_FALSE(std::filesystem::exists(s_dataFolder.parent_path() / "escape.txt"));
	EXPECT_EQ(game.draws, 0);
}

TEST_F(EngineScreenshotTest, AWriteThatCannotBeMadeSaysWhichFileAndWhyAndWritesNothing) {
	// A folder where the file belongs: no file can take its place.
	struct case_s {
		const char* command;
		const char* blocked;
		const char* writer;
	};
	// Each case blocks a different writer. "bugit blocked" fails on its text, so no picture may
	// follow. "bugit picture" gets its text written and fails only when the frame is drawn.
	const case_s cases[] = {
		{"screenshot", "shot000.png", "zoxEngineLocal::WriteScreenShot"},
		{"bugit blocked", "blocked.txt", "zoxEngineLocal::DoBugReport"},
		{"bugit picture", "picture.jpg", "zoxEngineLocal::CaptureRequestedReportPicture"},
	};
	for (const case_s& c : cases) {
		const std::filesystem::path blocked = s_dataFolder / c.blocked;
		std::filesystem::create_directory(blocked);
		app().printed.clear();
		zox::cCommands->Execute(c.command);
		// Screenshots and report pictures are written when a frame is finished, so their errors
		// appear only after this call.
		engine.DrawFrame();
		// Searched for rather than compared whole, because a report whose text succeeded prints a
		// line about that as well.
		EXPECT_NE(app().printed.find(std::string(c.writer) + ": Unable to write " + blocked.string() +
					  " (Is a directory)\n"),
			std::string::npos)
			<< c.command << " said:\n" << app().printed;
		EXPECT_EQ(app().printed.find("Saved Screenshot"), std::string::npos) << c.command;
		EXPECT_TRUE(std::filesystem::is_directory(blocked)) << c.command;
		std::filesystem::remove_all(blocked);
	}
	EXPECT_FALSE(std::filesystem::exists(s_dataFolder / "blocked.jpg")) << "no picture for a report without its text";
}

// A texture that reports when it is destroyed.
class CursorTexture final : public zoxRHI2DTexture {
public:
	// The flag must outlive the texture, since the destructor writes through the pointer. Tests
	// read the flag because a destroyed texture can't be asked anything.
	explicit CursorTexture(bool* destroyed, int width = 16, int height = 24) : m_pDestroyed(destroyed) {
		m_iWidth = width;
		m_iHeight = height;
	}
	~CursorTexture() override { *m_pDestroyed = true; }
	void UpdateRect(const unsigned char*, int, int, int, int) override {}
	void CopyRenderTarget(zoxRHIRenderTarget*, int, int, int) override {}

private:
	bool* m_pDestroyed;
};

// Needs no window: the cursor's texture, hot spot and visibility are plain state of the engine
// object.
class EngineCursorTest : public ::testing::Test {
protected:
	zoxEngineLocal engine;
};

TEST_F(EngineCursorTest, SetCursorHoldsOneReferenceToTheTextureItShows) {
	bool firstGone = false;
	bool secondGone = false;
	// The test takes no reference of its own, so the engine's is the only one and the texture is
	// destroyed as soon as the engine lets go.
	auto* first = new CursorTexture(&firstGone);
	auto* second = new CursorTexture(&secondGone);

	engine.SetCursor(first, 3, 4);
	EXPECT_EQ(engine.m_pCursorTexture.Get(), first);
	EXPECT_EQ(first->GetRefCount(), 1);
	EXPECT_EQ(engine.m_iCursorOffsetX, 3);
	EXPECT_EQ(engine.m_iCursorOffsetY, 4);

	engine.SetCursor(first, 5, 6);
	EXPECT_EQ(first->GetRefCount(), 1) << "the same texture only moves the hot spot";
	EXPECT_EQ(engine.m_iCursorOffsetX, 5);
	EXPECT_EQ(engine.m_iCursorOffsetY, 6);

	engine.SetCursor(second, 1, 2);
	EXPECT_TRUE(firstGone) << "the replaced texture's last reference went";
	EXPECT_EQ(second->GetRefCount(), 1);

	// A null texture releases the one shown, yet the hot spot is still taken over.
	engine.SetCursor(nullptr, 7, 8);
	EXPECT_TRUE(secondGone);
	EXPECT_EQ(engine.m_pCursorTexture.Get(), nullptr);
	EXPECT_EQ(engine.m_iCursorOffsetX, 7);
}

TEST_F(EngineCursorTest, RestartsBringThePictureBackWithHotSpotZero) {
	bool gone = false;
	auto* uiTexture = new CursorTexture(&gone);
	engine.SetCursor(uiTexture, 9, 10);
	engine.OnRestart();
	EXPECT_TRUE(gone) << "the texture goes with the device";
	EXPECT_EQ(engine.m_pCursorTexture.Get(), nullptr);
	EXPECT_EQ(engine.m_iCursorOffsetX, 9) << "the hot spot waits for the restart to end";

	engine.OnPostRestart();
	EXPECT_EQ(engine.m_pCursorTexture.Get(), g_pCursorPic.GetRHITexture());
	EXPECT_EQ(engine.m_iCursorOffsetX, 0);
	EXPECT_EQ(engine.m_iCursorOffsetY, 0);

	engine.m_bShowCursor = false;
	// Sets a hot spot other than zero, so that the checks below can tell InitCursor, which keeps
	// it, from OnPostRestart, which resets it.
	engine.SetCursor(nullptr, 2, 3);
	engine.InitCursor();
	EXPECT_TRUE(engine.m_bShowCursor);
	EXPECT_EQ(engine.m_pCursorTexture.Get(), g_pCursorPic.GetRHITexture());
	EXPECT_EQ(engine.m_iCursorOffsetX, 2) << "InitCursor leaves the hot spot";
}

// Records what the cursor asks of the device.
class CursorState final : public NullRenderState {
public:
	void SetBlend(bool on) override { blend = on; }
	void SetBlendFormula(rhiSrcBlend_t s, rhiDstBlend_t d, rhiSrcBlend_t as, rhiDstBlend_t ad) override {
		formula = {s, d, as, ad};
	}
	void SetActiveTexture(int unit) override { activeUnit = unit; }
	void BindTexture(zoxRHITexture* texture) override { bound.push_back(texture); }

	bool blend = false;
	std::vector<int> formula;
	// Starts at a value no unit has, so that finding 0 later proves the cursor selected unit 0
	// itself.
	int activeUnit = -1;
	std::vector<zoxRHITexture*> bound;
};

// An input device whose controller answer the test chooses. It also records the slot asked for,
// which starts at 0 so that an expected -1 can't be there by default.
class CursorInput final : public zoxPlatformInput {
public:
	void PollInput() override {}
	bool JoystickActive(int32_t slot) override {
		asked = slot;
		return controller;
	}
	bool controller = false;
	int32_t asked = 0;
};

TEST_F(EngineCursorTest, TheCursorIsDrawnOnlyWhenShownWithATextureAndNoController) {
	struct case_s {
		const char* what;
		bool shown;
		bool controller;
		bool texture;
		bool drawn;
	};
	const case_s cases[] = {
		{"shown", true, false, true, true},
		{"hidden", false, false, true, false},
		{"a controller is active", true, true, true, false},
		{"no texture", true, false, false, false},
	};
	zoxRHIState* previousState = zoxRHI::cState;
	zoxRHIShaderManager* previousShaders = zoxRHI::cShaders;
	zoxPlatformInput* previousInput = zoxPlatform::cInput;
	// Without a renderer there is no render-view block to set the projection
	// in: that is reported and skipped, and the rest of the drawing goes on.
	ScopedFakePlatformApp fakeApp;
	fakeApp.app.nextAnswer = 1;   // "Continue"
	for (const case_s& c : cases) {
		CursorState state;
		CursorInput input;
		input.controller = c.controller;
		zoxRHI::cState = &state;
		zoxRHI::cShaders = nullptr;
		zoxPlatform::cInput = &input;
		bool gone = false;
		auto* texture = new CursorTexture(&gone);
		engine.SetCursor(c.texture ? texture : nullptr, 0, 0);
		// In this case the engine was given null and never took the texture, so the test has to
		// delete it.
		if (!c.texture) {
			delete texture;
		}
		engine.m_bShowCursor = c.shown;
		engine.DrawCursor();
		// Binding a texture is taken as the sign that the cursor was drawn.
		EXPECT_EQ(!state.bound.empty(), c.drawn) << c.what;
		if (c.drawn) {
			EXPECT_EQ(state.bound.back(), texture) << c.what;
			EXPECT_TRUE(state.blend);
			EXPECT_EQ(state.formula, (std::vector<int>{RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO}));
			EXPECT_EQ(state.activeUnit, 0);
		}
		// Checked only for a shown cursor; for a hidden one the test doesn't require that the
		// controller is asked about at all.
		if (c.shown) {
			EXPECT_EQ(input.asked, -1) << c.what << ": any controller counts";
		}
		// Lets the engine drop the texture while the flag is still in scope, because its
		// destructor writes there.
		engine.SetCursor(nullptr, 0, 0);
	}
	zoxRHI::cState = previousState;
	zoxRHI::cShaders = previousShaders;
	zoxPlatform::cInput = previousInput;
}

}
