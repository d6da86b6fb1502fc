// The title screen (game state 1): the menu room's camera flies in, the
// disc stack shows the disc menus (zoxTitleDiscMenus.h) and a chosen side
// menu opens a menu screen by its run-time class name once the camera has
// arrived there. The labels of the six discs are drawn at the discs'
// places in the view, over a fade from black.
//
// One title screen exists at a time: its run-time state is this file's.
// The disc stack lives for the run, so a later return to the title keeps
// the disc menu where it was and only the camera flies in again.
//
// The mouse picks discs through the very view they are drawn with; keys
// pressed while the camera flies or the discs turn wait for them to rest.
// What the title says for tests and developers goes to the log; it is drawn
// over the room only with the developer setting on.
#include "game/gameState/zoxTitleDiscMenus.h"

#include "audio/zoxAudio.h"
#include "audio/zoxMusic.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxDict.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxGameState.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxTranslation.h"
#include "game/gameState/zoxMorvaneFrontEnd.h"
#include "game/gameState/zoxMorvaneSignIn.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/scene/zoxMorvaneScene.h"
#include "geometry/zoxBound.h"
#include "math/zoxAngle.h"
#include "math/zoxMatrix.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "renderer/zoxAsyncImage.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderView.h"
#include "social/zoxSocialManager.h"
#include "social/zoxSocialSignIn.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

extern zoxCvar g_language;

namespace {

constexpr const char* MENU_FONT = "fonts/hinted-ArgentumSans-ExtraBold.ttf";
constexpr float MENU_FONT_SIZE = 36.0f;
// The signed-in player's name beside the avatar.
constexpr const char* SMALL_FONT = "fonts/Infinium Guardian.ttf";
constexpr float SMALL_FONT_SIZE = 14.0f;
// The avatar's corner in a screen 1080 high, its side.
constexpr float AVATAR_SCREEN_HEIGHT = 1080.0f;
constexpr float AVATAR_SIDE = 64.0f;
constexpr float TITLE_FOV = 65.7f;
constexpr const char* CHOICE_SOUND = "sounds/generic/compsel.wav";
// A label wider than this (font units at scale 1) is scaled down to fit.
constexpr float LABEL_ROOM = 240.0f;
constexpr float LABEL_SCALE = 0.4f;
// How far past the eye the pointer reaches into the room.
constexpr float PICK_REACH = 10000.0f;

// Keys the discs could not take yet, oldest first; a few are enough for
// anyone typing ahead of the camera.
constexpr int32_t QUEUED_WORDS = 8;

// Said to the log, and drawn over the room only for developers: the tests
// wait on these lines, a player must not see them.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
	char text[256];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	if (developer.GetBool() && zoxGame::cLocal) {
		zoxGame::cLocal->Print("%s", text);
	} else {
		zoxPlatform::Print("%s", text);
	}
}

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
	void OpenMenu(const char* className) override;
	void LayoutLabels() override;
	float Random() override { return zoxRand::Range(-1.0f, 1.0f); }
};

titleEffects_t g_cTitleEffects;
zoxTitleDiscStack g_cDiscStack(g_cTitleEffects);

int32_t g_iQueuedWords[QUEUED_WORDS];
int32_t g_iQueuedCount = 0;

