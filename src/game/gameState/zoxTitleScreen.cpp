// The title screen (game state 1): the menu room's camera flies in, the
// disc stack shows the disc menus (zoxTitleDiscMenus.h) and a chosen side
// menu opens a menu screen by its run-time class name once the camera has
// arrived there. The labels of the six discs are drawn at the discs'
// places in the view, over a fade from black, while no menu screen or
// dialog stands in front of them.
//
// Each visit's state is a record the title state makes at its start and
// drops at its stop. The disc stack is the session's (its title part), so a
// later return to the title keeps the disc menu where it was and only the
// camera flies in again.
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
#include "core/zoxPakFile.h"
#include "core/zoxEngine.h"
#include "core/zoxEngineCvars.h"
#include "framework/zoxDict.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"
#include "framework/zoxUniquePtr.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxGameState.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxMorvaneProfileImage.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxTranslation.h"
#include "game/gameState/zoxMorvaneFrontEnd.h"
#include "game/gameState/zoxMorvaneRegister.h"
#include "game/gameState/zoxMorvaneSignIn.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/menu/zoxUIMenuInstance.h"
#include "game/menu/zoxUIMenuManager.h"
#include "renderer/zoxRenderKeptPicture.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/scene/zoxMorvaneScene.h"
#include "geometry/zoxBound.h"
#include "math/zoxAngle.h"
#include "math/zoxMatrix.h"
#include "math/zoxRand.h"
#include "network/zoxNetwork.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxUserFileNotices.h"
#include "renderer/zoxAsyncImage.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderView.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "social/zoxSocialManager.h"
#include "social/zoxSocialSignIn.h"

#include <algorithm>
#include <cctype>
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
// The notice over the title screen when the profile could not be read.
constexpr const char* PROFILE_NOTICE_TITLE = "Profile";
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
		zoxGame::cLocal->Print(zoxColor::yellow, "%s", text);
	} else {
		zoxPlatform::Print("%s", text);
	}
}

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

}

struct titleScreen_s;

// The disc stack's sounds, commands and screens, and the labels of the
// running title screen's discs.
class zoxTitleScreenEffects final : public zoxTitleEffects {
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

	// The title screen running now; null between its stop and the next start.
	titleScreen_s* m_pScreen = nullptr;
};

// The title's part of the session (gameSession_s::titlePart): the disc
// stack's menu, history and selection, and whether the mouse points,
// survive a return to the title. Made by the first title screen.
struct titleSession_s final : upperSessionPart_s {
	zoxTitleScreenEffects effects;
	zoxTitleDiscStack stack{effects};
	bool mouseActive = false;
};


// What one visit to the title keeps: made when the title state starts and
// gone at its stop.
struct titleScreen_s {
	explicit titleScreen_s(titleSession_s& part) : session(part), stack(part.stack) {}
	titleScreen_s(const titleScreen_s&) = delete;
	titleScreen_s& operator=(const titleScreen_s&) = delete;

	titleSession_s& session;
	zoxTitleDiscStack& stack;
	// Keys the discs could not take yet, oldest first.
	int32_t queuedWords[QUEUED_WORDS] = {};
	int32_t queuedCount = 0;
	zoxRenderView renderView;
	float fadeAlpha = 0.0f;
	// Said once per start, when the stack's swing has died down: the discs
	// and their labels stay where they are from then on.
	bool stackAtRest = false;
	// Whether the discs took keys last tick: said (developer) when they take
	// them again after a flight or a change of discs.
	bool discsTookKeys = false;
	bool inNotify = false;
	// Each disc's label: its translated text and scale (1, or less to fit).
	zoxStr discLabels[discMenuList_s::DISC_COUNT];
	float discLabelScale[discMenuList_s::DISC_COUNT] = {};
	// A menu screen or dialog stood over the discs at the last tick: the
	// labels, drawn over the room after it, would show through it.
	bool labelsHidden = false;
	// The title's words last drawn (disc labels, the player's plate), said
	// with developer 1 when they change: tests follow what shows behind a
	// screen through it. -1 until the first drawing.
	int32_t labelsDrawn = -1;
	bool plateDrawn = false;
	zoxMatrix discs[discMenuList_s::DISC_COUNT];
	// The fonts, made by the first drawing that needs them, and the font
	// cache's clear count they were made under.
	zoxFont* menuFont = nullptr;
	uint32_t menuFontClears = 0;
	zoxFont* smallFont = nullptr;
	uint32_t smallFontClears = 0;
	// Where the mouse was last seen.
	int32_t oldMouseX = 0;
	int32_t oldMouseY = 0;
	// The pointer moved since it last lit a disc: a pointer left resting on
	// a disc does not take the selection back from the keys.
	bool mouseMoved = false;
	// The camera's flight into the room: keys typed then wait for it, but a
	// select key then is the screen before's (the sign-in's Enter pressed
	// twice), not a choice of the first disc.
	bool entering = true;
	zoxSharedPtr<zoxAsyncImage> avatar;
	// The room's models, made by the first drawing and let go at the stop.
	zoxMorvaneMXRenderResourcePtr models[MODEL_COUNT];
	zoxMatrix topStack;
	zoxMatrix bottomStack;
};

