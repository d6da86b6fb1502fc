#include "game/zoxMorvaneGameInit.h"

#include "core/zoxInputAction.h"
#include "framework/zoxDelegate.h"
#include "game/zoxGameLocal.h"

const char* const zoxMorvaneGameInit::actionNames[ACTION_COUNT] = {
	"fireprimary",
	"firesecondary",
	"forward",
	"backward",
	"strafeleft",
	"straferight",
	"moveup",
	"movedown",
	"nitro",
	"rollleft",
	"rollright",
	"headlights",
	"primaryselect",
	"secondaryselect",
	"rearview",
};

namespace {

zoxMorvaneGameInit s_gameInit;

struct install_t {
	install_t() { zoxGameLocal::Delegate().Register("OnGameInit", &s_gameInit, &zoxMorvaneGameInit::OnGameInit); }
} s_install;

}

void zoxMorvaneGameInit::OnGameInit() {
	for (int32_t action = 0; action < ACTION_COUNT; ++action) {
		zox::cActions->AddAction(static_cast<unsigned char>(action), actionNames[action]);
	}
}
