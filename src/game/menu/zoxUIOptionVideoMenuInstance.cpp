/*
 * Builds the video settings page and turns its choices into display settings. The resolution and
 * window rows act on two helper cvars that hold list positions; their callbacks translate a
 * position into width, height, refresh, windowed and borderless. The other way round,
 * CreateRightPanelContents works out the positions from the running window or the settings. Three
 * rows take choice lists made at that moment and held by the page, so the lists are filled before
 * the rows are added. A change of size or mode needs a restart, which the apply entry asks of the
 * platform.
 */
#include "game/menu/zoxUIOptionVideoMenuInstance.h"

#include "core/zoxCvar.h"
#include "core/zoxPlatformAppCvars.h"
#include "framework/zoxArray.h"
#include "game/menu/zoxUIOptionRows.h"
#include "ui/zoxUIScrollBox.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace rows = zoxUIOptionRows;

ZOX_IMPLEMENT_CLASS(zoxUIOptionVideoMenuInstance, zoxUIOptionMenuInstance)


namespace {

// Declared ahead because the two cvars below take these addresses when constructed, while the
// bodies in turn use things defined later.
void VideoResolutionChanged(zoxCvar& variable);
void VideoModeChanged(zoxCvar& variable);

// The display modes the platform lists now.
zoxArray<zoxPlatformApp::videoDisplayInfo_s> AvailableDisplayModes() {
	zoxArray<zoxPlatformApp::videoDisplayInfo_s> modes;
	if (zoxPlatform::cApp != nullptr) {
		zoxPlatform::cApp->GetAvailableDisplayModes(modes);
	}
	return modes;
}

zoxStr ChoiceNumber(int32_t value) {
	// Room enough for the longest 32-bit number, "-2147483648", at 11 characters and a terminator.
	char text[16];
	std::snprintf(text, sizeof(text), "%i", value);
	return zoxStr(text);
}

}

zoxCvar menu_videoResolution("menu_videoResolution", CVF_INT, "0",
	"Sets the video display resolution - Requires a restart for changes to take effect.", &VideoResolutionChanged);
zoxCvar menu_videoMode("menu_videoMode", CVF_INT, "0",
	"Sets the video mode (window/fullscreen) - Requires a restart for changes to take effect.", &VideoModeChanged);

namespace {

void VideoResolutionChanged(zoxCvar& variable) {
	const int32_t index = variable.GetInt();
	// The player's choice: a size the command line gave no longer holds.
	if (zoxPlatform::cApp != nullptr) {
		zoxPlatform::cApp->m_bCommandLineSize = false;
	}
	v_displayrestart.Set(index);
	// The list is fetched anew, so the index is right only while the platform lists its modes in
	// the same order as when the page was built. With no modes listed, the page offers the size in
	// use as entry 0; choosing it ends at the range check and leaves width, height and refresh
	// alone.
	const zoxArray<zoxPlatformApp::videoDisplayInfo_s> modes = AvailableDisplayModes();
	if (index < 0 || index >= static_cast<int32_t>(modes.Length())) {
		return;
	}
	const zoxPlatformApp::videoDisplayInfo_s& mode = modes[static_cast<uint32_t>(index)];
	v_width.Set(mode.width);
	v_height.Set(mode.height);
	v_refresh.Set(mode.refresh);
}

// The reverse of VideoModeFor: 0 is a window, 1 a borderless window, 2 fullscreen. Fullscreen also
// clears v_borderless, so no trace of mode 1 remains. Another number leaves both settings as they
// are.
void VideoModeChanged(zoxCvar& variable) {
	if (zoxPlatform::cApp != nullptr) {
		zoxPlatform::cApp->m_bCommandLineWindowed = false;
	}
	switch (variable.GetInt()) {
	case 0:
		v_windowed.Set(1);
		v_borderless.Set(0);
		break;
	case 1:
		v_windowed.Set(1);
		v_borderless.Set(1);
		break;
	case 2:
		v_windowed.Set(0);
		v_borderless.Set(0);
		break;
	default:
		break;
	}
}

// Has the signature a navigator entry calls, hence the unused menu argument.
void RestartVideo(zoxUIMenuInstance*) {
	if (zoxPlatform::cApp != nullptr) {
		zoxPlatform::cApp->Restart();
	}
}

const char* const kApiValues[] = {"opengl"};
const char* const kApiLabels[] = {"OpenGL 3.2"};
const uiMenuOptionList_t kApiOptions = ZOX_OPTION_LIST(kApiValues, kApiLabels);

const char* const kWindowValues[] = {"0", "1", "2"};
const char* const kWindowLabels[] = {"$video_window_windowed", "$video_window_borderless", "$video_window_fullscreen"};
const uiMenuOptionList_t kWindowOptions = ZOX_OPTION_LIST(kWindowValues, kWindowLabels);

const char* const kSwitchValues[] = {"0", "1"};
const char* const kSwitchLabels[] = {"$LT_ToggleStatusOff", "$LT_ToggleStatusOn"};
const uiMenuOptionList_t kSwitchOptions = ZOX_OPTION_LIST(kSwitchValues, kSwitchLabels);

const char* const kFpsLabels[] = {"30", "60", "120", "144", "240", zoxUIOptionVideoMenuInstance::FPS_MAXED};

const char* const kScaleModeValues[] = {"0", "1", "2"};
const char* const kScaleModeLabels[] = {"$LT_ToggleStatusOff", "$video_rsmode_fixed", "$video_rsmode_dynamic"};
const uiMenuOptionList_t kScaleModeOptions = ZOX_OPTION_LIST(kScaleModeValues, kScaleModeLabels);

const char* const kScaleValues[] = {"0.1", "0.2", "0.3", "0.4", "0.5", "0.6", "0.7", "0.8", "0.9", "1.0"};
const char* const kScaleLabels[] = {"10%", "20%", "30%", "40%", "50%", "60%", "70%", "80%", "90%", "100%"};
const uiMenuOptionList_t kScaleOptions = ZOX_OPTION_LIST(kScaleValues, kScaleLabels);

}

