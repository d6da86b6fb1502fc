// The option dialogs and the mesh viewer over the toolkit's recording
// driver: the biker ratings against the stock bike, the change log's lines,
// the viewer's preview chosen by the file's extension in any case, the
// riders offered (locked ones left out) with the voice a second after the
// last change, and the bike-computer voices of the voice language.
#include "ui/zoxUIWidgetClassesFixture.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/widgets/zoxUIAsyncImage.h"
#include "game/menu/zoxUIOptionDialogs.h"
#include "game/menu/zoxUIOptionMeshViewerInstance.h"
#include "game/model/zoxMorvaneComponentedObject.h"
#include "renderer/zoxRenderCommandList.h"
#include "support/BikeSkins.h"
#include "support/RecordingAudioDevice.h"
#include "support/RecordingMenus.h"
#include "support/VeraFont.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIViewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Opens one screen at a time with the widget classes named here, and puts back the cvars the tests
// change. The screen is held by a reference that Close gives up.
class zoxUIOptionDialogsTest
	: public zoxuitest::WidgetClassesTest<&agZoxHotBoxClass, &agZoxImageClass, &agZoxMenuBoxClass,
		  &agZoxScrollBoxClass, &agZoxViewportClass, &agZoxAsyncImageClass> {
protected:
	void SetUp() override {
		WidgetClassesTest::SetUp();
		// The font has to be among the files before a screen is opened.
		files.Set(zoxUIMenuInstance::FONT_FILE, agtest::ReadWholeFile(agtest::VeraPath()));
		app.app.m_iWidth = 1280;
		app.app.m_iHeight = 960;
		for (const char* name : kTouched) {
			// Copied as text in the order of kTouched, so that saved[i] belongs to kTouched[i]
			// when TearDown puts the values back.
			saved.emplace_back(zox::cCvars->Get(name)->GetString().c_str());
		}
	}
	void TearDown() override {
		// The screen is released first, while the cvars still hold the test's values and the base
		// fixture still stands.
		Close();
		for (size_t i = 0; i < saved.size(); ++i) {
			zox::cCvars->Get(kTouched[i])->Force(saved[i].c_str());
		}
		WidgetClassesTest::TearDown();
	}
	// The cast to screen_t is not checked: className must name that class or one derived from it.
	// Any screen still open is closed first.
	template <typename screen_t>
	screen_t* Open(const char* className) {
		Close();
		menu = static_cast<zoxUIMenuInstance*>(zoxObject::Create(className));
		menu->AddRef();
		menu->CreateWindow();
		Advance();
		return static_cast<screen_t*>(menu);
	}
	// Does nothing when no screen is open, so Open and TearDown can call it at any time.
	void Close() {
		if (menu != nullptr) {
			menu->Release();
			menu = nullptr;
			Advance();
		}
	}
	// The paths played so far that hold part.
	size_t Played(const char* part) const {
		size_t count = 0;
		for (const RecordingAudioDevice::play_s& play : audio.plays) {
			// A part of the path is enough to match, and a path played twice counts twice.
			count += play.path.find(part) != std::string::npos ? 1 : 0;
		}
		return count;
	}

	// A test that changes another cvar needs its name here, or the value carries over into later
	// tests.
	static constexpr const char* kTouched[] = {"g_playerSkin", "snd_voicelanguage", "g_bikecompname"};
	RecordingAudioDevice audio;
	ScopedRecordingMenus stack;
	zoxUIMenuInstance* menu = nullptr;
	std::vector<std::string> saved;
};

