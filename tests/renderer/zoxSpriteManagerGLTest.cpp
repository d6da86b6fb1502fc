// Sprite sheets: the description reader on its own (statements in file
// order, mistakes with their line), which file a name reads, and on the real
// OpenGL device (under Xvfb; skipped without a display) sheets loaded by name
// through the texture manager, a frame drawn from its sheet and the pack's
// own clock digits drawn segment by segment.
#include "support/FileEnvironment.h"
#include "renderer/zoxSpriteManager.h"

#include "renderer/zoxRender.h"
#include "renderer/zoxRenderScreen.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxSpriteSheetText.h"
#include "renderer/zoxTextureManager.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "zoxRendererGLFixture.h"
#include "support/TestFiles.h"
#include "zoxRendererGLShot.h"

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int SPRITE_MANAGER_GL_WINDOW_SIZE = 256;

::testing::Environment* const s_spriteManagerGLEnvironment =
	AddFileEnvironment(__FILE__, new RendererGLEnvironment(&GLTestWindowOfSize<SPRITE_MANAGER_GL_WINDOW_SIZE, SPRITE_MANAGER_GL_WINDOW_SIZE>));

const rgba_t kSpriteManagerGLYellow = {255, 255, 0, 255};

// ---------------------------------------------------------------------------
// The reader and the file names, without a device

TEST(SpriteSheetText, KeepsStatementsInFileOrderAndSkipsEverythingElse) {
	const char text[] =
		"// a sheet\n"
		"sprite 9 1 2 3 4\n"
		"texture \"gfx/a.tga\" stray 12 words ;\n"
		"sprite 3 64 32 16 16 /* note */ sprite -1 0 0 99999999999 2\n"
		"Texture \"ignored: keywords are matched exactly\"\n"
		"texture \"gfx/b.tga\"\n";
	zoxArray<spriteSheetStatement_s> statements;
	spriteSheetParseError_s error;
	ASSERT_TRUE(zoxSpriteSheetText::Parse("test_sprite.txt", text, sizeof(text) - 1, statements, error))
		<< error.message.c_str();
	struct expected_s {
		spriteSheetStatement_s::kind_e kind;
		const char* texture;
		int32_t index, x, y, width, height;
	};
	const expected_s expected[] = {
		{spriteSheetStatement_s::SPRITE, "", 9, 1, 2, 3, 4},
		{spriteSheetStatement_s::TEXTURE, "gfx/a.tga", 0, 0, 0, 0, 0},
		{spriteSheetStatement_s::SPRITE, "", 3, 64, 32, 16, 16},
		{spriteSheetStatement_s::SPRITE, "", -1, 0, 0, INT32_MAX, 2},
		{spriteSheetStatement_s::TEXTURE, "gfx/b.tga", 0, 0, 0, 0, 0},
	};
	ASSERT_EQ(statements.Length(), sizeof(expected) / sizeof(expected[0]));
	for (uint32_t i = 0; i < statements.Length(); ++i) {
		const spriteSheetStatement_s& got = statements[i];
		EXPECT_EQ(got.kind, expected[i].kind) << "statement " << i;
		EXPECT_STREQ(got.texture.c_str(), expected[i].texture) << "statement " << i;
		if (got.kind == spriteSheetStatement_s::SPRITE) {
			EXPECT_EQ(got.index, expected[i].index) << "statement " << i;
			EXPECT_EQ(got.x, expected[i].x) << "statement " << i;
			EXPECT_EQ(got.y, expected[i].y) << "statement " << i;
			EXPECT_EQ(got.width, expected[i].width) << "statement " << i;
			EXPECT_EQ(got.height, expected[i].height) << "statement " << i;
		}
	}
}

TEST(SpriteSheetText, MistakesAreReportedWithTheirLine) {
	struct mistake_s {
		const char* text;
		const char* message;
		int32_t line;
	};
	const mistake_s cases[] = {
		{"texture \"a.tga\"\nsprite 0 1 two 3 4\n", "two is not a number", 2},
		{"\n\ntexture gfx\n", "gfx", 3},
		{"texture \"open\n", "not terminated", 1},
		{"sprite 0 1 2", "is not a number", 1},
	};
	for (const mistake_s& c : cases) {
		zoxArray<spriteSheetStatement_s> statements;
		spriteSheetParseError_s error;
		EXPECT_FALSE(zoxSpriteSheetText::Parse("bad_sprite.txt", c.text, std::strlen(c.text), statements, error))
			<< c.text;
		EXPECT_NE(std::string(error.message.c_str()).find(c.message), std::string::npos)
			<< c.text << " gave \"" << error.message.c_str() << "\"";
		EXPECT_EQ(error.line, c.line) << c.text;
	}
}