namespace {

// The installed instance's title part, made on first use.
titleSession_s& TitleSession() {
	auto& part = zoxGame::Session().titlePart;
	if (!part.IsValid()) {
		part.Reset(new titleSession_s());
	}
	// The only part of this type the session holds is the one made here.
	return static_cast<titleSession_s&>(*part);
}

}

void zoxTitleScreenEffects::OpenMenu(const char* className) {
	// The screen has the keys from now on: what was typed for the discs
	// must not act on it. A back key typed during a flight from the discs
	// turns the camera round instead, as it would have once the screen was
	// open.
	if (m_pScreen) {
		bool back = false;
		for (int32_t i = 0; i < m_pScreen->queuedCount; ++i) {
			const int32_t words = m_pScreen->queuedWords[i];
			back = back || ((words & (zoxTitleDiscStack::INPUT_BACK | zoxTitleDiscStack::INPUT_ACTIVATE)) != 0 &&
							   (words & zoxTitleDiscStack::INPUT_SELECT) == 0);
		}
		m_pScreen->queuedCount = 0;
		if (back && !m_pScreen->entering) {
			Say("Title screen leaves %s unopened at tick %i: a back key came first\n", className,
				zoxGame::cLocal->GetTickCount());
			return;
		}
	}
	Say("Title screen opens %s at tick %i\n", className, zoxGame::cLocal->GetTickCount());
	// A disc may lead to a screen this build does not have yet.
	if (!zoxGame::cMenuManager->CanOpen(className)) {
		zoxPlatform::Warn("zoxTitleScreen: there is no menu screen %s\n", className);
		return;
	}
	zoxGame::cMenuManager->PushMenu(className);
}

namespace {

// The menu font once drawing has asked for it (null before, or when it
// did not load).
zoxFont* LoadedTitleMenuFont(const titleScreen_s& title) {
	const bool current = title.menuFont && title.menuFontClears == zoxFont::ClearCount();
	return current && title.menuFont->loaded ? title.menuFont : nullptr;
}

// Made by the first drawing, not by the state's start: the state also runs
// without a window or data (tools, tests), where only drawing needs it.
zoxFont* TitleMenuFont(titleScreen_s& title) {
	if (!title.menuFont || title.menuFontClears != zoxFont::ClearCount()) {
		title.menuFont = zoxFont::AllocTrueType(MENU_FONT, MENU_FONT_SIZE, false, static_cast<rhiTexFilterMode_t>(4));
		title.menuFontClears = zoxFont::ClearCount();
		// The labels' widths come from it.
		title.session.effects.LayoutLabels();
	}
	return LoadedTitleMenuFont(title);
}

}

void zoxTitleScreenEffects::LayoutLabels() {
	const discMenuList_s* menu = m_pScreen ? m_pScreen->stack.m_currentMenu : nullptr;
	if (!menu) {
		return;
	}
	titleScreen_s& title = *m_pScreen;
	title.stack.m_labelLanguage = TitleLanguage(g_language.GetInt());
	zoxFont* font = LoadedTitleMenuFont(title);
	for (int32_t i = 0; i < discMenuList_s::DISC_COUNT; ++i) {
		const char* key = menu->entries[i].label;
		title.discLabels[i] = zoxGame::cTranslation ? zoxGame::cTranslation->TranslateStringFromUTF8(key) : zoxStr(key);
		const float width = font ? font->StringWidth(title.discLabels[i].c_str(), 1.0f, 0) : 0.0f;
		title.discLabelScale[i] = width > LABEL_ROOM ? LABEL_ROOM / width : 1.0f;
	}
}

