// The options pages of input, bindings, gameplay, graphics and audio: their
// settings tables and what each adds to the frame.
#include "core/zoxCommand.h"
#include "core/zoxInputAction.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/menu/zoxUIMenuManagerLocal.h"
#include "game/menu/zoxUIOptionMenuInstance.h"
#include "game/menu/zoxUIOptionRows.h"
#include "platform/zoxPlatformApp.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"
#include "ui/toolkit/text.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"

#include <cinttypes>
#include <cstdio>

namespace rows = zoxUIOptionRows;

ZOX_IMPLEMENT_CLASS(zoxUIOptionInputMenuInstance, zoxUIOptionMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIOptionBindingMenuInstance, zoxUIOptionMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIOptionGameplayMenuInstance, zoxUIOptionMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIOptionGraphicsMenuInstance, zoxUIOptionMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIOptionAudioMenuInstance, zoxUIOptionMenuInstance)


namespace {

constexpr float BINDING_PROMPT_SCALE = 0.8f;
constexpr float GPU_LINE_SCALE = 0.8f;
const zoxColor GPU_LINE_COLOUR(176, 176, 176, 255);

// Looks text up in the translator, or hands it back unchanged when there is none, so "$word_of"
// would then show as the bare key. The result is a temporary string: a caller that takes its
// c_str() must use the pointer within the same statement, as GPULine does.
zoxStr PageText(const char* text) {
	return zoxStr(zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString(text) : text);
}

// Steps of the sliders.
const uiMenuSliderStep_t kMouseStep = {0, 0, 0.009765625f};
// Shared by both look sensitivities, the move sensitivity and the keyboard turn speed, so a change
// here alters four rows of the input page.
const uiMenuSliderStep_t kStickStep = {0, 0, 0.05f};
const uiMenuSliderStep_t kDeadZoneStep = {0, 0, 0.01f};
// This is 1/64, which a float holds exactly: 64 steps add up to 1.0 with no rounding left over.
// The five sliders of the audio page share it.
const uiMenuSliderStep_t kVolumeStep = {UI_MENU_SLIDER_PERCENT, 0, 0.015625f};
const uiMenuSliderStep_t kDegreeStep = {0, 0, 1.0f};

// A translation key, not text. It heads the smoothing, anisotropy and antialiasing lists, though
// the value behind it differs: "1" for smoothing, "0" for the other two.
const char* const kOffLabel = "$LT_ToggleStatusOff";

const char* const kSmoothValues[] = {"1", "2", "3", "4"};
const char* const kSmoothLabels[] = {kOffLabel, "x2", "x3", "x4"};
// The macro takes the count from the values array alone, so a label array with fewer entries would
// be read past its end. It also needs real arrays, since sizeof on a pointer would give a wrong
// count.
const uiMenuOptionList_t kSmoothOptions = ZOX_OPTION_LIST(kSmoothValues, kSmoothLabels);

const char* const kVoiceValues[] = {"0", "1", "2"};
// Plain names, each in its own language, rather than "$" keys as in the HUD list below.
const char* const kVoiceLabels[] = {"English", "Fran\u00e7ais", "Deutsch"};
const uiMenuOptionList_t kVoiceOptions = ZOX_OPTION_LIST(kVoiceValues, kVoiceLabels);

const char* const kHudValues[] = {"0", "1", "2", "3", "4"};
const char* const kHudLabels[] = {"$LT_BREL", "$LT_CLASSIC", "$LT_ARRANGED", "$LT_Qel", "$LT_Qel_XHAIR"};
const uiMenuOptionList_t kHudOptions = ZOX_OPTION_LIST(kHudValues, kHudLabels);

// Off and 1x are separate choices. The value is the factor itself and not the position: counting
// from zero, position 3 holds "4" and position 5 holds "16".
const char* const kAnisotropyValues[] = {"0", "1", "2", "4", "8", "16"};
const char* const kAnisotropyLabels[] = {kOffLabel, "1x", "2x", "4x", "8x", "16x"};
const uiMenuOptionList_t kAnisotropyOptions = ZOX_OPTION_LIST(kAnisotropyValues, kAnisotropyLabels);

// The numbers do not follow the order on screen: the second entry, FXAA, is "5", while the fifth,
// MSAA (2x), is "1". Entries may be reordered if both arrays move together, but renumbering them
// would change what a number already in r_antialiasing means.
const char* const kAntialiasValues[] = {"0", "5", "6", "7", "1", "2", "3", "4"};
const char* const kAntialiasLabels[] = {
	kOffLabel, "FXAA", "FXAA (Fast)", "SMAA (1x)", "MSAA (2x)", "MSAA (4x)", "MSAA (8x)", "MSAA (16x)"};
const uiMenuOptionList_t kAntialiasOptions = ZOX_OPTION_LIST(kAntialiasValues, kAntialiasLabels);

const char* const kFilterValues[] = {"0", "1"};
const char* const kFilterLabels[] = {"$filter_linear", "$filter_nearest"};
const uiMenuOptionList_t kFilterOptions = ZOX_OPTION_LIST(kFilterValues, kFilterLabels);

// Binding targets: an input action by index, or -1 and a console command.
const uiMenuBindingInfo_t kBindFirePrimary = {0, "fireprimary"};
// Down to kBindSecondarySelect the number must be the index of the action that the command names.
// The indices 0 to 18 each occur once; a number copied from a neighbour would tie two rows to the
// same action.
const uiMenuBindingInfo_t kBindFireSecondary = {1, "firesecondary"};
const uiMenuBindingInfo_t kBindForward = {2, "forward"};
const uiMenuBindingInfo_t kBindBackward = {3, "backward"};
const uiMenuBindingInfo_t kBindStrafeLeft = {4, "strafeleft"};
const uiMenuBindingInfo_t kBindStrafeRight = {5, "straferight"};
const uiMenuBindingInfo_t kBindMoveUp = {6, "moveup"};
const uiMenuBindingInfo_t kBindMoveDown = {7, "movedown"};
const uiMenuBindingInfo_t kBindNitro = {8, "nitro"};
const uiMenuBindingInfo_t kBindRollLeft = {9, "rollleft"};
const uiMenuBindingInfo_t kBindRollRight = {10, "rollright"};
const uiMenuBindingInfo_t kBindHeadlights = {11, "headlights"};
// The index jumps from 11 to 14 here because 12 and 13 belong to the two weapon-select actions
// below; these lines do not run in index order.
const uiMenuBindingInfo_t kBindRearView = {14, "rearview"};
const uiMenuBindingInfo_t kBindTurnLeft = {15, "turnleft"};
const uiMenuBindingInfo_t kBindTurnRight = {16, "turnright"};
const uiMenuBindingInfo_t kBindPitchUp = {17, "pitchup"};
const uiMenuBindingInfo_t kBindPitchDown = {18, "pitchdown"};
const uiMenuBindingInfo_t kBindPrimarySelect = {12, "primaryselect"};
const uiMenuBindingInfo_t kBindSecondarySelect = {13, "secondaryselect"};
// From here on there is no action index, so the command name is the one thing that tells these
// targets apart and has to be spelled exactly.
const uiMenuBindingInfo_t kBindNextPrimary = {-1, "nextprimary"};
const uiMenuBindingInfo_t kBindPrevPrimary = {-1, "prevprimary"};
const uiMenuBindingInfo_t kBindNextSecondary = {-1, "nextsecondary"};
const uiMenuBindingInfo_t kBindPrevSecondary = {-1, "prevsecondary"};
const uiMenuBindingInfo_t kBindAutomap = {-1, "automap"};
const uiMenuBindingInfo_t kBindScoreboard = {-1, "scoreboard"};
const uiMenuBindingInfo_t kBindMenuUp = {-1, "menu_up"};
const uiMenuBindingInfo_t kBindMenuDown = {-1, "menu_down"};
const uiMenuBindingInfo_t kBindMenuLeft = {-1, "menu_left"};
const uiMenuBindingInfo_t kBindMenuRight = {-1, "menu_right"};
// The asterisk is part of the string, here and in kBindMenuSelect; the other targets have none, so
// keep it when editing these two.
const uiMenuBindingInfo_t kBindMenuBack = {-1, "*menu_back"};
const uiMenuBindingInfo_t kBindMenuActivate = {-1, "menu_activate"};
const uiMenuBindingInfo_t kBindMenuSelect = {-1, "*menu_select"};
const uiMenuBindingInfo_t kBindMenuDelete = {-1, "menu_delete"};
const uiMenuBindingInfo_t kBindQuickSave = {-1, "menu_quicksave"};
const uiMenuBindingInfo_t kBindQuickLoad = {-1, "menu_quickload"};
const uiMenuBindingInfo_t kBindScreenshot = {-1, "screenshot"};

}

