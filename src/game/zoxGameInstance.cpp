/*
 * Turns the engine's calls into named events and feeds input to the action bindings. A static
 * installer registers the action listener and sets zox::cGame, so the actions are declared by the
 * first event of Init, before a configuration file runs. Start, Tick and Stop then raise their own
 * events, with the scripts started after the start listeners and shut down after the shutdown
 * listeners.
 */
#include "game/zoxGameInstance.h"

#include "core/zoxCvarManager.h"
#include "core/zoxInputAction.h"
#include "core/zoxPakFile.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "script/zoxScriptManager.h"

// The position in this list is the action number given to AddAction, so moving a name renumbers
// its action.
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

// Built in this order: the listener registers with the instance's events.
zoxGameInstance s_gameInstance;
zoxMorvaneGameInit s_gameInit;

struct install_t {
	install_t() {
		s_gameInstance.m_events.Register("OnGameInit", &s_gameInit, &zoxMorvaneGameInit::OnGameInit);
		zox::cGame = &s_gameInstance;
	}
} s_install;

}

void zoxMorvaneGameInit::OnGameInit() {
	for (int32_t action = 0; action < ACTION_COUNT; ++action) {
		zox::cActions->AddAction(static_cast<unsigned char>(action), actionNames[action]);
	}
}

void zoxGameInstance::Init() {
	m_events.Exec("OnGameInit");
	zoxPlatformApp* app = zoxPlatform::cApp;
	// Asked before the configuration is read and kept, because default.cfg has to wait until the
	// archives are mounted.
	const bool userConfig = app->UserConfigExists(zoxPlatformApp::USER_CONFIG);
	app->ReadConfigFile(zoxPlatformApp::USER_CONFIG);
	zox::cPakFiles->LoadZipFile("Morvaneth.zpf", true);
	zox::cPakFiles->LoadUserFiles();
	if (!userConfig) {
		app->ReadConfigFile("default.cfg");
	}
	zox::cCvars->InitParams();
	app->ReadConfigFile("autoexec.cfg");
}

void zoxGameInstance::Start() {
	// The key must be final before any listener reads a data file.
	zox::cPakFiles->WrapUp();
	m_events.Exec("OnGameStart");
	zox::cPakFiles->LoadToRAM();
	zoxGame::cScriptManager->Init();
}

void zoxGameInstance::Stop() {
	// Written before the event, so settings that a shutdown listener changes come too late for the
	// file.
	zoxPlatform::cApp->WriteConfigFile(zoxPlatformApp::USER_CONFIG);
	m_events.Exec("OnShutdown");
	zoxGame::cScriptManager->Shutdown();
}

void zoxGameInstance::Draw() { zoxGame::cScriptManager->DrawGCStats(); }

void zoxGameInstance::Tick() {
	m_events.Exec("OnTick");
}

void zoxGameInstance::PrintInfo(std::FILE* file) {
	if (file) {
		std::fputs("Error: player has no body!\n", file);
	}
}

bool zoxGameInstance::ProcessInput(inputEvent_s* event) {
	if (!event) {
		return false;
	}
	// Slots -1 and 8 both become 0, which keeps the array indices in range. Listeners still get
	// the event with its own slot.
	const int32_t slot = event->slot >= 0 && event->slot < MAX_LOCAL_PLAYERS ? event->slot : 0;
	switch (event->type) {
	case inputEvent_s::KEY_DOWN:
	case inputEvent_s::MOUSE_DOWN:
	case inputEvent_s::CONTROLLER_DOWN:
		zox::cActions->ExecuteCommand(event->data1, false, event->type, slot);
		break;
	case inputEvent_s::KEY_UP:
	case inputEvent_s::MOUSE_UP:
	case inputEvent_s::CONTROLLER_UP:
		zox::cActions->ExecuteCommand(event->data1, true, event->type, slot);
		break;
	case inputEvent_s::MOUSE_MOTION:
		// Replaces the last motion instead of adding to it: (3, 0) followed by (2, 1) leaves (2,
		// 1).
		m_mouseMotion[slot] = {event->data1, event->data2};
		break;
	case inputEvent_s::STICK_AXES:
		m_stickAxes[slot] = {event->data1, event->data2, event->data3, event->data4};
		break;
	default:
		break;
	}
	m_events.Exec("OnProcessInput", *event);
	return false;
}
