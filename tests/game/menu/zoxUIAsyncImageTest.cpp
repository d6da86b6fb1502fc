// The menus' background-loaded picture and online profile picture on the
// toolkit's recording driver, their images replaced by ones that record
// what they are asked to draw: the size asked for at two window heights,
// empty allocations refused, a picture whose file never loads drawn in the
// requested proportions (the image itself shows the loading icon), and a
// profile picture of a user without one drawing nothing.
#include "ui/zoxUIWidgetClassesFixture.h"

#include "game/menu/widgets/zoxUIAsyncImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An image that never loads and keeps every drawing it is asked for.
class RecordingImage : public zoxAsyncImage {
public:
	explicit RecordingImage(bool valid) : m_bValid(valid) {}
	bool TextureAvailable() const override { return false; }
	bool IsValid() const override { return m_bValid; }
	void DrawToScreen(float x, float y, float width, float height, const zoxColor& colour) override {
		draws.push_back({x, y, width, height});
		tint = colour;
	}
	struct draw_s {
		float x, y, w, h;
		bool operator==(const draw_s&) const = default;
	};
	std::vector<draw_s> draws;
	zoxColor tint;

private:
	bool m_bValid;
};

// The profile images the widget asks for while a test runs.
RecordingImage* s_lastProfile = nullptr;
int s_lastUser = -1;
bool s_profileValid = false;
void RecordingProfileSource(int32_t user, zoxSharedPtr<zoxAsyncImage>& out) {
	s_lastProfile = new RecordingImage(s_profileValid);
	s_lastUser = user;
	out = zoxSharedPtr<zoxAsyncImage>(s_lastProfile);
}

class zoxUIAsyncImageTest
	: public zoxuitest::WidgetClassesTest<&agZoxAsyncImageClass, &agZoxSocialProfileImageClass> {
protected:
	void SetUp() override {
		WidgetClassesTest::SetUp();
		AG_ZoxSocialProfileImageSetSource(RecordingProfileSource);
	}
	void TearDown() override {
		AG_ZoxSocialProfileImageSetSource(nullptr);
		WidgetClassesTest::TearDown();
	}
};

TEST_F(zoxUIAsyncImageTest, AsksForTheRequestedSizeScaledByTheWindowHeightPlusPadding) {
	struct size_s {
		int windowHeight;
		float scale;
		int w, h;
	};
	const size_s sizes[] = {
		{1080, 1.0f, 64 + 4, 32 + 4},
		{540, 1.0f, 32 + 4, 16 + 4},
		{1080, 0.5f, 32 + 4, 16 + 4},
		{0, 1.0f, 4, 4}, // no window yet: the padding alone
	};
	ag_box* column = OpenWindow();
	AG_ZoxAsyncImage* image = AG_ZoxAsyncImageNew(column, "gfx/missing.png", 64, 32, 1.0f, zoxColor::white);
	for (const size_s& s : sizes) {
		app.app.m_iHeight = s.windowHeight;
		image->scale = s.scale;
		const ag_size_req r = Request(image);
		EXPECT_EQ(r.w, s.w) << s.windowHeight << " high at scale " << s.scale;
		EXPECT_EQ(r.h, s.h) << s.windowHeight << " high at scale " << s.scale;
	}
	EXPECT_EQ(Allocate(image, 0, 20), -1);
	EXPECT_EQ(Allocate(image, 20, 0), -1);
	EXPECT_EQ(Allocate(image, 20, 20), 0);
}

TEST_F(zoxUIAsyncImageTest, APictureThatNeverLoadsKeepsTheRequestedProportions) {
	struct shape_s {
		int requestedW, requestedH;
		float drawnH;
	};
	// The widget is 104 wide: 100 after the left padding, height width / aspect.
	const shape_s shapes[] = {
		{64, 32, 52.0f},
		{32, 64, 208.0f},
		{0, 0, 104.0f}, // no size asked: square, not a division by nothing
	};
	for (const shape_s& shape : shapes) {
		ag_box* column = OpenWindow(10, 20, 104, 300);
		const zoxColor tint(200, 100, 50, 255);
		AG_ZoxAsyncImage* image =
			AG_ZoxAsyncImageNew(column, "gfx/missing.png", shape.requestedW, shape.requestedH, 1.0f, tint);
		RecordingImage* recording = new RecordingImage(true);
		image->image = zoxSharedPtr<zoxAsyncImage>(recording);
		image->wid.flags |= AG_WIDGET_HFILL;
		ShowWindow();
		Draw();
		ASSERT_EQ(recording->draws.size(), 1u) << shape.requestedW << "x" << shape.requestedH;
		EXPECT_EQ(recording->draws[0], (RecordingImage::draw_s{14.0f, 24.0f, 100.0f, shape.drawnH}))
			<< shape.requestedW << "x" << shape.requestedH << ": " << recording->draws[0].h;
		EXPECT_EQ(recording->tint.g, 100) << "in the widget's colour";
		AG_WindowDetach(win);
		Advance();
	}
}

TEST_F(zoxUIAsyncImageTest, AProfilePictureDrawsOnlyWhileItsImageIsValid) {
	for (const bool valid : {false, true}) {
		s_profileValid = valid;
		ag_box* column = OpenWindow(0, 0, 104, 300);
		AG_ZoxSocialProfileImage* picture = AG_ZoxSocialProfileImageNew(column, 2, 64, 64, 1.0f, zoxColor::white);
		picture->wid.flags |= AG_WIDGET_HFILL;
		EXPECT_EQ(s_lastUser, 2) << "the picture of the local user asked for";
		ShowWindow();
		Draw();
		EXPECT_EQ(s_lastProfile->draws.size(), valid ? 1u : 0u) << (valid ? "valid" : "no picture: nothing drawn");
		AG_WindowDetach(win);
		Advance();
	}
}

}
