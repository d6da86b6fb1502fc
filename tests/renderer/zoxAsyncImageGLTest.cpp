// Asynchronous images on the real OpenGL device (under Xvfb): what reaches
// the window while a picture loads, once it has loaded, when it cannot be
// read, and for the profile pictures whose bytes the layer above hands over.
#include "support/FileEnvironment.h"
#include "zoxRendererGLFixture.h"

#include "core/zoxEngine.h"
#include "math/zoxColor.h"
#include "renderer/zoxAsyncImage.h"
#include "renderer/zoxImage.h"
#include "renderer/zoxRenderUtils.h"
#include "rhi/zoxRHIState.h"
#include "support/ScriptedPlatformThread.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

::testing::Environment* const s_asyncImageGLEnvironment = AddFileEnvironment(__FILE__, new RendererGLEnvironment());

// Side of the square the tests draw into and read back. The readback buffers hold 128 * 128 * 4 =
// 65536 bytes, so this has to match the size of the fixture's window.
constexpr int kWindow = 128;
// The two colours must differ, since one centre pixel decides whether the icon or the picture was
// drawn. Both are opaque because DrawAndLook answers with alpha 255.
const rgba_t kIconColour = {255, 0, 255, 255};
const rgba_t kPictureColour = {0, 200, 0, 255};

// The bytes as the online service hands a picture over: a buffer of its own.
void HandOverCopy(zoxAsyncSocialProfileImage& image, const std::vector<unsigned char>& bytes) {
	// Nothing here frees the copy: the shared pointer built from it takes it over, so the caller's
	// vector may change or die after the call.
	unsigned char* copy = new unsigned char[bytes.size()];
	std::memcpy(copy, bytes.data(), bytes.size());
	image.HandOver(zoxSharedPtr<unsigned char>::FromArray(copy), static_cast<uint32_t>(bytes.size()));
}

// Writes a square of one colour, creating the directory first. A failed ASSERT returns from this
// helper alone, so SetUp carries on with the failure recorded.
void WritePNG(const std::filesystem::path& path, int size, rgba_t colour) {
	zoxImage image(size, size, TCM_RGBA);
	// Fills the pixels as one unbroken run of four-byte texels, which matches the picture as long
	// as its rows carry no padding. The sizes used are 64 and 8.
	for (int i = 0; i < size * size; ++i) {
		std::memcpy(image.Data() + i * 4, colour.data(), 4);
	}
	std::filesystem::create_directories(path.parent_path());
	std::FILE* file = std::fopen(path.string().c_str(), "wb");
	ASSERT_NE(file, nullptr);
	image.WritePNG(file);
	std::fclose(file);
}

// Each test starts with both picture files on disk, an empty record of created threads and game
// tick 0. The thread service has to be in place before the first draw, because that draw starts
// the load.
class AsyncImageGL : public RendererGLTest {
protected:
	void SetUp() override {
		RendererGLTest::SetUp();
		// A skip inside the base SetUp returns from the base alone, so it has to be asked about
		// here before anything touches the device.
		if (IsSkipped()) {
			return;
		}
		WritePNG(RendererGLEnvironment::base / "gfx" / "loading.png", 64, kIconColour);
		WritePNG(RendererGLEnvironment::base / "gfx" / "picture.png", 8, kPictureColour);
		g_pLoadingPic.OnRHIInit();
		m_pThreads = std::make_unique<ScriptedPlatformThread>();
		// The tick sets the icon's angle, so a value left by an earlier test would turn the icon.
		RendererGLEnvironment::engine.m_iGameTick = 0;
	}
	void TearDown() override {
		if (!IsSkipped()) {
			// A load thread hands its picture over before it lets go of the
			// thread service: the service goes only once every one has returned.
			m_pThreads.reset();
			// Blending is put back to off so that the state left by these draws does not reach the
			// next test.
			zoxRHI::cState->SetBlend(false);
		}
		RendererGLTest::TearDown();
	}

