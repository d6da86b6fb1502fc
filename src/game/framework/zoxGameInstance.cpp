#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxMorvaneWiring.h"

#include "audio/zoxAudio.h"
#include "core/zoxArchive.h"
#include "core/zoxCommand.h"
#include "core/zoxCommandLine.h"
#include "core/zoxConsole.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "core/zoxEngine.h"
#include "core/zoxInputAction.h"
#include "core/zoxInterpolantManager.h"
#include "core/zoxPakFile.h"
#include "core/zoxStatManager.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "framework/zoxCRC.h"
#include "framework/zoxException.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxGameState.h"
#include "game/framework/zoxMorvaneDemo.h"
#include "game/framework/zoxMorvaneDemoInput.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxActor.h"
#include "game/framework/zoxCheatManager.h"
#include "game/framework/zoxGameObject.h"
#include "game/framework/zoxBikeClass.h"
#include "game/framework/zoxMorvaneBike.h"
#include "game/framework/zoxPlayerCmd.h"
#include "game/framework/zoxSaveManager.h"
#include "game/framework/zoxSaveManagerLocal.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "game/framework/zoxNetworkMessages.h"
#include "game/framework/zoxNetworkObjectPool.h"
#include "game/effects/trails/zoxTrailManager.h"
#include "game/hud/zoxHud.h"
#include "game/player/zoxMorvanePlayers.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformTimer.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderLoading.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "script/zoxScriptManager.h"
#include "social/zoxSocialAchievements.h"
#include "social/zoxSocialLobby.h"
#include "ui/zoxUI.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

zoxCvar g_desiredlocalplayers("g_desiredlocalplayers", CVF_INT, "1", 1.0f, 8.0f,
	"Set the desired splitscreen player count for the next game");

const char* const zoxGameInstance::defaultNames[DEFAULT_NAME_COUNT] = {
	"Kestrel", "Vanta", "Orrin", "Sable", "Tamsin", "Brann", "Ilsa", "Corvo", "Nyx",
	"Halden", "Ryka", "Deverel", "Moth", "Quillon", "Ysolde", "Fenwick", "Atha", "Juno",
};

namespace {

void FreezeObjectsCommand() {
	gameSession_s& session = zoxGame::Session();
	session.freezeObjects = !session.freezeObjects;
}

zoxCommandItem s_freezeObjects("freezeobjects", &FreezeObjectsCommand);

// Configurations saved before Escape paused the game and Enter only
// selected still open the pause menu with Enter (and the pad's A): those
// bindings move to Escape and Start, as the defaults now have them, so a
// row edited with Enter no longer closes its page.
void MoveOldPauseBindings() {
	struct move_s {
		const char* from;
		const char* to;
	};
	constexpr move_s kMoves[] = {{"enter", "escape"}, {"joy_0", "joy_6"}};
	constexpr const char* PAUSE = "menu_activate";
	zoxInputAction* actions = zox::cActions;
	for (const move_s& move : kMoves) {
		const int32_t from = zoxInputAction::GetKeyCode(move.from);
		const int32_t to = zoxInputAction::GetKeyCode(move.to);
		if (from < 0 || to < 0 || !actions->IsKeyBoundToAction(from, PAUSE)) {
			continue;
		}
		actions->UnBindCommand(from, PAUSE);
		if (!actions->IsKeyBoundToAction(to, PAUSE)) {
			actions->BindCommand(to, PAUSE);
		}
		zoxPlatform::Print("The pause menu moved from %s to %s, as the default bindings have it\n", move.from, move.to);
	}
}

// A configuration cut short (an editor, a sync tool) holds only some of the
// bindings: what it does not mention, by key or by command, comes from the
// default bindings rather than staying unbound.
void TakeUnmentionedDefaultBindings(zoxPlatformApp* app) {
	constexpr const char* DEFAULT_BINDINGS = "defaultBinds.cfg";
	zoxInputAction* actions = zox::cActions;
	zoxStr own;
	actions->BindingsToString(own);
	actions->ClearAllBinds();
	const bool read = app->ReadConfigFile(DEFAULT_BINDINGS);
	zoxStr defaults;
	actions->BindingsToString(defaults);
	actions->ClearAllBinds();
	zox::cCommands->Execute(own.c_str());
	if (!read) {
		return;
	}
	const zoxStr missing = zoxInputAction::BindingsNotMentioned(own.c_str(), defaults.c_str());
	if (missing.IsEmpty()) {
		return;
	}
	zox::cCommands->Execute(missing.c_str());
	zoxPlatform::Print("%s does not mention every binding: the rest are the defaults\n", zoxPlatformApp::USER_CONFIG);
}

// The statistics group "gamecore" and its counters, made together on first
// use so their rows keep this order.
struct gameCoreStats_s {
	zoxStatGroup& group;
	zoxStatSimpleCounter activeSounds;
	zoxStatSimpleCounter processedObjects;
	zoxStatSimpleCounter currentGameState;
	zoxStatSimpleCounter activePlayers;
	zoxStatSimpleCounter ticks;

