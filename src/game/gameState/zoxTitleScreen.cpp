// The title screen (game state 1): the menu room's camera flies in, the
// disc stack shows the disc menus (zoxTitleDiscMenus.h) and a chosen side
// menu opens a menu screen by its run-time class name once the camera has
// arrived there. The labels of the six discs are drawn at the discs'
// places in the view, over a fade from black.
//
// One title screen exists at a time: its run-time state is this file's.
// The disc stack lives for the run, so a later return to the title keeps
// the disc menu where it was and only the camera flies in again.
#include "game/gameState/zoxTitleDiscMenus.h"

#include "audio/zoxAudio.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxGameState.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxTranslation.h"
#include "game/gameState/zoxMorvaneFrontEnd.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/scene/zoxMorvaneScene.h"
#include "math/zoxAngle.h"
#include "math/zoxMatrix.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRenderView.h"
#include "social/zoxSocialSignIn.h"

#include <algorithm>
#include <cmath>

extern zoxCvar g_language;

namespace {

constexpr const char* MENU_FONT = "fonts/hinted-ArgentumSans-ExtraBold.ttf";
constexpr float MENU_FONT_SIZE = 36.0f;
constexpr float TITLE_FOV = 65.7f;
constexpr const char* CHOICE_SOUND = "sounds/generic/compsel.wav";
// A label wider than this (font units at scale 1) is scaled down to fit.
constexpr float LABEL_ROOM = 240.0f;
constexpr float LABEL_SCALE = 0.4f;

zoxColor g_fontColorStatic(255, 0, 0, 255);
zoxColor g_fontColorActive(0, 255, 255, 255);
zoxColor g_fontColorInactive(0, 64, 64, 255);

class titleEffects_t final : public zoxTitleEffects {
public:
	void PlaySound(int32_t number) override {
		zoxMorvaneGame::SFX().PlaySound(number, 1.0f, nullptr, zoxVec3(0.0f, 0.0f, 0.0f), 0, -1.0f);
	}
	void PlayChoice() override {
		if (!zox::cAudio) {
			return;
		}
		static const zoxStr path(CHOICE_SOUND);
		zox::cAudio->Play(path, zoxVec3(0.0f, 0.0f, 0.0f), snd_volume.GetFloat() * 0.5f, 0.0f, 100.0f, 0.0f,
			zoxAudio::SND_FLAG_RELATIVE);
	}
	void Execute(const char* command) override { zox::cCommands->Execute(command); }
	void OpenMenu(const char* className) override {
		zoxGame::cLocal->Print("Title screen opens %s at tick %i\n", className, zoxGame::cLocal->GetTickCount());
		// A disc may lead to a screen this build does not have yet.
		if (!zoxGame::cMenuManager->CanOpen(className)) {
			zoxPlatform::Warn("zoxTitleScreen: there is no menu screen %s\n", className);
			return;
		}
		zoxGame::cMenuManager->PushMenu(className);
	}
	void LayoutLabels() override;
	float Random() override { return zoxRand::Range(-1.0f, 1.0f); }
};

titleEffects_t g_cTitleEffects;
zoxTitleDiscStack g_cDiscStack(g_cTitleEffects);

zoxRenderView g_cRenderView;
float g_fFadeAlpha = 0.0f;
// Said once per start, when the stack's swing has died down: the discs and
// their labels stay where they are from then on.
bool g_bStackAtRest = false;
// Whether the discs took keys last tick: said (developer) when they take
// them again after a flight or a change of discs.
bool s_discsTookKeys = false;
bool g_bInNotify = false;
// The words already handled in this tick: a key's release comes before the
// tick clears the words its press set, and must not act a second time.
int32_t g_iHandledWords = 0;
// Each disc's label: its translated text and scale (1, or less to fit).
zoxStr g_szDiscLabels[discMenuList_s::DISC_COUNT];
float g_fDiscLabelScale[discMenuList_s::DISC_COUNT];
zoxMatrix g_mtxDiscs[discMenuList_s::DISC_COUNT];
zoxFont* g_pMenuFont = nullptr;

// The room's models, made by the first drawing and let go at the stop.
enum titleModel_t : int32_t {
	MODEL_ROOM,
	MODEL_TV,
	MODEL_TOP,
	MODEL_BOTTOM,
	MODEL_DISC,
	MODEL_DISC_HIGHLIGHT,
	MODEL_DISC_DISABLED,
	MODEL_DISC_STATIC,
	MODEL_VDU,
	MODEL_COUNT,
};
constexpr const char* MODEL_FILES[MODEL_COUNT] = {
	"models/menuroom.mx",
	"models/Menutv.mx",
	"models/mtop.mx",
	"models/mbot.mx",
	"models/disc_custom.mx",
	"models/disc_custom_highlight.mx",
	"models/disc_custom_disabled.mx",
	"models/disc_custom_static.mx",
	"models/vdu.mx",
};
zoxMorvaneMXRenderResourcePtr g_pTitleModels[MODEL_COUNT];
zoxMatrix g_mtxTopStack;
zoxMatrix g_mtxBottomStack;
uint32_t g_dwMenuFontClears = 0;

// The menu font once drawing has asked for it (null before, or when it
// did not load).
zoxFont* LoadedTitleMenuFont() {
	const bool current = g_pMenuFont && g_dwMenuFontClears == zoxFont::ClearCount();
	return current && g_pMenuFont->loaded ? g_pMenuFont : nullptr;
}

// Made by the first drawing, not by the state's start: the state also runs
// without a window or data (tools, tests), where only drawing needs it.
zoxFont* TitleMenuFont() {
	if (!g_pMenuFont || g_dwMenuFontClears != zoxFont::ClearCount()) {
		g_pMenuFont = zoxFont::AllocTrueType(MENU_FONT, MENU_FONT_SIZE, false, static_cast<rhiTexFilterMode_t>(4));
		g_dwMenuFontClears = zoxFont::ClearCount();
		// The labels' widths come from it.
		g_cTitleEffects.LayoutLabels();
	}
	return LoadedTitleMenuFont();
}

void titleEffects_t::LayoutLabels() {
	const discMenuList_s* menu = g_cDiscStack.m_currentMenu;
	if (!menu) {
		return;
	}
	g_cDiscStack.m_labelLanguage = TitleLanguage(g_language.GetInt());
	zoxFont* font = LoadedTitleMenuFont();
	for (int32_t i = 0; i < discMenuList_s::DISC_COUNT; ++i) {
		const char* key = menu->entries[i].label;
		g_szDiscLabels[i] = zoxGame::cTranslation ? zoxGame::cTranslation->TranslateStringFromUTF8(key) : zoxStr(key);
		const float width = font ? font->StringWidth(g_szDiscLabels[i].c_str(), 1.0f, 0) : 0.0f;
		g_fDiscLabelScale[i] = width > LABEL_ROOM ? LABEL_ROOM / width : 1.0f;
	}
}

int32_t TitleWindowWidth() {
	return zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 640;
}

int32_t TitleWindowHeight() {
	return zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 480;
}

void AimTitleView() {
	g_cRenderView.m_vOrigin = g_cDiscStack.m_cCamera.eye;
	g_cRenderView.m_qRotation = zoxMorvaneCameraTitleInfo::Aim(g_cDiscStack.m_cCamera.eye, g_cDiscStack.m_cCamera.look);
}

void SetupTitleView() {
	const float width = static_cast<float>(std::max(TitleWindowWidth(), 1));
	const float height = static_cast<float>(std::max(TitleWindowHeight(), 1));
	g_cRenderView.SetWidthHeight(width, height);
	g_cRenderView.m_fAspect = width / height;
	g_cRenderView.SetFOV(TITLE_FOV);
	g_cRenderView.SetupMatrices();
	g_cRenderView.MakeClipPlanes();
}

// A stack piece's place in the room: translation, the stack's tilt, then
// the stack's offset.
zoxMatrix TitleStackMatrix(const zoxVec3& translation, float tilt) {
	zoxMatrix matrix;
	matrix.SetTranslation(translation);
	matrix.RotateX(tilt);
	matrix.SetTranslation(matrix.GetTranslation() + zoxVec3(0.0f, -218.0f, 290.0f));
	return matrix;
}

zoxMatrix VDUMatrix(const zoxMorvaneVDUInfo& vdu) {
	zoxMatrix matrix;
	matrix.RotateZ(vdu.angle * 0.017453292f);
	matrix.SetTranslation(vdu.position);
	return matrix;
}

void BuildDiscMatrices() {
	g_mtxTopStack = TitleStackMatrix(zoxVec3(0.0f, 60.0f, -70.0f), g_cDiscStack.m_cTilt.position);
	g_mtxBottomStack =
		TitleStackMatrix(zoxVec3(0.0f, 118.0f, g_cDiscStack.m_cBottom.position - 290.0f), g_cDiscStack.m_cTilt.position);
	const float a = g_cDiscStack.m_cBottom.position - 35.0f;
	const float spacing = 28.0f - 0.175f * a;
	for (int32_t i = 0; i < discMenuList_s::DISC_COUNT; ++i) {
		const zoxVec3 at(0.0f, 148.0f, static_cast<float>(5 - i) * spacing - 290.0f + a);
		zoxMatrix spin;
		spin.RotateZ(g_cDiscStack.m_cDiscs[i].position);
		g_mtxDiscs[i] = spin * TitleStackMatrix(at, g_cDiscStack.m_cTilt.position);
	}
}

void AddTitleModel(zoxMorvaneScene::subView_s& view, int32_t which, const zoxMatrix& world, float brightness) {
	zoxMorvaneMXRenderResourcePtr& slot = g_pTitleModels[which];
	if (!slot.IsValid()) {
		slot = new zoxMorvaneMXRenderResource(MODEL_FILES[which]);
		slot->GameThreadInit();
	}
	zoxMorvaneMXRenderResource* model = slot.Get();
	if (!model->m_bLoaded) {
		return;
	}
	zoxMorvaneScene::viewMXModel_s* record = view.models.GetNewItem();
	record->model = model;
	record->group = 0;
	record->world = world;
	// Nothing moves between frames as far as the blur is concerned.
	record->modelView = world * view.renderView.m_current.modelView;
	record->previousModelView = record->modelView;
	record->ambientColor[0] = brightness;
	record->ambientColor[1] = brightness;
	record->ambientColor[2] = brightness;
	record->ambientColor[3] = 1.0f;
}

// The room, the stack, the screens at the sides and the discs, as one view
// over the whole window.
void DrawTitleRoom(float brightness) {
	const int32_t width = TitleWindowWidth();
	const int32_t height = TitleWindowHeight();
	zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, 0);
	view->renderView = g_cRenderView;
	view->renderView.m_previous = view->renderView.m_current;
	view->x = 0;
	view->y = 0;
	view->width = width;
	view->height = height;
	view->cellWidth = width;
	view->cellHeight = height;
	view->noMotionBlur = 1;
	view->visibility.seeAll = true;
	const zoxMatrix identity;
	AddTitleModel(*view, MODEL_ROOM, identity, brightness);
	AddTitleModel(*view, MODEL_TV, identity, brightness);
	AddTitleModel(*view, MODEL_TOP, g_mtxTopStack, brightness);
	AddTitleModel(*view, MODEL_BOTTOM, g_mtxBottomStack, brightness);
	for (const zoxMorvaneVDUInfo* vdu : {&g_cDiscStack.m_rightVDU, &g_cDiscStack.m_leftVDU}) {
		if (!vdu->hidden) {
			AddTitleModel(*view, MODEL_VDU, VDUMatrix(*vdu), 1.0f);
		}
	}
	const discMenuList_s* menu = g_cDiscStack.m_currentMenu;
	for (int32_t i = 0; i < discMenuList_s::DISC_COUNT && menu; ++i) {
		const int32_t kind = menu->entries[i].kind;
		const int32_t which = kind == DISC_EMPTY ? MODEL_DISC_DISABLED
			: kind == DISC_HEADING              ? MODEL_DISC_STATIC
			: i == g_cDiscStack.m_iSelected     ? MODEL_DISC_HIGHLIGHT
												: MODEL_DISC;
		AddTitleModel(*view, which, g_mtxDiscs[i], brightness);
	}
	zoxMorvaneScene::RecordRenderSubViews();
}

