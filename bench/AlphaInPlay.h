#pragma once
// The sample level "alpha" in play for a benchmark: the game's data pack
// mounted, its definition tables loaded as the game's start loads them, and
// the game in alpha's play loop past the fade-in, with nobody at the bike's
// controls. The level comes from the pack the build made, through the
// engine's pack file service; without a device the game's models are read
// as the renderer would read them.
#include "BenchHelpers.h"
#include "support/DefinitionTexts.h"

#include "core/zoxPakFileLocal.h"
#include "framework/zoxDelegate.h"
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/entities/zoxMorvanePickup.h"
#include "game/framework/zoxDefinitionTable.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxTranslationLocal.h"
#include "game/gameState/zoxPlayLoop.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderResource.h"

#include <cstring>
#include <string>

namespace AlphaInPlay {

// Ticks from the play loop's start to the measurement: past the five
// counting ticks and the sixty of the fade-in, with every first use behind.
constexpr int WARM_UP_TICKS = 300;

// Prints nothing while the level plays, and keeps the first of what was
// printed, with no allocation of its own, to name what went wrong.
class quietApp_t : public zoxPlatformApp {
public:
	// The HUD and the views lay out in the window the game would have.
	quietApp_t() {
		m_iWidth = 1280;
		m_iHeight = 1024;
	}
	void LowLevelPrint(const char* text) override {
		const size_t length = std::strlen(text);
		const size_t room = sizeof(m_text) - 1 - m_length;
		const size_t kept = length < room ? length : room;
		std::memcpy(m_text + m_length, text, kept);
		m_length += kept;
		m_text[m_length] = 0;
		++m_prints;
	}
	// A dialog (a particle file's type conflict with one read earlier in
	// this program) is answered with its "Continue" button, the load going on.
	int ShowMessageBox(const msgBoxData_s& box) override {
		for (int i = 0; i < box.buttonCount; ++i) {
			if (std::strcmp(box.buttons[i].text, "Continue") == 0) {
				return box.buttons[i].id;
			}
		}
		return MSGBOX_ID_NOT_SHOWN;
	}
	const char* Printed() const { return m_text; }
	int64_t Prints() const { return m_prints; }

private:
	char m_text[8192] = {};
	size_t m_length = 0;
	int64_t m_prints = 0;
};

// Without a device the renderer reads no model (it reads them all when the
// device comes up), and a pickup without its model goes at its first tick:
// the game's models are read here as the renderer would, so that the bike,
// the door and the pickups have theirs. With a device up (an earlier
// benchmark's) they were read as they were made.
inline void ReadModels() {
	zoxRenderResource::ForEach([](zoxRenderResource& resource) {
		auto* model = dynamic_cast<zoxMorvaneMXRenderResource*>(&resource);
		if (model && model->IsInitialised() && !model->m_bLoaded) {
			model->OnRHIInit();
		}
	});
}

// Reads the models made so far at every game tick while it lives, after the
// tick's other listeners (the regeneration points, which make pickups there)
// and before the play loop ticks the objects.
class modelReader_t {
public:
	modelReader_t() { zoxGameLocal::Delegate().Register(zoxGameEvents::OnTick, this, &modelReader_t::OnTick); }
	~modelReader_t() { zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnTick, this); }
	modelReader_t(const modelReader_t&) = delete;
	modelReader_t& operator=(const modelReader_t&) = delete;
	void OnTick() { ReadModels(); }
};

// Heap allocations and processor seconds of one side.
struct side_s {
	double seconds = 0.0;
	int64_t allocations = 0;
	int64_t ticks = 0;
};