	explicit gameCoreStats_s(zoxStatGroup& owner)
		: group(owner), activeSounds("Active Sounds", owner), processedObjects("Processed Objects", owner),
		  currentGameState("Current Game State", owner), activePlayers("Active Players", owner), ticks("Ticks", owner) {}
};

gameCoreStats_s& Stats() {
	static gameCoreStats_s* stats = new gameCoreStats_s(*zoxStatManager::GetProgramGroup("gamecore"));
	return *stats;
}

// What the game asks of the sound device; nothing while there is none.
void ClearGlobalEffect() {
	if (zox::cAudio) {
		zox::cAudio->SetGlobalEffect(nullptr);
	}
}
void SetListenerAtOrigin() {
	if (zox::cAudio) {
		zox::cAudio->m_listenerTransform.SetIdentity();
	}
}
int32_t SourceCount() {
	return zox::cAudio ? zox::cAudio->NumSources() : 0;
}
void StopSource(int32_t source) {
	zox::cAudio->Stop(source);
}
int32_t PlayingSourceCount() {
	int32_t playing = 0;
	for (int32_t source = 0; source < SourceCount(); ++source) {
		playing += zox::cAudio->Playing(source) ? 1 : 0;
	}
	return playing;
}

// The game instance of the program, never destroyed: exit handlers of other
// services may still reach its session (the level they release objects of).
zoxGameInstance& s_gameLocal = *new zoxGameInstance();


void DrawLines(const gameTextLine_t* lines, uint32_t count) {
	if (count == 0) {
		return;
	}
	zoxFont* font = zox::cConsole ? zox::cConsole->GetFont() : nullptr;
	if (!font) {
		return;
	}
	zoxRenderUtils::SetOrtho();
	// Newest (the top of the stack) first, 16 pixels per line.
	float y = 16.0f;
	for (uint32_t i = count; i-- > 0; y += 16.0f) {
		char text[gameTextLine_t::TEXT_SIZE];
		std::memcpy(text, lines[i].text, sizeof(text));
		text[sizeof(text) - 1] = '\0';
		for (char* c = text; *c; ++c) {
			if (*c == '\n') {
				*c = ' ';
			}
		}
		font->DrawString(text, 32.0f, y, 1.0f, false, lines[i].colour);
	}
}

void AddNested(zoxArchive& archive, zoxArchive& nested) {
	archive.AddArchive(nested);
}

// Reads the next object form when the class it names is base or derives
// from it; otherwise skips the chunk. Saves come from outside: a wrong class
// must never be made, since making a game object links and registers it.
// wanted: the record registered under base's name, looked up once by the
// caller for all the objects it reads.
bool DerivesFrom(const zoxRTTI* record, const zoxRTTI* wanted) {
	if (wanted == nullptr) {
		return false;
	}
	for (; record != nullptr; record = record->Parent()) {
		if (record->TypeId() == wanted->TypeId()) {
			return true;
		}
	}
	return false;
}

// The class of the object read last, kept by a reader of many.
struct lastClass_s {
	const zoxRTTI* record = nullptr;
	bool wanted = false;
	// Its name chunk as the game writes it (name, zero byte, zeros to a
	// multiple of 8), when that is at most 32 bytes; 0 otherwise.
	int32_t chunkSize = 0;
	uint64_t chunk[4] = {};
};

// The record of the class a saved object's name chunk names, when that is the
// wanted class or derives from it; null otherwise; the class is kept in last.
// Out of line: a load mostly takes the compare of the reader below.
__attribute__((noinline)) const zoxRTTI* FindWantedRecord(
	zoxArchive& state, const zoxRTTI* wanted, lastClass_s& last) {
	const char* name = state.NextString();
	const zoxRTTI* found = name ? zoxRTTI::Find(name) : nullptr;
	if (found == nullptr) {
		return nullptr;
	}
	last = lastClass_s{found, DerivesFrom(found, wanted)};
	const size_t length = std::strlen(found->ClassName()) + 1;
	if (length <= sizeof(last.chunk)) {
		last.chunkSize = zoxArchive::RoundUp(static_cast<int32_t>(length));
		std::memcpy(last.chunk, found->ClassName(), length);
	}
	return last.wanted ? found : nullptr;
}

// The same, for a reader of many. A save lists its objects of one class in
// runs, so the class found last is tried first: a compare of the chunk's few
// words instead of a search for the zero byte, a hash and a walk of the class
// chains.
const zoxRTTI* WantedRecordOf(zoxArchive& state, const zoxRTTI* wanted, lastClass_s& last) {
	const int32_t cursor = state.m_nCurrentBlock;
	int size = 0;
	const unsigned char* chunk = state.NextChunk(&size);
	if (chunk != nullptr && size == last.chunkSize && size != 0) {
		uint64_t differ = 0;
		for (int32_t i = 0; i < size / 8; ++i) {
			uint64_t word;
			std::memcpy(&word, chunk + 8 * i, sizeof(word));
			differ |= word ^ last.chunk[i];
		}
		if (differ == 0) {
			return last.wanted ? last.record : nullptr;
		}
	}
	state.m_nCurrentBlock = cursor;
	return FindWantedRecord(state, wanted, last);
}

// Opens the next object form into state and moves past it; answers the
// record of the class it names when that is the wanted class or derives
// from it (state's cursor then on the name), else null.
const zoxRTTI* OpenSavedObject(zoxArchive& archive, const zoxRTTI* wanted, lastClass_s& last, zoxArchive& state) {
	const int32_t cursor = archive.m_nCurrentBlock;
	const bool opened = archive.OpenNextChunk(state) == ARCHIVE_OK;
	archive.m_nCurrentBlock = cursor;
	int size = 0;
	archive.NextChunk(&size);
	return opened ? WantedRecordOf(state, wanted, last) : nullptr;
}

void WarnSkipped(const zoxRTTI& base) {
	zoxPlatform::Warn("zoxGameInstance::Deserialize: skipped a saved object that is no %s\n", base.ClassName());
}

zoxObject* ReadSavedObject(zoxArchive& archive, const zoxRTTI& base, const zoxRTTI* wanted) {
	zoxArchive state;
	lastClass_s none;
	const zoxRTTI* record = OpenSavedObject(archive, wanted, none, state);
	if (!record) {
		WarnSkipped(base);
		return nullptr;
	}
	// The object reads the chunk already opened and checked here, in place.
	zoxObject* object = nullptr;
	if (!ReadObjectOfRecord(object, state, *record)) {
		// A base class only (no object of its own) or a broken form.
		zoxPlatform::Warn("zoxGameInstance::Deserialize: skipped a saved %s of class %s, which cannot be made\n",
			base.ClassName(), record->ClassName());
	}
	return object;
}

// The game objects of a save, read in two sweeps: the first opens and checks
// every form and finds its class, the second makes the objects in save
// order, in blocks taken from the heap all at once between the two. Kept
// from load to load, room and all.
struct savedObjects_s {
	struct form_s {
		const zoxRTTI* record; // null: skipped with a warning
		unsigned char* chunk;
		int32_t block;         // index into blocks; -1: made by the factory, -2: not made
	};
	std::vector<form_s> forms;
	std::vector<size_t> sizes;
	// A block is cleared once an object is built in it; a load stopped by a
	// game error gives back the rest.
	std::vector<void*> blocks;

	void GiveBackUnused() {
		for (void*& block : blocks) {
			if (block != nullptr) {
				zoxFree(block);
				block = nullptr;
			}
		}
	}
};

void ReadSavedGameObjects(zoxArchive& objects) {
	static savedObjects_s saved;
	const int32_t count = objects.GetBlockCount();
	const zoxRTTI* wanted = zoxRTTI::Find(zoxGameObject::info.ClassName());
	lastClass_s last;
	const size_t forms = count > 0 ? static_cast<size_t>(count) : 0;
	saved.forms.resize(forms);
	saved.sizes.resize(forms);
	int32_t blocks = 0;
	for (int32_t i = 0; i < count; ++i) {
		zoxArchive state;
		const zoxRTTI* record =
			objects.OpenChunk(i, state) == ARCHIVE_OK ? WantedRecordOf(state, wanted, last) : nullptr;
		int32_t block = -1;
		int32_t typeId = 0;
		if (record != nullptr && !state.NextValue(typeId)) {
			// Without its type id a form is no object: passed over unwarned.
			block = -2;
		} else if (record != nullptr && record->Placer() != nullptr) {
			block = blocks++;
			saved.sizes[block] = record->Size();
		}
		saved.forms[i] = savedObjects_s::form_s{record, state.m_pData, block};
	}
	saved.blocks.assign(static_cast<size_t>(blocks), nullptr);
	// Each block is zero-filled just before its object is built in it, while
	// the constructor's writes to it are still to come: the run is swept once.
	zoxTaggedMemory::MallocRun(saved.sizes.data(), blocks, saved.blocks.data(), hb_object, __FILE__, __LINE__);
	// The loader's table is cleared last, so it is still near at hand when
	// the objects enter it.
	zoxSaveManager::ReserveObjects(count);
	struct giveBack_t {
		~giveBack_t() { saved.GiveBackUnused(); }
	} giveBack;
	// Each object links itself into the list and enters the loader's table.
	for (const savedObjects_s::form_s& form : saved.forms) {
		if (form.record == nullptr) {
			WarnSkipped(zoxGameObject::info);
			continue;
		}
		if (form.block == -2) {
			continue;
		}
		void* memory = nullptr;
		if (form.block >= 0) {
			memory = saved.blocks[form.block];
			saved.blocks[form.block] = nullptr;
			std::memset(memory, 0, saved.sizes[form.block]);
		}
		// Read in place from the first chunk after the name and type id (the
		// header was checked in the first sweep).
		zoxArchive state;
		state.m_pData = form.chunk;
		state.m_nCurrentBlock = 1;
		if (MakeObjectOfRecord(*form.record, memory, state) == nullptr && memory != nullptr) {
			zoxFree(memory);
		}
	}
	// Every block was taken: nothing is left to give back.
	saved.blocks.clear();
}

template <typename T>
void AddInt(zoxArchive& archive, T value) {
	const int32_t number = static_cast<int32_t>(value);
	archive.AddValue(number);
}

}

