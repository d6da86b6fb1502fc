/*
 * Shows the splash picture in a real SDL window and reads its pixels back, then tries a folder
 * without a picture and one whose picture is broken. The fixture makes a fresh temporary folder
 * for each test and removes it afterwards; a test that needs a picture writes it before calling
 * Show. The last test leaves that folder aside and drives the shared service object, which looks
 * beside the test program.
 */
#include "platform/sdl/zoxPlatformSplashSDL.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// A resource folder holding splash/splash.bmp: red on the left half, blue on
// the right. Needs a display (the tests run under Xvfb).
class SplashTest : public testing::Test {
protected:
	static constexpr int kWidth = 64;
	static constexpr int kHeight = 48;

	void SetUp() override {
		if (!std::getenv("DISPLAY")) {
			GTEST_SKIP() << "no display: run under xvfb-run";
		}
		// mkdtemp replaces the six X characters in place, so pattern holds the real folder name
		// afterwards. The slash added below lets paths be built by plain concatenation.
		std::string pattern = (fs::temp_directory_path() / "zoxsplashXXXXXX").string();
		ASSERT_NE(mkdtemp(pattern.data()), nullptr);
		m_folder = pattern + "/";
		ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
	}
	void TearDown() override {
		// TearDown also runs after a skipped SetUp, when no folder was made and m_folder is still
		// empty.
		if (!m_folder.empty()) {
			fs::remove_all(m_folder);
		}
		// SDL's video stays up for the rest of the program, as it does in the
		// game: quitting it unloads the display libraries, whose allocations
		// the leak checker then reports as lost.
	}

	void WritePicture() const {
		fs::create_directories(m_folder + "splash");
		SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGB888);
		ASSERT_NE(picture, nullptr);
		// The halves meet at x = 32: red fills columns 0 to 31, blue 32 to 63.
		SDL_Rect left = {0, 0, kWidth / 2, kHeight};
		SDL_Rect right = {kWidth / 2, 0, kWidth / 2, kHeight};
		SDL_FillRect(picture, &left, SDL_MapRGB(picture->format, 255, 0, 0));
		SDL_FillRect(picture, &right, SDL_MapRGB(picture->format, 0, 0, 255));
		ASSERT_EQ(SDL_SaveBMP(picture, (m_folder + "splash/splash.bmp").c_str()), 0) << SDL_GetError();
		SDL_FreeSurface(picture);
	}

	// Reads through the surface's own pitch and pixel format, because the window's surface need
	// not share the layout of the picture that was written. The pitch counts bytes, which may
	// exceed width times pixel size.
	static SDL_Color PixelAt(SDL_Surface* surface, int x, int y) {
		SDL_LockSurface(surface);
		const uint8_t* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
		uint32_t pixel = 0;
		std::memcpy(&pixel, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
		SDL_UnlockSurface(surface);
		SDL_Color colour{};
		SDL_GetRGB(pixel, surface->format, &colour.r, &colour.g, &colour.b);
		return colour;
	}

	std::string m_folder;
};

TEST_F(SplashTest, ShowsThePictureInABorderlessWindowOfItsSizeUntilHidden) {
	WritePicture();
	zoxPlatformSplashSDL splash(m_folder.c_str());
	EXPECT_FALSE(splash.IsVisible());
	splash.Show();
	ASSERT_TRUE(splash.IsVisible()) << SDL_GetError();

	SDL_Window* window = splash.Window();
	int width = 0;
	int height = 0;
	SDL_GetWindowSize(window, &width, &height);
	EXPECT_EQ(width, kWidth);
	EXPECT_EQ(height, kHeight);
	const uint32_t flags = SDL_GetWindowFlags(window);
	EXPECT_TRUE(flags & SDL_WINDOW_BORDERLESS);
	EXPECT_TRUE(flags & SDL_WINDOW_SHOWN);
	EXPECT_STREQ(SDL_GetWindowTitle(window), "");

	// The surface belongs to the window, so its pixels have to be read before Hide.
	SDL_Surface* surface = SDL_GetWindowSurface(window);
	ASSERT_NE(surface, nullptr);
	// Samples x = 5 and x = 59, well inside each half, so the exact place of the colour border
	// doesn't matter.
	const SDL_Color left = PixelAt(surface, 5, kHeight / 2);
	const SDL_Color right = PixelAt(surface, kWidth - 5, kHeight / 2);
	EXPECT_EQ(left.r, 255);
	EXPECT_EQ(left.b, 0);
	EXPECT_EQ(right.r, 0);
	EXPECT_EQ(right.b, 255);

	splash.Show();
	EXPECT_EQ(splash.Window(), window) << "a second Show keeps the one window";

	splash.Hide();
	EXPECT_FALSE(splash.IsVisible());
	EXPECT_EQ(splash.Window(), nullptr);
	// A second Hide finds no window and has to change nothing.
	splash.Hide();
	EXPECT_FALSE(splash.IsVisible());
}

TEST_F(SplashTest, MissingPictureShowsNothing) {
	zoxPlatformSplashSDL splash(m_folder.c_str());
	splash.Show();
	EXPECT_FALSE(splash.IsVisible());
	splash.Hide();
}

TEST_F(SplashTest, PictureThatIsNotABitmapShowsNothing) {
	fs::create_directories(m_folder + "splash");
	FILE* file = std::fopen((m_folder + "splash/splash.bmp").c_str(), "wb");
	ASSERT_NE(file, nullptr);
	// The text begins with BM as a real bitmap does, so it is what follows the signature that has
	// to be refused.
	std::fputs("BM this is not a bitmap", file);
	std::fclose(file);
	zoxPlatformSplashSDL splash(m_folder.c_str());
	splash.Show();
	EXPECT_FALSE(splash.IsVisible());
}

TEST_F(SplashTest, ServiceLooksInTheProgramsResourceFolder) {
	// The service's own object reads SDL's base path: the test program's folder,
	// which holds no splash picture.
	char* basePath = SDL_GetBasePath();
	ASSERT_NE(basePath, nullptr);
	const bool present = fs::exists(std::string(basePath) + "splash/splash.bmp");
	// SDL hands the path string over to the caller, who has to free it with SDL_free once the
	// lookup is done.
	SDL_free(basePath);
	zoxPlatform::cSplash->Show();
	EXPECT_EQ(zoxPlatform::cSplash->IsVisible(), present);
	zoxPlatform::cSplash->Hide();
	EXPECT_FALSE(zoxPlatform::cSplash->IsVisible());
}

}