// ---------------------------------------------------------------------------
// Tables

const uiMenuControl_t g_optionInputMenuControls[] = {
	rows::Heading("lbm", "$options_input_mouse"),
	rows::Slider("sb1", "$options_input_mxsens", "cl_msensitivityx", &kMouseStep),
	rows::Slider("sb2", "$options_input_mysens", "cl_msensitivityy", &kMouseStep),
	rows::Cycle("sb3", "$options_input_msmooth", "cl_mousesmooth", &kSmoothOptions),
	rows::Check("cb1", "$options_input_minvert", "cl_mlookinvert"),
	rows::Heading("lbg", "$options_input_controller"),
	rows::Slider("sb4", "$options_input_jxsens", "cl_joylooksensitivity_x", &kStickStep),
	rows::Slider("sb5", "$options_input_jysens", "cl_joylooksensitivity_y", &kStickStep),
	rows::Slider("sb6", "$options_input_laxisdz", "in_joystick_laxisdeadzone", &kDeadZoneStep),
	rows::Slider("sb7", "$options_input_raxisdz", "in_joystick_raxisdeadzone", &kDeadZoneStep),
	rows::Slider("sb8", "$options_input_jmsens", "cl_joymovesensitivity", &kStickStep),
	rows::Check("cb2", "$options_input_jinvert", "cl_joyinvertlook"),
	rows::Check("cb3", "$options_input_swap", "cl_swapjoysticks"),
	rows::Heading("lbk", "$options_input_keyboard"),
	rows::Slider("sb9", "$options_input_keyturn", "cl_keyturnspeed", &kStickStep),
};
// Counted by the compiler, so a row added to the table needs no second edit. The page passes table
// and count together to AddControls; the count of another table could run past the end of this
// one.
const uint32_t OPTION_INPUT_CONTROL_COUNT = sizeof(g_optionInputMenuControls) / sizeof(g_optionInputMenuControls[0]);