zoxGameLocal* zoxGame::cLocal = nullptr;

// Construction and life -----------------------------------------------------

zoxGameInstance::zoxGameInstance() : m_infoLines(INFO_LINE_STEP) {
	m_bLocalClientActive[0] = true;
}

zoxGameInstance::~zoxGameInstance() {
	// The instance lives as long as the process: by the time it is destroyed
	// the tagged heaps, their locks included, may be gone, so the state and
	// mode objects are left to the heap they came from.
	m_detachedStates.Empty();
	m_pGameStateObject.Release();
	m_pGameModeObject.Release();
}

void zoxGameInstance::FreeGameState(zoxGameState* state) {
	if (state && !zoxTaggedMemory::IsShuttingDown()) {
		delete state;
	}
}

bool zoxGameInstance::NewGameStateObject() {
	zoxRTTI* record = GameStateRecord(m_pendingGameState);
	if (!record) {
		zoxPlatform::Warn("zoxGameInstance::NewGameStateObject: game state %i has no class, refused\n",
			m_pendingGameState);
		return false;
	}
	auto* state = static_cast<zoxGameState*>(record->Factory()());
	zoxGameState* previous = m_pGameStateObject.Release();
	m_pGameStateObject.Reset(state);
	FreeGameState(previous);
	if (state) {
		state->Init();
	}
	return true;
}

zoxRTTI* zoxGameInstance::GameStateRecord(int32_t state) {
	if (state < 0 || state >= GAMESTATE_COUNT) {
		return nullptr;
	}
	zoxRTTI* record = gameStateObjects[state];
	return record && record->DerivesFrom(&zoxGameState::info) ? record : nullptr;
}

zoxRTTI* zoxGameInstance::GameModeRecord(int32_t mode) {
	if (mode < 0 || mode >= GAMEMODE_COUNT) {
		return nullptr;
	}
	zoxRTTI* record = gameModeObjects[mode];
	return record && record->DerivesFrom(&zoxGameMode::info) && record->Factory() ? record : nullptr;
}

bool zoxGameInstance::NewGameModeObject() {
	zoxRTTI* record = GameModeRecord(m_gameMode);
	if (!record) {
		RefuseGameMode();
		return false;
	}
	if (m_pGameModeObject.IsValid() && m_pGameModeObject->InstanceOf(record->ClassName())) {
		return true;
	}
	auto* mode = static_cast<zoxGameMode*>(record->Factory()());
	if (!mode) {
		RefuseGameMode();
		return false;
	}
	zoxGameMode* previous = m_pGameModeObject.Release();
	m_pGameModeObject.Reset(mode);
	if (previous && !zoxTaggedMemory::IsShuttingDown()) {
		delete previous;
	}
	mode->Init();
	return true;
}

void zoxGameInstance::RefuseGameMode() {
	zoxPlatform::Warn("zoxGameInstance::NewGameModeObject: game mode %i has no rule set, refused\n", m_gameMode);
	if (!m_pGameModeObject.IsValid()) {
		// Nothing to keep: the single-player rules, when they exist.
		m_gameMode = 0;
		if (GameModeRecord(0)) {
			NewGameModeObject();
		}
		return;
	}
	// The kept object's own number, so that the number and the rules agree.
	m_gameMode = 0;
	for (int32_t mode = 0; mode < GAMEMODE_COUNT; ++mode) {
		if (gameModeObjects[mode] == m_pGameModeObject->GetInfo()) {
			m_gameMode = mode;
			break;
		}
	}
}

void zoxGameInstance::Init() {
	NewGameStateObject();
	zoxPlatformApp* app = zoxPlatform::cApp;
	// A program killed while writing its configuration, profile or history
	// kept the old file but left the new one's temporary file beside it.
	if (zoxPlatform::cFile) {
		zoxPlatform::cFile->RemoveStaleReplacements(
			app->GetUserAppDirectory(zoxPlatformApp::USER_ORGANISATION, zoxPlatformApp::USER_APPLICATION).c_str());
	}
	zoxGame::cSaveManager->InitSaveFolder();
	Delegate().Exec(zoxGameEvents::OnGameInit);
	const bool userConfig = app->UserConfigExists(zoxPlatformApp::USER_CONFIG);
	// A first start has no configuration yet: that is news, not a fault. An
	// empty or refused one (it said why) holds no bindings either: without
	// the defaults the player could neither steer nor find the menu.
	bool userConfigRun = false;
	if (userConfig) {
		userConfigRun = app->ReadConfigFile(zoxPlatformApp::USER_CONFIG);
		MoveOldPauseBindings();
		if (!userConfigRun) {
			zoxPlatform::Print("%s is empty or was refused: starting from the default settings\n",
				zoxPlatformApp::USER_CONFIG);
		}
	} else {
		zoxPlatform::Print("No %s yet: a first start, on the default settings\n", zoxPlatformApp::USER_CONFIG);
	}
	zox::cPakFiles->LoadZipFile("Morvaneth.zpf", true);
	zox::cPakFiles->LoadUserFiles();
	if (!userConfigRun) {
		app->ReadConfigFile("default.cfg");
	} else {
		TakeUnmentionedDefaultBindings(app);
	}
	zox::cCvars->InitParams();
	zoxCommandLine::WarnOnce();
	app->ReadConfigFile("autoexec.cfg");
	zoxSocial::cAchievements->Init();

	m_bNewGame = false;
	m_clientPlayerID[0] = 0;
	m_pClientCmd[0] = &Rider(0).Command();
	m_viewPlayerID[0] = 0;
	Rider(0).SetState(zoxMorvaneRider::STATE_LOCAL);
	m_bPaused = false;
}

void zoxGameInstance::Start() {
	// The key must be final before any listener reads a data file.
	zox::cPakFiles->WrapUp();
	NewGameModeObject();
	Delegate().Exec(zoxGameEvents::OnGameStart);
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		Rider(id).Init();
	}
	zox::cPakFiles->LoadToRAM();
	zoxGame::cScriptManager->Init();
	zoxGame::cHud->Init();

	zoxPlatformApp::dateAndTime_s now;
	const char* text = zoxPlatform::cApp->GetDateAndTime(&now);
	const uint32_t crc = zoxCRC::Mem32(text, std::strlen(text));
	zoxRand::SetSeed(static_cast<int32_t>(crc));
	const int32_t first = zoxRand::Byte();
	for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
		Rider(i).SetName(defaultNames[(first + i) % DEFAULT_NAME_COUNT]);
		Rider(i).SetNumber(i);
	}
	InitLocalPlayers();
}