	// Clears the window, draws the image over (32, 32)-(96, 96) and answers
	// the window's centre.
	static rgba_t DrawAndLook(zoxAsyncImage& image) {
		zoxRHI::cState->ResetViewPort();
		zoxRHI::cState->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		zoxRHI::cState->ClearBuffer(7);
		// One unit is one pixel with this projection, so the 64 x 64 image drawn at 32 covers the
		// centre of the window.
		zoxRenderUtils::SetOrtho(0.0f, 0.0f, static_cast<float>(kWindow), static_cast<float>(kWindow));
		image.DrawToScreen(32.0f, 32.0f, 64.0f, 64.0f, zoxColor::white);
		std::vector<unsigned char> pixels(size_t(kWindow) * kWindow * 4);
		void* data = pixels.data();
		zoxRHI::cState->ReadPixelsFromFrameBuffer(&data);
		// Row 64, column 64: (64 * 128 + 64) * 4 = byte 33024.
		const unsigned char* centre = &pixels[(size_t(kWindow / 2) * kWindow + kWindow / 2) * 4];
		// The window's own alpha is not the picture's concern.
		return {centre[0], centre[1], centre[2], 255};
	}

	// Draws until the texture is made (the load thread has finished).
	static rgba_t DrawUntilTextureMade(zoxAsyncImage& image) {
		// Bounds the wait on a load that does not finish. Running out of time is no failure here:
		// the callers assert TextureAvailable() themselves.
		const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
		rgba_t seen{};
		while (!image.TextureAvailable() && std::chrono::steady_clock::now() < deadline) {
			seen = DrawAndLook(image);
		}
		// The last colour seen comes from the call during which the texture appeared. If the
		// texture was there from the start, no draw happens and the answer is all zeros.
		return seen;
	}

	int Loads() const {
		// Counts by thread name, so threads created under other names do not disturb the figure.
		// It counts loads started, whether or not they have finished.
		const std::vector<std::string> names = m_pThreads->CreatedNames();
		return static_cast<int>(std::count(names.begin(), names.end(), "async_anonymous"));
	}

	static std::string Text(const rgba_t& p) {
		return "(" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ", " + std::to_string(p[2]) + ")";
	}

	// Counts the load threads started, and outlives each of them.
	std::unique_ptr<ScriptedPlatformThread> m_pThreads;
};

TEST_F(AsyncImageGL, FileImageShowsTheIconWhileLoadingThenThePicture) {
	zoxSharedPtr<zoxAsyncImage> image;
	zoxAsyncImage::CreateFileImage("gfx/picture.png", image);
	ASSERT_TRUE(image.IsValid());
	EXPECT_FALSE(image->TextureAvailable());
	EXPECT_EQ(DrawAndLook(*image), kIconColour) << "the first call draws the loading icon";
	EXPECT_EQ(Loads(), 1) << "and starts one load";
	// The loop tests for the texture before each draw, so the colour kept belongs to the very call
	// that made it.
	const rgba_t creating = DrawUntilTextureMade(*image);
	ASSERT_TRUE(image->TextureAvailable()) << "the load never finished";
	EXPECT_EQ(creating, kIconColour) << "the call that makes the texture still draws the icon";
	EXPECT_TRUE(image->IsValid());
	EXPECT_EQ(DrawAndLook(*image), kPictureColour) << "the next call draws the picture";
	EXPECT_EQ(DrawAndLook(*image), kPictureColour);
	EXPECT_EQ(Loads(), 1) << "later calls never load again";
}

