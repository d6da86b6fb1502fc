#pragma once
/*
  zoxUIOptionVideoMenuInstance: the options page of the window and the
  display. Three of its rows get their choices when the page is built:
  - the display: one choice per display of the platform ("No Name" for one
    the system does not name);
  - the resolution (menu_videoResolution): the platform's display modes,
    "WxH RHz", starting on the configured mode (v_width, v_height,
    v_refresh), else the first. A platform that lists no mode offers the
    configured one alone, so the row always shows what is in use;
  - the frame-rate cap (cl_engineFPS): 30, 60, 120, 144, 240 and the maximum,
    with the display's own refresh rate added in its place when it is not
    one of them (75 Hz: 30, 60, 75, 120 ...).
  menu_videoMode (windowed, borderless, fullscreen) and menu_videoResolution
  stand for the v_* settings: they are set from them when the page is built
  (without their change callbacks), and a change of theirs sets the v_*
  settings at once. The window itself changes only when the "apply
  changes" entry restarts the video.

  Threads: as every menu screen (zoxUIMenuInstance.h).
*/
#include "game/menu/zoxUIOptionMenuInstance.h"
#include "platform/zoxPlatformApp.h"

#include <cstdint>
#include <vector>

extern const uiMenuControl_t g_optionVideoMenuControls[];
extern const uint32_t OPTION_VIDEO_CONTROL_COUNT;
extern const menuNavigator_t g_optionVideoBrightnessSetting;
extern const menuNavigator_t g_optionVideoApplyChanges;
// The frame-rate caps offered, the last one standing for no cap.
extern const char* const g_fpsValues[];
extern const uint32_t FPS_VALUE_COUNT;

// One choice of a run-time choice list: the variable's value and what is shown.
struct zoxUIOptionChoice_s {
	zoxStr value;
	zoxStr label;
};

class zoxUIOptionVideoMenuInstance : public zoxUIOptionMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIOptionVideoMenuInstance)
	ZOX_OPTION_PAGE_SCROLL_MEMORY
public:
	static constexpr int32_t FPS_ROW = 3;
	static constexpr int32_t DISPLAY_ROW = 5;
	static constexpr int32_t RESOLUTION_ROW = 9;
	static constexpr const char* NO_NAME = "No Name";
	static constexpr const char* FPS_MAXED = "$video_fps_maxed";

	zoxUIOptionVideoMenuInstance();
	~zoxUIOptionVideoMenuInstance() override;
	void CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) override;
	// Frees the run-time choice lists and hands the rows their own back.
	void Clear();

	// The frame-rate choices for a display refreshing at `refresh` Hz (0 or
	// below: not known, nothing added).
	static std::vector<zoxUIOptionChoice_s> FrameRateChoices(int32_t refresh);
	// The resolution choices of these modes and the index of the configured
	// mode among them (0 when it is not one of them). No modes: the
	// configured mode alone.
	static std::vector<zoxUIOptionChoice_s> ResolutionChoices(const zoxPlatformApp::videoDisplayInfo_s* modes,
		uint32_t count, const zoxPlatformApp::videoDisplayInfo_s& configured, int32_t& index);
	// menu_videoMode's value for the v_windowed and v_borderless settings.
	static int32_t VideoModeFor(bool windowed, bool borderless);

private:
	// A run-time option list over choices it keeps the texts of.
	struct choiceList_s {
		std::vector<zoxUIOptionChoice_s> choices;
		std::vector<const char*> values;
		std::vector<const char*> labels;
		uiMenuOptionList_t list{};
		void Set(std::vector<zoxUIOptionChoice_s> from);
		void Clear();
	};
	choiceList_s m_displays;
	choiceList_s m_resolutions;
	choiceList_s m_frameRates;
};