void zoxGameInstance::Stop() {
	StopSounds();
	zoxNetwork::cNet->Shutdown(false);
	zoxNetworkObjectPool::DrainPool();
	zoxGame::cCheatManager->Shutdown();
	zoxPlatform::cApp->WriteConfigFile(zoxPlatformApp::USER_CONFIG);
	if (m_pGameStateObject.IsValid()) {
		m_pGameStateObject->Stop();
	}
	// The HUD kept for a next level goes too, its pictures while the
	// renderer is still there to let them go.
	zoxGame::cHud->Reset();
	Delegate().Exec(zoxGameEvents::OnShutdown);
	zoxGame::cScriptManager->Shutdown();
	zoxGame::cTrailManager->Shutdown();
}

// Ticks ---------------------------------------------------------------------

void zoxGameInstance::Tick() {
	zoxNetwork::cNet->RunProtocolMessages();
	Stats().currentGameState.Set(m_currentGameState);
	Delegate().Exec(zoxGameEvents::OnTick);
	if (m_pendingGameState != GAMESTATE_NONE) {
		ApplyStateChange();
		return;
	}
	RunTick();
}

bool zoxGameInstance::WorldHeld() {
	return m_bPaused || m_pendingGameState != GAMESTATE_NONE || HasError() ||
		(m_pGameStateObject.IsValid() && m_pGameStateObject->HoldsWorld());
}

namespace {

// Loading frames from construction to destruction, when the game thread
// records (otherwise the main thread is the one busy loading).
class loadingFrames_t {
public:
	loadingFrames_t()
		: m_bActive(zoxRender::cCommands->IsEnabled() && zox::cEngine != nullptr && zox::cEngine->InGameThread()) {
		if (m_bActive) {
			zoxRender::cLoading->Begin(zoxPlatform::cTimer->GetSeconds());
		}
	}
	~loadingFrames_t() {
		if (m_bActive) {
			zoxRender::cLoading->End();
		}
	}
	loadingFrames_t(const loadingFrames_t&) = delete;
	loadingFrames_t& operator=(const loadingFrames_t&) = delete;

private:
	bool m_bActive;
};

}

void zoxGameInstance::ApplyStateChange() {
	// The numbers come from settings, saves and network messages: one that
	// names no class sends the game to the title screen instead.
	if (!GameStateRecord(m_pendingGameState)) {
		zoxPlatform::Warn("zoxGameInstance: game state %i has no class, refused: the title screen instead\n",
			m_pendingGameState);
		m_pendingGameState = GAMESTATE_TITLESCREEN;
	}
	if (!GameModeRecord(m_gameMode)) {
		m_pendingGameState = GAMESTATE_TITLESCREEN;
	}
	if (!GameStateRecord(m_pendingGameState)) {
		zoxPlatform::Warn("zoxGameInstance: no title screen state to fall back on, the current state stays\n");
		m_pendingGameState = GAMESTATE_NONE;
		if (!GameModeRecord(m_gameMode)) {
			RefuseGameMode();
		}
		return;
	}
	Delegate().Exec(zoxGameEvents::OnGameStateStop);
	if (m_pGameStateObject.IsValid()) {
		m_pGameStateObject->Stop();
		// Render commands it recorded may still run on the main thread.
		const int32_t frame = zox::cEngine ? zox::cEngine->m_iFrameCount : 0;
		m_detachedStates.Add(detachedState_s{m_pGameStateObject.Release(), frame});
	}
	ClearGlobalEffect();
	if (zox::cEngine) {
		zox::cEngine->m_bOneTick = true;
	}
	NewGameModeObject();
	NewGameStateObject();
	// Said as each state starts: the output shows where the game is.
	static constexpr const char* kStateNames[GAMESTATE_COUNT] = {
		"none", "title screen", "play loop", "change level", "load game", "unused", "sign-in", "credits"};
	zoxPlatform::Print("Game state: %s\n", kStateNames[m_pendingGameState]);
	m_currentGameState = m_pendingGameState;
	m_pendingGameState = GAMESTATE_NONE;
	m_bError = false;
	const int32_t milliseconds = static_cast<int32_t>(zoxPlatform::cTimer->GetMilliseconds());
	// A demo's level is spawned from a seed of its own, not from the clock:
	// its pickups' and enemies' first draws must be the recording's.
	zoxMorvaneDemo* demo = zoxMorvaneGame::Demo();
	const bool demoLevel = demo && (demo->IsPlayingBack() || demo->IsRecording()) &&
		(m_currentGameState == GAMESTATE_CHANGELEVEL || m_currentGameState == GAMESTATE_PLAYLOOP);
	zoxRand::SetSeed(demoLevel ? DEMO_LEVEL_SEED : milliseconds >> 4);
	try {
		if (m_pGameStateObject.IsValid()) {
			// A start may load for longer than a frame (a level, a save, the
			// HUD's fonts): the main thread keeps presenting frames meanwhile.
			loadingFrames_t loading;
			m_pGameStateObject->Start();
		}
		Delegate().Exec(zoxGameEvents::OnStateChange);
	} catch (const zoxException&) {
		AbortGameState();
	}
}

void zoxGameInstance::RunTick() {
	gameCoreStats_s& stats = Stats();
	stats.activePlayers.Set(0);
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		if (!m_bLocalClientActive[local]) {
			continue;
		}
		zoxPlayerCmd& input = m_session.commands[local];
		input.BuildCommands(local);
		if (local == 0 && !m_bPaused) {
			// Scripted input stands in for the first rider's keys.
			zoxMorvaneDemoInput::Instance().Feed(input);
		}
		if (m_pClientCmd[local]) {
			// Everything but the smoothing ring, which stays the slot's own.
			std::memcpy(static_cast<void*>(m_pClientCmd[local]), &input, offsetof(zoxPlayerCmd, m_mouseHistory));
		}
		stats.activePlayers.Increment();
	}

	zoxNetwork* net = zoxNetwork::cNet;
	if (net->IsClient()) {
		zoxNetworkMessages::cMessages->PlayerInputClient();
	} else if (net->IsServer()) {
		zoxNetworkMessages::cMessages->PlayerInputServer();
	}

	if (!m_bPaused) {
		if (zox::cInterpolantManager) {
			zox::cInterpolantManager->SavePreviousValues();
		}
		zoxAssert(m_pGameStateObject.IsValid());
		try {
			if (m_pGameStateObject.IsValid()) {
				m_pGameStateObject->Tick();
			}
		} catch (const zoxException&) {
			AbortGameState();
		}
	} else if (m_pGameStateObject.IsValid()) {
		// The world stands still; what the menus say over it (a save made)
		// still comes and goes.
		m_pGameStateObject->PausedTick();
	}

	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		Rider(id).KeepCommand();
	}
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		m_session.commands[local].Reset();
		m_menuWords[local] = 0;
	}
	UpdateSounds();
	m_iTickCount += 1;
	stats.ticks.Set(m_iTickCount);

	// Only the newest line ages; older ones wait until they are on top.
	const uint32_t lines = m_infoLines.Length();
	if (lines > 0) {
		gameTextLine_t& newest = m_infoLines[lines - 1];
		newest.life = static_cast<int16_t>(newest.life - 1);
		if (newest.life <= 0) {
			m_infoLines.SetLength(lines - 1);
		}
	}
}