namespace {

int32_t TitleWindowWidth() {
	return zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 640;
}

int32_t TitleWindowHeight() {
	return zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 480;
}

void AimTitleView(titleScreen_s& title) {
	title.renderView.m_vOrigin = title.stack.m_cCamera.eye;
	const zoxMorvaneCameraTitleInfo& camera = title.stack.m_cCamera;
	title.renderView.m_qRotation = zoxMorvaneCameraTitleInfo::Aim(camera.eye, camera.look);
}

void SetupTitleView(titleScreen_s& title) {
	const float width = static_cast<float>(std::max(TitleWindowWidth(), 1));
	const float height = static_cast<float>(std::max(TitleWindowHeight(), 1));
	title.renderView.SetWidthHeight(width, height);
	title.renderView.m_fAspect = width / height;
	title.renderView.SetFOV(TITLE_FOV);
	title.renderView.SetupMatrices();
	title.renderView.MakeClipPlanes();
}

zoxMatrix VDUMatrix(const zoxMorvaneVDUInfo& vdu) {
	zoxMatrix matrix;
	matrix.RotateZ(vdu.angle * 0.017453292f);
	matrix.SetTranslation(vdu.position);
	return matrix;
}

void BuildDiscMatrices(titleScreen_s& title) {
	title.topStack = TitleStackMatrix(zoxVec3(0.0f, 60.0f, -70.0f), title.stack.m_cTilt.position);
	title.bottomStack =
		TitleStackMatrix(zoxVec3(0.0f, 118.0f, title.stack.m_cBottom.position - 290.0f), title.stack.m_cTilt.position);
	title.stack.DiscMatrices(title.discs);
}

void AddTitleModel(titleScreen_s& title, zoxMorvaneScene::subView_s& view, int32_t which, const zoxMatrix& world, float brightness) {
	zoxMorvaneMXRenderResourcePtr& slot = title.models[which];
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
void DrawTitleRoom(titleScreen_s& title, float brightness) {
	const int32_t width = TitleWindowWidth();
	const int32_t height = TitleWindowHeight();
	zoxMorvaneScene::subView_s* view = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_MAIN, 0);
	view->renderView = title.renderView;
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
	AddTitleModel(title, *view, MODEL_ROOM, identity, brightness);
	AddTitleModel(title, *view, MODEL_TV, identity, brightness);
	AddTitleModel(title, *view, MODEL_TOP, title.topStack, brightness);
	AddTitleModel(title, *view, MODEL_BOTTOM, title.bottomStack, brightness);
	// The screens darken with the room: lit in full, the one at a side is a
	// bright slab behind the menu screen drawn over it, whose light panels
	// let the room show through.
	for (const zoxMorvaneVDUInfo* vdu : {&title.stack.m_rightVDU, &title.stack.m_leftVDU}) {
		if (!vdu->hidden) {
			AddTitleModel(title, *view, MODEL_VDU, VDUMatrix(*vdu), brightness);
		}
	}
	const discMenuList_s* menu = title.stack.m_currentMenu;
	for (int32_t i = 0; i < discMenuList_s::DISC_COUNT && menu; ++i) {
		const int32_t kind = menu->entries[i].kind;
		const int32_t which = kind == DISC_EMPTY ? MODEL_DISC_DISABLED
			: kind == DISC_HEADING              ? MODEL_DISC_STATIC
			: i == title.stack.m_iSelected     ? MODEL_DISC_HIGHLIGHT
												: MODEL_DISC;
		AddTitleModel(title, *view, which, title.discs[i], brightness);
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

// Where disc's label hangs from: the disc's front edge, projected as the
// discs are drawn; false when that point is behind the camera.
bool LabelAnchor(const titleScreen_s& title, int32_t disc, zoxVec3& place) {
	zoxVec4 device;
	const zoxVec3 front = title.discs[disc].TransformPoint(zoxVec3(0.0f, 67.0f, 0.0f));
	place = title.renderView.ProjectPoint(front, &device);
	return device.w > zoxRenderView::MIN_PROJECTED_W;
}

// Each disc's label at the disc's front edge as the view sees it; how many
// were drawn.
int32_t DrawDiscLabels(titleScreen_s& title, float brightness) {
	const discMenuList_s* menu = title.stack.m_currentMenu;
	zoxFont* font = TitleMenuFont(title);
	if (!menu || !font) {
		return 0;
	}
	int32_t drawn = 0;
	const int32_t width = TitleWindowWidth();
	const int32_t height = TitleWindowHeight();
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.BeginView(0, 0, width, height, height);
	for (int32_t i = 0; i < discMenuList_s::DISC_COUNT; ++i) {
		const int32_t kind = menu->entries[i].kind;
		if (kind == DISC_EMPTY || title.discLabels[i].IsEmpty()) {
			continue;
		}
		zoxVec3 place;
		if (!LabelAnchor(title, i, place)) {
			continue;
		}
		zoxColor colour = TitleLabelColour(kind, i == title.stack.m_iSelected);
		colour.a = static_cast<uint8_t>(255.0f * std::clamp(brightness, 0.0f, 1.0f));
		canvas.ViewportShadowedText(font, title.discLabels[i].c_str(), place.x, place.y, 0.0f,
			LABEL_SCALE * title.discLabelScale[i], true, 1.0f, 1.0f, colour, colour);
		++drawn;
	}
	canvas.EndViews(width, height);
	return drawn;
}

void OpenMultiplayerMenuCommand() {
	zoxGameLocal* game = zoxGame::cLocal;
	if (!game || game->GetCurrentGameState() != GAMESTATE_TITLESCREEN || !TitleSession().effects.m_pScreen) {
		return;
	}
	titleScreen_s& title = *TitleSession().effects.m_pScreen;
	zoxStr reason;
	if (zoxSocial::cSignIn->CheckMultiplayerPermissions(reason, true)) {
		title.stack.FlyToMenu(kCameraRight, "zoxUIMultiplayerInstance");
		return;
	}
	if (reason.IsEmpty()) {
		return;
	}
	title.inNotify = true;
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

private:
	// This visit's record, from the start to the stop.
	zoxUniquePtr<titleScreen_s> m_pScreen;
};

ZOX_IMPLEMENT_CLASS(zoxTitleScreen, zoxGameState)

void zoxMorvane::RegisterTitleScreen() {
	zoxGameLocal::gameStateObjects[GAMESTATE_TITLESCREEN] = &zoxTitleScreen::info;
}

namespace {

zoxFont* TitleSmallFont(titleScreen_s& title) {
	if (!title.smallFont || title.smallFontClears != zoxFont::ClearCount()) {
		title.smallFont = zoxFont::AllocTrueType(SMALL_FONT, SMALL_FONT_SIZE, false, static_cast<rhiTexFilterMode_t>(1));
		title.smallFontClears = zoxFont::ClearCount();
	}
	return title.smallFont && title.smallFont->loaded ? title.smallFont : nullptr;
}

// A plate in a colour of the name's own for a player the service has no
// picture of: players sharing a machine tell theirs apart at a glance.
zoxColor GeneratedAvatarColour(const char* name, uint8_t alpha) {
	static constexpr uint8_t PLATES[8][3] = {
		{200, 70, 60}, {220, 140, 40}, {80, 160, 70}, {40, 150, 160},
		{60, 100, 200}, {130, 80, 190}, {190, 70, 140}, {110, 120, 130},
	};
	uint32_t hash = 2166136261u;
	for (const char* c = name; c && *c; ++c) {
		hash = (hash ^ static_cast<uint8_t>(*c)) * 16777619u;
	}
	const uint8_t* plate = PLATES[hash % 8u];
	return zoxColor(plate[0], plate[1], plate[2], alpha);
}

// The signed-in player's picture at the bottom right with the name beside
// it, fading with the room; the service's own picture when it has one,
// else a plate with the name's first letter. False when no one is signed in.
bool DrawSocialUserAvatar(titleScreen_s& title, float brightness) {
	if (!zoxSocial::cSignIn || !zoxSocial::cSignIn->IsUserSignedIn(0)) {
		return false;
	}
	const float width = static_cast<float>(std::max(TitleWindowWidth(), 1));
	const float height = static_cast<float>(std::max(TitleWindowHeight(), 1));
	// Laid out on a screen 1080 high, drawn in the window's pixels.
	const float scale = height / AVATAR_SCREEN_HEIGHT;
	const float side = AVATAR_SIDE * scale;
	const float left = 0.925f * width - side;
	const float top = 0.925f * height - side;
	const uint8_t alpha = static_cast<uint8_t>(255.0f * std::clamp(brightness, 0.0f, 1.0f));
	const zoxColor colour(255, 255, 255, alpha);
	const zoxStr name = zoxSocial::cSignIn->ProfileName(0);
	zoxAsyncImage* picture = title.avatar.Get();
	zoxRender::cCommands->AddCommand([width, height] { zoxRenderUtils::SetOrtho(0.0f, 0.0f, width, height); });
	if (picture) {
		picture->DrawToScreen(left, top, side, side, colour);
	}
	const bool generated = !picture || !picture->IsValid();
	if (generated) {
		const zoxColor plate = GeneratedAvatarColour(name.c_str(), alpha);
		zoxRender::cCommands->AddCommand([left, top, side, plate] {
			if (zoxRender::g_cWhiteTexture.Get() != nullptr) {
				zoxRender::g_cWhiteTexture.Get()->Bind();
			}
			if (zoxRHI::cShaders != nullptr) {
				zoxRHI::cShaders->SetDefaultShaders();
			}
			zoxRender::cVertexBatch->AddQuad(left, top, 0.0f, side, side, 0.0f, 0.0f, 1.0f, 1.0f, plate);
			zoxRender::cVertexBatch->DrawElements();
		});
	}
	// Text is drawn in the HUD's space, this many window pixels to its unit.
	const float pixelsPerUnit = height / zoxHudCanvas::HEIGHT;
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.BeginView(0, 0, TitleWindowWidth(), TitleWindowHeight(), TitleWindowHeight());
	zoxFont* letterFont = generated ? TitleMenuFont(title) : nullptr;
	if (letterFont && !name.IsEmpty()) {
		const char initial[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))), '\0'};
		// A capital about half the plate high, its top a fifth down.
		const float letterScale = 0.7f * side / (MENU_FONT_SIZE * pixelsPerUnit);
		canvas.ViewportShadowedText(letterFont, initial, left + 0.5f * side, top + 0.05f * side, 0.0f, letterScale,
			true, 1.0f, 1.0f, colour, colour);
	}
	zoxFont* font = TitleSmallFont(title);
	if (font) {
		// Laid out for 1080 lines, the name would shrink to a few pixels in a
		// small window: never smaller than the menus' own text there.
		const float floorPixels = static_cast<float>(std::max(
			zoxUIMenuInstance::BaseFontSize(TitleWindowWidth(), TitleWindowHeight()), zoxUIMenuInstance::MIN_BASE_FONT_SIZE));
		const float nameScale = std::max(scale, floorPixels / (SMALL_FONT_SIZE * pixelsPerUnit));
		const float textWidth = font->StringWidth(name.c_str(), nameScale, 0) * pixelsPerUnit;
		canvas.ViewportShadowedText(font, name.c_str(), left - 20.0f * scale - textWidth,
			0.925f * height - 32.0f * scale, 0.0f, nameScale, false, 1.0f, 1.0f, colour, colour);
	}
	canvas.EndViews(TitleWindowWidth(), TitleWindowHeight());
	return true;
}

// What the player is doing, for friends to see: at the title, the main
// menu. The game builds it, so that the menu reads the same whoever
// publishes it.
void PublishTitlePresence() {
	zoxDict presence;
	zoxMorvaneGame::BuildPresence(presence);
	zoxSocialManager::Delegate().Exec(zoxSocialEvents::SetPresence, presence);
}

// The pointer moved since it was last seen: the mouse points again.
void FollowMouse(titleScreen_s& title, bool menuOpen) {
	zoxPlatformInput* input = zoxPlatform::cInput;
	if (!input) {
		return;
	}
	input->m_bWantGrab = false;
	const int32_t x = input->m_iMouseX.load();
	const int32_t y = input->m_iMouseY.load();
	if (x != title.oldMouseX || y != title.oldMouseY) {
		// Put there by the program (a screen's change of grab), the pointer
		// takes the lit disc from no one.
		if (!input->PointerWarpedTo(x, y)) {
			title.session.mouseActive = true;
			title.mouseMoved = true;
		}
		title.oldMouseX = x;
		title.oldMouseY = y;
	}
	// An open menu screen shows its own cursor.
	if (zox::cEngine && !menuOpen) {
		zox::cEngine->m_bShowCursor = title.session.mouseActive;
	}
}

// A controller took over: the pointer stays where it is, unused.
void ForgetMouse(titleScreen_s& title) {
	title.session.mouseActive = false;
	if (zoxPlatform::cInput) {
		title.oldMouseX = zoxPlatform::cInput->m_iMouseX.load();
		title.oldMouseY = zoxPlatform::cInput->m_iMouseY.load();
	}
	if (zox::cEngine) {
		zox::cEngine->m_bShowCursor = false;
	}
}

// Whether the discs are there to be pointed at: resting, idle and not
// behind a menu screen.
bool DiscsPointable(const titleScreen_s& title) {
	return title.stack.AcceptsInput() && !(title.stack.m_eventFlags & zoxTitleDiscStack::MENU_SHOWN) &&
		title.stack.m_currentMenu;
}

// The disc whose label is drawn under a window position, -1 for none: a
// label stands over the disc below its own, and the player points at the
// words. Measured as DrawDiscLabels places them (centred on the disc's
// front edge, hanging down from it) in the HUD's space the canvas draws in.
int32_t LabelAt(const titleScreen_s& title, float x, float y) {
	const discMenuList_s* menu = title.stack.m_currentMenu;
	const zoxFont* font = LoadedTitleMenuFont(title);
	if (!menu || !font) {
		return -1;
	}
	const float pixelsPerUnit = static_cast<float>(std::max(TitleWindowHeight(), 1)) / zoxHudCanvas::HEIGHT;
	for (int32_t i = 0; i < discMenuList_s::DISC_COUNT; ++i) {
		const int32_t kind = menu->entries[i].kind;
		if (kind == DISC_EMPTY || kind == DISC_HEADING || title.discLabels[i].IsEmpty()) {
			continue;
		}
		zoxVec3 place;
		if (!LabelAnchor(title, i, place)) {
			continue;
		}
		const float scale = LABEL_SCALE * title.discLabelScale[i] * font->scale;
		const float halfWidth = 0.5f * font->StringWidth(title.discLabels[i].c_str(), scale, 0) * pixelsPerUnit;
		const float height = font->StringHeight(title.discLabels[i].c_str(), scale, 0) * pixelsPerUnit;
		if (std::fabs(x - place.x) <= halfWidth && y >= place.y && y <= place.y + height) {
			return i;
		}
	}
	return -1;
}

// The disc under a window position, its label first, then its shape
// through the view the discs are drawn with; -1 for none, or before the
// disc model has loaded.
int32_t DiscAt(const titleScreen_s& title, int32_t x, int32_t y) {
	const zoxMorvaneMXRenderResource* model = title.models[MODEL_DISC].Get();
	if (!model || !model->m_bLoaded || !title.stack.m_currentMenu) {
		return -1;
	}
	const int32_t labelled = LabelAt(title, static_cast<float>(x), static_cast<float>(y));
	if (labelled >= 0) {
		return labelled;
	}
	zoxVec3 from;
	zoxVec3 to;
	title.renderView.ScreenSegment(static_cast<float>(x), static_cast<float>(y), PICK_REACH, from, to);
	return PickTitleDisc(*title.stack.m_currentMenu, title.discs, model->m_bounds, from, to);
}

// Lights the disc under the pointer; said (developer) when it changes.
void HighlightDiscUnderMouse(titleScreen_s& title) {
	title.mouseMoved = false;
	const int32_t disc = DiscAt(title, title.oldMouseX, title.oldMouseY);
	if (disc < 0) {
		title.stack.m_highlightedByMouse = false;
		return;
	}
	if (disc != title.stack.m_iSelected) {
		title.stack.m_iSelected = static_cast<int8_t>(disc);
		title.session.effects.PlaySound(TITLE_SOUND_MOVE);
		zoxPlatform::cApp->DPrintf("Title disc lit: %s\n", title.stack.m_currentMenu->entries[disc].label);
	}
	title.stack.m_highlightedByMouse = true;
}

// The disc menu's answer to the menu words of a key; true when taken.
bool HandleMenuWords(titleScreen_s& title, int32_t words) {
	const int8_t selected = title.stack.m_iSelected;
	const discMenuList_s* menu = title.stack.m_currentMenu;
	// Which disc is lit after a key, for whoever drives the discs by keys.
	const auto sayLit = [&] {
		const discMenuList_s* now = title.stack.m_currentMenu;
		if (now && title.stack.m_iSelected >= 0 && (now != menu || title.stack.m_iSelected != selected)) {
			zoxPlatform::cApp->DPrintf("Title disc lit: %s\n", now->entries[title.stack.m_iSelected].label);
		}
	};
	// The key that opens the pause menu in a level steps back here, unless
	// it is also the select key (one key may be bound to both).
	if ((words & zoxTitleDiscStack::INPUT_ACTIVATE) && !(words & zoxTitleDiscStack::INPUT_SELECT) &&
		!(title.stack.m_eventFlags & zoxTitleDiscStack::MENU_SHOWN) && title.stack.Back()) {
		sayLit();
		return true;
	}
	if (!title.stack.Navigate(words)) {
		return false;
	}
	if ((words & zoxTitleDiscStack::INPUT_SELECT) && menu && selected >= 0 &&
		!(title.stack.m_eventFlags & zoxTitleDiscStack::MENU_SHOWN)) {
		zoxGameLocal* game = zoxGame::cLocal;
		Say("Title disc chosen at tick %i: %s\n", game->GetTickCount(), menu->entries[selected].label);
	}
	sayLit();
	title.stack.m_highlightedByMouse = false;
	// The keys took the selection: a move of the pointer not yet looked at
	// (the discs were busy) must not take it back when they rest.
	title.mouseMoved = false;
	return true;
}

// Joined a lobby while the discs were shown (an invitation accepted, a
// join asked for from outside the game): the lobby screen opens at the
// right, as on a return from a match.
void OpenLobbyOnJoining(titleScreen_s& title, bool menuOpen) {
	zoxNetwork* net = zoxNetwork::cNet;
	if (!net || !net->IsNetgame() || menuOpen || title.stack.m_cCamera.moving || title.stack.m_pendingMenuClass ||
		(title.stack.m_eventFlags & zoxTitleDiscStack::MENU_SHOWN)) {
		return;
	}
	title.stack.FlyToMenu(kCameraRight, "zoxUILobbyInstance");
}

// The menu words the events have set since they were last taken, cleared:
// a key pressed twice before the tick ends (a loaded machine hands over a
// frame's events together) sets its bit again and is taken twice, and an
// event that sets none (a release, the pointer) takes nothing again.
int32_t TakeMenuWords(zoxGameLocal& game) {
	int32_t words = 0;
	for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
		words |= game.MenuWord(local);
		game.MenuWord(local) = 0;
	}
	return words;
}