// A binding row has an empty cvar name and points at one of the targets above, which live as long
// as the program, so the table can hold their addresses. The order here is the order on the page
// and owes nothing to the action index: turn left (15) stands before the headlights (11).
const uiMenuControl_t g_optionBindingMenuControls[] = {
	rows::Binding("bc_fp", "$LT_MENU_NEW_PrimaryWeaponKeys1", &kBindFirePrimary),
	rows::Binding("bc_fs", "$LT_MENU_NEW_SecondaryWeaponKeys1", &kBindFireSecondary),
	rows::Binding("bc_fw", "$LT_MENU_NEW_ConfigureKeyboard13", &kBindForward),
	rows::Binding("bc_bk", "$LT_MENU_NEW_ConfigureKeyboard14", &kBindBackward),
	rows::Binding("bc_sl", "$LT_MENU_NEW_ConfigureKeyboard5", &kBindStrafeLeft),
	rows::Binding("bc_sr", "$LT_MENU_NEW_ConfigureKeyboard6", &kBindStrafeRight),
	rows::Binding("bc_mu", "$LT_MENU_NEW_ConfigureKeyboard7", &kBindMoveUp),
	rows::Binding("bc_md", "$LT_MENU_NEW_ConfigureKeyboard8", &kBindMoveDown),
	rows::Binding("bc_ni", "$LT_MENU_NEW_ConfigureKeyboard15", &kBindNitro),
	rows::Binding("bc_rl", "$LT_MENU_NEW_ConfigureKeyboard9", &kBindRollLeft),
	rows::Binding("bc_rr", "$LT_MENU_NEW_ConfigureKeyboard10", &kBindRollRight),
	rows::Binding("bc_tl", "$binding_turnleft", &kBindTurnLeft),
	rows::Binding("bc_tr", "$binding_turnright", &kBindTurnRight),
	rows::Binding("bc_pu", "$binding_pitchup", &kBindPitchUp),
	rows::Binding("bc_pd", "$binding_pitchdown", &kBindPitchDown),
	rows::Binding("bc_hl", "$LT_MENU_Keyboard1a", &kBindHeadlights),
	rows::Binding("bc_rv", "$LT_MENU_Keyboard1b", &kBindRearView),
	rows::Binding("bc_pw", "$binding_wpnwheel1", &kBindPrimarySelect),
	rows::Binding("bc_sw", "$binding_wpnwheel2", &kBindSecondarySelect),
	rows::Binding("bc_np", "$binding_nextprimweapon", &kBindNextPrimary),
	rows::Binding("bc_pp", "$binding_prevprimweapon", &kBindPrevPrimary),
	rows::Binding("bc_ns", "$binding_nextsecweapon", &kBindNextSecondary),
	rows::Binding("bc_ps", "$binding_prevsecweapon", &kBindPrevSecondary),
	rows::Binding("bc_automap", "$binding_togglemap", &kBindAutomap),
	rows::Binding("bc_scoreboard", "$binding_scoreboard", &kBindScoreboard),
	rows::Binding("bc_menuup", "$binding_menuup", &kBindMenuUp),
	rows::Binding("bc_menudown", "$binding_menudown", &kBindMenuDown),
	rows::Binding("bc_menuleft", "$binding_menuleft", &kBindMenuLeft),
	rows::Binding("bc_menuright", "$binding_menuright", &kBindMenuRight),
	rows::Binding("bc_menuback", "$binding_menuback", &kBindMenuBack),
	rows::Binding("bc_menuact", "$binding_menuactivate", &kBindMenuActivate),
	rows::Binding("bc_menuselect", "$binding_menuselect", &kBindMenuSelect),
	rows::Binding("bc_menudelete", "$binding_menudelete", &kBindMenuDelete),
	rows::Binding("bc_quicksave", "$binding_menuquicksave", &kBindQuickSave),
	rows::Binding("bc_quickload", "$binding_menuquickload", &kBindQuickLoad),
	rows::Binding("bc_screenshot", "$binding_screenshot", &kBindScreenshot),
};
const uint32_t OPTION_BINDING_CONTROL_COUNT =
	sizeof(g_optionBindingMenuControls) / sizeof(g_optionBindingMenuControls[0]);