void zoxGameInstance::AbortGameState() {
	m_pendingGameState = GAMESTATE_TITLESCREEN;
	if (m_pGameModeObject.IsValid()) {
		for (int32_t player = 0; player < MAX_PLAYERS; ++player) {
			m_pGameModeObject->AbortGame(player);
		}
	}
}

bool zoxGameInstance::GameFrozen() {
	return m_session.freezeObjects;
}

int32_t& zoxGameInstance::MenuWord(int32_t local) {
	zoxAssert(local >= 0 && local < MAX_LOCALPLAYERS);
	return m_menuWords[(local >= 0 && local < MAX_LOCALPLAYERS) ? local : 0];
}

// Game objects --------------------------------------------------------------

void zoxGameInstance::DisposeGameObject(zoxGameObject* object) {
	const int32_t references = object->GetRefCount();
	if (references != 0) {
		zoxPlatform::Warn("zoxGameInstance::RemoveGameObject: Object %p (%s) still has %i references\n",
			static_cast<void*>(object), object->ClassName(), references);
	}
	if (object->OnCleanup()) {
		delete object;
	}
}

void zoxGameInstance::UpdateGameObjects() {
	int32_t processed = 0;
	const bool frozen = m_session.freezeObjects;
	zoxLinklist<zoxGameObject>* head = &m_gameObjects;
	for (zoxLinklist<zoxGameObject>* node = head->NextNode(); node != head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		object->PreTick();
		if (frozen && !zoxBikeClass::IsBike(object)) {
			continue;
		}
		if (object->NetworkControlled()) {
			continue;
		}
		object->Tick();
		processed += 1;
		if (object->Removing()) {
			// Step back first: the object's node leaves the ring.
			node = node->PrevNode();
			object->OnRemove();
			DisposeGameObject(object);
		}
	}
	m_iProcessedObjects = processed;
	Stats().processedObjects.Set(processed);
}

void zoxGameInstance::RemoveGameObject(zoxGameObject* object) {
	if (object) {
		DisposeGameObject(object);
	}
}

void zoxGameInstance::RemoveAllGameObjects() {
	zoxNetworkObjectPool::DrainPool();
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		Rider(id).DisconnectLevel();
	}
	zoxArray<zoxGameObject*> collected;
	zoxLinklist<zoxGameObject>* head = &m_gameObjects;
	for (zoxLinklist<zoxGameObject>* node = head->NextNode(); node != head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		object->SetTarget(nullptr);
		object->Remove();
		collected.Add(object);
	}
	for (zoxGameObject* object : collected) {
		object->OnRemove();
	}
	// A sound following an object holds a reference to it; every object goes
	// now, so its sounds end first instead of keeping a freed object.
	zoxMorvaneSFX& sounds = zoxMorvaneGame::SFX();
	for (zoxGameObject* object : collected) {
		sounds.StopSound(object);
	}
	for (zoxGameObject* object : collected) {
		DisposeGameObject(object);
	}
	while (!m_gameObjects.IsListEmpty()) {
		m_gameObjects.NextNode()->Remove();
	}
}

// Drawing and input -----------------------------------------------------------

void zoxGameInstance::ReleaseDetachedStates(bool all) {
	const int32_t frame = zox::cEngine ? zox::cEngine->m_iFrameCount : 0;
	for (uint32_t i = 0; i < m_detachedStates.Length();) {
		const detachedState_s entry = m_detachedStates[i];
		// Recorded in frame N, run during frame N + 1: free from N + 2 on.
		if (all || frame - entry.frame >= 2) {
			m_detachedStates.RemoveAt(i, 1);
			FreeGameState(entry.state);
		} else {
			++i;
		}
	}
}

void zoxGameInstance::Draw() {
	for (zoxPlayerCmd& input : m_session.commands) {
		input.ResetJoystickState();
	}
	ReleaseDetachedStates(false);
	if (m_pendingGameState != GAMESTATE_NONE) {
		return;
	}
	if (zox::cInterpolantManager) {
		zox::cInterpolantManager->Interpolate();
	}
	zoxAssert(m_pGameStateObject.IsValid());
	if (m_pGameStateObject.IsValid()) {
		m_pGameStateObject->Draw();
	}
	Delegate().Exec(zoxGameEvents::OnDraw);

	zoxRenderCommandList* commands = zoxRender::cCommands;
	if (commands && commands->IsRecordingOnThisThread()) {
		// The game thread goes on changing the lines while the main thread
		// draws this frame: the command draws a copy from the frame's arena.
		const uint32_t count = m_infoLines.Length();
		gameTextLine_t* copy = nullptr;
		if (count > 0) {
			copy = static_cast<gameTextLine_t*>(commands->AllocateFromFrameData(count * sizeof(gameTextLine_t)));
			for (uint32_t i = 0; i < count; ++i) {
				std::memcpy(&copy[i], &m_infoLines[i], sizeof(gameTextLine_t));
			}
		}
		commands->AddCommand([copy, count] {
			if (zoxRHI::cShaders) {
				zoxRHI::cShaders->SetDefaultShaders();
			}
			zoxGame::cScriptManager->DrawGCStats();
			DrawLines(copy, count);
		});
		return;
	}
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	zoxGame::cScriptManager->DrawGCStats();
	DrawInfoMessages();
}

void zoxGameInstance::DrawInfoMessages() {
	if (m_infoLines.Length() == 0) {
		return;
	}
	DrawLines(&m_infoLines[0], m_infoLines.Length());
}

bool zoxGameInstance::ProcessInput(inputEvent_s* event) {
	if (!event) {
		return false;
	}
	if (zoxUI::IsActive()) {
		zox::cActions->ZeroActions();
		return false;
	}
	if (zoxGame::cHud->ProcessInput(event)) {
		return true;
	}
	if (event->slot < 0 || event->slot >= MAX_LOCALPLAYERS) {
		event->slot = 0;
	}
	const int32_t slot = event->slot;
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
		m_session.commands[slot].m_mouseX = event->data1;
		m_session.commands[slot].m_mouseY = event->data2;
		break;
	case inputEvent_s::STICK_AXES:
		m_session.commands[slot].SetJoy(event);
		break;
	default:
		break;
	}
	Delegate().Exec(zoxGameEvents::OnProcessInput, event);
	return m_pGameStateObject.IsValid() && m_pGameStateObject->ProcessInput(event);
}

void zoxGameInstance::PrintInfo(std::FILE* file) {
	if (!file) {
		return;
	}
	const zoxMorvaneBike* bike = Rider(m_clientPlayerID[0] % MAX_PLAYERS).Bike();
	if (!bike) {
		std::fputs("Error: player has no body!\n", file);
		return;
	}
	std::fprintf(file, "bugitgo %f %f %f %u %f %f %f\n", bike->m_vOrigin.x, bike->m_vOrigin.y, bike->m_vOrigin.z,
		bike->m_dwGroup, bike->m_fYaw, bike->m_fPitch, bike->m_fRoll);
	// The game's own clock, which a loaded machine slows with the frames.
	std::fprintf(file, "tick %i\n", m_iTickCount);
}

// Sounds ----------------------------------------------------------------------

void zoxGameInstance::StopSounds() {
	Delegate().Exec(zoxGameEvents::OnStopSounds);
	for (int32_t source = 0; source < SourceCount(); ++source) {
		StopSource(source);
	}
}

