// The gamepad button pictures of the menus' key prompts: made from their
// files when the renderer comes up, looked up by the input layer's names for
// controller buttons.
#include "game/menu/zoxUIMenuInstance.h"

#include "renderer/zoxTextureRenderResource.h"

#include <strings.h>

// Each path is written again in ncButtonPics. ForKey asks the texture object whether its picture
// is ready, while MakeKeyLabel draws from the table's file name, so a changed path has to be
// changed in both places.
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_A("gfx/xboxone/xb1btn-a.png");
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_B("gfx/xboxone/xb1btn-b.png");
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_X("gfx/xboxone/xb1btn-x.png");
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_Y("gfx/xboxone/xb1btn-y.png");
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_View("gfx/xboxone/xb1btn-view.png");
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_Menu("gfx/xboxone/xb1btn-menu.png");
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_LStick("gfx/xboxone/xb1btn-lstick.png");
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_RStick("gfx/xboxone/xb1btn-rstick.png");
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_LB("gfx/xboxone/xb1btn-lb.png");
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_RB("gfx/xboxone/xb1btn-rb.png");
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_DPad("gfx/xboxone/xb1btn-dpad.png");
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_LT("gfx/xboxone/xb1btn-lt.png");
zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_LINEAR> g_pXBoxButtonIcon_RT("gfx/xboxone/xb1btn-rt.png");

namespace {

// Sixteen key names share thirteen textures, because the four D-pad directions use one picture.
// ForKey returns the first row that matches, so a second row with the same name would not be
// reached.
const zoxUIMenuButtonPics::buttonPic_s ncButtonPics[] = {
	{"Gamepad A", &g_pXBoxButtonIcon_A, "gfx/xboxone/xb1btn-a.png"},
	{"Gamepad B", &g_pXBoxButtonIcon_B, "gfx/xboxone/xb1btn-b.png"},
	{"Gamepad X", &g_pXBoxButtonIcon_X, "gfx/xboxone/xb1btn-x.png"},
	{"Gamepad Y", &g_pXBoxButtonIcon_Y, "gfx/xboxone/xb1btn-y.png"},
	{"Back", &g_pXBoxButtonIcon_View, "gfx/xboxone/xb1btn-view.png"},
	{"Start", &g_pXBoxButtonIcon_Menu, "gfx/xboxone/xb1btn-menu.png"},
	{"Left Stick", &g_pXBoxButtonIcon_LStick, "gfx/xboxone/xb1btn-lstick.png"},
	{"Right Stick", &g_pXBoxButtonIcon_RStick, "gfx/xboxone/xb1btn-rstick.png"},
	{"Left Bumper", &g_pXBoxButtonIcon_LB, "gfx/xboxone/xb1btn-lb.png"},
	{"Right Bumper", &g_pXBoxButtonIcon_RB, "gfx/xboxone/xb1btn-rb.png"},
	{"D-Pad Up", &g_pXBoxButtonIcon_DPad, "gfx/xboxone/xb1btn-dpad.png"},
	{"D-Pad Down", &g_pXBoxButtonIcon_DPad, "gfx/xboxone/xb1btn-dpad.png"},
	{"D-Pad Left", &g_pXBoxButtonIcon_DPad, "gfx/xboxone/xb1btn-dpad.png"},
	{"D-Pad Right", &g_pXBoxButtonIcon_DPad, "gfx/xboxone/xb1btn-dpad.png"},
	{"Left Trigger", &g_pXBoxButtonIcon_LT, "gfx/xboxone/xb1btn-lt.png"},
	{"Right Trigger", &g_pXBoxButtonIcon_RT, "gfx/xboxone/xb1btn-rt.png"},
};

}

// The count comes from the array itself, so a new row needs no change here. The table is static:
// the caller may keep the pointer and must not free it.
const zoxUIMenuButtonPics::buttonPic_s* zoxUIMenuButtonPics::Table(size_t& count) {
	count = sizeof(ncButtonPics) / sizeof(ncButtonPics[0]);
	return ncButtonPics;
}

// Searches the table from the top without regard to case, so the capitalised name MakeKeyLabel
// passes still matches. The result is null for a null or unknown name and for a picture that is
// not ready; MakeKeyLabel then falls back to the default texture or to plain text.
const zoxUIMenuButtonPics::buttonPic_s* zoxUIMenuButtonPics::ForKey(const char* keyName) {
	// strcasecmp has no defined result for a null string, so null is answered before the search.
	if (keyName == nullptr) {
		return nullptr;
	}
	for (const buttonPic_s& pic : ncButtonPics) {
		// A picture the renderer has not made yet is passed over.
		if (strcasecmp(pic.keyName, keyName) == 0 && pic.texture->GetRHITexture() != nullptr) {
			return &pic;
		}
	}
	return nullptr;
}