// Row names are unique within one table but come back on other pages: "sb7" is the sound volume
// here and the right stick's dead zone on the input page. A name therefore identifies a row only
// together with its page. The last row is a button, whose fourth string is a console command,
// carried in the field that holds the cvar name in the other rows.
const uiMenuControl_t g_optionAudioMenuControls[] = {
	rows::Slider("sb7", "$LT_MENU_NEW_Sound2", "snd_volume", &kVolumeStep),
	rows::Slider("sb8", "$options_sound_musvol", "snd_musicvolume", &kVolumeStep),
	rows::Slider("sb9", "$LT_MENU_NEW_Sound6", "g_voicevolume", &kVolumeStep),
	rows::Slider("sb11", "$LT_MENU_NEW_Sound7", "g_bikeCompVolume", &kVolumeStep),
	rows::Check("cb1", "$options_sound_lowpass", "snd_lowpassfilter"),
	rows::Slider("sb10", "$options_sound_lpgain", "snd_lowpassgain", &kVolumeStep),
	rows::Check("cb2", "$options_sound_hwreverb", "snd_hardwarereverb"),
	rows::Cycle("cb4", "$options_sound_voicelng", "snd_voicelanguage", &kVoiceOptions),
	rows::Button("btn1", "$LT_MENU_SelectBikeComputer0", "mn_chooseBikeComputer"),
};
const uint32_t OPTION_AUDIO_CONTROL_COUNT = sizeof(g_optionAudioMenuControls) / sizeof(g_optionAudioMenuControls[0]);