void zoxGameInstance::UpdateSounds() {
	// The listener stays at the origin with identity orientation; the sound
	// players hand the device positions relative to the nearest local view.
	SetListenerAtOrigin();
	Delegate().Exec(zoxGameEvents::OnSoundUpdate);
	PrintSoundStats();
}

void zoxGameInstance::PrintSoundStats() {
	gameCoreStats_s& stats = Stats();
	if (stats.group.m_bEnabled) {
		stats.activeSounds.Set(PlayingSourceCount());
	}
}

// Messages --------------------------------------------------------------------

gameTextLine_t& zoxGameInstance::PushInfoLine(const zoxColor& colour, int16_t life, const char* format, va_list args) {
	static gameTextLine_t s_unstored;
	gameTextLine_t* line = m_infoLines.Get();
	if (!line) {
		line = &s_unstored;
	}
	std::vsnprintf(line->text, sizeof(line->text), format, args);
	line->colour = colour;
	line->life = life;
	return *line;
}

void zoxGameInstance::Print(const char* format, ...) {
	va_list args;
	va_start(args, format);
	gameTextLine_t& line = PushInfoLine(zoxColor::yellow, INFO_LINE_LIFE, format, args);
	va_end(args);
	zoxPlatform::Warn("%s", line.text);
}

void zoxGameInstance::Print(const zoxColor& colour, const char* format, ...) {
	va_list args;
	va_start(args, format);
	gameTextLine_t& line = PushInfoLine(colour, INFO_LINE_LIFE, format, args);
	va_end(args);
	// News, not a fault: it stays out of the warnings' log.
	zoxPlatform::Print("%s", line.text);
}

void zoxGameInstance::Error(const char* format, ...) {
	va_list args;
	va_start(args, format);
	gameTextLine_t& line = PushInfoLine(zoxColor::red, ERROR_LINE_LIFE, format, args);
	va_end(args);
	// The line may move when the stack grows: the exception carries a copy.
	const zoxException error(line.text);
	if (m_currentGameState > GAMESTATE_TITLESCREEN) {
		m_bError = true;
		if (zoxPlatform::cApp) {
			zoxPlatform::cApp->CPrintf(zoxColor::red, "%s", error.GetMessage());
		}
		throw error;
	}
	if (zox::cEngine) {
		zox::cEngine->GameThreadError("%s", error.GetMessage());
	}
	throw error;
}

// Requests --------------------------------------------------------------------

void zoxGameInstance::NewGame() {
	m_gameMode = 0;
	g_desiredlocalplayers.Set(1);
	InitLocalPlayers();
	m_bNewGame = true;
}

void zoxGameInstance::Restart() {
	m_bNewGame = true;
	m_gameMode = 0;
	m_pendingGameState = GAMESTATE_TITLESCREEN;
	if (zoxNetwork::cNet->IsNetgame()) {
		zoxNetwork::cNet->Shutdown(false);
	}
}

void zoxGameInstance::LoadGame(int32_t slot) {
	m_iPendingSaveSlot = slot;
	g_desiredlocalplayers.Set(1);
	InitLocalPlayers();
	m_pendingGameState = GAMESTATE_LOADGAME;
}

// Players and local clients ---------------------------------------------------

void zoxGameInstance::SetClientPlayer(int32_t localnum, int32_t id) {
	zoxAssert(id >= 0 && id < MAX_PLAYERS);
	zoxAssert(localnum >= 0 && localnum < MAX_LOCALPLAYERS);
	if (id < 0 || id >= MAX_PLAYERS || localnum < 0 || localnum >= MAX_LOCALPLAYERS) {
		return;
	}
	m_clientPlayerID[localnum] = static_cast<uint8_t>(id);
	m_pClientCmd[localnum] = &Rider(id).Command();
}

void zoxGameInstance::SetViewPlayer(int32_t localnum, int32_t id) {
	zoxAssert(id >= 0 && id < MAX_PLAYERS);
	zoxAssert(localnum >= 0 && localnum < MAX_LOCALPLAYERS);
	if (id < 0 || id >= MAX_PLAYERS || localnum < 0 || localnum >= MAX_LOCALPLAYERS) {
		return;
	}
	m_viewPlayerID[localnum] = static_cast<uint8_t>(id);
}

void zoxGameInstance::SetLocalPlayerActive(int32_t localnum, bool active) {
	zoxAssert(localnum >= 0 && localnum < MAX_LOCALPLAYERS);
	if (localnum >= 0 && localnum < MAX_LOCALPLAYERS) {
		m_bLocalClientActive[localnum] = active;
	}
}

bool zoxGameInstance::GetLocalPlayerActive(int32_t localnum) {
	zoxAssert(localnum >= 0 && localnum < MAX_LOCALPLAYERS);
	return localnum >= 0 && localnum < MAX_LOCALPLAYERS && m_bLocalClientActive[localnum];
}

int32_t zoxGameInstance::GetNumActiveLocalClients() {
	int32_t count = 0;
	for (int32_t localnum = 0; localnum < MAX_LOCALPLAYERS; ++localnum) {
		if (m_bLocalClientActive[localnum] && ClientRider(localnum).Bike() != nullptr) {
			count += 1;
		}
	}
	return count;
}

zoxPlayer* zoxGameInstance::GetPlayerFromView(zoxRenderView* view) {
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		if (Rider(id).RenderView() == view) {
			return Rider(id).Player();
		}
	}
	return nullptr;
}

int32_t zoxGameInstance::GetLocalClientIDFromPlayer(zoxPlayer* player) {
	for (int32_t localnum = 0; localnum < MAX_LOCALPLAYERS; ++localnum) {
		if (m_bLocalClientActive[localnum] && GetClientPlayer(localnum) == player) {
			return localnum;
		}
	}
	return -1;
}

void zoxGameInstance::InitLocalPlayers() {
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		Rider(id).SetPresent(false);
	}
	int32_t count = g_desiredlocalplayers.GetInt();
	if (count < 1) {
		count = 1;
	} else if (count > MAX_LOCALPLAYERS) {
		count = MAX_LOCALPLAYERS;
	}
	g_desiredlocalplayers.Set(count);
	for (int32_t i = 0; i < count; ++i) {
		SetLocalPlayerActive(i, true);
		SetClientPlayer(i, i);
		SetViewPlayer(i, i);
		zoxMorvaneRider& player = Rider(GetClientPlayerID(i));
		player.SetState(zoxMorvaneRider::STATE_LOCAL);
		player.SetPresent(true);
		player.UpdatePlayer(i);
	}
	for (int32_t i = count; i < MAX_LOCALPLAYERS; ++i) {
		SetLocalPlayerActive(i, false);
	}
}

zoxPlayer* zoxGameInstance::GetClientPlayer(int32_t localnum) {
	return Rider(zoxGameInstance::GetClientPlayerID(localnum)).Player();
}

int32_t zoxGameInstance::GetClientPlayerID(int32_t localnum) {
	zoxAssert(localnum >= 0 && localnum < MAX_LOCALPLAYERS);
	if (localnum < 0 || localnum >= MAX_LOCALPLAYERS) {
		return 0;
	}
	zoxAssert(m_clientPlayerID[localnum] >= 0 && m_clientPlayerID[localnum] < MAX_PLAYERS);
	return m_clientPlayerID[localnum] < MAX_PLAYERS ? m_clientPlayerID[localnum] : 0;
}