// Keeps a key's words for when the discs rest; false when there were none.
bool QueueMenuWords(titleScreen_s& title, int32_t words) {
	if (!words) {
		return false;
	}
	if (title.queuedCount < QUEUED_WORDS) {
		title.queuedWords[title.queuedCount++] = words;
	}
	return true;
}

// The oldest key kept, taken once the discs rest; one a tick, since a key
// may start a flight or a turn that the next must wait for.
void RunQueuedMenuWords(titleScreen_s& title) {
	if (title.queuedCount == 0 || !title.stack.AcceptsInput()) {
		return;
	}
	const int32_t words = title.queuedWords[0];
	--title.queuedCount;
	for (int32_t i = 0; i < title.queuedCount; ++i) {
		title.queuedWords[i] = title.queuedWords[i + 1];
	}
	HandleMenuWords(title, words);
}

}

void zoxTitleScreen::Start() {
	zoxGameLocal* game = zoxGame::cLocal;
	// Whatever was played is gone: the room has no level.
	game->RemoveAllGameObjects();
	zoxMorvaneGame::GetLevel().Reset();

	titleSession_s& part = TitleSession();
	m_pScreen.Reset(new titleScreen_s(part));
	titleScreen_s& title = *m_pScreen;
	part.effects.m_pScreen = &title;
	part.effects.PlaySound(TITLE_SOUND_START);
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
			ForgetMouse(title);
		}
		title.oldMouseX = input->m_iMouseX.load();
		title.oldMouseY = input->m_iMouseY.load();
	}
	if (!(title.stack.m_eventFlags & zoxTitleDiscStack::SET_UP)) {
		title.stack.FirstStart();
	}
	title.stack.Restart();
	SetupTitleView(title);

	title.stack.m_cCamera.SetCameraPosition(kCameraStart);
	title.stack.m_cCamera.progress = 0.0f;
	intermissionInfo_s& intermission = zoxGame::Session().intermission;
	if (zoxNetwork::cNet && zoxNetwork::cNet->IsNetgame()) {
		// Back from a match, or invited into a lobby: the lobby.
		title.stack.FlyToMenu(kCameraRight, "zoxUILobbyInstance");
	} else if (intermission.complete) {
		intermission.complete = false;
		title.stack.FlyToMenu(kCameraRight, "zoxUIIntermissionInstance");
	} else {
		title.stack.m_cCamera.MoveTo(kCameraCenter);
		// A profile that could not be read is news the player must see, once.
		const zoxStr notice = zoxGame::cProfile ? zoxGame::cProfile->TakeNotice() : zoxStr();
		if (!notice.IsEmpty()) {
			title.inNotify = true;
			zoxGame::cMenuManager->Notify(PROFILE_NOTICE_TITLE, notice.c_str(), UI_MENU_NOTIFY_OK, nullptr);
		}
	}
	AimTitleView(title);
	BuildDiscMatrices(title);
	zoxMorvaneProfileImage::Create(0, title.avatar);
	PublishTitlePresence();
}