// The expected figures follow 100^(r^2) with the fraction cut off, where r is the rating and 1 is
// the stock bike. A shield of 1.25 gives 100^1.5625 = 1333.5, so 1333; a hull of 0.75 gives
// 100^0.5625 = 13.3, so 13; a top speed of 0.7 gives r = 0.9 and 100^0.81 = 41.7, so 41.
TEST_F(zoxUIOptionDialogsTest, RatingsCompareEachHandlingWithTheStockBike) {
	using skinMenu = zoxUIOptionSkinSelectionMenuInstance;
	// Factors of the stock bike (what the definitions' scales give for 1).
	const auto stock = [] {
		bikeMod_t mod;
		for (int i = 0; i < bikeMod_t::FACTORS; ++i) {
			// A stock factor is its scale, not 1; multiplying it by times below therefore moves
			// the rating by exactly that share.
			mod.value[i] = bikeMod_t::factors[i].scale;
		}
		return mod;
	};
	const struct {
		const char* what;
		int factor;
		float times;
		int rating;
		int32_t figure;
		zoxColor colour;
	} cases[] = {
		{"stock shield", 15, 1.0f, 2, 100, skinMenu::STOCK_COLOUR},
		{"a quarter more shield", 15, 1.25f, 2, 1333, skinMenu::BETTER_COLOUR},
		{"half as much hull again", 16, 1.5f, 3, 31622, skinMenu::BETTER_COLOUR},
		{"three quarters of the hull", 16, 0.75f, 3, 13, skinMenu::WORSE_COLOUR},
		// One of the three moving factors at 0.7: (0.7 + 1 + 1) / 3 = 0.9.
		{"slower top speed", 0, 0.7f, 0, 41, skinMenu::WORSE_COLOUR},
		{"quicker turn acceleration", 7, 1.3f, 1, 263, skinMenu::BETTER_COLOUR},
		{"the turbo is not a rating", 3, 2.0f, 0, 100, skinMenu::STOCK_COLOUR},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		bikeMod_t mod = stock();
		// One factor is changed and the rest stay stock. Turn acceleration at 1.3 is averaged with
		// two stock factors: (1.3 + 1 + 1) / 3 = 1.1, and 100^1.21 gives 263.
		mod.value[c.factor] *= c.times;
		float ratings[skinMenu::RATINGS];
		skinMenu::Ratings(mod, ratings);
		const int32_t figure = skinMenu::RatingFigure(ratings[c.rating]);
		EXPECT_EQ(figure, c.figure);
		const zoxColor colour = skinMenu::RatingColour(figure);
		EXPECT_EQ(colour.r, c.colour.r);
		EXPECT_EQ(colour.g, c.colour.g);
		for (int other = 0; other < skinMenu::RATINGS; ++other) {
			if (other != c.rating) {
				// Each factor may move one rating at most. The turbo case expects 100 for its own
				// rating as well, so that factor moves none.
				EXPECT_EQ(skinMenu::RatingFigure(ratings[other]), 100) << "rating " << other << " stays stock";
			}
		}
	}
}

TEST_F(zoxUIOptionDialogsTest, TheChangeLogSplitsItsLinesAndTellsNotesFromChanges) {
	using line_s = zoxUIChangeLogMenuInstance::line_s;
	const struct {
		const char* what;
		std::string text;
		std::vector<line_s> lines;
	} cases[] = {
		{"empty file", "", {}},
		{"one line without a line feed", "First release", {{"First release", false}}},
		{"a note, a change and a blank line between", "* Newest first\n\nFaster menus\n",
			{{"* Newest first", true}, {"", false}, {"Faster menus", false}}},
		{"carriage returns become spaces", "*Note\r\nChange\r\n", {{"*Note ", true}, {"Change ", false}}},
		{"an asterisk later in the line is no note", "Fixed the * key\n", {{"Fixed the * key", false}}},
		{"a zero byte ends the text", std::string("Kept\nalso kept\0lost\n", 19), {{"Kept", false}, {"also kept", false}}},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.what);
		// The size is passed along with the data, so the case with a zero byte really hands over
		// the text behind it; a length taken from a C string would end at the zero and prove
		// nothing.
		const std::vector<line_s> lines = zoxUIChangeLogMenuInstance::Lines(c.text.data(), c.text.size());
		// Checked before the loop, which indexes both lists by the same i. A line feed at the end
		// of the text adds no empty line, while a blank line in the middle is kept and is no note.
		ASSERT_EQ(lines.size(), c.lines.size());
		for (size_t i = 0; i < lines.size(); ++i) {
			EXPECT_EQ(lines[i].text, c.lines[i].text) << i;
			EXPECT_EQ(lines[i].note, c.lines[i].note) << i;
		}
	}
}