void titleEffects_t::OpenMenu(const char* className) {
	Say("Title screen opens %s at tick %i\n", className, zoxGame::cLocal->GetTickCount());
	// The screen has the keys from now on: what was typed for the discs
	// must not act on it.
	g_iQueuedCount = 0;
	// A disc may lead to a screen this build does not have yet.
	if (!zoxGame::cMenuManager->CanOpen(className)) {
		zoxPlatform::Warn("zoxTitleScreen: there is no menu screen %s\n", className);
		return;
	}
	zoxGame::cMenuManager->PushMenu(className);
}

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
zoxFont* g_pSmallFont = nullptr;
// Whether the mouse points (it moved since a controller or the start), and
// where it was last seen.
bool g_bMouseActive = false;
int32_t g_iOldMouseX = 0;
int32_t g_iOldMouseY = 0;
// The pointer moved since it last lit a disc: a pointer left resting on a
// disc does not take the selection back from the keys.
bool g_bMouseMoved = false;
// The camera's flight into the room: keys then are the last ones of the
// screen before (the sign-in's), not meant for the discs.
bool g_bEntering = false;
zoxSharedPtr<zoxAsyncImage> g_cAsyncImage;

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
	g_cDiscStack.DiscMatrices(g_mtxDiscs);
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
	// The screens darken with the room: lit in full, the one at a side is a
	// bright slab behind the menu screen drawn over it, whose light panels
	// let the room show through.
	for (const zoxMorvaneVDUInfo* vdu : {&g_cDiscStack.m_rightVDU, &g_cDiscStack.m_leftVDU}) {
		if (!vdu->hidden) {
			AddTitleModel(*view, MODEL_VDU, VDUMatrix(*vdu), brightness);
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
		zoxColor colour = TitleLabelColour(kind, i == g_cDiscStack.m_iSelected);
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

namespace {

// The small font, made by the first drawing of the avatar's name.
uint32_t g_dwSmallFontClears = 0;

zoxFont* TitleSmallFont() {
	if (!g_pSmallFont || g_dwSmallFontClears != zoxFont::ClearCount()) {
		g_pSmallFont = zoxFont::AllocTrueType(SMALL_FONT, SMALL_FONT_SIZE, false, static_cast<rhiTexFilterMode_t>(1));
		g_dwSmallFontClears = zoxFont::ClearCount();
	}
	return g_pSmallFont && g_pSmallFont->loaded ? g_pSmallFont : nullptr;
}

// The signed-in player's picture at the bottom right with the name beside
// it, fading with the room.
void DrawSocialUserAvatar(float brightness) {
	zoxAsyncImage* picture = g_cAsyncImage.Get();
	if (!picture || !picture->IsValid() || !zoxSocial::cSignIn || !zoxSocial::cSignIn->IsUserSignedIn(0)) {
		return;
	}
	const float width = static_cast<float>(std::max(TitleWindowWidth(), 1));
	const float height = static_cast<float>(std::max(TitleWindowHeight(), 1));
	// Laid out on a screen 1080 high, drawn in the window's pixels.
	const float scale = height / AVATAR_SCREEN_HEIGHT;
	const float side = AVATAR_SIDE * scale;
	const float left = 0.925f * width - side;
	const float top = 0.925f * height - side;
	const zoxColor colour(255, 255, 255, static_cast<uint8_t>(255.0f * std::clamp(brightness, 0.0f, 1.0f)));
	zoxRender::cCommands->AddCommand([width, height] { zoxRenderUtils::SetOrtho(0.0f, 0.0f, width, height); });
	picture->DrawToScreen(left, top, side, side, colour);
	zoxFont* font = TitleSmallFont();
	if (!font) {
		return;
	}
	const zoxStr name = zoxSocial::cSignIn->ProfileName(0);
	const float textWidth = font->StringWidth(name.c_str(), scale, 0);
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.BeginView(0, 0, TitleWindowWidth(), TitleWindowHeight(), TitleWindowHeight());
	canvas.ViewportShadowedText(font, name.c_str(), left - 20.0f * scale - textWidth, 0.925f * height - 32.0f * scale,
		0.0f, scale, false, 1.0f, 1.0f, colour, colour);
	canvas.EndViews(TitleWindowWidth(), TitleWindowHeight());
}

// What the player is doing, for friends to see: at the title, nothing yet.
void PublishTitlePresence() {
	zoxDict presence;
	presence.SetAdd("token", "mainmenu");
	presence.SetAdd("details", "In main menu");
	presence.SetAdd("state", "Solo");
	presence.SetAdd("partySize", "0");
	presence.SetAdd("maxPartySize", "0");
	presence.SetAdd("mapName", "");
	presence.SetAdd("mapFile", "");
	presence.SetAdd("characterName", "");
	zoxSocialManager::Delegate().Exec(zoxSocialEvents::SetPresence, presence);
}

// The pointer moved since it was last seen: the mouse points again.
void FollowMouse(bool menuOpen) {
	zoxPlatformInput* input = zoxPlatform::cInput;
	if (!input) {
		return;
	}
	input->m_bWantGrab = false;
	const int32_t x = input->m_iMouseX.load();
	const int32_t y = input->m_iMouseY.load();
	if (x != g_iOldMouseX || y != g_iOldMouseY) {
		g_bMouseActive = true;
		g_bMouseMoved = true;
		g_iOldMouseX = x;
		g_iOldMouseY = y;
	}
	// An open menu screen shows its own cursor.
	if (zox::cEngine && !menuOpen) {
		zox::cEngine->m_bShowCursor = g_bMouseActive;
	}
}

// A controller took over: the pointer stays where it is, unused.
void ForgetMouse() {
	g_bMouseActive = false;
	if (zoxPlatform::cInput) {
		g_iOldMouseX = zoxPlatform::cInput->m_iMouseX.load();
		g_iOldMouseY = zoxPlatform::cInput->m_iMouseY.load();
	}
	if (zox::cEngine) {
		zox::cEngine->m_bShowCursor = false;
	}
}

// Whether the discs are there to be pointed at: resting, idle and not
// behind a menu screen.
bool DiscsPointable() {
	return g_cDiscStack.AcceptsInput() && !(g_cDiscStack.m_eventFlags & zoxTitleDiscStack::MENU_SHOWN) &&
		g_cDiscStack.m_currentMenu;
}

// The disc under a window position, through the view the discs are drawn
// with; -1 for none, or before the disc model has loaded.
int32_t DiscAt(int32_t x, int32_t y) {
	const zoxMorvaneMXRenderResource* model = g_pTitleModels[MODEL_DISC].Get();
	if (!model || !model->m_bLoaded || !g_cDiscStack.m_currentMenu) {
		return -1;
	}
	zoxVec3 from;
	zoxVec3 to;
	g_cRenderView.ScreenSegment(static_cast<float>(x), static_cast<float>(y), PICK_REACH, from, to);
	return PickTitleDisc(*g_cDiscStack.m_currentMenu, g_mtxDiscs, model->m_bounds, from, to);
}

// Lights the disc under the pointer; said (developer) when it changes.
void HighlightDiscUnderMouse() {
	g_bMouseMoved = false;
	const int32_t disc = DiscAt(g_iOldMouseX, g_iOldMouseY);
	if (disc < 0) {
		g_cDiscStack.m_highlightedByMouse = false;
		return;
	}
	if (disc != g_cDiscStack.m_iSelected) {
		g_cDiscStack.m_iSelected = static_cast<int8_t>(disc);
		g_cTitleEffects.PlaySound(TITLE_SOUND_MOVE);
		zoxPlatform::cApp->DPrintf("Title disc lit: %s\n", g_cDiscStack.m_currentMenu->entries[disc].label);
	}
	g_cDiscStack.m_highlightedByMouse = true;
}

// The disc menu's answer to the menu words of a key; true when taken.
bool HandleMenuWords(int32_t words) {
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
		zoxGameLocal* game = zoxGame::cLocal;
		Say("Title disc chosen at tick %i: %s\n", game->GetTickCount(), menu->entries[selected].label);
	}
	sayLit();
	g_cDiscStack.m_highlightedByMouse = false;
	return true;
}

// Joined a lobby while the discs were shown (an invitation accepted, a
// join asked for from outside the game): the lobby screen opens at the
// right, as on a return from a match.
void OpenLobbyOnJoining(bool menuOpen) {
	zoxNetwork* net = zoxNetwork::cNet;
	if (!net || !net->IsNetgame() || menuOpen || g_cDiscStack.m_cCamera.moving || g_cDiscStack.m_pendingMenuClass ||
		(g_cDiscStack.m_eventFlags & zoxTitleDiscStack::MENU_SHOWN)) {
		return;
	}
	g_cDiscStack.FlyToMenu(g_cCameraRight, "zoxUILobbyInstance");
}

// Keeps a key's words for when the discs rest; false when there were none.
bool QueueMenuWords(int32_t words) {
	if (!words) {
		return false;
	}
	if (g_iQueuedCount < QUEUED_WORDS) {
		g_iQueuedWords[g_iQueuedCount++] = words;
	}
	return true;
}

// The oldest key kept, taken once the discs rest; one a tick, since a key
// may start a flight or a turn that the next must wait for.
void RunQueuedMenuWords() {
	if (g_iQueuedCount == 0 || !g_cDiscStack.AcceptsInput()) {
		return;
	}
	const int32_t words = g_iQueuedWords[0];
	--g_iQueuedCount;
	for (int32_t i = 0; i < g_iQueuedCount; ++i) {
		g_iQueuedWords[i] = g_iQueuedWords[i + 1];
	}
	HandleMenuWords(words);
}

}

void zoxTitleScreen::Start() {
	zoxGameLocal* game = zoxGame::cLocal;
	// Whatever was played is gone: the room has no level.
	game->RemoveAllGameObjects();
	zoxMorvaneGame::GetLevel().Reset();

	g_cTitleEffects.PlaySound(TITLE_SOUND_START);
	// The title's music on every visit, not only after the sign-in: the
	// credits and the levels stop it when they end.
	if (zox::cMusic && !zox::cMusic->Playing()) {
		zoxMorvaneGame::PlayMusicTrack(zoxMorvaneSignIn::MUSIC_TRACK);
	}
	zoxPlatformInput* input = zoxPlatform::cInput;
	if (input) {
		input->m_bWantGrab = false;
		if (input->JoystickActive(-1)) {
			// A controller drives the discs: the pointer waits in the middle.
			input->CenterMouse();
			ForgetMouse();
		}
		g_iOldMouseX = input->m_iMouseX.load();
		g_iOldMouseY = input->m_iMouseY.load();
	}
	g_fFadeAlpha = 0.0f;
	g_bInNotify = false;
	g_bStackAtRest = false;
	s_discsTookKeys = false;
	g_iHandledWords = 0;
	g_iQueuedCount = 0;
	g_bEntering = true;
	g_bMouseMoved = false;
	if (!(g_cDiscStack.m_eventFlags & zoxTitleDiscStack::SET_UP)) {
		g_cDiscStack.FirstStart();
	}
	g_cDiscStack.Restart();
	SetupTitleView();

	g_cDiscStack.m_cCamera.SetCameraPosition(g_cCameraStart);
	g_cDiscStack.m_cCamera.progress = 0.0f;
	intermissionInfo_s& intermission = zoxGame::Session().intermission;
	if (zoxNetwork::cNet && zoxNetwork::cNet->IsNetgame()) {
		// Back from a match, or invited into a lobby: the lobby.
		g_cDiscStack.FlyToMenu(g_cCameraRight, "zoxUILobbyInstance");
	} else if (intermission.complete) {
		intermission.complete = false;
		g_cDiscStack.FlyToMenu(g_cCameraRight, "zoxUIIntermissionInstance");
	} else {
		g_cDiscStack.m_cCamera.MoveTo(g_cCameraCenter);
	}
	AimTitleView();
	BuildDiscMatrices();
	zoxAsyncImage::CreateSocialProfileImage(0, g_cAsyncImage);
	PublishTitlePresence();
}

void zoxTitleScreen::Stop() {
	zoxGame::cLocal->StopSounds();
	// What the room recorded runs before its models go.
	zoxRender::cCommands->FlushCommands();
	// A level started from here (the console, a menu's choice) plays
	// without the title's screens over it.
	zoxGame::cMenuManager->Clear();
	g_iQueuedCount = 0;
	if (zoxPlatform::cInput) {
		zoxPlatform::cInput->m_bWantGrab = true;
	}
	if (zox::cEngine) {
		zox::cEngine->m_bShowCursor = false;
	}
	for (zoxMorvaneMXRenderResourcePtr& model : g_pTitleModels) {
		model = nullptr;
	}
	g_cAsyncImage = zoxSharedPtr<zoxAsyncImage>();
	zoxRender::cCommands->FlushCommands();
}

void zoxTitleScreen::Tick() {
	g_iHandledWords = 0;
	const bool menuOpen = zoxGame::cMenuManager->IsMenuOpen();
	FollowMouse(menuOpen);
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
		g_bEntering = false;
		Say("Title camera arrived at tick %i\n", zoxGame::cLocal->GetTickCount());
	}
	OpenLobbyOnJoining(menuOpen);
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
	if (!menuOpen) {
		RunQueuedMenuWords();
	}
	if (!menuOpen && g_bMouseActive && g_bMouseMoved && DiscsPointable()) {
		HighlightDiscUnderMouse();
	}
	const titleSpring_s& tilt = g_cDiscStack.m_cTilt;
	if (!g_bStackAtRest && !g_cDiscStack.m_cCamera.moving && std::fabs(tilt.position) < 0.001f &&
		std::fabs(tilt.velocity) < 0.001f) {
		g_bStackAtRest = true;
		Say("Title stack at rest at tick %i\n", zoxGame::cLocal->GetTickCount());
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
	DrawSocialUserAvatar(brightness);
}

bool zoxTitleScreen::ProcessInput(inputEvent_s* event) {
	if (!event) {
		return false;
	}
	if (event->type == inputEvent_s::MOUSE_DOWN && event->data1 == 1) {
		// Chosen where it was clicked, through the view the discs are drawn
		// with: the pointer may have moved since the last tick lit a disc.
		// Whatever the button is bound to is not a key press for the discs.
		g_iHandledWords |= zoxGame::cLocal->AllMenuWords();
		g_bMouseActive = true;
		if (!DiscsPointable()) {
			return false;
		}
		const int32_t disc = DiscAt(event->data2, event->data3);
		if (disc < 0) {
			g_cDiscStack.m_highlightedByMouse = false;
			return false;
		}
		const discMenuList_s* menu = g_cDiscStack.m_currentMenu;
		g_cDiscStack.m_iSelected = static_cast<int8_t>(disc);
		g_cDiscStack.m_highlightedByMouse = true;
		if (!g_cDiscStack.DoDiscAction(disc)) {
			return false;
		}
		g_cTitleEffects.PlayChoice();
		zoxGameLocal* game = zoxGame::cLocal;
		Say("Title disc chosen at tick %i: %s\n", game->GetTickCount(), menu->entries[disc].label);
		return true;
	}
	if (event->type == inputEvent_s::STICK_AXES || event->type == inputEvent_s::CONTROLLER_DOWN) {
		ForgetMouse();
	} else if (g_bMouseActive && zox::cEngine && !zoxGame::cMenuManager->IsMenuOpen()) {
		// The interface hides the pointer on every event while it has no
		// screen; over the discs it stays.
		zox::cEngine->m_bShowCursor = true;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t words = game->AllMenuWords() & ~g_iHandledWords;
	g_iHandledWords |= words;
	if (g_bEntering) {
		return false;
	}
	// A screen over the discs (the intermission, the level select) takes
	// its keys itself: kept here, they would be lost to it.
	if (zoxGame::cMenuManager->IsMenuOpen()) {
		return false;
	}
	// Keys pressed while the camera flies or the discs turn (or a screen
	// has just closed and the flight back is still to start), or behind
	// others still waiting, act in order once the discs rest.
	const bool screenJustClosed = (g_cDiscStack.m_eventFlags & zoxTitleDiscStack::MENU_SHOWN) &&
		!zoxGame::cMenuManager->IsMenuOpen();
	if (!g_cDiscStack.AcceptsInput() || screenJustClosed || g_iQueuedCount > 0) {
		return QueueMenuWords(words);
	}
	return HandleMenuWords(words);
}