void zoxTitleScreen::Stop() {
	zoxGame::cLocal->StopSounds();
	zoxRender::KeptPicture().Drop();
	// What the room recorded runs before its models go.
	zoxRender::cCommands->FlushCommands();
	// A level started from here (the console, a menu's choice) plays
	// without the title's screens over it.
	zoxGame::cMenuManager->Clear();
	if (zoxPlatform::cInput) {
		zoxPlatform::cInput->m_bWantGrab = true;
	}
	if (zox::cEngine) {
		zox::cEngine->m_bShowCursor = false;
	}
	// The visit's models and avatar go with its record; the disc stack stays
	// in the session for the next visit.
	if (m_pScreen.IsValid()) {
		TitleSession().effects.m_pScreen = nullptr;
		m_pScreen.Reset();
	}
	zoxRender::cCommands->FlushCommands();
}

namespace {

// Mods the file system skipped, and files of mods the game could not use,
// are told once in a run, over the first title screen that comes to rest
// with no menu open; the log has them too.
bool s_refusedModsTold = false;

void TellRefusedMods(titleScreen_s& title, bool menuOpen) {
	if (s_refusedModsTold || menuOpen || !title.stackAtRest || zox::cPakFiles == nullptr) {
		return;
	}
	s_refusedModsTold = true;
	zoxStr refused;
	zox::cPakFiles->GetRefusedMods(refused);
	zoxStr entries;
	zox::cPakFiles->GetRefusedEntries(entries);
	if (refused.IsEmpty() && entries.IsEmpty()) {
		return;
	}
	zoxStr text;
	if (!refused.IsEmpty()) {
		text = "These mods could not be read and were left out:\n";
		text += refused;
	}
	if (!entries.IsEmpty()) {
		text += text.IsEmpty() ? "" : "\n\n";
		text += "These files of mods could not be used; the game's own are used instead:\n";
		text += entries;
	}
	title.inNotify = true;
	zoxGame::cMenuManager->Notify("Mods skipped", text.c_str(), UI_MENU_NOTIFY_OK, nullptr);
}

// A fault with the player's own files (settings or progress not read or not
// saved) over the title at rest; with a menu open the menus show it.
void TellUserFileNotice(titleScreen_s& title, bool menuOpen) {
	if (menuOpen || !title.stackAtRest) {
		return;
	}
	zoxStr heading;
	zoxStr text;
	if (zoxUserFileNotices::Take(heading, text)) {
		title.inNotify = true;
		zoxGame::cMenuManager->Notify(heading.c_str(), text.c_str(), UI_MENU_NOTIFY_OK, nullptr);
	}
}

}