const char* const g_fpsValues[] = {"30", "60", "120", "144", "240", "1920"};
const uint32_t FPS_VALUE_COUNT = sizeof(g_fpsValues) / sizeof(g_fpsValues[0]);
// Both are arrays of pointers, so equal sizes mean equal counts. "1920" is the value behind the
// FPS_MAXED label.
static_assert(sizeof(g_fpsValues) == sizeof(kFpsLabels), "one label per frame rate");

namespace {
const uiMenuOptionList_t kFpsOptions = {g_fpsValues, kFpsLabels, sizeof(kFpsLabels) / sizeof(kFpsLabels[0])};
}

// FPS_ROW, DISPLAY_ROW and RESOLUTION_ROW must match the places of their rows here: 3, 5 and 9,
// counting from zero. The display and resolution rows have no options until the page fills them
// in, so moving a row means changing its constant too.
const uiMenuControl_t g_optionVideoMenuControls[] = {
	rows::Cycle("cb4", "$options_graphics_api", "r_rhirenderfamily", &kApiOptions),
	rows::Cycle("cb1", "$options_video_window", "menu_videoMode", &kWindowOptions),
	rows::Cycle("sb2", "$options_video_vsync", "v_vsync", &kSwitchOptions),
	rows::Cycle("sb1", "$options_video_maxfps", "cl_engineFPS", &kFpsOptions),
	rows::Check("cb3", "$options_video_interp", "cl_interpolation"),
	rows::Cycle("db1", "$options_video_pdisp", "v_displaymonitor", nullptr),
	rows::Check("cb5", "$options_video_inter", "r_drawinterlaced"),
	rows::Cycle("sb3", "$options_video_rsmode", "r_resolutionscale", &kScaleModeOptions),
	rows::Cycle("sb4", "$options_video_rscale", "r_resolutionscale_fixedscale", &kScaleOptions),
	rows::Cycle("db2", "$options_video_res", "menu_videoResolution", nullptr),
};
const uint32_t OPTION_VIDEO_CONTROL_COUNT = sizeof(g_optionVideoMenuControls) / sizeof(g_optionVideoMenuControls[0]);

const menuNavigator_t g_optionVideoBrightnessSetting = {
	"$options_video_brightness", "zoxUIOptionBrightnessMenuInstance", 1, 10, nullptr};
const menuNavigator_t g_optionVideoApplyChanges = {"$phrase_applychanges", nullptr, 1, 11, &RestartVideo};

// ---------------------------------------------------------------------------
// Choice lists

void zoxUIOptionVideoMenuInstance::choiceList_s::Set(std::vector<zoxUIOptionChoice_s> from) {
	// The strings settle in their final place first, and then pointers to their text are taken.
	// Changing choices afterwards without rebuilding the other two vectors would leave those
	// pointers dangling.
	choices = std::move(from);
	values.clear();
	labels.clear();
	for (const zoxUIOptionChoice_s& choice : choices) {
		values.push_back(choice.value.c_str());
		labels.push_back(choice.label.c_str());
	}
	// The list owns nothing; it points into this object's vectors, so a plain copy of the object
	// would still point at the original's.
	list = uiMenuOptionList_t{values.data(), labels.data(), choices.size()};
}

void zoxUIOptionVideoMenuInstance::choiceList_s::Clear() {
	choices.clear();
	values.clear();
	labels.clear();
	list = uiMenuOptionList_t{};
}