TEST_F(zoxUIOptionDialogsTest, TheViewerTakesItsPreviewByTheNamesExtensionInAnyCase) {
	// Stored in lower case and asked for below as empty.COB: the file is there, but its content is
	// no componented model.
	files.Set("models/enemies/empty.cob", "not a componented model");
	auto* viewer = static_cast<zoxUIOptionMeshViewerInstance*>(zoxObject::Create("zoxUIOptionMeshViewerInstance"));
	ASSERT_NE(viewer, nullptr);
	// The test's own reference, given back by the Release further down.
	viewer->AddRef();
	ASSERT_NE(viewer->Holopad(), nullptr);
	ASSERT_NE(viewer->HoloGlare(), nullptr);
	EXPECT_STREQ(viewer->Holopad()->m_fileName.c_str(), "models/holopad.mx");
	EXPECT_STREQ(viewer->HoloGlare()->m_fileName.c_str(), "models/hglaire.mx");
	const struct {
		const char* name;
		bool mesh;
	} cases[] = {
		{"models/bikes/kestrel.mx", true},
		{"models/bikes/KESTREL.MX", true},
		{"models/enemies/Walker.MxA", true},
		// A componented file that holds no model leaves no preview.
		{"models/enemies/empty.COB", false},
		{"models/enemies/missing.cob", false},
		{"models/readme.txt", false},
		{"", false},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		// Each case starts with a mesh on show, so the cases that expect none also prove that the
		// old preview is dropped.
		viewer->SetPreviewMesh(zoxStr("models/bikes/kestrel.mx"));
		viewer->SetPreviewMesh(zoxStr(c.name));
		EXPECT_EQ(viewer->PreviewObject(), nullptr);
		// Fatal, because the name is read through this pointer next. The cases without a mesh must
		// end with neither kind of preview.
		ASSERT_EQ(viewer->PreviewMesh() != nullptr, c.mesh);
		if (c.mesh) {
			EXPECT_STREQ(viewer->PreviewMesh()->m_fileName.c_str(), c.name) << "loaded by its name unchanged";
		}
		EXPECT_NE(viewer->Holopad(), nullptr) << "the holopad stays";
	}
	// Unlike a change of preview, this takes the holopad and its glow away too.
	viewer->ClearMesh();
	EXPECT_EQ(viewer->PreviewMesh(), nullptr);
	EXPECT_EQ(viewer->Holopad(), nullptr);
	EXPECT_EQ(viewer->HoloGlare(), nullptr);
	viewer->Release();
	Advance();

	// The glow turns a degree per 16 ms, the preview one per 32 ms.
	EXPECT_EQ(zoxUIOptionMeshViewerInstance::GlowAngle(5760), 0);
	// 5760 ms make 5760 / 32 = 180 degrees for the preview, while the glow has made 5760 / 16 =
	// 360 and is back at 0.
	EXPECT_EQ(zoxUIOptionMeshViewerInstance::PreviewAngle(5760), 180);
	// 5744 / 16 = 359, the last degree before the glow starts over.
	EXPECT_EQ(zoxUIOptionMeshViewerInstance::GlowAngle(5744), 359);
	// -64 / 32 = -2, and the remainder by 360 leaves it at -2 instead of wrapping it to 358.
	EXPECT_EQ(zoxUIOptionMeshViewerInstance::PreviewAngle(-64), -2) << "the remainder keeps the clock's sign";
}

// A viewer whose componented preview a test builds in code.
class TreeViewer : public zoxUIOptionMeshViewerInstance {
public:
	// The viewer takes over the tree and frees it with itself; the models the tree points to stay
	// with the test.
	void SetTree(std::unique_ptr<zoxMorvaneComponentedObject> tree) { m_pPreviewObject = std::move(tree); }
	// Shows whether a draw has emptied the queue the walk goes through; an entry left behind would
	// be drawn in the next frame.
	bool QueueEmpty() const { return m_componentQueue.IsEmpty(); }
};