TEST(SpriteManager, ChoosesTheDescriptionFileFromTheName) {
	struct nameCase_s {
		const char* name;
		const char* file;
	};
	const nameCase_s cases[] = {
		{"sprites/NUM2", "sprites/NUM2_sprite.txt"},
		{"sprites/NUM2_sprite.txt", "sprites/NUM2_sprite.txt"},
		{"sprites/flare_sprite.dat", "sprites/flare_sprite.dat"},
		{"NUM2_sprite.txt", "NUM2_sprite.txt"},
		{"thermo", "thermo_sprite.txt"},
		// Only the part after the first "sprites/" is looked at.
		{"my_sprite.files/sprites/NUM2", "my_sprite.files/sprites/NUM2_sprite.txt"},
		{"sprites/a/sprites/b_sprite.txt", "sprites/a/sprites/b_sprite.txt"},
	};
	for (const nameCase_s& c : cases) {
		EXPECT_STREQ(zoxSpriteManager::FileNameFor(c.name).c_str(), c.file) << c.name;
	}
}

TEST(SpriteManager, RectanglesAreMeasuredOverTheTexture) {
	spriteSheetStatement_s statement;
	statement.kind = spriteSheetStatement_s::SPRITE;
	statement.index = 3;
	statement.x = 64;
	statement.y = 32;
	statement.width = 16;
	statement.height = 16;
	const spriteInfo_t info = zoxSpriteManager::MakeSpriteInfo(statement, 256, 128);
	EXPECT_EQ(info.index, 3);
	EXPECT_FLOAT_EQ(info.uLeft, 0.25f);
	EXPECT_FLOAT_EQ(info.uRight, 0.3125f);
	EXPECT_FLOAT_EQ(info.vTop, 0.25f);
	EXPECT_FLOAT_EQ(info.vBottom, 0.375f);

	// A far edge past 2^31 is measured, not wrapped round to a negative one.
	statement.x = INT32_MAX;
	statement.width = INT32_MAX;
	EXPECT_GT(zoxSpriteManager::MakeSpriteInfo(statement, 256, 128).uRight, 0.0f);
}

// ---------------------------------------------------------------------------
// On the device

class SpriteManagerGL : public RendererGLDrawingTest {
protected:
	// Every test loads its sheets afresh; the state is reset again behind
	// the sheets' textures going.
	void PrepareDrawing() override {
		zoxRender::cSpriteManager->Shutdown();
		ResetRendererGLState();
		ClearToBlack();
	}

	void TearDown() override { zoxRender::cSpriteManager->Shutdown(); }

	static void WriteText(const std::string& name, const std::string& text) {
		WriteFileText(RendererGLEnvironment::base / name, text);
	}

	static rgba_t At(int x, int y) { return ReadPixelTopDown(x, y, SPRITE_MANAGER_GL_WINDOW_SIZE); }

	static std::string Text(const rgba_t& p) { return PixelText(p); }

	// A frame of a sheet as the HUD draws one: the sheet's texture bound, the
	// frame's rectangle at its own size with its texture coordinates.
	static void DrawFrame(const sprite_s& sheet, uint32_t frame, float x, float y, float scale,
		const zoxColor& colour) {
		const spriteInfo_t& info = sheet.sprites[frame];
		sheet.texture->Bind();
		zoxRender::cScreen->DrawQuad(x, static_cast<float>(info.width) * scale, y,
			static_cast<float>(info.height) * scale, info.uLeft, info.uRight, info.vTop, info.vBottom, colour);
	}
};