// Black of that opacity over the whole window.
void DrawTitleOverlay(float opacity) {
	const int32_t width = TitleWindowWidth();
	const int32_t height = TitleWindowHeight();
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.BeginView(0, 0, width, height, height);
	zoxMorvaneFrontEnd::Overlay(opacity);
	canvas.EndViews(width, height);
}

// Each disc's label at the disc's front edge as the view sees it.
void DrawDiscLabels(float brightness) {
	const discMenuList_s* menu = g_cDiscStack.m_currentMenu;
	zoxFont* font = TitleMenuFont();
	if (!menu || !font) {
		return;
	}
	const int32_t width = TitleWindowWidth();
	const int32_t height = TitleWindowHeight();
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.BeginView(0, 0, width, height, height);
	for (int32_t i = 0; i < discMenuList_s::DISC_COUNT; ++i) {
		const int32_t kind = menu->entries[i].kind;
		if (kind == DISC_EMPTY || g_szDiscLabels[i].IsEmpty()) {
			continue;
		}
		zoxVec4 device;
		const zoxVec3 place = g_cRenderView.ProjectPoint(g_mtxDiscs[i].TransformPoint(zoxVec3(0.0f, 67.0f, 0.0f)), &device);
		if (device.w <= zoxRenderView::MIN_PROJECTED_W) {
			continue;
		}
		zoxColor colour = kind == DISC_HEADING ? g_fontColorStatic
			: (i == g_cDiscStack.m_iSelected ? g_fontColorActive : g_fontColorInactive);
		colour.a = static_cast<uint8_t>(255.0f * std::clamp(brightness, 0.0f, 1.0f));
		canvas.ViewportShadowedText(font, g_szDiscLabels[i].c_str(), place.x, place.y, 0.0f,
			LABEL_SCALE * g_fDiscLabelScale[i], true, 1.0f, 1.0f, colour, colour);
	}
	canvas.EndViews(width, height);
}