TEST_F(zoxUIOptionDialogsTest, TheViewerDrawsEachModelledComponentOfTheTreeOnceAndEndsItsWalk) {
	// root (model 0) -> a (model 1), b (none); a -> c (model 0), e (model 5
	// of 2: none); b -> d (model 1).
	// Never started, so their last release does not delete them: they go
	// after the viewer, declared below, has let go of the tree.
	std::vector<std::unique_ptr<zoxMorvaneMXRenderResource>> models;
	models.push_back(std::make_unique<zoxMorvaneMXRenderResource>("models/tests/zero.mx"));
	models.push_back(std::make_unique<zoxMorvaneMXRenderResource>("models/tests/one.mx"));
	auto tree = std::make_unique<zoxMorvaneComponentedObject>();
	tree->m_models.Init(2);
	// Plain pointers: the tree uses the models while the vector above owns them.
	tree->m_models[0] = models[0].get();
	tree->m_models[1] = models[1].get();
	zoxMorvaneComponent& root = tree->m_root;
	root.m_modelIndex = 0;
	root.m_children.Init(2);
	root.m_children[0].m_modelIndex = 1;
	// Without a model of its own, b draws nothing, but the walk still has to go on to its child d.
	root.m_children[1].m_modelIndex = -1;
	root.m_children[0].m_children.Init(2);
	root.m_children[0].m_children[0].m_modelIndex = 0;
	// An index past the two models must be passed over, not used to read the array.
	root.m_children[0].m_children[1].m_modelIndex = 5;
	root.m_children[1].m_children.Init(1);
	root.m_children[1].m_children[0].m_modelIndex = 1;

	TreeViewer viewer;
	ag_box* box = OpenWindow();
	AG_ZoxViewPort* viewport = AG_ZoxViewportNew(box, 0);
	ShowWindow();
	// Recorded as the game thread records: the state, each model, the shaders put back.
	const auto recordedDraws = [&] {
		// The list is emptied before and after each recording, so a count holds the commands of
		// one Draw only.
		zoxRender::cCommands->ClearCommands();
		std::thread drawing([&] { viewer.Draw(viewport); });
		// The thread works on the locals by reference, so it has to finish before the count is
		// read.
		drawing.join();
		const int32_t count = zoxRender::cCommands->GetCommandCount(zoxRender::cCommands->GetCurrentIndex());
		zoxRender::cCommands->ClearCommands();
		return count;
	};
	// One command for the state, two for the models and one to put the shaders back: 4 without a
	// tree.
	EXPECT_EQ(recordedDraws(), 1 + 2 + 1) << "the holopad and its glow alone";
	viewer.SetTree(std::move(tree));
	// The four components with a valid model raise the count from 4 to 8; b and e add nothing, and
	// a component visited twice would add one more.
	EXPECT_EQ(recordedDraws(), 1 + 2 + 4 + 1) << "root, a, c and d";
	EXPECT_TRUE(viewer.QueueEmpty());
	// The same 8 again: the walk empties its queue but leaves the tree itself whole.
	EXPECT_EQ(recordedDraws(), 1 + 2 + 4 + 1) << "the next frame walks the tree again";
}