bool zoxGameInstance::IsClientPlayer(zoxPlayer* player) {
	return GetLocalClientIDFromPlayer(player) >= 0;
}

bool zoxGameInstance::IsClientPlayerObject(zoxGameObject* object) {
	for (int32_t localnum = 0; localnum < MAX_LOCALPLAYERS; ++localnum) {
		if (m_bLocalClientActive[localnum] && ClientRider(localnum).Bike() == object) {
			return true;
		}
	}
	return false;
}

zoxMorvaneBike* zoxGameInstance::GetClientBike(int32_t localnum) {
	return ClientRider(localnum).Bike();
}

zoxRenderView* zoxGameInstance::GetClientView(int32_t localnum) {
	return ClientRider(localnum).RenderView();
}

zoxMorvaneBike* zoxGameInstance::GetActiveBike(int32_t id) {
	zoxMorvaneRider* player = GetRider(id);
	return player && player->State() == zoxMorvaneRider::STATE_ACTIVE ? player->Bike() : nullptr;
}

bool zoxGameInstance::IsClientPlayerID(int32_t id) {
	for (int32_t localnum = 0; localnum < MAX_LOCALPLAYERS; ++localnum) {
		if (m_bLocalClientActive[localnum] && m_clientPlayerID[localnum] == id) {
			return true;
		}
	}
	return false;
}

bool zoxGameInstance::CheckFreePlayers(int32_t count) {
	int32_t free = 0;
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		if (!Rider(id).Present()) {
			free += 1;
		}
	}
	return free >= count;
}

zoxPlayer* zoxGameInstance::GetPlayer(int32_t id) {
	zoxMorvaneRider* rider = GetRider(id);
	return rider ? rider->Player() : nullptr;
}

zoxMorvaneRider* zoxGameInstance::GetRider(int32_t id) {
	zoxAssert(id >= 0 && id < MAX_PLAYERS);
	if (id < 0 || id >= MAX_PLAYERS) {
		return nullptr;
	}
	return &Rider(id);
}

zoxMorvaneRider& zoxGameInstance::Rider(int32_t id) {
	if (!m_riders[0]) {
		for (int32_t number = 0; number < MAX_PLAYERS; ++number) {
			m_riders[number].Reset(zoxMorvanePlayers::MakeRider());
			m_riders[number]->SetNumber(number);
		}
	}
	return *m_riders[id];
}

zoxMorvaneRider& zoxGameInstance::ClientRider(int32_t localnum) {
	return Rider(GetClientPlayerID(localnum));
}

void zoxGameInstance::SetPlayerActiveInGame(int32_t id) {
	zoxAssert(id >= 0 && id < MAX_PLAYERS);
	if (id < 0 || id >= MAX_PLAYERS) {
		return;
	}
	zoxMorvaneRider& player = Rider(id);
	if (!player.Bike()) {
		Error("zoxGameInstance::SetPlayerActiveInGame: No player present for (%i) in level\n", id);
	}
	player.Ready();
	player.SetState(zoxMorvaneRider::STATE_ACTIVE);
}

zoxGameObject* zoxGameInstance::GetBestListener(const zoxVec3& position, zoxVec3& out) {
	out = position;
	float best = 1.0e30f;
	zoxGameObject* result = nullptr;
	for (int32_t localnum = 0; localnum < MAX_LOCALPLAYERS; ++localnum) {
		if (!m_bLocalClientActive[localnum] || !m_pClientCmd[localnum]) {
			continue;
		}
		zoxMorvaneRider& player = ClientRider(localnum);
		if (!player.Bike() || !player.RenderView()) {
			continue;
		}
		const zoxVec3 origin = player.RenderView()->m_vOrigin;
		const zoxVec3 delta = origin - position;
		const float distanceSq = delta.Dot(delta);
		if (distanceSq < best) {
			best = distanceSq;
			out = origin;
			result = player.Bike();
		}
	}
	return result;
}

void zoxGameInstance::GetLocalListeners(localListeners_s& out) {
	out.listenerCount = 0;
	out.bikeCount = 0;
	for (int32_t localnum = 0; localnum < MAX_LOCALPLAYERS; ++localnum) {
		if (!m_bLocalClientActive[localnum]) {
			continue;
		}
		zoxMorvaneRider& player = ClientRider(localnum);
		out.bikes[out.bikeCount++] = player.Bike();
		if (!m_pClientCmd[localnum] || !player.Bike() || !player.RenderView()) {
			continue;
		}
		out.listeners[out.listenerCount] = player.Bike();
		out.origins[out.listenerCount] = player.RenderView()->m_vOrigin;
		++out.listenerCount;
	}
}

int32_t zoxGameInstance::GetLocalViews(const zoxRenderView** views) {
	int32_t count = 0;
	for (int32_t localnum = 0; localnum < MAX_LOCALPLAYERS; ++localnum) {
		if (!m_bLocalClientActive[localnum]) {
			continue;
		}
		if (const zoxRenderView* view = ClientRider(localnum).RenderView()) {
			views[count++] = view;
		}
	}
	return count;
}

bool zoxGameInstance::ReadyToConnect(bool force) {
	if (m_currentGameState == GAMESTATE_SIGNIN || m_pendingGameState != GAMESTATE_NONE) {
		return false;
	}
	if (m_currentGameState == GAMESTATE_TITLESCREEN) {
		return true;
	}
	if (!force) {
		return false;
	}
	m_bPaused = false;
	m_bNewGame = true;
	m_gameMode = 0;
	m_pendingGameState = GAMESTATE_TITLESCREEN;
	if (zoxNetwork::cNet->IsNetgame()) {
		zoxNetwork::cNet->Shutdown(false);
	}
	return false;
}

bool zoxGameInstance::CanAddPlayers() {
	return (m_currentGameState == GAMESTATE_TITLESCREEN || m_currentGameState == GAMESTATE_PLAYLOOP) &&
		m_pendingGameState == GAMESTATE_NONE;
}

int32_t zoxGameInstance::AddNewPlayer(uint64_t userId) {
	int32_t id = -1;
	for (int32_t i = 0; i < MAX_PLAYERS; ++i) {
		if (!Rider(i).Present()) {
			id = i;
			break;
		}
	}
	if (id < 0) {
		return -1;
	}
	zoxMorvaneRider& player = Rider(id);
	player.SetPresent(true);
	player.SetUserId(userId);
	zoxSocialLobby* lobby = zoxSocialLobby::cLobby;
	if (userId != 0 && lobby && lobby->getState() == zoxSocialLobby::STATE_JOINED) {
		player.SetName(lobby->GetPlayerName(userId).c_str());
	} else {
		player.SetName("...");
	}
	if (m_currentGameState == GAMESTATE_PLAYLOOP && m_pGameModeObject.IsValid()) {
		m_pGameModeObject->PlayerEnteredLevel(id, 0);
	}
	if (zoxNetwork::cNet->LocalSim()) {
		zoxNetworkMessages::cMessages->AddPlayer(id);
	}
	return id;
}

void zoxGameInstance::RemovePlayer(int32_t id, const char* reason) {
	zoxAssert(id >= 0 && id < MAX_PLAYERS);
	if (id < 0 || id >= MAX_PLAYERS) {
		return;
	}
	zoxMorvaneRider& player = Rider(id);
	if (player.Present()) {
		player.SetPresent(false);
		if (m_currentGameState == GAMESTATE_PLAYLOOP) {
			player.HidePuppet();
		}
	}
	if (zoxNetwork::cNet->LocalSim()) {
		zoxNetworkMessages::cMessages->RemovePlayer(id, reason ? reason : "");
	}
}