TEST_F(AsyncImageGL, FileThatCannotBeReadShowsTheFallbackChequerboard) {
	zoxSharedPtr<zoxAsyncImage> image;
	zoxAsyncImage::CreateFileImage("gfx/missing.png", image);
	DrawUntilTextureMade(*image);
	ASSERT_TRUE(image->TextureAvailable());
	const rgba_t shown = DrawAndLook(*image);
	// Either square of the chequerboard may lie under the centre pixel, so one texel of each is
	// fetched and a match with either will do. Alpha is left out, as DrawAndLook replaces it.
	uint8_t cyan[4];
	uint8_t white[4];
	zoxDefaultTexture::Texel(0, 0, cyan);
	zoxDefaultTexture::Texel(zoxDefaultTexture::QUADRANT, 0, white);
	const bool chequer = (shown[0] == cyan[0] && shown[1] == cyan[1] && shown[2] == cyan[2]) ||
		(shown[0] == white[0] && shown[1] == white[1] && shown[2] == white[2]);
	EXPECT_TRUE(chequer) << "shows " << Text(shown);
	EXPECT_NE(shown, kIconColour);
}

TEST_F(AsyncImageGL, DestroyingAnImageWhileItLoadsWaitsForTheLoad) {
	for (int i = 0; i < 8; ++i) {
		zoxSharedPtr<zoxAsyncImage> image;
		zoxAsyncImage::CreateFileImage("gfx/picture.png", image);
		// The load starts with the first draw, not with creation. Without this call there would be
		// no load under way to wait for.
		DrawAndLook(*image);
		// Replacing the image releases the old one with its load under way.
		zoxAsyncImage::CreateFileImage("gfx/picture.png", image);
		EXPECT_FALSE(image->TextureAvailable());
	}
	// Sixteen images are created, but just the first of each pair is drawn, which gives eight
	// loads.
	EXPECT_EQ(Loads(), 8);
}

TEST_F(AsyncImageGL, LoadingIconTurnsAQuarterRadianPerGameTick) {
	struct tickCase_s {
		int32_t tick;
		float angle;
	};
	// The angle is tick * 0.25, so tick 4 gives 1 radian and a negative tick turns the other way.
	const tickCase_s cases[] = {{0, 0.0f}, {1, 0.25f}, {4, 1.0f}, {-2, -0.5f}};
	for (const tickCase_s& c : cases) {
		float corners[4][2];
		// The centre is (10 + 100 / 2, 20 + 60 / 2) = (60, 50). The corners lie 32 from it along
		// each axis whatever the rectangle's size.
		zoxAsyncImage::LoadingIconCorners(10.0f, 20.0f, 100.0f, 60.0f, c.tick, corners);
		// Corner 1 starts at (32, -32) from the centre (60, 50).
		const float x = 32.0f * std::cos(c.angle) + 32.0f * std::sin(c.angle);
		// Plain rotation of (32, -32). At tick 4 the corner moves to about (44.2, 9.6) from the
		// centre.
		const float y = 32.0f * std::sin(c.angle) - 32.0f * std::cos(c.angle);
		EXPECT_NEAR(corners[1][0], 60.0f + x, 1e-4f) << "tick " << c.tick;
		EXPECT_NEAR(corners[1][1], 50.0f + y, 1e-4f) << "tick " << c.tick;
		EXPECT_NEAR(corners[0][0] + corners[3][0], 120.0f, 1e-4f) << "opposite corners about the centre";
	}
	// Drawn: the icon's corner region changes with the tick, and not without it.
	// A picture too short for its sides: the icon stays.
	zoxSharedPtr<zoxAsyncImage> image(new zoxAsyncSocialProfileImage(0));
	// A 2 x 2 picture needs 2 + 2 * 2 * 4 = 18 bytes and gets 6, so no texture replaces the icon
	// however often it is drawn.
	HandOverCopy(static_cast<zoxAsyncSocialProfileImage&>(*image), {2, 2, 0, 0, 0, 255});
	auto cornerPixel = [&] {
		zoxRHI::cState->ResetViewPort();
		zoxRHI::cState->ClearBuffer(7);
		zoxRenderUtils::SetOrtho(0.0f, 0.0f, static_cast<float>(kWindow), static_cast<float>(kWindow));
		image->DrawToScreen(32.0f, 32.0f, 64.0f, 64.0f, zoxColor::white);
		std::vector<unsigned char> pixels(size_t(kWindow) * kWindow * 4);
		void* data = pixels.data();
		zoxRHI::cState->ReadPixelsFromFrameBuffer(&data);
		// Near the unturned icon's corner, outside the turned one.
		return pixels[(size_t(kWindow / 2 + 30) * kWindow + kWindow / 2 + 30) * 4];
	};
	RendererGLEnvironment::engine.m_iGameTick = 0;
	const unsigned char still = cornerPixel();
	EXPECT_EQ(cornerPixel(), still) << "no tick, no turn";
	// Three ticks are 0.75 radians. The sampled point (30, 30) from the centre then lies 30 * (cos
	// 0.75 + sin 0.75), about 42, along one of the icon's own axes, beyond its half side of 32.
	RendererGLEnvironment::engine.m_iGameTick = 3;
	EXPECT_NE(cornerPixel(), still) << "three ticks turn the corner away";
	RendererGLEnvironment::engine.m_iGameTick = 0;
}

