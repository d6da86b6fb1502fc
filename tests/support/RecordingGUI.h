#pragma once
// The GUI toolkit on its recording driver, for tests of game code that opens
// menu screens without a device (a game state pausing into its menu): the
// toolkit's core on the fake clock and staged files, the default font, the
// driver and the widget classes menu screens are built of. Gone with the
// object.
#include "ui/toolkit/agDriverRecorder.h"

#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "ui/zoxUIButton.h"
#include "ui/zoxUICollapseBox.h"
#include "ui/zoxUICycleBox.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"

#include <cstring>
#include <vector>

class ScopedRecordingGUI {
public:
	ScopedRecordingGUI() {
		AG_ResetContext();
		agtest::Counters() = agtest::counters_t{};
		AG_SetTimeOps(&agtest::FakeTimeOps());
		AG_SetLoadFileFunc(agtest::LoadStagedFile);
		agtest::Counters().files["fonts/Vera.ttf"] = agtest::ReadWholeFile(agtest::VeraPath());
		started = AG_InitCore(nullptr, AG_SOFT_TIMERS) == 0 && AG_InitGUIGlobals() == 0 &&
			AG_RegisterClass(&agtest::RecorderClass()) == 0 && AG_DriverOpen(&agtest::RecorderClass()) != nullptr &&
			AG_InitGUI() == 0;
		for (ag_widget_class* cls : Classes()) {
			started = started && AG_RegisterClass(cls) == 0;
		}
	}
	~ScopedRecordingGUI() {
		AG_Destroy();
		AG_SetTimeOps(nullptr);
		AG_SetLoadFileFunc(nullptr);
		// The class records are static: their registrations are forgotten for the next start.
		std::memset(&agtest::RecorderClass().pvt, 0, sizeof(agtest::RecorderClass().pvt));
		for (ag_widget_class* cls : Classes()) {
			std::memset(&cls->pvt, 0, sizeof(cls->pvt));
		}
	}
	ScopedRecordingGUI(const ScopedRecordingGUI&) = delete;
	ScopedRecordingGUI& operator=(const ScopedRecordingGUI&) = delete;

	bool started = false;

private:
	static const std::vector<ag_widget_class*>& Classes() {
		static const std::vector<ag_widget_class*> classes = {&agZoxLabelClass, &agZoxButtonClass,
			&agZoxCollapseBoxClass, &agZoxCycleBoxClass, &agZoxHotBoxClass, &agZoxMenuBoxClass, &agZoxImageClass};
		return classes;
	}
};