int32_t zoxGameInstance::PlayerCount() {
	int32_t count = 0;
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		if (Rider(id).Present()) {
			count += 1;
		}
	}
	return count;
}

// Saving ----------------------------------------------------------------------

void zoxGameInstance::Serialize(zoxArchive& archive) {
	// The game's record and its list of objects are the save's size twice
	// over: kept from save to save, room and all, they are filled in memory
	// already there rather than in fresh pages.
	thread_local zoxArchive game;
	thread_local zoxArchive objects;
	game.Clear();
	AddInt(game, m_iTickCount);
	AddInt(game, m_currentGameState);
	AddInt(game, m_pendingGameState);
	for (int32_t word : m_menuWords) {
		AddInt(game, word);
	}
	AddInt(game, m_gameMode);
	game.AddValue(m_dwCheatFlags);
	AddInt(game, m_bNewGame ? 1 : 0);
	AddInt(game, m_bError ? 1 : 0);
	game.AddValue(m_clientPlayerID[0]);
	game.AddValue(m_viewPlayerID[0]);
	// A missing object is the instance's own fault; its chunk is left out.
	if (m_pGameStateObject.IsValid()) {
		game <<= static_cast<zoxObject*>(m_pGameStateObject.Get());
	} else {
		zoxAssert(0);
	}
	if (m_pGameModeObject.IsValid()) {
		game <<= static_cast<zoxObject*>(m_pGameModeObject.Get());
	} else {
		zoxAssert(0);
	}
	AddInt(game, m_session.lastObjectId);
	objects.Clear();
	std::vector<zoxObject*> saved;
	zoxLinklist<zoxGameObject>* head = &m_gameObjects;
	for (zoxLinklist<zoxGameObject>* node = head->NextNode(); node != head; node = node->NextNode()) {
		zoxGameObject* object = node->Owner();
		if (object->RemoveRequested() || object->Removing()) {
			continue;
		}
		saved.push_back(object);
	}
	AddObjectForms(objects, saved.data(), saved.size());
	AddNested(game, objects);
	AddNested(archive, game);
}

void zoxGameInstance::Deserialize(zoxArchive& archive) {
	zoxArchive game;
	if (archive.OpenNextChunk(game) != ARCHIVE_OK) {
		zoxPlatform::Warn("zoxGameInstance::Deserialize: the game chunk is missing or broken\n");
		return;
	}
	int32_t ticks = 0;
	if (game.NextValue(ticks)) {
		if (ticks < 0 || ticks > ARCHIVE_MAX_COUNTER) {
			zoxPlatform::Warn("zoxGameInstance::Deserialize: game tick count %i out of range, refused\n", ticks);
			ticks = 0;
		}
		m_iTickCount = ticks;
	}
	// States and modes index the class tables: a save naming none of them
	// cannot be trusted with them, and the game goes back to the title screen.
	int32_t current = m_currentGameState;
	int32_t pending = m_pendingGameState;
	game.NextValue(current);
	game.NextValue(pending);
	for (int32_t& word : m_menuWords) {
		game.NextValue(word);
	}
	int32_t mode = m_gameMode;
	game.NextValue(mode);
	// A change to the state the save brings would stop that state and start
	// it again without what the save gave it (the play loop its level).
	if (pending == current) {
		pending = GAMESTATE_NONE;
	}
	if (current < 0 || current >= GAMESTATE_COUNT || pending < 0 || pending >= GAMESTATE_COUNT || mode < 0 ||
		mode >= GAMEMODE_COUNT) {
		zoxPlatform::Warn("zoxGameInstance::Deserialize: state %i, pending %i, mode %i are out of range\n", current,
			pending, mode);
		current = GAMESTATE_TITLESCREEN;
		pending = GAMESTATE_TITLESCREEN;
		mode = 0;
	}
	m_currentGameState = current;
	m_pendingGameState = pending;
	m_gameMode = mode;
	game.NextValue(m_dwCheatFlags);
	int32_t flag = 0;
	game.NextValue(flag);
	m_bNewGame = flag == 1;
	flag = 0;
	game.NextValue(flag);
	m_bError = flag == 1;
	uint8_t playerId = 0;
	if (game.NextValue(playerId) && playerId < MAX_PLAYERS) {
		m_clientPlayerID[0] = playerId;
		m_pClientCmd[0] = &Rider(playerId).Command();
	}
	playerId = 0;
	if (game.NextValue(playerId) && playerId < MAX_PLAYERS) {
		m_viewPlayerID[0] = playerId;
	}
	// Saved data names the classes: anything that is not a state or a mode is refused.
	if (zoxObject* state = ReadSavedObject(game, zoxGameState::info, zoxRTTI::Find(zoxGameState::info.ClassName()))) {
		// The state being replaced may be the one running this load, and render
		// commands it recorded may still run: it is detached, not freed.
		if (zoxGameState* previous = m_pGameStateObject.Release()) {
			const int32_t frame = zox::cEngine ? zox::cEngine->m_iFrameCount : 0;
			m_detachedStates.Add(detachedState_s{previous, frame});
		}
		m_pGameStateObject.Reset(static_cast<zoxGameState*>(state));
	}
	if (zoxObject* mode = ReadSavedObject(game, zoxGameMode::info, zoxRTTI::Find(zoxGameMode::info.ClassName()))) {
		m_pGameModeObject.Reset(static_cast<zoxGameMode*>(mode));
	}
	int32_t idCounter = m_session.lastObjectId;
	game.NextValue(idCounter);
	// Every object made after the load counts on from the saved counter: one
	// near the top of the range overflows at the next object. The load stops
	// before the saved objects are made.
	if (idCounter < 0 || idCounter > ARCHIVE_MAX_COUNTER) {
		Error("%s: the saved object id counter %i is out of range (0 to %i)\n",
			zoxSaveManagerLocal::Get().LoadingName(), idCounter, ARCHIVE_MAX_COUNTER);
	}
	zoxArchive objects;
	if (game.OpenNextChunk(objects) == ARCHIVE_OK) {
		ReadSavedGameObjects(objects);
	}
	// Ids given out while reading do not count.
	m_session.lastObjectId = idCounter;
}

void zoxMorvane::RegisterWorld() {
	zox::cGame = &s_gameLocal;
	zoxGame::cLocal = &s_gameLocal;
	zoxGameLocal::gameStateObjects[GAMESTATE_NONE] = &zoxGameState::info;
	zoxMorvane::RegisterIncomingBeep();
	zoxMorvane::RegisterLagIcon();
	zoxMorvane::RegisterAutomap();
	zoxMorvane::RegisterControllerPrompt();
	zoxMorvane::RegisterLensFlares();
	zoxMorvane::RegisterBSPDebugger();
	zoxMorvane::RegisterLasers();
	zoxMorvane::RegisterTranslation();
	zoxMorvane::RegisterProfile();
	zoxMorvane::RegisterParticles();
	zoxMorvane::RegisterSounds();
	zoxMorvane::RegisterSceneCaches();
	zoxMorvane::RegisterBikeComputer();
	zoxMorvane::RegisterSceneStats();
}