// The numbers in the row names have gaps (cb2, then cb10 to cb17, then cb21) and mean no position;
// the place in this table decides that.
const uiMenuControl_t g_optionGameplayMenuControls[] = {
	rows::Check("cb2", "$options_gameplay_showmovieintro", "g_showintromovie"),
	rows::Check("cb10", "$options_gameplay_showhud", "hud_show"),
	rows::Check("cb11", "$options_gameplay_idlebobbing", "cl_idlebobbing"),
	rows::Check("cb12", "$options_gameplay_banking", "cl_banking"),
	rows::Check("cb13", "$LT_MENU_NEW_Controls4", "cl_autolevel"),
	rows::Check("cb14", "$options_gameplay_notifyincoming", "cl_notifyincoming"),
	rows::Check("cb15", "$options_gameplay_random_victory", "g_randomvictorycallouts"),
	rows::Check("cb16", "$options_gameplay_rearview", "g_showRearViewMirror"),
	rows::Check("cb17", "$options_gameplay_bikecompwpn", "g_bikeCompWeaponSelect"),
	rows::Cycle("cb21", "$options_gameplay_hudtype", "g_hudType", &kHudOptions),
};
const uint32_t OPTION_GAMEPLAY_CONTROL_COUNT =
	sizeof(g_optionGameplayMenuControls) / sizeof(g_optionGameplayMenuControls[0]);

// r_nearestFiltering has two values, yet its row is a cycle and not a check box, so that each
// state can carry a label of its own, linear or nearest.
const uiMenuControl_t g_optionGraphicsMenuControls[] = {
	rows::Cycle("cb21", "$options_graphics_anisotropic", "r_rhimaxanisotropic", &kAnisotropyOptions),
	rows::Check("cb20", "$options_graphics_bloodecals", "r_showDeferredBloodDecals"),
	rows::Cycle("cb1", "$options_graphics_aa", "r_antialiasing", &kAntialiasOptions),
	rows::Cycle("cb9", "$options_graphics_filtering", "r_nearestFiltering", &kFilterOptions),
	rows::Check("cb7", "$options_graphics_ao", "r_ambientOcclusion"),
	rows::Check("cb8", "$options_graphics_mb", "r_motionBlur"),
	rows::Slider("sl1", "$options_graphics_fov", "r_fov", &kDegreeStep),
};
const uint32_t OPTION_GRAPHICS_CONTROL_COUNT =
	sizeof(g_optionGraphicsMenuControls) / sizeof(g_optionGraphicsMenuControls[0]);

// ---------------------------------------------------------------------------
// Pages: each starts with the cursor on its own entry in the left column.

zoxUIOptionInputMenuInstance::zoxUIOptionInputMenuInstance() {
	SetTitle("$options_input_title");
}

void zoxUIOptionInputMenuInstance::CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) {
	AddControls(scrollBox, g_optionInputMenuControls, OPTION_INPUT_CONTROL_COUNT, true);
	// The page's own entry in the left column. The pages number themselves without overlap: input
	// 0, bindings 1, gameplay 2, graphics 3, video 4, audio 5. An entry inserted in that column
	// shifts the numbers of the pages after it.
	m_defaultRow = 0;
}

zoxUIOptionGameplayMenuInstance::zoxUIOptionGameplayMenuInstance() {
	SetTitle("$options_gameplay_title");
}

void zoxUIOptionGameplayMenuInstance::CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) {
	AddControls(scrollBox, g_optionGameplayMenuControls, OPTION_GAMEPLAY_CONTROL_COUNT, true);
	m_defaultRow = 2;
}

zoxUIOptionAudioMenuInstance::zoxUIOptionAudioMenuInstance() {
	SetTitle("$LT_MENU_NEW_Sound1");
}

void zoxUIOptionAudioMenuInstance::CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) {
	AddControls(scrollBox, g_optionAudioMenuControls, OPTION_AUDIO_CONTROL_COUNT, true);
	// 5 and not 4, which is the video page's entry.
	m_defaultRow = 5;
}