void OpenMultiplayerMenuCommand() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (!game || game->GetCurrentGameState() != GAMESTATE_TITLESCREEN) {
		return;
	}
	zoxStr reason;
	if (zoxSocial::cSignIn->CheckMultiplayerPermissions(reason, true)) {
		g_cDiscStack.FlyToMenu(g_cCameraRight, "zoxUIMultiplayerInstance");
		return;
	}
	if (reason.IsEmpty()) {
		return;
	}
	g_bInNotify = true;
	zoxGame::cMenuManager->Clear();
	zoxGame::cMenuManager->Notify("Unable to open multiplayer", reason.c_str(), UI_MENU_NOTIFY_OK, nullptr);
}

zoxCommandItem s_titleCommands[] = {
	{"openmultiplayermenu", &OpenMultiplayerMenuCommand},
};

}

class zoxTitleScreen : public zoxGameState {
	ZOX_DECLARE_CLASS(zoxTitleScreen)

public:
	void Start() override;
	void Stop() override;
	void Tick() override;
	void Draw() override;
	bool ProcessInput(inputEvent_s* event) override;
};

ZOX_IMPLEMENT_CLASS(zoxTitleScreen, zoxGameState)

namespace {

struct registerTitleScreen_t {
	registerTitleScreen_t() { zoxGameLocal::gameStateObjects[GAMESTATE_TITLESCREEN] = &zoxTitleScreen::info; }
} s_registerTitleScreen;

}