TEST_F(SpriteManagerGL, LoadsASheetOnceByNameWithItsRectangles) {
	WriteTGA("gfx/sheet.tga", 256, 128, Solid(256 * 128, kRed));
	std::string text = "sprite 7 0 0 8 8 // before the texture: ignored\ntexture \"gfx/sheet.tga\"\n";
	text += "sprite 3 64 32 16 16\n";
	// Past the list's first block of 64.
	for (int i = 0; i < 70; ++i) {
		text += "sprite " + std::to_string(100 + i) + " " + std::to_string(i) + " 0 1 1\n";
	}
	WriteText("sprites/sheet_sprite.txt", text);

	zoxSharedPtr<sprite_s> sheet = zoxRender::cSpriteManager->Get("sprites/sheet");
	ASSERT_TRUE(sheet.IsValid());
	ASSERT_TRUE(sheet->texture.IsValid());
	EXPECT_EQ(sheet->texture->GetTextureWidth(), 256);
	EXPECT_EQ(sheet->texture->GetClampMode(), RTCM_CLAMP_TO_EDGE);
	ASSERT_EQ(sheet->sprites.Length(), 71u) << "the line before the texture is dropped, the other 71 kept";
	EXPECT_EQ(sheet->sprites[0].index, 3);
	EXPECT_FLOAT_EQ(sheet->sprites[0].uLeft, 0.25f);
	EXPECT_FLOAT_EQ(sheet->sprites[0].vBottom, 0.375f);
	for (uint32_t i = 1; i < 71; ++i) {
		EXPECT_EQ(sheet->sprites[i].index, static_cast<int32_t>(100 + i - 1)) << "entry " << i << " in file order";
	}

	// Changed on disk: the sheet is not read again.
	WriteText("sprites/sheet_sprite.txt", "texture \"gfx/sheet.tga\"\n");
	zoxSharedPtr<sprite_s> again = zoxRender::cSpriteManager->Get("sprites/sheet");
	EXPECT_EQ(again.Get(), sheet.Get());
	EXPECT_EQ(again->sprites.Length(), 71u);

	// The full file name is another name, read as it stands.
	zoxSharedPtr<sprite_s> byFile = zoxRender::cSpriteManager->Get("sprites/sheet_sprite.txt");
	ASSERT_TRUE(byFile.IsValid());
	EXPECT_NE(byFile.Get(), sheet.Get());
	EXPECT_EQ(byFile->sprites.Length(), 0u);
	EXPECT_TRUE(byFile->texture.IsValid());
	EXPECT_EQ(zoxRender::cSpriteManager->Count(), 2u);

	// The renderer's shutdown lets every sheet go, textures included.
	zoxRender::Delegate.Exec(zoxRenderEvents::OnShutdown);
	EXPECT_EQ(zoxRender::cSpriteManager->Count(), 0u);
	EXPECT_EQ(zoxRender::cSpriteManager->Load(), 0.0f);
}

TEST_F(SpriteManagerGL, MissingSheetAnswersNothingThenAnEmptySheet) {
	EXPECT_FALSE(zoxRender::cSpriteManager->Get("sprites/nothing").IsValid());
	// Appearing later changes nothing: the name keeps its empty sheet.
	WriteTGA("gfx/late.tga", 8, 8, Solid(64, kRed));
	WriteText("sprites/nothing_sprite.txt", "texture \"gfx/late.tga\"\nsprite 0 0 0 8 8\n");
	zoxSharedPtr<sprite_s> later = zoxRender::cSpriteManager->Get("sprites/nothing");
	ASSERT_TRUE(later.IsValid());
	EXPECT_FALSE(later->texture.IsValid());
	EXPECT_EQ(later->sprites.Length(), 0u);
}

TEST_F(SpriteManagerGL, FrameIsDrawnFromItsRectangleOfTheSheet) {
	// Four 16 x 16 frames side by side: red, green, blue, yellow.
	std::vector<rgba_t> pixels;
	for (int row = 0; row < 16; ++row) {
		for (int column = 0; column < 64; ++column) {
			const rgba_t colours[4] = {kRed, kGreen, kBlue, kSpriteManagerGLYellow};
			pixels.push_back(colours[column / 16]);
		}
	}
	WriteTGA("gfx/frames.tga", 64, 16, pixels);
	WriteText("sprites/frames_sprite.txt",
		"texture \"gfx/frames.tga\"\nsprite 0 0 0 16 16\nsprite 1 16 0 16 16\nsprite 2 32 0 16 16\nsprite 3 48 0 16 16\n");
	zoxSharedPtr<sprite_s> sheet = zoxRender::cSpriteManager->Get("sprites/frames");
	ASSERT_TRUE(sheet.IsValid());
	ASSERT_EQ(sheet->sprites.Length(), 4u);

	zoxRenderUtils::SetOrtho(0, 0, SPRITE_MANAGER_GL_WINDOW_SIZE, SPRITE_MANAGER_GL_WINDOW_SIZE);
	struct frameCase_s {
		uint32_t frame;
		rgba_t colour;
	};
	const frameCase_s cases[] = {{2, kBlue}, {1, kGreen}, {3, kSpriteManagerGLYellow}, {0, kRed}};
	for (const frameCase_s& c : cases) {
		zoxRHI::cState->ClearBuffer(zoxRHIState::BUFFER_COLOR);
		// Twice the frame's size at (40, 60): 32 x 32 of one colour; a
		// neighbouring frame's colour at the edges would mean the rectangle
		// reached outside its frame.
		DrawFrame(*sheet, c.frame, 40, 60, 2.0f, zoxColor::white);
		const int probes[][2] = {{41, 61}, {70, 61}, {41, 90}, {70, 90}, {56, 76}};
		for (const auto& probe : probes) {
			EXPECT_EQ(Text(At(probe[0], probe[1])), Text(c.colour))
				<< "frame " << c.frame << " at (" << probe[0] << ", " << probe[1] << ")";
		}
		EXPECT_EQ(Text(At(38, 76)), Text(kBlack)) << "left of frame " << c.frame;
		EXPECT_EQ(Text(At(73, 76)), Text(kBlack)) << "right of frame " << c.frame;
		EXPECT_EQ(Text(At(56, 93)), Text(kBlack)) << "below frame " << c.frame;
	}
}

