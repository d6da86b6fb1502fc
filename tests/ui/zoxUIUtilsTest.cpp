// Menu helpers: the control map's ownership of its tags, the window
// arithmetic against the application window's size, and on the toolkit (run
// on the recording driver) the window placement, the resources read from the
// archives and the hot-key text of popup menus.
#include "ui/zoxUIControlMap.h"
#include "ui/zoxUIUtils.h"

#include "ui/toolkit/agDriverRecorder.h"
#include "ui/toolkit/object.h"

#include "support/FakePlatformApp.h"
#include "support/MemoryPakFiles.h"

#include <gtest/gtest.h>

namespace {

struct counted_s {
	// One counter serves every CountedTag, whatever its widget type, so a test has to reset it
	// first.
	static inline int destroyed = 0;
};
// These two are empty because only their types matter: they let a tag of one kind be told from a
// tag of another.
struct label_s {};
struct combo_s {};

// A tag that counts its destruction, so ownership shows.
template <typename Widget>
class CountedTag : public zoxUIControlMap::UIRTTI<Widget> {
public:
	// The map holds its tags through a base pointer, so this count also shows that deleting
	// through the base reaches the derived destructor.
	~CountedTag() override { ++counted_s::destroyed; }
};

TEST(zoxUIControlMap, FirstNameStaysLaterTagsAreDestroyedAndClearFreesTheRest) {
	counted_s::destroyed = 0;
	// Both objects stand outside the inner block and so outlive the map, which keeps plain
	// pointers to them. The map owns the tags but not the objects.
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
		// It starts with a valid tag instead of null, so that a lookup which cleared its output on
		// a miss would be noticed.
		zoxUIControlMap::UIRTTIBase* untouched = tag;
		EXPECT_EQ(map.ObjectForName("missing", &untouched), nullptr);
		EXPECT_EQ(untouched, tag) << "a miss leaves the tag alone";
		map.Clear();
		// The refused duplicate was the first; the tags of "volume", "resolution" and "Resolution"
		// make it four.
		EXPECT_EQ(counted_s::destroyed, 4);
		EXPECT_EQ(map.Count(), 0u);
		// Adding after Clear shows that the map can be used again, and leaves one tag for the
		// destructor to free.
		map.AddObject(&first, "again", new CountedTag<label_s>());
	}
	EXPECT_EQ(counted_s::destroyed, 5) << "the destructor frees what is left";
}