// Slots the display's refresh rate into the fixed rates in ascending order. For 75 the result is
// 30, 60, 75, 120 and so on; for 60 nothing is added, as it is there already. A rate of 0 or less,
// or one above 1920, leaves the fixed list as it is.
std::vector<zoxUIOptionChoice_s> zoxUIOptionVideoMenuInstance::FrameRateChoices(int32_t refresh) {
	std::vector<zoxUIOptionChoice_s> choices;
	bool placed = refresh <= 0;
	for (uint32_t i = 0; i < FPS_VALUE_COUNT; ++i) {
		const int32_t value = std::atoi(g_fpsValues[i]);
		if (!placed && value >= refresh) {
			placed = true;
			if (value > refresh) {
				choices.push_back({ChoiceNumber(refresh), ChoiceNumber(refresh)});
			}
		}
		const bool last = i + 1 == FPS_VALUE_COUNT;
		choices.push_back({zoxStr(g_fpsValues[i]), zoxStr(last ? FPS_MAXED : g_fpsValues[i])});
	}
	return choices;
}

std::vector<zoxUIOptionChoice_s> zoxUIOptionVideoMenuInstance::ResolutionChoices(
	const zoxPlatformApp::videoDisplayInfo_s* modes, uint32_t count,
	const zoxPlatformApp::videoDisplayInfo_s& configured, int32_t& index) {
	if (modes == nullptr || count == 0) {
		// Nothing listed: offer what is in use, so the row never stands empty.
		modes = &configured;
		count = 1;
	}
	std::vector<zoxUIOptionChoice_s> choices;
	index = -1;
	for (uint32_t i = 0; i < count; ++i) {
		const zoxPlatformApp::videoDisplayInfo_s& mode = modes[i];
		// The test on index keeps the first match when the platform lists a mode twice.
		if (index < 0 && mode.width == configured.width && mode.height == configured.height &&
			mode.refresh == configured.refresh) {
			index = static_cast<int32_t>(i);
		}
		char label[64];
		std::snprintf(label, sizeof(label), "%ix%i %iHz", mode.width, mode.height, mode.refresh);
		// The value is the position in the list, which menu_videoResolution holds and
		// VideoResolutionChanged looks up.
		choices.push_back({ChoiceNumber(static_cast<int32_t>(i)), zoxStr(label)});
	}
	if (index < 0) {
		index = 0;
	}
	return choices;
}

int32_t zoxUIOptionVideoMenuInstance::VideoModeFor(bool windowed, bool borderless) {
	if (!windowed) {
		return 2;
	}
	return borderless ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The page

zoxUIOptionVideoMenuInstance::zoxUIOptionVideoMenuInstance() {
	SetTitle("$options_video_title");
}

zoxUIOptionVideoMenuInstance::~zoxUIOptionVideoMenuInstance() {
	Clear();
}

void zoxUIOptionVideoMenuInstance::Clear() {
	m_displays.Clear();
	m_resolutions.Clear();
	m_frameRates.Clear();
}

void zoxUIOptionVideoMenuInstance::CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) {
	Clear();

	std::vector<zoxUIOptionChoice_s> displays;
	const int32_t displayCount = zoxPlatform::cApp != nullptr ? zoxPlatform::cApp->m_iDisplayCount : 0;
	for (int32_t i = 0; i < displayCount; ++i) {
		const char* name = zoxPlatform::cApp->GetDisplayName(i);
		displays.push_back({ChoiceNumber(i), zoxStr(name != nullptr ? name : NO_NAME)});
	}
	m_displays.Set(std::move(displays));

	// The window in force, which the command line may have given rather
	// than the settings: the page shows what the player has.
	const zoxPlatformApp* app = zoxPlatform::cApp;
	const bool running = app != nullptr && app->m_iWidth > 0 && app->m_iHeight > 0;
	const zoxArray<zoxPlatformApp::videoDisplayInfo_s> modes = AvailableDisplayModes();
	const zoxPlatformApp::videoDisplayInfo_s configured = {running ? app->m_iWidth : v_width.GetInt(),
		running ? app->m_iHeight : v_height.GetInt(), v_refresh.GetInt(), 0.0f};
	int32_t current = 0;
	// Element 0 exists only in a list that is not empty; otherwise null goes in and
	// ResolutionChoices falls back to the configured size.
	m_resolutions.Set(ResolutionChoices(modes.Length() != 0 ? &modes[0] : nullptr, modes.Length(), configured, current));
	menu_videoResolution.Force(current);

	menu_videoMode.Force(VideoModeFor(running ? app->m_bWindowed : v_windowed.GetBool(), v_borderless.GetBool()));

	m_frameRates.Set(FrameRateChoices(v_refresh.GetInt()));

	// The table is constant and shared, so the page works on a copy when it puts in its own lists.
	// The rows keep the addresses of those members, not copies of the lists.
	uiMenuControl_t* rows = CopyRows(g_optionVideoMenuControls, OPTION_VIDEO_CONTROL_COUNT);
	rows[FPS_ROW].options = &m_frameRates.list;
	rows[DISPLAY_ROW].options = &m_displays.list;
	rows[RESOLUTION_ROW].options = &m_resolutions.list;
	AddRows(scrollBox, rows, OPTION_VIDEO_CONTROL_COUNT, true);
	AddEntry(scrollBox, &g_optionVideoBrightnessSetting);
	AddEntry(scrollBox, &g_optionVideoApplyChanges);
	m_defaultRow = 4;
}