void zoxTitleScreen::Start() {
	zoxGameLocal* game = zoxGame::cLocal;
	// Whatever was played is gone: the room has no level.
	game->RemoveAllGameObjects();
	zoxMorvaneGame::GetLevel().Reset();

	g_cTitleEffects.PlaySound(TITLE_SOUND_START);
	g_fFadeAlpha = 0.0f;
	g_bInNotify = false;
	g_bStackAtRest = false;
	s_discsTookKeys = false;
	g_iHandledWords = 0;
	if (!(g_cDiscStack.m_eventFlags & zoxTitleDiscStack::SET_UP)) {
		g_cDiscStack.FirstStart();
	}
	g_cDiscStack.Restart();
	SetupTitleView();

	g_cDiscStack.m_cCamera.SetCameraPosition(g_cCameraStart);
	g_cDiscStack.m_cCamera.progress = 0.0f;
	intermissionInfo_s& intermission = zoxGame::Session().intermission;
	if (zoxNetwork::cNet && zoxNetwork::cNet->IsNetgame()) {
		// Back from a match: the lobby.
		g_cDiscStack.FlyToMenu(g_cCameraRight, "zoxUILobbyInstance");
	} else if (intermission.complete) {
		intermission.complete = false;
		g_cDiscStack.FlyToMenu(g_cCameraRight, "zoxUIIntermissionInstance");
	} else {
		g_cDiscStack.m_cCamera.MoveTo(g_cCameraCenter);
	}
	AimTitleView();
	BuildDiscMatrices();
}

void zoxTitleScreen::Stop() {
	zoxGame::cLocal->StopSounds();
	for (zoxMorvaneMXRenderResourcePtr& model : g_pTitleModels) {
		model = nullptr;
	}
}