// ---------------------------------------------------------------------------
// Graphics

zoxUIOptionGraphicsMenuInstance::zoxUIOptionGraphicsMenuInstance() {
	SetTitle("$options_graphics_title");
}

// Composes the line in one of three forms. The dedicated amount is tested first: 6442450944 bytes
// available and 8589934592 dedicated give "6144MB", the word for "of", then "8192MB". With
// dedicated at 0 the available amount stands alone, and with both at 0 the name stands without
// brackets. It touches no widget and asks no driver, so it can be called with made-up figures.
zoxStr zoxUIOptionGraphicsMenuInstance::GPULine(const char* renderer, uint64_t availableBytes,
	uint64_t dedicatedBytes) {
	// Dividing by 2^20 drops the fraction, so anything under one megabyte (1048575 bytes, say)
	// becomes 0 and counts as no figure in the tests below. The cast matches the %u in the
	// formats.
	const unsigned available = static_cast<unsigned>(availableBytes >> 20);
	const unsigned dedicated = static_cast<unsigned>(dedicatedBytes >> 20);
	// Passing a null pointer for %s is undefined, so a missing name becomes an empty one.
	const char* name = renderer != nullptr ? renderer : "";
	// snprintf cuts an overlong line to 511 characters and still terminates it, so a long driver
	// name or translation cannot overrun the buffer.
	char line[512];
	if (dedicated != 0) {
		// The translated words are temporaries that last until the end of this statement; pulling
		// c_str() out into a variable beforehand would leave a dangling pointer.
		std::snprintf(line, sizeof(line), "GPU: %s    (%uMB %s %uMB %s)", name, available,
			PageText("$word_of").c_str(), dedicated, PageText("$options_gfx_memoryavailable").c_str());
	} else if (available != 0) {
		std::snprintf(line, sizeof(line), "GPU: %s    (%uMB %s)", name, available,
			PageText("$options_gfx_memoryavailable").c_str());
	} else {
		std::snprintf(line, sizeof(line), "GPU: %s", name);
	}
	return zoxStr(line);
}

// Puts the graphics card line into parent ahead of the settings rows. The figures are read when
// the page is built and the label is not updated here afterwards. Without a render context nothing
// is asked and the name stays empty.
void zoxUIOptionGraphicsMenuInstance::BeforeCreateRightPanelContents(ag_box* parent) {
	zoxRHIContext::rhiGPUInfo_t info;
	const char* renderer = "";
	if (zoxRHI::cCtx != nullptr) {
		zoxRHI::cCtx->GetGPUInfo(info);
		renderer = zoxRHI::cCtx->RendererName();
	}
	// A figure the driver does not tell is left out, never shown as a number.
	const auto known = [](uint64_t bytes) { return bytes == zoxRHIContext::rhiGPUInfo_t::UNKNOWN ? 0 : bytes; };
	// The driver's "unknown" marker has to become 0 before GPULine sees it, because 0 is what that
	// method tests for; passed on raw, it would be shifted and printed as a huge amount.
	const zoxStr line = GPULine(renderer, known(info.currentAvailableMemory), known(info.dedicatedVideoMemory));
	// The label fills the width of its box, which gives the right justification below room to
	// work.
	ag_zox_label* label = AG_ZoxLabelNew(parent, AG_ZOX_LABEL_HFILL, line.c_str(), GetFont(GPU_LINE_SCALE));
	AG_ZoxLabelJustify(label, AG_TEXT_RIGHT);
	label->color = GPU_LINE_COLOUR;
}

void zoxUIOptionGraphicsMenuInstance::CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) {
	AddControls(scrollBox, g_optionGraphicsMenuControls, OPTION_GRAPHICS_CONTROL_COUNT, true);
	m_defaultRow = 3;
}

// ---------------------------------------------------------------------------
// Bindings

zoxUIOptionBindingMenuInstance::zoxUIOptionBindingMenuInstance() {
	SetTitle("$options_bindings_title");
}

void zoxUIOptionBindingMenuInstance::CreateRightPanelContents(AG_ZoxScrollBox* scrollBox) {
	AddControls(scrollBox, g_optionBindingMenuControls, OPTION_BINDING_CONTROL_COUNT, true);
	m_defaultRow = 1;
}