class zoxUIUtilsScreen : public ::testing::Test {
protected:
	void SetUp() override {
		// The application pointer is global, so the previous one is kept and put back in TearDown;
		// otherwise later tests would follow a pointer to a destroyed fixture.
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
	// Position and size are x, y, w, h. For 641 x 481 at one half, the size is cut to 320 x 240
	// first, and the position then comes from (641 - 320) / 2 = 160 and (481 - 240) / 2 = 120.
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
	// The position is not clamped: (800 - 1000) / 2 is -100, so an oversized rectangle sticks out
	// equally on both sides.
	const AG_Rect big = zoxUIUtils::GetCenteredRect(1000, 100);
	EXPECT_EQ((std::vector<int>{big.x, big.y}), (std::vector<int>{-100, 250})) << "wider than the screen";
	struct fontCase_s {
		int W, H;
		float size;
		int expected;
	};
	// The result is a percentage of the size at 2048 x 1536. For 1920 x 1080 the width gives
	// 0.9375 and the aspect correction 0.75, together about 0.703, so size 10 becomes 703. The cut
	// to a whole number comes last: 0.34133 gives 34.133 and then 34.
	const fontCase_s fonts[] = {
		{2048, 1536, 12, 1200},
		{1024, 768, 12, 600},
		{1920, 1080, 10, 703}, // wide screens scale down by 4:3 over the aspect
		{2048, 1536, 0.34133f, 34}, // the menus' size: a fraction is not cut to 0 first
		{1024, 768, 0.34133f, 17},
		{1920, 1080, 0.34133f, 23},
		{2048, 1536, 0.005f, 0}, // below a pixel
	};
	for (const fontCase_s& c : fonts) {
		Screen(c.W, c.H);
		EXPECT_EQ(zoxUIUtils::GetFontScale(c.size), c.expected) << c.W << "x" << c.H << " size " << c.size;
	}
}


// The toolkit on the recording driver, the application window as large as
// its display, and archives held in memory.
class zoxUIUtilsToolkit : public agtest::RecorderTest {
protected:
	void SetUp() override {
		// The base has to run first, because it sets up the driver whose size is read next.
		agtest::RecorderTest::SetUp();
		app.m_iWidth = static_cast<int>(drv->w);
		app.m_iHeight = static_cast<int>(drv->h);
	}
	void TearDown() override {
		// Sheets loaded into the default one would outlive the test.
		zoxUIUtils::LoadStyleSheet(nullptr, nullptr);
		agtest::RecorderTest::TearDown();
	}
	// A bare window, as the menus make theirs: no title, no borders.
	static ag_window* BareWindow() { return AG_WindowNew(AG_WINDOW_PLAIN | AG_WINDOW_NOBACKGROUND); }
	static std::vector<int> Geometry(const ag_window* win) {
		return {win->wid.x, win->wid.y, win->wid.w, win->wid.h};
	}
	// Declared before the reference below, which is bound to its member; members are initialised
	// in this order.
	ScopedFakePlatformApp scopedApp;
	FakePlatformApp& app = scopedApp.app;
	MemoryPakFiles files;
};

TEST_F(zoxUIUtilsToolkit, FitHeightCentresOnTheLowestWidgetUnderTheFirstChild) {
	struct fitCase_s {
		const char* what;
		float fw;
		int minimumWidth;
		int blockHeight; // 0: the first child holds only boxes
		bool secondChild; // a taller widget beside the first child, not visited
		int expectedW, expectedContent;
	};
	// The block sits in two boxes of padding 4 each, so it ends at 8 + h.
	const fitCase_s cases[] = {
		{"only boxes", 0.5f, 0, 0, false, 320, 0},
		{"a block under the box", 0.5f, 0, 30, false, 320, 38},
		{"minimum width wins", 0.25f, 400, 30, false, 400, 38},
		{"minimum width below the fraction", 0.5f, 100, 30, false, 320, 38},
		{"other direct children are not measured", 0.5f, 0, 30, true, 320, 38},
	};
	for (const fitCase_s& c : cases) {
		ag_window* win = BareWindow();
		ag_box* box = AG_BoxNewVert(win, 0);
		ag_box* inner = AG_BoxNewVert(box, 0);
		if (c.blockHeight > 0) {
			agtest::BlockNew(inner, 40, c.blockHeight);
		}
		if (c.secondChild) {
			// At 300 this block is far taller than the first child's content, so measuring it
			// would change the height plainly.
			agtest::BlockNew(win, 40, 300);
		}
		zoxUIUtils::SetCenteredWindowPercentAndFitHeight(win, c.fw, c.minimumWidth);
		// The window asks for its content plus 8, and the toolkit raises that to the window's
		// minimum when it is smaller. The vertical position is worked out from the height before
		// it is raised: with only boxes, the top is (480 - 0 - 8) / 2 = 236.
		const int wantH = c.expectedContent + 8 < win->minH ? win->minH : c.expectedContent + 8;
		EXPECT_EQ(Geometry(win),
			(std::vector<int>{(640 - c.expectedW) / 2, (480 - c.expectedContent - 8) / 2, c.expectedW, wantH}))
			<< c.what;
		AG_ObjectDestroy(win);
	}
}

TEST_F(zoxUIUtilsToolkit, ResizeToMaxOfTakesTheWiderOfPercentAndText) {
	int tw = 0;
	int th = 0;
	AG_TextSize("Do you really want to quit?", &tw, &th);
	// Guards the last case below, where the text must be wider than 1 percent of the screen, about
	// 6 pixels.
	ASSERT_GT(tw, 40);
	struct resizeCase_s {
		const char* what;
		float percent, aspect;
		const char* text;
		int padding;
		int expectedW;
	};
	// The percentage runs to 100 here, unlike the fractions that the centring helpers take. The
	// aspect is height over width, so a width of 320 at 0.5 gives a height of 160. The padding is
	// added once to the text's width, not once per side.
	const resizeCase_s cases[] = {
		{"percent of the screen", 50.0f, 0.5f, nullptr, 0, 320},
		{"text narrower than the percent", 50.0f, 0.25f, "Do you really want to quit?", 10, 320},
		{"text wider than the percent", 1.0f, 0.5f, "Do you really want to quit?", 20, tw + 20},
	};
	for (const resizeCase_s& c : cases) {
		ag_window* win = BareWindow();
		zoxUIUtils::ResizeWindowToMaxOf(win, c.percent, c.aspect, c.text, c.padding);
		const int h = static_cast<int>(c.expectedW * c.aspect);
		EXPECT_EQ(Geometry(win), (std::vector<int>{(640 - c.expectedW) / 2, (480 - h) / 2, c.expectedW, h})) << c.what;
		AG_ObjectDestroy(win);
	}
}

TEST_F(zoxUIUtilsToolkit, RepositionKeepsWindowsInsideTheMarginsLeftAndTopWinning) {
	ASSERT_EQ(drv->xMargin, 32);
	ASSERT_EQ(drv->yMargin, 32);
	struct placeCase_s {
		const char* what;
		int x, y, w, h;
		int expectedX, expectedY;
	};
	// With margins of 32, a 200 x 100 window may start no further than 408 across and 348 down,
	// and the fourth row sits exactly there. The 620 wide one can't meet both margins: the right
	// one would put it at -12, so the left one is applied last and gives 32.
	const placeCase_s cases[] = {
		{"inside", 100, 100, 200, 100, 100, 100},
		{"past the right and bottom", 500, 400, 200, 100, 640 - 32 - 200, 480 - 32 - 100},
		{"past the left and top", 10, 5, 200, 100, 32, 32},
		{"just fitting on the right", 408, 348, 200, 100, 408, 348},
		{"larger than the area", 0, 0, 620, 470, 32, 32},
	};
	for (const placeCase_s& c : cases) {
		ag_window* win = BareWindow();
		// Writing the geometry straight into the widget skips the toolkit's own placement, so a
		// case can start outside the margins.
		win->wid.x = c.x;
		win->wid.y = c.y;
		win->wid.w = c.w;
		win->wid.h = c.h;
		// Cleared beforehand, so that finding it set afterwards proves the call asked for a new
		// layout.
		win->wid.flags &= ~AG_WIDGET_UPDATE_WINDOW;
		zoxUIUtils::RepositionWithinScreenLimits(win);
		EXPECT_EQ(Geometry(win), (std::vector<int>{c.expectedX, c.expectedY, c.w, c.h})) << c.what;
		EXPECT_TRUE(win->wid.flags & AG_WIDGET_UPDATE_WINDOW) << c.what << ": the window is laid out again";
		AG_ObjectDestroy(win);
	}
}

// A 24-bit bottom-up BMP of w x h whose pixel (x, y) is colour(x, y).
template <typename Colour>
std::string Bmp24(int w, int h, Colour colour) {
	// Rows of a BMP are padded to a multiple of 4 bytes: 3 pixels take 9 bytes, stored as 12.
	const int rowBytes = (w * 3 + 3) & ~3;
	// The pixels start after 54 bytes of headers, 14 for the file and 40 for the picture. A 3 x 2
	// picture is 54 + 2 * 12 = 78 bytes long.
	const uint32_t fileSize = 54 + static_cast<uint32_t>(rowBytes * h);
	std::string b(fileSize, '\0');
	// Writes the number lowest byte first, as the format wants, whatever the byte order of the
	// machine running the test. The fields not written stay zero from the string's construction.
	auto put32 = [&](size_t at, uint32_t v) {
		for (int i = 0; i < 4; ++i) {
			b[at + i] = static_cast<char>(v >> (8 * i));
		}
	};
	b[0] = 'B';
	b[1] = 'M';
	put32(2, fileSize);
	put32(10, 54);
	put32(14, 40);
	put32(18, static_cast<uint32_t>(w));
	put32(22, static_cast<uint32_t>(h));
	b[26] = 1;
	b[28] = 24;
	put32(34, static_cast<uint32_t>(rowBytes * h));
	for (int y = 0; y < h; ++y) {
		// The last row comes first in the file, so y 0 lands in the final stored row.
		const size_t row = 54 + static_cast<size_t>(h - 1 - y) * rowBytes;
		for (int x = 0; x < w; ++x) {
			const AG_Color c = colour(x, y);
			// The format stores blue, green, red, the reverse of the usual order.
			b[row + x * 3 + 0] = static_cast<char>(c.b);
			b[row + x * 3 + 1] = static_cast<char>(c.g);
			b[row + x * 3 + 2] = static_cast<char>(c.r);
		}
	}
	return b;
}

TEST_F(zoxUIUtilsToolkit, BmpResourcesReadFromTheArchivesOrGiveNull) {
	const auto colour = [](int x, int y) {
		// Red follows x and green follows y, so each pixel has a colour of its own and a flipped
		// or mirrored picture can't pass.
		return AG_Color{static_cast<uint8_t>(x * 80), static_cast<uint8_t>(y * 80), 200, 255};
	};
	const std::string picture = Bmp24(3, 2, colour);
	files.Set("gfx/ui/panel.bmp", picture);
	// 60 bytes keep both headers whole but only 6 of the 24 bytes of pixels, so the reader fails
	// in the pixel data, after the headers were accepted.
	files.Set("gfx/ui/short.bmp", picture.substr(0, 60));
	files.Set("gfx/ui/text.bmp", "not a picture at all");
	struct bmpCase_s {
		const char* path;
		bool read;
	};
	const bmpCase_s cases[] = {
		{"gfx/ui/panel.bmp", true},
		{"gfx/ui/missing.bmp", false},
		{"gfx/ui/short.bmp", false},
		{"gfx/ui/text.bmp", false},
		{nullptr, false},
	};
	for (const bmpCase_s& c : cases) {
		AG_Surface* surface = zoxUIUtils::SurfaceFromBMPResource(c.path);
		const char* what = c.path ? c.path : "(null)";
		ASSERT_EQ(surface != nullptr, c.read) << what;
		if (surface == nullptr) {
			continue;
		}
		ASSERT_EQ((std::vector<int>{surface->w, surface->h}), (std::vector<int>{3, 2}));
		for (int y = 0; y < 2; ++y) {
			for (int x = 0; x < 3; ++x) {
				EXPECT_EQ(agtest::ColorText(AG_SurfaceGetColor(surface, x, y)), agtest::ColorText(colour(x, y)))
					<< what << " at " << x << "," << y << " (rows are stored bottom-up)";
			}
		}
		// A surface that was read belongs to the caller, who has to free it.
		AG_SurfaceFree(surface);
	}
}

TEST_F(zoxUIUtilsToolkit, StyleSheetsLoadWarnAndGiveTheBuiltInDefaultBack) {
	// Taken before anything is loaded. It has to exceed 1, because the test sheet has a single
	// rule and a replaced default is recognised by its count.
	const int builtInRules = agDefaultStyleSheet.nRules;
	ASSERT_GT(builtInRules, 1);
	files.Set("gui/menus.css", "AG_Window { background-color: #10203040; }\n");
	files.Set("gui/broken.css", "AG_Window { background-color: nonsense; }\n");
	ag_style_sheet own;
	AG_InitStyleSheet(&own, "own");
	struct sheetCase_s {
		const char* what;
		ag_style_sheet* target;
		const char* path;
		const char* warning; // "" for none
		int defaultRules; // -1: the built-in count
		int ownRules;
	};
	// The steps run in order and build on each other. Loading into the default replaces its rules,
	// so it drops to 1 and stays there while the other sheet is filled; a null path then gives
	// that sheet the built-in rules, not the current default ones. The last step brings the
	// default back and leaves the other sheet alone.
	const sheetCase_s steps[] = {
		{"restoring without a custom default does nothing", nullptr, nullptr, "", -1, 0},
		{"a missing sheet warns", nullptr, "gui/missing.css", "Could not open stylesheet 'gui/missing.css'", -1, 0},
		{"a broken sheet warns and changes nothing", nullptr, "gui/broken.css",
			"Failed to parse stylesheet 'gui/broken.css'", -1, 0},
		{"a sheet into the default", nullptr, "gui/menus.css", "", 1, 0},
		{"a sheet into another", &own, "gui/menus.css", "", 1, 1},
		{"another sheet gets the built-in default", &own, nullptr, "", 1, builtInRules},
		{"the default gets its built-in rules back", nullptr, nullptr, "", -1, builtInRules},
	};
	for (const sheetCase_s& s : steps) {
		// Messages add up in the fake application, so each step starts empty and sees only its
		// own.
		app.printed.clear();
		zoxUIUtils::LoadStyleSheet(s.target, s.path);
		if (*s.warning) {
			EXPECT_NE(app.printed.find(s.warning), std::string::npos) << s.what << ": " << app.printed;
		} else {
			EXPECT_EQ(app.printed, "") << s.what;
		}
		EXPECT_EQ(agDefaultStyleSheet.nRules, s.defaultRules < 0 ? builtInRules : s.defaultRules) << s.what;
		EXPECT_EQ(own.nRules, s.ownRules) << s.what;
	}
	AG_DestroyStyleSheet(&own);
}

TEST_F(zoxUIUtilsToolkit, TrueTypeResourcesAreCachedByFaceSizeAndFlags) {
	// The file name a font is read from plays no part in finding it again; only the face given by
	// the caller, the size and the flags do.
	files.Set("fonts/Menu.ttf", agtest::ReadWholeFile(agtest::VeraPath()));
	files.Set("fonts/Broken.ttf", "no glyphs in here");
	ag_font* first = zoxUIUtils::LoadTTFResource("menu", "fonts/Menu.ttf", 20, 0);
	ASSERT_NE(first, nullptr);
	EXPECT_STREQ(first->face, "menu");
	EXPECT_EQ(first->size, 20);
	EXPECT_EQ(first->nRefs, 1);
	EXPECT_GT(first->height, 15);
	struct fontCase_s {
		const char* what;
		const char* face;
		const char* path;
		int size, flags;
		bool found;
		bool sameAsFirst;
	};
	const fontCase_s cases[] = {
		{"the same face, size and flags", "menu", "fonts/Menu.ttf", 20, 0, true, true},
		{"a cached font is found before the file is read", "menu", "fonts/Missing.ttf", 20, 0, true, true},
		{"another size", "menu", "fonts/Menu.ttf", 12, 0, true, false},
		{"other flags", "menu", "fonts/Menu.ttf", 20, AG_FONT_BOLD, true, false},
		{"a missing file", "other", "fonts/Missing.ttf", 20, 0, false, false},
		{"a file that is no font", "broken", "fonts/Broken.ttf", 20, 0, false, false},
		{"a size out of range", "huge", "fonts/Menu.ttf", 5000, 0, false, false},
	};
	for (const fontCase_s& c : cases) {
		ag_font* font = zoxUIUtils::LoadTTFResource(c.face, c.path, c.size, c.flags);
		EXPECT_EQ(font != nullptr, c.found) << c.what;
		EXPECT_EQ(font == first, c.sameAsFirst) << c.what;
		if (font != nullptr && font != first) {
			EXPECT_EQ(font->size, c.size) << c.what;
			EXPECT_EQ(font->flags, static_cast<unsigned>(c.flags)) << c.what;
		}
	}
	// The first load holds one reference, and the two rows that found the same font added one
	// each.
	EXPECT_EQ(first->nRefs, 3) << "each find of the cached font took a reference";
	EXPECT_EQ(AG_FindFont("broken", 20, 0), nullptr) << "a font that failed is not cached";
	// Null face, negative size and flags take the toolkit's settings.
	AG_SetString(agConfig, "font.face", "menu");
	// These settings match the first font's face and size, so a call that falls back on them must
	// find that very font in the cache.
	AG_SetInt(agConfig, "font.size", 20);
	EXPECT_EQ(zoxUIUtils::LoadTTFResource(nullptr, "fonts/Menu.ttf", -1, -1), first);
}

class zoxUIUtilsHotKeys : public zoxUIUtilsToolkit {
protected:
	void TearDown() override {
		// The popup has to go while the toolkit is still up, hence before the inherited TearDown.
		AG_PopupDestroy(pm);
		zoxUIUtilsToolkit::TearDown();
	}
	static void Chosen(AG_Event*) {}
	// Answers 0, which the menu takes as disabled, so this function's answer can be told from the
	// drawer's default.
	static int Disabled(AG_Event*) { return 0; }
	ag_menu_item* Item(const char* text, int key, unsigned mod) {
		return AG_MenuActionKb(pm->root, text, nullptr, key, mod, Chosen, nullptr);
	}
	int TextWidth(const char* text) const {
		int w = 0;
		int h = 0;
		// The font is changed only between push and pop, so measuring leaves the toolkit's current
		// text state as it was. The view must exist by then, which is the case only after the
		// popup is shown.
		AG_PushTextState();
		AG_TextFont(pm->view->wid.font);
		AG_TextSize(text, &w, &h);
		AG_PopTextState();
		return w;
	}
	ag_popup_menu* pm = nullptr;
};

TEST_F(zoxUIUtilsHotKeys, HotKeyNamesAreDrawnRightAlignedInTheirRowsOnce) {
	pm = AG_PopupNew(nullptr);
	struct itemCase_s {
		const char* text;
		int key;
		unsigned mod;
		const char* hotKeyText; // nullptr: no hot key drawn
	};
	// A left or a right modifier alone gives the same name as the mask for both. The names come in
	// a fixed order, Ctrl, Shift, Alt, however the bits were combined, and a letter key is shown
	// in upper case.
	const itemCase_s items[] = {
		{"Resume", 0, 0, nullptr},
		{"Save", 's', AG_KEYMOD_LCTRL, "Ctrl+S"},
		{"Load", AG_KEY_F1, AG_KEYMOD_RSHIFT | AG_KEYMOD_LALT, "Shift+Alt+F1"},
		{"Quit", AG_KEY_ESCAPE, AG_KEYMOD_CTRL | AG_KEYMOD_SHIFT | AG_KEYMOD_ALT, "Ctrl+Shift+Alt+Escape"},
		{"Delete", AG_KEY_DELETE, 0, "Delete"},
	};
	std::vector<ag_menu_item*> made;
	for (const itemCase_s& c : items) {
		made.push_back(Item(c.text, c.key, c.mod));
	}
	zoxUIUtils::ProcessMenuHotKeys(pm);
	for (size_t i = 0; i < made.size(); ++i) {
		// The drawer hangs on the item's "state" variable as a function, so reading the state
		// while a menu draws is what puts the text on screen. An item without a key gets no such
		// function.
		const ag_variable* state = AG_GetVariable(made[i], "state");
		EXPECT_EQ(state != nullptr && state->type == AG_VARIABLE_INT_FN, items[i].hotKeyText != nullptr)
			<< items[i].text;
	}
	AG_PopupShowAt(pm, 40, 40);
	Advance();
	Advance();
	ASSERT_NE(pm->view, nullptr);
	const ag_menu_view* v = pm->view;
	const std::vector<std::string> first = Frame();
	std::vector<std::string> wanted;
	for (size_t i = 0; i < made.size(); ++i) {
		if (items[i].hotKeyText == nullptr) {
			continue;
		}
		// The text ends at the right padding, so its own width is taken off; a longer name starts
		// further left.
		const int x = v->wid.rView.x1 + v->wid.w - v->rPad - TextWidth(items[i].hotKeyText);
		// Half a row down and half a font height back up centres the text in row i, with one pixel
		// added. The index counts every item, including the one without a hot key.
		const int y = v->wid.rView.y1 + v->tPad + static_cast<int>(i) * v->itemh + v->itemh / 2 -
			v->wid.font->height / 2 + 1;
		char line[96];
		std::snprintf(line, sizeof line, "%d,%d", x, y);
		wanted.push_back(line);
	}
	// The hot keys' blits name the position last; the items' own texts
	// start at the left padding.
	std::vector<std::string> drawn;
	for (const std::string& line : first) {
		if (line.rfind("BlitSurfaceFrom", 0) == 0 && line.find(" null " + std::to_string(v->wid.rView.x1 + v->lPad) + ",") ==
				std::string::npos) {
			// The position is the last word of the log line, so everything after the final space
			// is compared. Since the whole lists are compared later, an extra, missing or
			// misplaced text fails.
			drawn.push_back(line.substr(line.rfind(' ') + 1));
		}
	}
	EXPECT_EQ(drawn, wanted);
	// A second frame without any change must repeat the blits but not the uploads, which shows
	// that the rendered texts are kept between frames.
	const std::vector<std::string> second = Frame();
	EXPECT_EQ(Count(second, "UploadTexture"), 0) << "the texts are rendered and uploaded once";
	EXPECT_EQ(Count(second, "BlitSurfaceFrom"), Count(first, "BlitSurfaceFrom"));
	EXPECT_TRUE(AG_MenuItemEnabled(made[1])) << "the drawer answers the item's state";
}

TEST_F(zoxUIUtilsHotKeys, ItemStatesSurviveTheDrawer) {
	pm = AG_PopupNew(nullptr);
	int bound = 0;
	ag_menu_item* greyed = Item("Greyed", 'g', 0);
	// Set before the hot keys are processed, so the drawer that takes over "state" has to go on
	// answering with this field.
	greyed->state = 0;
	ag_menu_item* boundItem = Item("Bound", 'b', 0);
	AG_BindInt(boundItem, "state", &bound);
	ag_menu_item* ownFunction = Item("Own", 'o', 0);
	AG_SetIntFn(ownFunction, "state", Disabled, nullptr);
	zoxUIUtils::ProcessMenuHotKeys(pm);
	// A state that is already bound or has its own function must not be replaced, as the item
	// would then lose its real condition. The frames further down check that both still decide.
	EXPECT_EQ(AG_GetVariable(boundItem, "state")->type, AG_VARIABLE_P_INT) << "a bound state is kept";
	EXPECT_EQ(AG_GetVariable(ownFunction, "state")->fn, &Disabled) << "an own state function is kept";
	AG_PopupShowAt(pm, 40, 40);
	Advance();
	Advance();
	Frame();
	EXPECT_FALSE(AG_MenuItemEnabled(greyed)) << "the drawer answers the state field";
	EXPECT_FALSE(AG_MenuItemEnabled(boundItem));
	// Only the variable changes; the menu isn't processed again, so the item must read the binding
	// afresh.
	bound = 1;
	Frame();
	EXPECT_TRUE(AG_MenuItemEnabled(boundItem)) << "the binding still decides";
	EXPECT_FALSE(AG_MenuItemEnabled(ownFunction));
	// Read outside a draw, the drawer only answers; without an item it says 1.
	agtest::Recorder().log.clear();
	EXPECT_EQ(AG_GetInt(greyed, "state"), 0);
	EXPECT_TRUE(agtest::Recorder().log.empty()) << "nothing is drawn outside a frame";
	ag_menu_item* orphan = Item("Orphan", 'x', 0);
	// The field says disabled, so an answer of 1 can't have come from this item. The drawer is
	// attached by hand with a null item, which ProcessMenuHotKeys did not do for the items above.
	orphan->state = 0;
	AG_SetIntFn(orphan, "state", zoxUIUtils::MenuDrawHotKeyText, "%p,%i", nullptr, 0);
	EXPECT_EQ(AG_GetInt(orphan, "state"), 1);
}

}