// The pack mounted, the tables loaded and the game in alpha's play loop
// for one run; afterwards the game back at the title screen, the level and
// its objects gone, the tables empty and the program's services back.
class alphaLevel_t {
public:
	alphaLevel_t() : m_game(*static_cast<zoxGameInstance*>(zoxGame::cLocal)) {
		m_pPreviousApp = zoxPlatform::cApp;
		m_pPreviousFiles = zox::cPakFiles;
		zoxPlatform::cApp = &m_app;
		m_files.Init();
		m_files.LoadZipFile(ZOX_FRAME_PROBE_DIR "/Morvaneth.zpf", false);
		zox::cPakFiles = &m_files;
		// Out of any state another run left (its objects and level gone), as
		// the menu leaves the title screen.
		m_game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		m_game.Tick();
		// The tables in the game's load order, on a registry of their own: the
		// rest of the game's start (network, movies, sign-in) stays out.
		zoxDelegate tables;
		zoxDefinitions::RegisterTables(tables);
		tables.Exec(zoxGameEvents::OnGameStart);
		zoxMorvaneSFXLocal::Instance().OnGameStart();
		zoxTranslation()->OnGameStart();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			m_game.GetPlayer(id)->Init();
		}
		zoxMorvaneGame::StartSinglePlayerLevel("alpha");
		m_game.Tick();
		m_game.Tick();
		{
			modelReader_t reader;
			for (int i = 0; i < WARM_UP_TICKS; ++i) {
				m_game.Tick();
			}
		}
		m_error = Check();
	}

	~alphaLevel_t() {
		m_game.SetPendingGameState(GAMESTATE_TITLESCREEN);
		m_game.Tick();
		DefinitionTexts::ClearEveryTable();
		for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
			m_game.GetPlayer(id)->ResizePickupCounters(0);
		}
		zox::cPakFiles = m_pPreviousFiles;
		m_files.Shutdown();
		zoxPlatform::cApp = m_pPreviousApp;
	}

	alphaLevel_t(const alphaLevel_t&) = delete;
	alphaLevel_t& operator=(const alphaLevel_t&) = delete;

	// Empty while alpha plays with everything it should hold; else what is amiss.
	std::string Check() {
		if (m_game.GetCurrentGameState() != GAMESTATE_PLAYLOOP || m_game.GetPendingGameState() != GAMESTATE_NONE) {
			return "the game is not in alpha's play loop: " + std::string(m_app.Printed());
		}
		zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
		if (!level || std::strcmp(level->m_levelName.c_str(), "alpha") != 0) {
			return "alpha is not the level loaded";
		}
		if (level->GroupCount() < 2 || level->m_startPositions.Length() == 0) {
			return "alpha's rooms or starts are missing";
		}
		if (level->m_cTriggerMgr.m_triggers.Length() == 0 || !level->m_cTriggerMgr.m_pLevelEndVar) {
			return "alpha's trigger logic is missing";
		}
		if (level->m_pBGObjectActors.Length() == 0 || level->m_pWaterObjectActors.Length() == 0) {
			return "alpha's door or water is missing";
		}
		// Two shields, the nitro and the energy cells a regeneration point makes after five seconds.
		if (Pickups() != 4) {
			return "alpha's pickups are not all there: " + std::string(m_app.Printed());
		}
		if (!m_game.GetClientPlayer(0)->m_pActor.IsValid()) {
			return "the rider has no bike";
		}
		if (!PlayLoop() || PlayLoop()->Fade() != 0.0f) {
			return "the level has not faded in";
		}
		return std::string();
	}

	zoxPlayLoop* PlayLoop() {
		zoxGameState* state = m_game.GetGameStateObject();
		return state && state->InstanceOf(&zoxPlayLoop::info) ? static_cast<zoxPlayLoop*>(state) : nullptr;
	}

	int32_t Pickups() {
		int32_t count = 0;
		zoxLinklist<zoxGameObject>& head = m_game.GameObjectList();
		for (zoxLinklist<zoxGameObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			const zoxGameObject* object = node->Owner();
			count += object && object->InstanceOf(&zoxMorvanePickup::info) ? 1 : 0;
		}
		return count;
	}

	zoxGameInstance& m_game;
	std::string m_error;
	quietApp_t m_app;

private:
	static zoxTranslationLocal* zoxTranslation() { return static_cast<zoxTranslationLocal*>(zoxGame::cTranslation); }

	zoxPakFileLocal m_files;
	zoxPlatformApp* m_pPreviousApp = nullptr;
	zoxPakFile* m_pPreviousFiles = nullptr;
};


} // namespace AlphaInPlay
