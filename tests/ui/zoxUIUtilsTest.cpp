// Menu helpers: the control map's ownership of its tags and the window
// arithmetic against the application window's size.
#include "ui/zoxUIControlMap.h"
#include "ui/zoxUIUtils.h"

#include "ui/toolkit/object.h"

#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

namespace {

struct counted_s {
	static inline int destroyed = 0;
};
struct label_s {};
struct combo_s {};

// A tag that counts its destruction, so ownership shows.
template <typename Widget>
class CountedTag : public zoxUIControlMap::UIRTTI<Widget> {
public:
	~CountedTag() override { ++counted_s::destroyed; }
};

TEST(zoxUIControlMap, FirstNameStaysLaterTagsAreDestroyedAndClearFreesTheRest) {
	counted_s::destroyed = 0;
	ag_object first{};
	ag_object second{};
	{
		zoxUIControlMap map;
		map.AddObject(nullptr, "volume", new CountedTag<label_s>());
		// Objects are left out of the renaming when null; the toolkit's own
		// rename is tested with the toolkit.
		map.AddObject(nullptr, "volume", new CountedTag<combo_s>());
		EXPECT_EQ(counted_s::destroyed, 1) << "the second tag of a name is destroyed at once";
		map.AddObject(&first, "resolution", new CountedTag<combo_s>());
		map.AddObject(&second, "Resolution", new CountedTag<label_s>());
		zoxUIControlMap::UIRTTIBase* tag = nullptr;
		EXPECT_EQ(map.ObjectForName("resolution", &tag), &first);
		EXPECT_STREQ(first.name, "resolution") << "the object takes the name";
		EXPECT_NE(dynamic_cast<zoxUIControlMap::UIRTTI<combo_s>*>(tag), nullptr) << "the tag tells the kind";
		EXPECT_EQ(map.ObjectForName("Resolution", &tag), &second) << "names compare case-sensitively";
		EXPECT_NE(dynamic_cast<zoxUIControlMap::UIRTTI<label_s>*>(tag), nullptr);
		zoxUIControlMap::UIRTTIBase* untouched = tag;
		EXPECT_EQ(map.ObjectForName("missing", &untouched), nullptr);
		EXPECT_EQ(untouched, tag) << "a miss leaves the tag alone";
		map.Clear();
		EXPECT_EQ(counted_s::destroyed, 4);
		EXPECT_EQ(map.Count(), 0u);
		map.AddObject(&first, "again", new CountedTag<label_s>());
	}
	EXPECT_EQ(counted_s::destroyed, 5) << "the destructor frees what is left";
}

class zoxUIUtilsScreen : public ::testing::Test {
protected:
	void SetUp() override {
		previous = zoxPlatform::cApp;
		zoxPlatform::cApp = &app;
	}
	void TearDown() override { zoxPlatform::cApp = previous; }
	void Screen(int w, int h) {
		app.m_iWidth = w;
		app.m_iHeight = h;
	}
	FakePlatformApp app;
	zoxPlatformApp* previous = nullptr;
};

TEST_F(zoxUIUtilsScreen, CentredRectanglesAndFontScale) {
	struct rectCase_s {
		int W, H;
		float fw, fh;
		AG_Rect expected;
	};
	const rectCase_s percents[] = {
		{1920, 1080, 0.5f, 0.5f, {480, 270, 960, 540}},
		{641, 481, 0.5f, 0.5f, {160, 120, 320, 240}}, // sizes truncate, then the halves
		{800, 600, 1.0f, 0.25f, {0, 225, 800, 150}},
	};
	for (const rectCase_s& c : percents) {
		Screen(c.W, c.H);
		const AG_Rect r = zoxUIUtils::GetCenteredRectPercent(c.fw, c.fh);
		EXPECT_EQ((std::vector<int>{r.x, r.y, r.w, r.h}),
			(std::vector<int>{c.expected.x, c.expected.y, c.expected.w, c.expected.h}))
			<< c.W << "x" << c.H;
	}
	Screen(800, 600);
	const AG_Rect big = zoxUIUtils::GetCenteredRect(1000, 100);
	EXPECT_EQ((std::vector<int>{big.x, big.y}), (std::vector<int>{-100, 250})) << "wider than the screen";
	struct fontCase_s {
		int W, H, size, expected;
	};
	const fontCase_s fonts[] = {
		{2048, 1536, 12, 1200},
		{1024, 768, 12, 600},
		{1920, 1080, 10, 703}, // wide screens scale down by 4:3 over the aspect
	};
	for (const fontCase_s& c : fonts) {
		Screen(c.W, c.H);
		EXPECT_EQ(zoxUIUtils::GetFontScale(c.size), c.expected) << c.W << "x" << c.H << " size " << c.size;
	}
}

}