TEST_F(zoxUIOptionDialogsTest, TheBikerSelectionOffersUnlockedRidersAndSpeaksASecondAfterTheLastChange) {
	// The first text defines the handling that the second one refers to by name: kestrel rides
	// with heavy, whose hull is 1.5 times stock.
	const ScopedBikeSkins skins("heavy\n{\n\tstartHull 1.5\n}\n",
		"kestrel\n{\n\tprettyName \"Kestrel\"\n\tmodel \"models/bikes/kestrel.mx\"\n\tvoicePrefix kestrel\n"
		"\tbikeMod heavy\n}\n"
		"locked\n{\n\tprettyName \"Locked\"\n\tstatID 97\n\tbikeMod standard\n}\n"
		"earned\n{\n\tprettyName \"Earned\"\n\tstatID 98\n\tbikeMod standard\n}\n");
	files.Set("sounds/biker/kestrel_EX.wav", "RIFF");
	// The stat's name ends in the rider's statID: 0 leaves the rider locked, 1 offers it. Kestrel
	// has no statID and is offered without any stat.
	zoxGame::cProfile->SetStat("stat.skin_97", 0);
	zoxGame::cProfile->SetStat("stat.skin_98", 1);
	zox::cCvars->Get("g_playerSkin")->Set("Skin_Didizorid");
	auto* screen = Open<zoxUIOptionSkinSelectionMenuInstance>("zoxUIOptionSkinSelectionMenuInstance");
	// The stats can go as soon as the screen is open, since its list of riders is already built;
	// cleared here, they are gone before any assertion can end the test.
	zoxGame::cProfile->ClearStat("stat.skin_97");
	zoxGame::cProfile->ClearStat("stat.skin_98");

	std::vector<std::string> offered;
	for (const zoxStr& value : screen->m_skinValues) {
		offered.emplace_back(value.c_str());
	}
	// The order of the list is not under test. After sorting, the capital S comes before the small
	// letters.
	std::sort(offered.begin(), offered.end());
	EXPECT_EQ(offered, (std::vector<std::string>{"Skin_Didizorid", "earned", "kestrel"}));
	EXPECT_EQ(screen->m_pControls[0].options->count, 3u);

	// The first tick takes up the stock rider, whose hull figure is 100. What follows is then a
	// real change of rider.
	screen->Tick();
	EXPECT_STREQ(screen->m_skinName.c_str(), "Skin_Didizorid");
	EXPECT_STREQ(screen->m_pRatings[3]->text.c_str(), "100");

	// Another rider: its ratings and bike at once, its voice 60 ticks later,
	// and a change within that second waits again.
	zox::cCvars->Get("g_playerSkin")->Set("kestrel");
	// One tick short of the sixty: the ratings and the bike must be there by now, the voice must
	// not.
	for (int tick = 0; tick < 59; ++tick) {
		screen->Tick();
	}
	// The hull rating is 1.5, and 100^2.25 = 31622.8 is cut to 31622.
	EXPECT_STREQ(screen->m_pRatings[3]->text.c_str(), "31622") << "100^(1.5^2)";
	ASSERT_NE(screen->PreviewMesh(), nullptr);
	EXPECT_STREQ(screen->PreviewMesh()->m_fileName.c_str(), "models/bikes/kestrel.mx");
	EXPECT_EQ(Played("kestrel_EX"), 0u);
	zox::cCvars->Get("g_playerSkin")->Set("earned");
	// This tick lets the screen see the other rider. Without it the cvar would be back at kestrel
	// before the screen looked, and the wait would not start again.
	screen->Tick();
	zox::cCvars->Get("g_playerSkin")->Set("kestrel");
	for (int tick = 0; tick < 59; ++tick) {
		screen->Tick();
	}
	EXPECT_EQ(Played("kestrel_EX"), 0u) << "the change restarted the wait";
	// The sixtieth tick since the return to kestrel speaks; the one after it must not speak again.
	screen->Tick();
	EXPECT_EQ(Played("kestrel_EX"), 1u);
	screen->Tick();
	EXPECT_EQ(Played("kestrel_EX"), 1u) << "once";
	Close();
	EXPECT_EQ(g_optionSkinSelectionMenuControls[0].options, nullptr) << "the screen's list went into its own row, not the shared table";
}

// Each opening lists the voices of the definitions loaded then: a list kept
// from an earlier load would offer voices the game no longer has.
TEST_F(zoxUIOptionDialogsTest, TheBikeComputerListsTheVoicesOfTheDefinitionsLoadedNow) {
	zox::cCvars->Get("snd_voicelanguage")->Set("0");
	const struct {
		const char* file;
		std::vector<std::string> names;
	} loads[] = {
		{"first\n{\n\tprefix FST\n\tdisplay \"First\"\n\tbEnglish 1\n}\n", {"First"}},
		{"second\n{\n\tprefix SND\n\tdisplay \"Second\"\n\tbEnglish 1\n}\n", {"Second"}},
	};
	for (const auto& load : loads) {
		SCOPED_TRACE(load.names[0]);
		// The old definitions are cleared, the file is replaced and then loaded, in this order,
		// before the dialog is opened to build its list.
		g_cBikeCompDefs.Clear();
		files.Set("defs/bikeComputerVoices.txt", load.file);
		g_cBikeCompDefs.OnGameStart();
		auto* dialog = Open<zoxUIOptionBikeComputerDlg>("zoxUIOptionBikeComputerDlg");
		std::vector<std::string> names;
		for (const menuNavigator_t& entry : dialog->m_entries) {
			names.emplace_back(entry.text);
		}
		EXPECT_EQ(names, load.names);
		// Closed before the next round clears the definitions, so no open dialog is left listing
		// voices that are being dropped.
		Close();
	}
	g_cBikeCompDefs.Clear();
}