void zoxUIOptionBindingMenuInstance::CreateRightPanelInputs(ag_box* parent) {
	// The base class adds its prompts first, so the one for resetting the bindings comes after
	// them. It names the same command, "menu_delete", that OnKeyDown tests; change both together.
	zoxUIOptionMenuInstance::CreateRightPanelInputs(parent);
	MakeKeyLabel(parent, "menu_delete", "$LT_MENU_NEW_Controls5", BINDING_PROMPT_SCALE);
}

// Returns true when the key has been used up. The base class goes first, so a key it handles does
// not reach the reset question, even if that key is also bound to "menu_delete".
bool zoxUIOptionBindingMenuInstance::OnKeyDown(int agarKey, int key) {
	if (zoxUIOptionMenuInstance::OnKeyDown(agarKey, key)) {
		return true;
	}
	// A key code of 0 stands for no key and is turned away before the binding lookup.
	if (key == 0 || !zox::cActions->IsKeyBoundToAction(key, "menu_delete")) {
		return false;
	}
	// The callbacks capture nothing, not even this, because the prompt takes the page's place and
	// the answer comes later. The page is looked up afresh then; if the active menu is another
	// one, or there is none, the cast gives null and the refresh is skipped.
	auto yes = [] {
		// The result is not needed: whether the defaults were taken or the old bindings put back,
		// the page is refreshed from what is now in force.
		ResetToDefaultBinds();
		// The page came back before the answer ran: it shows the bindings
		// as they were until told.
		if (auto* page = dynamic_cast<zoxUIOptionBindingMenuInstance*>(zoxGame::cMenuManager->GetActiveMenu())) {
			page->RefreshBindings();
		}
	};
	auto no = [] {};
	// A lambda's type has no name, hence decltype for the template arguments. The functor holds
	// its own copies of both callbacks, so the locals may go when this method returns.
	zoxGame::cMenuManager->Confirm("$options_bindings_default_prompt",
		new zoxUIConfirmFunctor<decltype(yes), decltype(no)>(yes, no), false);
	// The key is used up as soon as the question is asked, whatever the answer will be.
	return true;
}

void zoxUIOptionBindingMenuInstance::OnBindingActivated() {
	// The prompt replaces the page without its OnExit; the page reopens
	// where it was scrolled to.
	if (AG_ZoxScrollBox* scrollBox = ScrollBox()) {
		SaveScrollOffset(scrollBox->scrollOffset);
	}
}

// Loads the default bindings as a whole or not at all: the current ones are saved as text,
// replaced from the file, and put back if a command is left without a key. Returns true when the
// defaults stay, false when the old bindings were restored.
bool zoxUIOptionBindingMenuInstance::ResetToDefaultBinds() {
	zoxStr before;
	// Must come before the clearing below, as this text is the sole copy from which the old
	// bindings can be restored.
	zox::cActions->BindingsToString(before);
	// Without this, keys the default file does not mention would keep their old commands beside
	// the defaults.
	zox::cActions->ClearAllBinds();
	// With no platform object the file is not read and the bindings stay cleared, which leaves it
	// to the check below to notice and restore them.
	if (zoxPlatform::cApp != nullptr) {
		zoxPlatform::cApp->ReadConfigFile(zoxUIMenuManagerLocal::DEFAULT_BINDS);
	}
	// Gives the name of a command that has no key, or null when there is none to report. The name
	// goes into the warning below.
	const char* unbound = zoxUIMenuManagerLocal::FirstUnboundCommand();
	if (unbound == nullptr) {
		return true;
	}
	zoxPlatform::Warn("The default bindings (%s) leave \"%s\" without a key: the bindings stay as they were\n",
		zoxUIMenuManagerLocal::DEFAULT_BINDS, unbound);
	// Clears whatever the default file did bind, so that the restored set does not mix with it.
	// The saved text is a run of console commands, and executing it binds the keys again.
	zox::cActions->ClearAllBinds();
	zox::cCommands->Execute(before.c_str());
	return false;
}