void zoxTitleScreen::Tick() {
	if (!m_pScreen.IsValid()) {
		return;
	}
	titleScreen_s& title = *m_pScreen;
	const bool menuOpen = zoxGame::cMenuManager->IsMenuOpen();
	title.labelsHidden = menuOpen;
	FollowMouse(title, menuOpen);
	if (title.inNotify && menuOpen) {
		title.fadeAlpha = 0.5f;
	} else if (title.inNotify) {
		title.inNotify = false;
	} else {
		title.fadeAlpha = std::min(title.fadeAlpha + 1.0f / 60.0f, 1.0f);
	}
	// The view trails the camera by a tick.
	AimTitleView(title);
	const bool flying = title.stack.m_cCamera.moving;
	title.stack.TickCamera(menuOpen);
	if (flying && !title.stack.m_cCamera.moving) {
		title.entering = false;
		Say("Title camera arrived at tick %i\n", zoxGame::cLocal->GetTickCount());
	}
	OpenLobbyOnJoining(title, menuOpen);
	SetupTitleView(title);
	BuildDiscMatrices(title);
	title.stack.AdvanceSequence(g_language.GetInt());
	const bool takesKeys = title.stack.AcceptsInput();
	if (takesKeys && !title.discsTookKeys) {
		const discMenuList_s* menu = title.stack.m_currentMenu;
		const int8_t lit = title.stack.m_iSelected;
		zoxPlatform::cApp->DPrintf("Title discs take keys at tick %i, disc lit: %s\n", zoxGame::cLocal->GetTickCount(),
			menu && lit >= 0 ? menu->entries[lit].label : "");
	}
	title.discsTookKeys = takesKeys;
	if (!menuOpen) {
		RunQueuedMenuWords(title);
	}
	if (!menuOpen && title.session.mouseActive && title.mouseMoved && DiscsPointable(title)) {
		HighlightDiscUnderMouse(title);
	}
	const titleSpring_s& tilt = title.stack.m_cTilt;
	if (!title.stackAtRest && !title.stack.m_cCamera.moving && std::fabs(tilt.position) < 0.001f &&
		std::fabs(tilt.velocity) < 0.001f) {
		title.stackAtRest = true;
		Say("Title stack at rest at tick %i\n", zoxGame::cLocal->GetTickCount());
	}
	TellRefusedMods(title, menuOpen);
	TellUserFileNotice(title, menuOpen || title.inNotify);
}