TEST_F(AsyncImageGL, ProfileImagesShowWhatIsHandedOver) {
	enum answer_e { NONE, DECLINED, BYTES, DECLINED_THEN_BYTES };
	struct profileCase_s {
		const char* name;
		answer_e answer;
		std::vector<unsigned char> bytes;
		rgba_t shown;
		bool valid;
		bool texture;
	};
	// Width and height take one byte each, followed by four bytes per pixel: 18 bytes for this
	// picture.
	std::vector<unsigned char> good = {2, 2};
	for (int i = 0; i < 4; ++i) {
		good.insert(good.end(), {0, 200, 0, 255});
	}
	// 17 bytes, one short of what the header promises.
	std::vector<unsigned char> truncated(good.begin(), good.end() - 1);
	const rgba_t black = {0, 0, 0, 255};
	const profileCase_s cases[] = {
		{"no answer yet", NONE, {}, kIconColour, true, false},
		{"no picture", DECLINED, {}, black, false, false},
		{"a 2 x 2 picture", BYTES, good, kPictureColour, true, true},
		{"a picture after a refusal", DECLINED_THEN_BYTES, good, kPictureColour, true, true},
		{"width 0", BYTES, {0, 2, 1, 2, 3, 4}, kIconColour, true, false},
		{"height 255", BYTES, {1, 255, 1, 2, 3, 4}, kIconColour, true, false},
		{"pixels missing", BYTES, truncated, kIconColour, true, false},
	};
	for (const profileCase_s& c : cases) {
		zoxAsyncSocialProfileImage image(3);
		if (c.answer == DECLINED || c.answer == DECLINED_THEN_BYTES) {
			// The refusal comes before the bytes, so the combined case shows that a later
			// hand-over makes a declined image valid again.
			image.Decline();
		}
		if (c.answer == DECLINED_THEN_BYTES) {
			EXPECT_EQ(DrawAndLook(image), black) << c.name << ": a declined picture draws nothing";
			EXPECT_FALSE(image.IsValid()) << c.name;
		}
		if (c.answer == BYTES || c.answer == DECLINED_THEN_BYTES) {
			HandOverCopy(image, c.bytes);
		}
		// A refusal alone leaves Requested() false; handed-over bytes set it even when they cannot
		// be read as a picture.
		EXPECT_EQ(image.Requested(), c.answer == BYTES || c.answer == DECLINED_THEN_BYTES) << c.name;
		// Unlike a file image, a profile picture must show on the first draw after its bytes
		// arrive.
		EXPECT_EQ(DrawAndLook(image), c.shown) << c.name;
		EXPECT_EQ(DrawAndLook(image), c.shown) << c.name << ", second call";
		EXPECT_EQ(image.IsValid(), c.valid) << c.name;
		EXPECT_EQ(image.TextureAvailable(), c.texture) << c.name;
		if (c.texture) {
			// The number given to the constructor, 3, appears in the texture's name padded to two
			// digits.
			EXPECT_STREQ(image.Texture()->GetName().c_str(), "_USERPROFILEIMAGE_03") << c.name;
		}
	}
}

}
