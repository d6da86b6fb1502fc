// The host's sequence against the recording driver: start-up steps in the
// host's order (and their failures), input through the driver's
// ProcessEvent, the tick, the draw loop, and a graphics restart.
#include "agDriverRecorder.h"

#include <algorithm>

using namespace agtest;

namespace {

class agHostSequence : public ToolkitTest {
protected:
	void TearDown() override {
		ToolkitTest::TearDown();
		std::memset(&RecorderClass().pvt, 0, sizeof(RecorderClass().pvt));
	}
};

TEST_F(agHostSequence, StartUpFailsCleanlyWithoutTheDefaultFont) {
	Recorder() = recorder_t{};
	ASSERT_EQ(AG_InitGUIGlobals(), 0) << AG_GetError();
	ASSERT_EQ(AG_RegisterClass(&RecorderClass()), 0) << AG_GetError();
	ag_driver* drv = AG_DriverOpen(&RecorderClass());
	ASSERT_NE(drv, nullptr) << AG_GetError();
	// No "fonts/Vera.ttf" staged: the GUI cannot start, and the host undoes
	// the driver and the globals.
	EXPECT_EQ(AG_InitGUI(), -1);
	EXPECT_NE(std::string(AG_GetError()).find("fonts/Vera.ttf"), std::string::npos) << AG_GetError();
	AG_DriverClose(drv);
	AG_DestroyGUIGlobals();
	EXPECT_EQ(agDriverSw, nullptr);
	EXPECT_EQ(std::count_if(Recorder().log.begin(), Recorder().log.end(),
			  [](const std::string& line) { return line.rfind("FreeCursor", 0) == 0; }),
		4) << "closing frees every cursor";
}

TEST_F(agHostSequence, UnregisteredDriverClassesDoNotOpen) {
	ASSERT_EQ(AG_InitGUIGlobals(), 0) << AG_GetError();
	EXPECT_EQ(AG_DriverOpen(&RecorderClass()), nullptr);
	EXPECT_EQ(agDriverSw, nullptr);
}

std::vector<int>& Toggles() {
	static std::vector<int> toggles;
	return toggles;
}

class agHostRun : public RecorderTest {};

TEST_F(agHostRun, InputTicksFramesAndAGraphicsRestart) {
	EXPECT_EQ(Count(Recorder().log, "GetDisplaySize"), 1) << "the display size is read when the driver opens";
	EXPECT_EQ((std::vector<unsigned>{drv->w, drv->h}), (std::vector<unsigned>{640u, 480u}));
	Toggles().clear();
	ag_window* win = AG_WindowNew(0);
	AG_WindowSetCaptionS(win, "Options");
	ag_box* box = AG_BoxNewVert(win, AG_BOX_EXPAND);
	AG_LabelNewS(box, 0, "Video");
	ag_checkbox* check = AG_CheckboxNewS(box, 0, "Fullscreen");
	AG_SetEvent(check, agEvents::CheckboxChanged, [](AG_Event* event) { Toggles().push_back(AG_INT(1)); }, nullptr);
	ag_combo* combo = AG_ComboNew(box, 0);
	AG_TlistAddS(combo->list, "640x480");
	AG_ComboSelectText(combo, "640x480");
	AG_WindowShow(win);
	EXPECT_EQ(Count(Frame(), "RenderWindow"), 0) << "nothing shows before the tick";
	Advance();
	Advance();
	const auto first = Frame();
	EXPECT_EQ(Count(first, "RenderWindow Options"), 1);
	const int uploads = Count(first, "UploadTexture") + Count(first, "UpdateGlyph");
	EXPECT_EQ(uploads, 3 + 5) << "caption, two labels and the five distinct glyphs of 640x480";
	// Input only through the driver.
	EXPECT_EQ(Click(check->wid.rView.x1 + 2, check->wid.rView.y1 + 2), 1);
	EXPECT_EQ(Toggles(), (std::vector<int>{1}));
	EXPECT_EQ(Key(AG_KEY_F1 + 4), 0) << "keys are never reported as taken";
	// A graphics restart: the driver lost its textures, the toolkit forgets them.
	Recorder().textures.clear();
	AG_ForgetTextures();
	const auto again = Frame();
	EXPECT_EQ(Count(again, "UploadTexture") + Count(again, "UpdateGlyph"), uploads);
	EXPECT_EQ(Count(again, "DeleteTexture"), 0);
	EXPECT_TRUE(Recorder().faults.empty()) << Recorder().faults.front();
}

}