// Language 0 lists the voices marked English and 1 those marked French. Language 2 lists none,
// since neither voice is offered for it, and is not filled up with English ones; 3 falls back to
// English and its preview.
TEST_F(zoxUIOptionDialogsTest, TheBikeComputerListsTheVoicesOfTheVoiceLanguageEnglishForAnyOther) {
	files.Set("defs/bikeComputerVoices.txt",
		"both\n{\n\tprefix BTH\n\tdisplay \"Both\"\n\tbEnglish 1\n\tbFrench 1\n\tpreviewEn bth_en\n\tpreviewFr bth_fr\n}\n"
		"french\n{\n\tprefix FRA\n\tdisplay \"Only French\"\n\tbFrench 1\n\tpreviewFr fra_fr\n}\n");
	g_cBikeCompDefs.OnGameStart();
	const struct {
		const char* language;
		std::vector<std::string> names;
		const char* preview;
	} cases[] = {
		{"0", {"Both"}, "sounds/bikecomp/bth_en.wav"},
		{"1", {"Both", "Only French"}, "sounds/bikecomp/bth_fr.wav"},
		{"2", {}, nullptr},
		{"3", {"Both"}, "sounds/bikecomp/bth_en.wav"},
	};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.language);
		zox::cCvars->Get("snd_voicelanguage")->Set(c.language);
		auto* dialog = Open<zoxUIOptionBikeComputerDlg>("zoxUIOptionBikeComputerDlg");
		// A reference to the dialog's own list, because the entry chosen below has to be one that
		// the dialog holds.
		const std::vector<menuNavigator_t>& shown = dialog->m_entries;
		std::vector<std::string> names;
		for (const menuNavigator_t& entry : shown) {
			names.emplace_back(entry.text);
		}
		std::sort(names.begin(), names.end());
		EXPECT_EQ(names, c.names);
		// The header is there even when the list is empty.
		ASSERT_NE(dialog->m_pHeader, nullptr);
		if (c.preview == nullptr) {
			continue;
		}
		for (const menuNavigator_t& entry : shown) {
			if (std::strcmp(entry.text, "Both") == 0) {
				// Stands in for a click: the handler takes the voice from the active navigator, so
				// that is set first.
				dialog->m_pActiveNavigator = &entry;
				zoxUIOptionBikeComputerDlg::OnChoose(dialog);
			}
		}
		// The cvar keeps the prefix BTH, while the list and the header show the display name.
		EXPECT_STREQ(zox::cCvars->Get("g_bikecompname")->GetString().c_str(), "BTH");
		// Fatal, because back() on an empty list is undefined.
		ASSERT_FALSE(audio.plays.empty());
		EXPECT_EQ(audio.plays.back().path, c.preview);
		// The header's name is brought up to date by the tick, so it is compared only after one.
		dialog->Tick();
		EXPECT_STREQ(dialog->m_currentName.c_str(), "Both") << "the header names the voice chosen, not its prefix";
	}
	Close();
	// The audio page's button opens the dialog by its command.
	zox::cCommands->Execute("mn_chooseBikeComputer");
	// Exactly one entry: the dialogs opened directly above were created without being pushed, so
	// only the command shows up here.
	EXPECT_EQ(stack.menus.pushed, (std::vector<std::string>{"zoxUIOptionBikeComputerDlg"}));
	g_cBikeCompDefs.Clear();
}

}