void zoxTitleScreen::Draw() {
	if (!m_pScreen.IsValid()) {
		return;
	}
	titleScreen_s& title = *m_pScreen;
	// Darker the farther the camera is from the discs, down to a quarter at a side.
	const zoxMorvaneCameraTitleInfo& camera = title.stack.m_cCamera;
	float brightness = 1.0f;
	if (camera.destination) {
		const float flight = camera.startEye.Distance(camera.destination->eye);
		const float away = title.renderView.m_vOrigin.Distance(kCameraCenter.eye);
		brightness = 1.0f - (flight > 0.0f ? std::clamp(away / flight, 0.0f, 0.75f) : 0.0f);
	}
	// A screen or dialog over the title with the camera at rest: the room
	// stands still behind it, so its picture is drawn once and kept.
	const bool still = title.labelsHidden && !camera.moving && title.fadeAlpha >= 1.0f;
	zoxRenderKeptPicture& kept = zoxRender::KeptPicture();
	if (!still) {
		kept.Drop();
	}
	if (!still || !kept.Draw()) {
		DrawTitleRoom(title, brightness);
		if (still) {
			kept.Keep();
		}
	}
	// A screen or dialog over the title hides the discs' words and the
	// player's plate: they would read through its rows.
	const int32_t labels = title.labelsHidden ? 0 : DrawDiscLabels(title, brightness);
	if (title.fadeAlpha < 1.0f) {
		DrawTitleOverlay(1.0f - title.fadeAlpha);
	}
	const bool plate = !title.labelsHidden && DrawSocialUserAvatar(title, brightness);
	if (labels != title.labelsDrawn || plate != title.plateDrawn) {
		title.labelsDrawn = labels;
		title.plateDrawn = plate;
		zoxPlatform::cApp->DPrintf("Title words drawn: %i disc labels, plate %s\n", labels, plate ? "shown" : "hidden");
	}
}