void zoxTitleScreen::Tick() {
	g_iHandledWords = 0;
	const bool menuOpen = zoxGame::cMenuManager->IsMenuOpen();
	if (g_bInNotify && menuOpen) {
		g_fFadeAlpha = 0.5f;
	} else if (g_bInNotify) {
		g_bInNotify = false;
	} else {
		g_fFadeAlpha = std::min(g_fFadeAlpha + 1.0f / 60.0f, 1.0f);
	}
	// The view trails the camera by a tick.
	AimTitleView();
	const bool flying = g_cDiscStack.m_cCamera.moving;
	g_cDiscStack.TickCamera(menuOpen);
	if (flying && !g_cDiscStack.m_cCamera.moving) {
		zoxGame::cLocal->Print("Title camera arrived at tick %i\n", zoxGame::cLocal->GetTickCount());
	}
	SetupTitleView();
	BuildDiscMatrices();
	g_cDiscStack.AdvanceSequence(g_language.GetInt());
	const bool takesKeys = g_cDiscStack.AcceptsInput();
	if (takesKeys && !s_discsTookKeys) {
		const discMenuList_s* menu = g_cDiscStack.m_currentMenu;
		const int8_t lit = g_cDiscStack.m_iSelected;
		zoxPlatform::cApp->DPrintf("Title discs take keys at tick %i, disc lit: %s\n", zoxGame::cLocal->GetTickCount(),
			menu && lit >= 0 ? menu->entries[lit].label : "");
	}
	s_discsTookKeys = takesKeys;
	const titleSpring_s& tilt = g_cDiscStack.m_cTilt;
	if (!g_bStackAtRest && !g_cDiscStack.m_cCamera.moving && std::fabs(tilt.position) < 0.001f &&
		std::fabs(tilt.velocity) < 0.001f) {
		g_bStackAtRest = true;
		zoxGame::cLocal->Print("Title stack at rest at tick %i\n", zoxGame::cLocal->GetTickCount());
	}
}

void zoxTitleScreen::Draw() {
	// Darker the farther the camera is from the discs, down to a quarter at a side.
	const zoxMorvaneCameraTitleInfo& camera = g_cDiscStack.m_cCamera;
	float brightness = 1.0f;
	if (camera.destination) {
		const float flight = camera.startEye.Distance(camera.destination->eye);
		const float away = g_cRenderView.m_vOrigin.Distance(g_cCameraCenter.eye);
		brightness = 1.0f - (flight > 0.0f ? std::clamp(away / flight, 0.0f, 0.75f) : 0.0f);
	}
	DrawTitleRoom(brightness);
	DrawDiscLabels(brightness);
	if (g_fFadeAlpha < 1.0f) {
		DrawTitleOverlay(1.0f - g_fFadeAlpha);
	}
}

bool zoxTitleScreen::ProcessInput(inputEvent_s* event) {
	if (!event || !g_cDiscStack.AcceptsInput()) {
		return false;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t words = game->AllMenuWords() & ~g_iHandledWords;
	g_iHandledWords |= words;
	const int8_t selected = g_cDiscStack.m_iSelected;
	const discMenuList_s* menu = g_cDiscStack.m_currentMenu;
	// Which disc is lit after a key, for whoever drives the discs by keys.
	const auto sayLit = [&] {
		const discMenuList_s* now = g_cDiscStack.m_currentMenu;
		if (now && g_cDiscStack.m_iSelected >= 0 && (now != menu || g_cDiscStack.m_iSelected != selected)) {
			zoxPlatform::cApp->DPrintf("Title disc lit: %s\n", now->entries[g_cDiscStack.m_iSelected].label);
		}
	};
	// The key that opens the pause menu in a level steps back here, unless
	// it is also the select key (one key may be bound to both).
	if ((words & zoxTitleDiscStack::INPUT_ACTIVATE) && !(words & zoxTitleDiscStack::INPUT_SELECT) &&
		!(g_cDiscStack.m_eventFlags & zoxTitleDiscStack::MENU_SHOWN) && g_cDiscStack.Back()) {
		sayLit();
		return true;
	}
	if (!g_cDiscStack.Navigate(words)) {
		return false;
	}
	if ((words & zoxTitleDiscStack::INPUT_SELECT) && menu && selected >= 0 &&
		!(g_cDiscStack.m_eventFlags & zoxTitleDiscStack::MENU_SHOWN)) {
		game->Print("Title disc chosen at tick %i: %s\n", game->GetTickCount(), menu->entries[selected].label);
	}
	sayLit();
	g_cDiscStack.m_highlightedByMouse = false;
	return true;
}
