// The option dialogs on the real OpenGL device (under Xvfb; skipped without
// a display), in the pack's menu font and English texts: each dialog lays
// out its texts without one covering another, the change log's notes are
// grey and its changes light green, the brightness picture is drawn, and the
// biker selection draws the holopad and the bike inside its viewport. With
// ZOX_TEST_SHOTS set, each dialog's picture is kept.
#include "support/FileEnvironment.h"
#include "MenuScreenGLEnvironment.h"
#include "ui/zoxUIGLFixture.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "game/menu/widgets/zoxUIAsyncImage.h"
#include "game/menu/zoxUIOptionDialogs.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/menu/zoxUIExtrasInstance.h"
#include "support/BikeSkins.h"
#include "support/RecordingMenus.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIViewport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

::testing::Environment* const s_dialogsGLEnvironment = AddFileEnvironment(__FILE__, new MenuScreenGLEnvironment());

namespace fs = std::filesystem;

// The strict comparisons let two boxes share an edge: one ending at x2 = 100 and one starting at
// x1 = 100 do not overlap.
bool LabelsOverlap(const AG_Rect2& a, const AG_Rect2& b) {
	return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

// Files of the pack the dialogs read, from the build's generated data.
void InstallGeneratedFile(const char* name) {
	// The name is a path relative to the generated data, and its subfolders are kept. They have to
	// be made first, since copy_file creates no folders. Overwriting lets several tests install
	// the same file.
	const fs::path to = RendererGLEnvironment::base / name;
	fs::create_directories(to.parent_path());
	fs::copy_file(fs::path(ZOX_GENERATED_DIR) / name, to, fs::copy_options::overwrite_existing);
}

// Holds one open menu at a time through a reference of its own. Open lets go of the menu before
// it, and TearDown lets go of the last one.
class DialogsGL : public UIGLTest {
protected:
	// The menu goes before the base fixture is torn down, so its window never outlives what the
	// base set up.
	void TearDown() override {
		if (menu != nullptr) {
			menu->Release();
			menu = nullptr;
		}
		UIGLTest::TearDown();
	}
	// The class is created by its name and cast without a check, so className must name a class
	// derived from zoxUIMenuInstance.
	void Open(const char* className) {
		if (menu != nullptr) {
			menu->Release();
		}
		menu = static_cast<zoxUIMenuInstance*>(zoxObject::Create(className));
		menu->AddRef();
		menu->CreateWindow();
		Settle();
	}
	// The labels drawn, with their boxes.
	void Collect(ag_object* object, std::vector<const ag_zox_label*>& labels) {
		// Walks the widget tree depth first, parents before children. A hidden widget is skipped
		// together with everything below it, since the recursion at the loop's end is never
		// reached for it.
		for (ag_object* child = object->firstChild; child != nullptr; child = child->next) {
			if ((reinterpret_cast<ag_widget*>(child)->flags & AG_WIDGET_HIDE) != 0) {
				continue;
			}
			// A cycle box shows its current choice only.
			if (child->cls == &agZoxCycleBoxClass) {
				const ag_zox_cycleBox* box = reinterpret_cast<ag_zox_cycleBox*>(child);
				if (box->curLabel != nullptr && !box->curLabel->text.IsEmpty()) {
					labels.push_back(box->curLabel);
				}
				continue;
			}
			if (child->cls == &agZoxLabelClass) {
				const ag_zox_label* label = reinterpret_cast<ag_zox_label*>(child);
				// A label without text or with an empty box draws nothing, so it cannot cover
				// another.
				if (!label->text.IsEmpty() && label->wid.rView.w > 0 && label->wid.rView.h > 0) {
					labels.push_back(label);
				}
			}
			Collect(child, labels);
		}
	}
	// The pointers lead into the live window: they hold only until the menu is released or another
	// one is opened.
	std::vector<const ag_zox_label*> Labels() {
		std::vector<const ag_zox_label*> labels;
		Collect(reinterpret_cast<ag_object*>(menu->m_pWindow), labels);
		return labels;
	}
	void ExpectTextsClear(const char* what) {
		SCOPED_TRACE(what);
		const std::vector<const ag_zox_label*> labels = Labels();
		// A fatal failure here ends this helper only; the calling test goes on.
		ASSERT_GE(labels.size(), 2u) << "the dialog shows its texts";
		for (size_t i = 0; i < labels.size(); ++i) {
			const std::string text = labels[i]->text.c_str();
			if (text.find_first_not_of(' ') == std::string::npos) {
				continue;
			}
			// Starting at i + 1 compares each pair once and no label with itself. Labels holding
			// nothing but spaces are left out on both sides, since they show no text to cover.
			for (size_t j = i + 1; j < labels.size(); ++j) {
				if (std::string(labels[j]->text.c_str()).find_first_not_of(' ') == std::string::npos) {
					continue;
				}
				EXPECT_FALSE(LabelsOverlap(labels[i]->wid.rView, labels[j]->wid.rView))
					<< "\"" << text << "\" and \"" << labels[j]->text.c_str() << "\" overlap";
			}
		}
	}

	screen_s screen{MENU_SCREEN_WIDTH, MENU_SCREEN_HEIGHT, {}};
	ScopedRecordingMenus stack;
	zoxUIMenuInstance* menu = nullptr;
};

TEST_F(DialogsGL, EachDialogShowsItsTextsClearAndTheChangeLogTellsNotesFromChanges) {
	{
		// The inner scope closes the stream, so the text is on disk before the dialog reads it.
		// Binary mode keeps the carriage returns as written on every platform.
		std::ofstream log(RendererGLEnvironment::base / "changelog.txt", std::ios::binary);
		log << "What's new\r\n* Notes are grey\r\nChanges are green\r\n";
	}
	InstallGeneratedFile("gfx/brightnessSetting.png");
	const struct {
		const char* className;
		const char* shot;
	} dialogs[] = {
		{"zoxUIOptionBikeComputerDlg", "dialog_bikecomputer"},
		{"zoxUIOptionBrightnessMenuInstance", "dialog_brightness"},
		{"zoxUILanguageMenuInstance", "dialog_language"},
		{"zoxUIChangeLogMenuInstance", "dialog_changelog"},
	};
	// The change log has to stay last in the table: its dialog is still open after the loop, and
	// the colours are read from it.
	for (const auto& d : dialogs) {
		Open(d.className);
		// The brightness picture loads in the background.
		for (int frame = 0; frame < 60 && d.className == std::string("zoxUIOptionBrightnessMenuInstance"); ++frame) {
			// A fixed sixty frames are run for this one dialog; nothing here asks whether the
			// picture has arrived.
			UIFrame();
		}
		SaveOpaqueShot(d.shot);
		ExpectTextsClear(d.shot);
	}
	std::vector<std::string> notes, changes;
	for (const ag_zox_label* label : Labels()) {
		const zoxColor c = label->color;
		if (c.r == 208 && c.g == 208 && c.b == 208) {
			notes.emplace_back(label->text.c_str());
		} else if (c.r == 208 && c.g == 255 && c.b == 208) {
			changes.emplace_back(label->text.c_str());
		}
	}
	// The space at the end is the line's carriage return, which the change log turns into a space.
	// The texts come in the order the widget tree holds them.
	EXPECT_EQ(notes, (std::vector<std::string>{"* Notes are grey "}));
	EXPECT_EQ(changes, (std::vector<std::string>{"What's new ", "Changes are green "}));
}

TEST_F(DialogsGL, TheBikerSelectionDrawsTheHolopadAndTheBikeInItsViewport) {
	for (const char* name : {"models/holopad.mx", "models/hglaire.mx", "models/textures/holopad.png",
			 "models/textures/hglaire.png", "models/bikes/kestrel.mx", "textures/bike_kestrel.png",
			 "textures/chars/skin_blank.png", "gfx/skins/kestrel.png"}) {
		InstallGeneratedFile(name);
	}
	const ScopedBikeSkins skins("",
		"kestrel\n{\n\tprettyName \"Kestrel\"\n\tmodel \"models/bikes/kestrel.mx\"\n\tpicture \"gfx/skins/kestrel.png\"\n"
		"\tbikeMod standard\n}\n");
	zoxCvar* skin = zox::cCvars->Get("g_playerSkin");
	// A copy of the old value, put back before the first assertion below that could end the test
	// early.
	const zoxStr saved = skin->GetString();
	skin->Set("kestrel");
	Open("zoxUIOptionSkinSelectionMenuInstance");
	// The tick takes up the rider chosen in the cvar; Settle then lets the window draw it.
	menu->Tick();
	Settle();
	SaveOpaqueShot("dialog_biker");
	screen.Read();
	skin->Set(saved.c_str());
	const auto* viewer = static_cast<zoxUIOptionSkinSelectionMenuInstance*>(menu);
	ASSERT_NE(viewer->m_pViewport, nullptr);
	const AG_Rect2 view = viewer->m_pViewport->wid.rView;
	ASSERT_GT(view.w, 100);
	ASSERT_GT(view.h, 100);
	// The bike's stripes are orange-red, the holopad's deck blue-grey: both
	// stand out of the dark glass, the bike in the middle, the pad below it.
	const auto red = [](const rgba_t& c) { return c[0] > 100 && c[0] > c[1] + 40 && c[0] > c[2] + 40; };
	const auto blue = [](const rgba_t& c) { return c[2] > 80 && c[2] > c[0] + 20; };
	// For a view 200 high this counts rows 50 to 149, and the two checks below it count rows 150
	// to 199, so the bike and the pad are looked for in separate bands.
	EXPECT_GT(screen.Count(view.x1, view.y1 + view.h / 4, view.w, view.h / 2, red), 500) << "the bike";
	EXPECT_GT(screen.Count(view.x1, view.y1 + view.h * 3 / 4, view.w, view.h / 4, blue), 500) << "the holopad";
	EXPECT_EQ(screen.Count(view.x1, view.y1 + view.h * 3 / 4, view.w, view.h / 4, red), 0) << "no bike on the pad";
}

// The gallery of the pack's enemies: each model is drawn, and drawn whole,
// none of it on the viewport's edge, where a model too big for the view is
// cut. What the model adds is told from the same view without it.
TEST_F(DialogsGL, TheGalleryDrawsEachEnemyOfThePackWholeInsideItsViewport) {
	for (const char* folder : {"models", "textures"}) {
		fs::copy(fs::path(ZOX_GENERATED_DIR) / folder, RendererGLEnvironment::base / folder,
			fs::copy_options::recursive | fs::copy_options::overwrite_existing);
	}
	fs::create_directories(RendererGLEnvironment::base / "defs");
	fs::copy_file(fs::path(ZOX_DATA_DIR) / "defs/enemies.txt", RendererGLEnvironment::base / "defs/enemies.txt",
		fs::copy_options::overwrite_existing);
	// Entries from an earlier load are dropped first, so the gallery lists just the definitions
	// copied above. This has to happen before the gallery is opened.
	g_cEnemyInfos.Clear();
	g_cEnemyInfos.OnGameStart();
	zoxCvar* item = zox::cCvars->Get("mn_galleryviewitem");
	const zoxStr saved = item->GetString();
	Open("zoxUIGalleryInstance");
	auto* gallery = static_cast<zoxUIGalleryInstance*>(menu);
	ASSERT_GT(gallery->m_items.Length(), 1u);
	ASSERT_NE(gallery->m_pViewport, nullptr);
	for (uint32_t i = 0; i < gallery->m_items.Length(); ++i) {
		const std::string name = gallery->m_items[i].model.c_str();
		SCOPED_TRACE(name);
		item->Set(static_cast<int>(i));
		gallery->Tick();
		Settle();
		SaveOpaqueShot(("gallery_" + std::to_string(i)).c_str());
		ExpectTextsClear("the gallery's figures");
		for (const ag_zox_label* label : Labels()) {
			// One pixel is allowed for the fraction in the measured text width.
			EXPECT_LE(AG_ZoxLabelTextWidth(label), static_cast<float>(label->wid.rView.w) + 1.0f)
				<< "\"" << label->text.c_str() << "\" runs past its box";
		}
		screen.Read();
		// A copy, because the second Read below puts the picture without the model into
		// screen.pixels.
		const std::vector<rgba_t> with = screen.pixels;
		// Taking away only the preview leaves the rest of the view as it was, so a pixel that
		// differs between the two pictures belongs to the model.
		gallery->ResetPreviewMesh();
		Settle();
		screen.Read();
		const AG_Rect2 view = gallery->m_pViewport->wid.rView;
		int drawn = 0;
		int onEdge = 0;
		for (int y = view.y1; y < view.y1 + view.h; ++y) {
			for (int x = view.x1; x < view.x1 + view.w; ++x) {
				// The picture's rows are stored from the bottom up while the view counts from the
				// top, so y is flipped: in a picture 960 high, y = 0 is row 959.
				const size_t at = static_cast<size_t>(screen.height - 1 - y) * screen.width + x;
				// The differences of the three channels are added and must pass 24: 8 + 8 + 8 is
				// still background, 9 + 8 + 8 counts as model.
				const bool model = std::abs(with[at][0] - screen.pixels[at][0]) + std::abs(with[at][1] - screen.pixels[at][1]) +
						std::abs(with[at][2] - screen.pixels[at][2]) > 24;
				drawn += model ? 1 : 0;
				// The edge is two pixels wide on each side: for x1 = 100 and w = 300 these are the
				// columns 100, 101, 398 and 399.
				const bool edge = x < view.x1 + 2 || x >= view.x1 + view.w - 2 || y < view.y1 + 2 || y >= view.y1 + view.h - 2;
				onEdge += model && edge ? 1 : 0;
			}
		}
		EXPECT_GT(drawn, 200) << "the model is drawn";
		EXPECT_EQ(onEdge, 0) << "the model reaches the viewport's edge: cut";
		// Shown again for the next choice.
		gallery->m_shownItem = -1;
	}
	item->Set(saved.c_str());
	g_cEnemyInfos.Clear();
}

TEST_F(DialogsGL, TheIntermissionShowsTheLevelsNameAndItsRecordClear) {
	// The pack's campaign: its first level finished.
	for (const char* name : {"levels/deepshaft/deepshaft.mis", "levels/crystalvault/crystalvault.mis"}) {
		InstallGeneratedFile(name);
	}
	fs::create_directories(RendererGLEnvironment::base / "defs");
	fs::copy_file(fs::path(ZOX_DATA_DIR) / "defs/levels.txt", RendererGLEnvironment::base / "defs/levels.txt",
		fs::copy_options::overwrite_existing);
	// The level definitions are loaded anew from the file just copied, before the screen that
	// needs them opens.
	g_cMapInfo.Clear();
	g_cMapInfo.OnGameStart();
	// A reference into the game's session: what is written here is what the screen reads, so the
	// record is emptied again at the end.
	intermissionInfo_s& record = zoxGame::Session().intermission;
	record = intermissionInfo_s{};
	record.levelName = "deepshaft";
	record.kills = 12;
	record.enemies = 14;
	record.minutes = 7;
	record.seconds = 31;
	Open("zoxUIIntermissionInstance");
	SaveOpaqueShot("intermission");
	ExpectTextsClear("intermission");
	std::vector<std::string> texts;
	for (const ag_zox_label* label : Labels()) {
		texts.emplace_back(label->text.c_str());
	}
	// The record holds the name deepshaft while the heading must read Deep Shaft, so the screen
	// has to look the title up rather than print the record's name.
	EXPECT_NE(std::find(texts.begin(), texts.end(), "Level statistics - Deep Shaft"), texts.end())
		<< ::testing::PrintToString(texts);
	record = intermissionInfo_s{};
	g_cMapInfo.Clear();
}

}