bool zoxTitleScreen::ProcessInput(inputEvent_s* event) {
	if (!event || !m_pScreen.IsValid()) {
		return false;
	}
	titleScreen_s& title = *m_pScreen;
	if (event->type == inputEvent_s::MOUSE_DOWN && event->data1 == 1) {
		// Chosen where it was clicked, through the view the discs are drawn
		// with: the pointer may have moved since the last tick lit a disc.
		// Whatever the button is bound to is not a key press for the discs.
		TakeMenuWords(*zoxGame::cLocal);
		title.session.mouseActive = true;
		if (!DiscsPointable(title)) {
			return false;
		}
		const int32_t disc = DiscAt(title, event->data2, event->data3);
		if (disc < 0) {
			title.stack.m_highlightedByMouse = false;
			return false;
		}
		const discMenuList_s* menu = title.stack.m_currentMenu;
		title.stack.m_iSelected = static_cast<int8_t>(disc);
		title.stack.m_highlightedByMouse = true;
		// The click has taken the pointer's place: resting there, it lights
		// nothing more once the discs are back.
		title.mouseMoved = false;
		if (!title.stack.DoDiscAction(disc)) {
			return false;
		}
		title.session.effects.PlayChoice();
		zoxGameLocal* game = zoxGame::cLocal;
		Say("Title disc chosen at tick %i: %s\n", game->GetTickCount(), menu->entries[disc].label);
		return true;
	}
	if (event->type == inputEvent_s::STICK_AXES || event->type == inputEvent_s::CONTROLLER_DOWN) {
		ForgetMouse(title);
	} else if (title.session.mouseActive && zox::cEngine && !zoxGame::cMenuManager->IsMenuOpen()) {
		// The interface hides the pointer on every event while it has no
		// screen; over the discs it stays.
		zox::cEngine->m_bShowCursor = true;
	}
	zoxGameLocal* game = zoxGame::cLocal;
	int32_t words = TakeMenuWords(*game);
	if (title.entering) {
		words &= ~zoxTitleDiscStack::INPUT_SELECT;
	}
	// A screen over the discs (the intermission, the level select) takes
	// its keys itself: kept here, they would be lost to it.
	if (zoxGame::cMenuManager->IsMenuOpen()) {
		return false;
	}
	// Keys pressed while the camera flies or the discs turn (or a screen
	// has just closed and the flight back is still to start), or behind
	// others still waiting, act in order once the discs rest.
	const bool screenJustClosed = (title.stack.m_eventFlags & zoxTitleDiscStack::MENU_SHOWN) &&
		!zoxGame::cMenuManager->IsMenuOpen();
	if (screenJustClosed) {
		// The back key that closed the screen comes on here as well: it has
		// stepped back once already.
		words &= ~(zoxTitleDiscStack::INPUT_BACK | zoxTitleDiscStack::INPUT_ACTIVATE);
	}
	if (!title.stack.AcceptsInput() || screenJustClosed || title.queuedCount > 0) {
		return QueueMenuWords(title, words);
	}
	return HandleMenuWords(title, words);
}