TEST_F(SpriteManagerGL, PackClockSegmentsDrawAnEight) {
	// The pack's own sheet as the build drew it.
	const std::filesystem::path generated = std::filesystem::path(ZOX_GENERATED_DIR) / "gfx/sprites/NUM2.png";
	const std::filesystem::path description = std::filesystem::path(ZOX_DATA_DIR) / "sprites/NUM2_sprite.txt";
	ASSERT_TRUE(std::filesystem::exists(generated)) << generated;
	std::filesystem::create_directories(RendererGLEnvironment::base / "gfx/sprites");
	std::filesystem::create_directories(RendererGLEnvironment::base / "sprites");
	std::filesystem::copy_file(generated, RendererGLEnvironment::base / "gfx/sprites/NUM2.png",
		std::filesystem::copy_options::overwrite_existing);
	std::filesystem::copy_file(description, RendererGLEnvironment::base / "sprites/NUM2_sprite.txt",
		std::filesystem::copy_options::overwrite_existing);
	zoxSharedPtr<sprite_s> sheet = zoxRender::cSpriteManager->Get("sprites/NUM2");
	ASSERT_TRUE(sheet.IsValid());
	ASSERT_EQ(sheet->sprites.Length(), 8u);

	// The clock's segment layout: offset in the digit and frame.
	struct segment_s {
		float x, y;
		uint32_t frame;
	};
	const segment_s segments[7] = {
		{2, 0, 0}, {18, 2, 1}, {0, 2, 4}, {2, 19, 6}, {18, 23, 2}, {0, 23, 5}, {2, 39, 3},
	};
	constexpr float SCALE = 4.0f;
	constexpr float LEFT = 80.0f, TOP = 40.0f;
	zoxRenderUtils::SetOrtho(0, 0, SPRITE_MANAGER_GL_WINDOW_SIZE, SPRITE_MANAGER_GL_WINDOW_SIZE);
	zoxRHI::cState->SetBlend(true);
	// Additive, as the clock draws; the window keeps its alpha.
	zoxRHI::cState->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE, RSB_ZERO, RDB_ONE);
	for (const segment_s& segment : segments) {
		DrawFrame(*sheet, segment.frame, LEFT + segment.x * SCALE, TOP + segment.y * SCALE, SCALE, zoxColor::green);
	}
	zoxRHI::cState->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
	zoxRHI::cState->SetBlend(false);
	SaveTestShot("sprite-clock-eight");

	// Each segment lit at its middle; the two holes of the 8 and the space
	// beside it dark.
	for (const segment_s& segment : segments) {
		const spriteInfo_t& info = sheet->sprites[segment.frame];
		const int x = static_cast<int>(LEFT + (segment.x + info.width * 0.5f) * SCALE);
		const int y = static_cast<int>(TOP + (segment.y + info.height * 0.5f) * SCALE);
		EXPECT_EQ(Text(At(x, y)), Text(kGreen)) << "segment of frame " << segment.frame << " at (" << x << ", " << y
												 << ")";
	}
	const int dark[][2] = {{static_cast<int>(LEFT + 10 * SCALE), static_cast<int>(TOP + 10 * SCALE)},
		{static_cast<int>(LEFT + 10 * SCALE), static_cast<int>(TOP + 31 * SCALE)},
		{static_cast<int>(LEFT + 30 * SCALE), static_cast<int>(TOP + 20 * SCALE)}};
	for (const auto& point : dark) {
		EXPECT_EQ(Text(At(point[0], point[1])), Text(kBlack)) << "(" << point[0] << ", " << point[1] << ")";
	}
}

}
