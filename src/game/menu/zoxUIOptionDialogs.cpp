/*
 * Builds the option screens as widget trees inside m_pWindow, from shared helpers that supply the
 * panel, title, entry column and back prompts. Choices are written to console variables, which are
 * also how the screens learn of changes: the bike computer and biker screens compare their
 * variable with what they last showed on every tick and redraw on a difference. Menu entries and
 * cycle box options hold raw pointers into string lists owned by the screen, so a list must be
 * complete before pointers are taken from it and must stay untouched while the widgets use it.
 */
#include "game/menu/zoxUIOptionDialogs.h"

#include "audio/zoxAudio.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxAssert.h"
#include "framework/zoxDict.h"
#include "framework/zoxFileHandle.h"
#include "game/framework/zoxBikeDefinitions.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIAsyncImage.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMenuManager.h"
#include "game/player/zoxMorvaneBikerVoice.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxTextureManager.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/event.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUIUtils.h"
#include "ui/zoxUIViewport.h"

#include <algorithm>
#include <cmath>
#include <memory>

ZOX_IMPLEMENT_CLASS(zoxUIOptionBikeComputerDlg, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIOptionBrightnessMenuInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUILanguageMenuInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIChangeLogMenuInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIOptionSkinSelectionMenuInstance, zoxUIOptionMeshViewerInstance)

namespace {

constexpr float DIALOG_PROMPT_SCALE = 0.8f;
constexpr float DIALOG_SMALL_SCALE = 0.8f;
// Pixels added to the title's text width when the bike computer window is fitted.
constexpr int DIALOG_FIT_PADDING = 32;
// Share of the screen, in width and height, taken by the windows that DialogWindow places.
constexpr float DIALOG_SIZE = 0.8f;
const zoxColor DIALOG_HEADER_COLOUR(255, 255, 0, 255);
const zoxColor DIALOG_HINT_COLOUR(176, 176, 176, 255);
const zoxColor DIALOG_LABEL_COLOUR(192, 192, 192, 255);
const zoxColor CHANGELOG_NOTE_COLOUR(208, 208, 208, 255);
const zoxColor CHANGELOG_LINE_COLOUR(208, 255, 208, 255);
const zoxColor VIEWPORT_COLOUR(6, 14, 26, 255);
constexpr int RATING_SPACING = 24;
// What one tick adds to the voice delay. The delay counts ticks rather than reading a clock, so it
// lasts a second at sixty ticks per second.
constexpr float VOICE_STEP = 1.0f / 60.0f;

// Null gives an empty string, and without a translator the key itself is shown. The result is a
// temporary: a c_str() taken from it directly is good only until the end of that statement, which
// is why the biker screen keeps its title in a member.
zoxStr DialogText(const char* key) {
	if (key == nullptr) {
		return zoxStr("");
	}
	return zoxStr(zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString(key) : key);
}

void DialogPrompts(zoxUIMenuInstance* menu, ag_box* parent, const char* backKey) {
	AG_SeparatorNewHoriz(parent);
	menu->AddBackSelectPrompts(parent, backKey, DIALOG_PROMPT_SCALE);
}

ag_zox_label* DialogTitle(void* parent, const char* key) {
	return zoxUIMenuInstance::AddTitle(parent, DialogText(key).c_str());
}

ag_box* DialogEntryColumn(ag_box* parent) {
	ag_box* entries = AG_BoxNewVert(parent, AG_BOX_HFILL);
	AG_BoxSetSpacing(entries, 0);
	AG_BoxSetVertAlign(entries, AG_BOX_CENTER);
	return entries;
}

// The returned column fills the menu panel, and the screens hang their title, content and prompts
// on it in top to bottom order. m_pWindow must already exist.
ag_box* DialogColumn(zoxUIMenuInstance* menu) {
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(menu->m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetHorizAlign(column, AG_BOX_CENTER);
	return column;
}

// Gives the window its size before any content is made. The change log depends on this, as it
// wraps its lines to the window's width before the window is shown.
void DialogWindow(zoxUIMenuInstance* menu) {
	AG_WindowSetGeometryRect(menu->m_pWindow, zoxUIUtils::GetCenteredRectPercent(DIALOG_SIZE, DIALOG_SIZE), 0);
}

// Gives null when there is no variable manager, so callers test the result and fall back to a
// default or skip the write.
zoxCvar* DialogSetting(const char* name) {
	return zox::cCvars != nullptr ? zox::cCvars->Get(name) : nullptr;
}

void ChooseBikeComputerCommand() {
	zoxGame::cMenuManager->PushMenu("zoxUIOptionBikeComputerDlg");
}

// A static object, so the command is set up during static initialisation, before any menu exists.
// The menu manager is looked up only when the command runs.
zoxCommandItem s_chooseBikeComputer("mn_chooseBikeComputer", &ChooseBikeComputerCommand);

// The value is the language's index as text. The menu closes even when the variable can't be
// found.
void SetLanguage(const char* value) {
	if (zoxCvar* language = DialogSetting("g_language")) {
		language->Set(value);
	}
	zoxGame::cMenuManager->PopMenu();
}

const uiMenuSliderStep_t kBrightnessStep = {0, 0, 0.1f};

}

// ---------------------------------------------------------------------------
// Tables

const uiMenuControl_t g_optionSkinSelectionMenuControls[] = {
	{UI_MENU_CYCLEBOX, "db1", "$LT_MENU_NEW_ChoosePlayer0", "g_playerSkin", 0, 0, nullptr, nullptr, nullptr, nullptr,
		nullptr, nullptr, nullptr, 0},
};

const uiMenuControl_t g_optionBrightnessMenuControls[] = {
	{UI_MENU_SLIDER, "sl1", "$options_video_dispbrightness", "r_brightness", 0, 0, nullptr, &kBrightnessStep, nullptr,
		nullptr, nullptr, nullptr, nullptr, 0},
};

// The row of each entry must equal the number it hands to SetLanguage, because the language screen
// uses the current language's number directly as the row to start on. A new language needs both
// numbers kept in step.
const menuNavigator_t g_languageMenuNavigators[] = {
	{"$language_english", nullptr, 0, 0, [](zoxUIMenuInstance*) { SetLanguage("0"); }},
	{"$language_french", nullptr, 0, 1, [](zoxUIMenuInstance*) { SetLanguage("1"); }},
	{"$language_german", nullptr, 0, 2, [](zoxUIMenuInstance*) { SetLanguage("2"); }},
	{"$language_italian", nullptr, 0, 3, [](zoxUIMenuInstance*) { SetLanguage("3"); }},
	{"$language_spanish", nullptr, 0, 4, [](zoxUIMenuInstance*) { SetLanguage("4"); }},
};
const uint32_t LANGUAGE_NAVIGATOR_COUNT = sizeof(g_languageMenuNavigators) / sizeof(g_languageMenuNavigators[0]);

// ---------------------------------------------------------------------------
// Bike computer

void zoxUIOptionBikeComputerDlg::BuildLists(int32_t language) {
	// The lists are emptied together because one index addresses them all: entry i, name i, value
	// i and preview i belong to the same voice.
	m_voiceNames.clear();
	m_voiceValues.clear();
	m_previews.clear();
	m_entries.clear();
	zoxBikeComputerDefinition* defs = zoxMorvaneGame::GetBikeComputerDefs();
	if (defs == nullptr) {
		return;
	}
	for (const auto& node : defs->m_voices) {
		const bikeCompInfo_s& voice = node.m_value;
		// Both arrays are indexed by the same language number: 0 English, 1 French, 2 German.
		// There is no range check here, so callers pass the number through VoiceLanguage first,
		// which turns a setting of 4, for example, into 0.
		const bool recorded[VOICE_LANGUAGES] = {voice.bEnglish, voice.bFrench, voice.bGerman};
		const zoxStr* preview[VOICE_LANGUAGES] = {&voice.previewEn, &voice.previewFr, &voice.previewDe};
		// Skipped voices leave no gap. If the second of three voices lacks the chosen language,
		// the third gets index 1, so a row is a position in these lists and not in the
		// definitions.
		if (!recorded[language]) {
			continue;
		}
		m_voiceNames.push_back(voice.display);
		m_voiceValues.push_back(voice.prefix);
		m_previews.push_back(*preview[language]);
	}
	// The entries point into the name list, complete only now.
	for (size_t i = 0; i < m_voiceNames.size(); ++i) {
		// Growing m_voiceNames would move its strings and leave these pointers dangling. The row
		// stored here is the index OnChoose uses to find the value and preview.
		m_entries.push_back({m_voiceNames[i].c_str(), nullptr, 0, static_cast<int32_t>(i), &OnChoose});
	}
}

void zoxUIOptionBikeComputerDlg::CreateWindow() {
	ag_box* column = DialogColumn(this);
	ag_box* top = AG_BoxNewVert(column, AG_BOX_HFILL);
	ag_zox_label* title = DialogTitle(top, "$LT_MENU_SelectBikeComputer0");
	// Kept for Tick, which passes it on so that the header can still be made there if it does not
	// exist yet.
	m_pHeaderBox = top;
	UpdateCurrentSetting(top);
	ag_box* entries = DialogEntryColumn(column);
	zoxCvar* language = DialogSetting("snd_voicelanguage");
	BuildLists(VoiceLanguage(language != nullptr ? language->GetInt() : 0));
	if (!m_entries.empty()) {
		AddNavigators(entries, m_entries.data(), static_cast<unsigned>(m_entries.size()), 1, 1.0f);
	}
	DialogPrompts(this, column, "$LT_MENU_NEW_Start7");
	AG_WindowShow(m_pWindow);
	zoxUIUtils::SetCenteredWindowPercentAndFitHeight(
		m_pWindow, 0.5f, static_cast<int>(AG_ZoxLabelTextWidth(title)) + DIALOG_FIT_PADDING);
	RestoreLastInstancePosition();
}

void zoxUIOptionBikeComputerDlg::Tick() {
	UpdateCurrentSetting(m_pHeaderBox);
}

// A prefix that matches no voice is shown as it stands, and null becomes an empty name.
zoxStr zoxUIOptionBikeComputerDlg::HeaderName(const char* setting) {
	zoxStr name(setting != nullptr ? setting : "");
	if (const bikeCompInfo_s* voice = zoxMorvaneGame::GetBikeComputerInfoForPrefix(name.c_str())) {
		name = voice->display;
	}
	return name;
}

// Makes the header label on the first call and afterwards only replaces its text. There are two
// early exits: one for an unchanged setting, one for a changed setting that leads to the same
// display name. Both require an existing header, so a call that could not make one is followed by
// another attempt on the next.
void zoxUIOptionBikeComputerDlg::UpdateCurrentSetting(ag_box* boxHeader) {
	zoxCvar* setting = DialogSetting("g_bikecompname");
	const char* value = setting != nullptr ? setting->GetValue() : "";
	// Every tick: nothing is made unless the setting changed.
	if (m_pHeader != nullptr && m_currentSetting == value) {
		return;
	}
	// Stored before the name is compared, so that a new prefix with the same display name is
	// looked up once and not again on every tick.
	m_currentSetting = zoxStr(value);
	const zoxStr name = HeaderName(value);
	if (m_pHeader != nullptr && name == m_currentName) {
		return;
	}
	m_currentName = name;
	zoxDict arguments;
	// The display name goes through translation too before it is put into the translated line.
	arguments.SetAdd({{"$name$", DialogText(name.c_str()).c_str()}});
	const zoxStr line = zoxGame::cTranslation != nullptr
		? zoxGame::cTranslation->TranslateStringWithArgs("$current_bike_computer", arguments)
		: name;
	if (m_pHeader == nullptr) {
		if (boxHeader == nullptr) {
			zoxAssertion::Assert("pBoxHeader != nullptr", "game/menu/optionsMenu", 679);
			return;
		}
		m_pHeader = AG_ZoxLabelNew(boxHeader, AG_ZOX_LABEL_HFILL, line.c_str(), GetFont(DIALOG_SMALL_SCALE));
		AG_ZoxLabelJustify(m_pHeader, AG_TEXT_CENTER);
		m_pHeader->color = DIALOG_HEADER_COLOUR;
		return;
	}
	AG_ZoxLabelSetText(m_pHeader, line.c_str());
}

void zoxUIOptionBikeComputerDlg::OnChoose(zoxUIMenuInstance* menu) {
	// The class check makes the downcast below valid, since the callback receives a plain menu
	// pointer.
	if (menu == nullptr || menu->m_pActiveNavigator == nullptr || !menu->InstanceOf(info)) {
		return;
	}
	const auto* dialog = static_cast<const zoxUIOptionBikeComputerDlg*>(menu);
	// A negative row turns into a very large index in this cast, so the single comparison below
	// rejects it as well.
	const size_t index = static_cast<size_t>(menu->m_pActiveNavigator->row);
	if (index >= dialog->m_voiceValues.size()) {
		return;
	}
	if (zoxCvar* setting = DialogSetting("g_bikecompname")) {
		setting->Set(dialog->m_voiceValues[index].c_str());
	}
	// The index was checked against m_voiceValues, which BuildLists fills in step with m_previews.
	// A voice without a preview is still selected, just silently.
	const zoxStr& preview = dialog->m_previews[index];
	if (!preview.IsEmpty()) {
		PlayMenuSound(zoxStr::Format("sounds/bikecomp/%s.wav", preview.c_str()));
	}
}

// ---------------------------------------------------------------------------
// Brightness

void zoxUIOptionBrightnessMenuInstance::CreateWindow() {
	DialogWindow(this);
	ag_box* column = DialogColumn(this);
	ag_box* inner = AG_BoxNewVert(column, AG_BOX_EXPAND);
	AG_BoxSetSpacing(inner, 0);
	AG_BoxSetHorizAlign(inner, AG_BOX_CENTER);
	AG_ZoxAsyncImageNew(inner, PICTURE, 1920, 1080, 0.5f, zoxColor(255, 255, 255, 255));
	ag_box* rows = AG_BoxNewVert(inner, AG_BOX_HFILL);
	AG_BoxSetSpacing(rows, 0);
	AG_SeparatorNewHoriz(rows);
	AddControls(rows, g_optionBrightnessMenuControls, 1, true);
	ag_zox_label* hint =
		AG_ZoxLabelNew(rows, AG_ZOX_LABEL_HFILL | AG_ZOX_LABEL_VFILL, DialogText("$slider_adjust_image").c_str(),
			GetFont(DIALOG_SMALL_SCALE));
	AG_ZoxLabelJustify(hint, AG_TEXT_CENTER);
	hint->color = DIALOG_HINT_COLOUR;
	m_defaultCol = 0;
	m_defaultRow = 0;
	DialogPrompts(this, column, "$LT_MENU_NEW_Start7");
	AG_WindowShow(m_pWindow);
	RestoreLastInstancePosition();
}

// ---------------------------------------------------------------------------
// Language

void zoxUILanguageMenuInstance::CreateWindow() {
	ag_box* column = DialogColumn(this);
	ag_zox_label* title = DialogTitle(column, "$mainmenu_language");
	ag_box* entries = DialogEntryColumn(column);
	AddNavigators(entries, g_languageMenuNavigators, LANGUAGE_NAVIGATOR_COUNT, 1, 1.0f);
	m_defaultCol = 0;
	// The language number doubles as the row: language 2 starts on the German entry.
	m_defaultRow = zoxTranslation::GetLanguage();
	DialogPrompts(this, column, "$word_back");
	AG_WindowShow(m_pWindow);
	zoxUIUtils::SetCenteredWindowPercentAndFitHeight(m_pWindow, 0.5f, 0);
	(void)title;
	// Puts the cursor on the language in use at every opening, where other screens here restore
	// the last position instead.
	m_navigator.SetPos(0, m_defaultRow);
}

// ---------------------------------------------------------------------------
// Change log

std::vector<zoxUIChangeLogMenuInstance::line_s> zoxUIChangeLogMenuInstance::Lines(const char* data, size_t size) {
	// Splits at each line feed and stops at a zero byte or at size. For example, "a\nb\n" first
	// yields "a", "b" and an empty line, and the last is then dropped, leaving two. "a\n\n" keeps
	// one empty line after "a", so intended blank lines survive.
	std::vector<line_s> lines;
	if (data == nullptr || size == 0) {
		return lines;
	}
	size_t start = 0;
	// Runs one step past the data so that a last line without a line feed is still added. The size
	// test comes first in the conditions, which keeps data[size] from being read.
	for (size_t i = 0; i <= size; ++i) {
		if (i < size && data[i] != '\n' && data[i] != '\0') {
			continue;
		}
		std::string text(data + start, i - start);
		for (char& c : text) {
			if (c == '\r') {
				c = ' ';
			}
		}
		// Must be worked out before the text is moved into the list, as the moved string can no
		// longer be relied on.
		const bool note = !text.empty() && text[0] == '*';
		lines.push_back({std::move(text), note});
		if (i < size && data[i] == '\0') {
			break;
		}
		start = i + 1;
	}
	// The last line feed ends a line; it starts none.
	if (!lines.empty() && lines.back().text.empty() && size != 0 && data[size - 1] == '\n') {
		lines.pop_back();
	}
	return lines;
}

void zoxUIChangeLogMenuInstance::CreateWindow() {
	DialogWindow(this);
	ag_box* column = DialogColumn(this);
	DialogTitle(column, "$WHATSNEW");
	// The lines take the window's height.
	ag_box* middle = AG_BoxNewVert(column, AG_BOX_EXPAND);
	AG_BoxSetSpacing(middle, 0);
	AG_BoxSetVertAlign(middle, AG_BOX_CENTER);
	AG_ZoxScrollBox* scrollBox = AG_ZoxScrollBoxNew(middle, AG_BOX_VERT, AG_ZOX_SCROLLBOX_EXPAND);
	// Lets the scroll box receive mouse presses while it does not have the focus.
	scrollBox->wid.flags |= AG_WIDGET_UNFOCUSED_BUTTONDOWN;

	zoxCvar* base = DialogSetting("zf_basepath");
	zoxStr path(zoxStr::Format("%s/%s", base != nullptr ? base->GetString().c_str() : "", FILE_NAME));
	for (char* c = path.Data(); *c != '\0'; ++c) {
		if (*c == '\\') {
			*c = '/';
		}
	}
	// When the file can't be opened the screen still appears, with its title and prompts and an
	// empty scroll box.
	std::unique_ptr<zoxFileHandle> file(
		zoxPlatform::cFile != nullptr ? zoxPlatform::cFile->OpenRead(path.c_str()) : nullptr);
	if (file && file->IsValid()) {
		const uint64_t size = zoxPlatform::cFile->FileSize(path.c_str());
		// The extra zero byte ends the text and also gives an empty file a valid buffer. With size
		// 0 nothing is read and Lines returns no lines.
		std::vector<char> buffer(static_cast<size_t>(size) + 1, '\0');
		if (size == 0 || file->Read(buffer.data(), static_cast<int64_t>(size))) {
			const float width = static_cast<float>(m_pWindow->wid.w) * 0.9f;
			for (const line_s& line : Lines(buffer.data(), static_cast<size_t>(size))) {
				const float scale = line.note ? 0.9f : 1.0f;
				// Made with a blank text first, because the fitting below needs the label's own
				// font, which differs in scale between notes and other lines.
				ag_zox_label* label = AG_ZoxLabelNew(scrollBox, 0, " ", GetFont(scale));
				label->color = line.note ? CHANGELOG_NOTE_COLOUR : CHANGELOG_LINE_COLOUR;
				zoxStr text(line.text.empty() ? " " : line.text.c_str());
				if (label->font != nullptr) {
					// The huge height leaves the width, nine tenths of the window's, as the only
					// practical limit. The fitted text is written back into the string.
					label->font->FitTextToRect(text, 0.0f, 0.0f, width, 1.0e6f, 1.0f);
				}
				AG_ZoxLabelSetText(label, text.c_str());
			}
		}
	}
	m_defaultCol = 0;
	m_defaultRow = 0;
	DialogPrompts(this, column, "$LT_MENU_NEW_Start7");
	AG_WindowShow(m_pWindow);
}

// ---------------------------------------------------------------------------
// Biker selection

const zoxColor zoxUIOptionSkinSelectionMenuInstance::STOCK_COLOUR(192, 192, 192, 255);
const zoxColor zoxUIOptionSkinSelectionMenuInstance::BETTER_COLOUR(0, 192, 0, 255);
const zoxColor zoxUIOptionSkinSelectionMenuInstance::WORSE_COLOUR(192, 0, 0, 255);


// m_pTitle points into m_titleText, so that member must live as long as the screen and must not be
// reassigned without setting m_pTitle again.
zoxUIOptionSkinSelectionMenuInstance::zoxUIOptionSkinSelectionMenuInstance() {
	m_titleText = DialogText("$LT_MENU_NEW_Setup0");
	m_pTitle = m_titleText.c_str();
	m_voiceDelay = 0.0f;
}

// The viewport's draw event holds a raw pointer to this object. Removing it here prevents a later
// draw from calling into a destroyed screen.
zoxUIOptionSkinSelectionMenuInstance::~zoxUIOptionSkinSelectionMenuInstance() {
	if (m_pViewport != nullptr) {
		SafeUnsetEvent(m_pViewport, agEvents::ZoxViewportDraw.name);
	}
}

// The first two ratings are the mean of three values, each divided by its stock figure; the other
// two are one value divided by 128. With v[0] at twice its stock figure and v[1] and v[2] at
// theirs, the first is (2 + 1 + 1) / 3, about 1.33. The value array must reach index 16.
void zoxUIOptionSkinSelectionMenuInstance::Ratings(const bikeMod_t& mod, float (&out)[RATINGS]) {
	const float* v = mod.value;
	out[0] = (v[0] / 13.312499f + v[1] / 0.065f + v[2] / 0.0611f) / 3.0f;
	out[1] = (v[6] / 3.1062498f + v[7] / 0.065f + v[8] / 0.0611f) / 3.0f;
	out[2] = v[15] * 0.0078125f;
	out[3] = v[16] * 0.0078125f;
}

// Squaring the exponent spreads small differences: 1.0 gives 100, 1.1 gives 263 and 0.9 gives 41.
// The fraction is cut off, not rounded, so 0.999 already shows 99.
int32_t zoxUIOptionSkinSelectionMenuInstance::RatingFigure(float value) {
	return static_cast<int32_t>(std::pow(100.0f, value * value));
}

zoxColor zoxUIOptionSkinSelectionMenuInstance::RatingColour(int32_t figure) {
	// Compares the shown whole number, so a rating a hair above stock, such as 1.001, still counts
	// as 100 and stays grey.
	if (figure == 100) {
		return STOCK_COLOUR;
	}
	return figure > 100 ? BETTER_COLOUR : WORSE_COLOUR;
}

void zoxUIOptionSkinSelectionMenuInstance::CreateWindow() {
	DialogWindow(this);
	ag_box* column = DialogColumn(this);
	ag_zox_label* title = DialogTitle(column, "$LT_MENU_NEW_Setup0");
	title->color = DIALOG_HEADER_COLOUR;
	ag_box* panel = AG_BoxNewVert(column, AG_BOX_EXPAND);
	BuildPanel(panel);
	DialogPrompts(this, column, "$LT_MENU_NEW_Start7");
	AG_WindowShow(m_pWindow);
	RestoreLastInstancePosition();
}

void zoxUIOptionSkinSelectionMenuInstance::BuildPanel(ag_box* parent) {
	m_skinNames.clear();
	m_skinValues.clear();
	m_skinNamePointers.clear();
	m_skinValuePointers.clear();
	// Forgetting the shown rider makes the next tick find a difference from g_playerSkin, and
	// ShowSkin then fills the new, still blank widgets.
	m_pSkin = nullptr;
	m_skinName.Clear();

	zoxArray<zoxStr> names;
	zoxMorvaneGame::GetPlayerSkinList(names);
	for (const zoxStr& name : names) {
		const playerSkinInfo_s* skin = zoxMorvaneGame::GetPlayerSkin(name.c_str());
		if (skin == nullptr) {
			continue;
		}
		// Locked riders are not offered.
		if (skin->statID >= 0 &&
			(zoxGame::cProfile == nullptr ||
				zoxGame::cProfile->GetIStat(zoxStr::Format("stat.skin_%d", skin->statID)) == 0)) {
			continue;
		}
		m_skinNames.push_back(skin->prettyName);
		m_skinValues.push_back(name);
	}
	// Taken in a second pass because adding to the string lists can move the strings.
	for (size_t i = 0; i < m_skinNames.size(); ++i) {
		m_skinNamePointers.push_back(m_skinNames[i].c_str());
		m_skinValuePointers.push_back(m_skinValues[i].c_str());
	}
	if (zoxPlatform::cApp != nullptr) {
		zoxStr offered;
		for (const zoxStr& value : m_skinValues) {
			offered += " ";
			offered += value;
		}
		zoxPlatform::cApp->DPrintf("Biker selection offers:%s\n", offered.c_str());
	}
	// The row keeps the address of this member, and the member points into the vectors, so neither
	// may change while the cycle box is in use. Values come first, shown names second.
	m_skinOptions = {m_skinValuePointers.data(), m_skinNamePointers.data(), m_skinNames.size()};
	// The shared table is constant, so the rider list and the flag are set on a copy.
	uiMenuControl_t* rows = CopyRows(g_optionSkinSelectionMenuControls, 1);
	rows[0].options = &m_skinOptions;
	rows[0].flags |= UI_MENU_CONTROL_SILENT;
	AddRows(parent, rows, 1, true);

	ag_box* halves = AG_BoxNewHoriz(parent, AG_BOX_EXPAND);
	ag_box* left = AG_BoxNewVert(halves, AG_BOX_VFILL);
	ag_box* columns = AG_BoxNewHoriz(left, AG_BOX_HFILL);
	ag_box* ratings = AG_BoxNewVert(columns, AG_BOX_VFILL);
	ag_box* portrait = AG_BoxNewVert(columns, 0);

	// Matches the picture loaded on the next line, so ShowSkin does not load it again for a rider
	// without a portrait.
	m_picturePath = zoxStr(BLANK_PICTURE);
	m_pPortrait = AG_ZoxImageNew(portrait, BLANK_PICTURE, 1.8f, zoxColor(255, 255, 255, 255));

	const char* const ratingKeys[RATINGS] = {
		"$LT_MENU_NEW_ChangeBike0", "$LT_MENU_NEW_ChangeBike2", "$LT_MENU_NEW_ChangeBike3", "$LT_MENU_NEW_ChangeBike4"};
	for (int i = 0; i < RATINGS; ++i) {
		// Name and figure apart, not in equal halves: a long name would run
		// into its figure.
		ag_box* row = AG_ZoxHotBoxNew(ratings, AG_BOX_HORIZ, AG_BOX_HFILL);
		AG_BoxSetSpacing(row, RATING_SPACING);
		ag_zox_label* label =
			AG_ZoxLabelNew(row, AG_ZOX_LABEL_HFILL, DialogText(ratingKeys[i]).c_str(), GetFont(DIALOG_SMALL_SCALE));
		label->color = DIALOG_LABEL_COLOUR;
		// Placeholder until SetRatings writes the first figure.
		m_pRatings[i] = AG_ZoxLabelNew(row, 0, "0000", GetFont(DIALOG_SMALL_SCALE));
		AG_ZoxLabelJustify(m_pRatings[i], AG_TEXT_RIGHT);
		m_pRatings[i]->color = BETTER_COLOUR;
	}
	ag_box* storyHeading = AG_ZoxHotBoxNew(ratings, AG_BOX_HORIZ, AG_BOX_HFILL);
	ag_zox_label* storyLabel =
		AG_ZoxLabelNew(storyHeading, AG_ZOX_LABEL_HFILL, DialogText("$options_skin_story").c_str(), GetFont(DIALOG_SMALL_SCALE));
	storyLabel->color = DIALOG_LABEL_COLOUR;

	ag_box* story = AG_ZoxHotBoxNew(left, AG_BOX_VERT, 0xa6);
	m_pStory = AG_ZoxLabelNew(story, AG_ZOX_LABEL_HFILL | AG_ZOX_LABEL_VFILL, " ", GetFont(DIALOG_SMALL_SCALE));

	m_pViewport = AG_ZoxViewportNew(halves, 0);
	m_pViewport->view.m_vOrigin = zoxVec3(0.0f, 300.0f, 0.0f);
	m_pViewport->fov = 45.7f;
	// No taller than two fifths of the window: a fixed 300 pixels pushed
	// the prompts off a 640 x 480 one. The box gives it more where there is room.
	const int32_t side = zoxPlatform::cApp != nullptr && zoxPlatform::cApp->m_iHeight > 0
		? std::min(300, zoxPlatform::cApp->m_iHeight * 2 / 5)
		: 300;
	m_pViewport->preferredWidth = side;
	m_pViewport->preferredHeight = side;
	// A dark display glass behind the bike, whatever the screen behind shows.
	m_pViewport->background = VIEWPORT_COLOUR;
	// Keeps the focus from landing on the picture, which takes no input.
	m_pViewport->wid.flags &= ~AG_WIDGET_FOCUSABLE;
	// The pointer passes through an untyped argument, so it is converted first to the base class
	// that owns OnDraw. The destructor removes this handler.
	AG_SetEvent(m_pViewport, agEvents::ZoxViewportDraw.name, &zoxUIOptionMeshViewerInstance::OnDraw, "%p",
		static_cast<zoxUIOptionMeshViewerInstance*>(this));
}

// Without handling data the labels keep their present text.
void zoxUIOptionSkinSelectionMenuInstance::SetRatings() {
	if (m_pSkin == nullptr || m_pSkin->bikeModPtr == nullptr) {
		return;
	}
	float values[RATINGS];
	Ratings(*m_pSkin->bikeModPtr, values);
	for (int i = 0; i < RATINGS; ++i) {
		if (m_pRatings[i] == nullptr) {
			continue;
		}
		const int32_t figure = RatingFigure(values[i]);
		AG_ZoxLabelSetTextFmt(m_pRatings[i], "%i", figure);
		m_pRatings[i]->color = RatingColour(figure);
	}
}

// Reads the figures back from the labels, so it has to run after SetRatings.
void zoxUIOptionSkinSelectionMenuInstance::SayShown() const {
	if (zoxPlatform::cApp == nullptr) {
		return;
	}
	const char* shown[RATINGS];
	for (int i = 0; i < RATINGS; ++i) {
		shown[i] = m_pRatings[i] != nullptr ? m_pRatings[i]->text.c_str() : "";
	}
	zoxPlatform::cApp->DPrintf("Biker selection: %s (move %s, turn %s, shield %s, hull %s)\n", m_skinName.c_str(),
		shown[0], shown[1], shown[2], shown[3]);
}

// An unknown name leaves the previous rider's details and bike in place, yet is still recorded as
// shown. Otherwise Tick would call this again, sound included, on every tick.
void zoxUIOptionSkinSelectionMenuInstance::ShowSkin(const char* name) {
	if (playerSkinInfo_s* skin = zoxMorvaneGame::GetPlayerSkin(name)) {
		m_pSkin = skin;
		SetRatings();
		if (m_pStory != nullptr && zoxGame::cTranslation != nullptr) {
			zoxStr story = zoxGame::cTranslation->TranslateStringFromUTF8(skin->story.c_str());
			const AG_Rect2& box = m_pStory->wid.rView;
			// Before the layout has given the label a width there is nothing to fit to, and the
			// story is set unwrapped.
			if (m_pStory->font != nullptr && box.w > 0) {
				m_pStory->font->FitTextToRect(story, static_cast<float>(box.x1), static_cast<float>(box.y1),
					static_cast<float>(box.x2), static_cast<float>(box.y2), 1.0f);
			}
			AG_ZoxLabelSetText(m_pStory, story.c_str());
		}
		if (m_pPortrait != nullptr) {
			const zoxStr picture = skin->picture.IsEmpty() ? zoxStr(BLANK_PICTURE) : skin->picture;
			if (picture != m_picturePath) {
				m_picturePath = picture;
				m_pPortrait->texture = zoxTexturePtr(
					zoxRender::cTextureManager->LoadTextureFromFile(picture, RTCM_CLAMP_TO_EDGE, RTFM_LINEAR));
			}
		}
	}
	m_skinName = zoxStr(name);
	// Restarts the wait, so stepping quickly through riders lets only the one rested on speak.
	m_voiceDelay = 0.0f;
	SayShown();
	zoxMorvaneGame::SFX().PlaySound(CHANGE_SOUND, 1.0f, nullptr, zoxVec3(0.0f, 0.0f, 0.0f), 0, -1.0f);
	if (m_pSkin != nullptr) {
		SetPreviewMesh(m_pSkin->model);
	}
}

void zoxUIOptionSkinSelectionMenuInstance::Tick() {
	zoxCvar* setting = DialogSetting("g_playerSkin");
	// Read in place: the tick makes no copy unless the rider changed.
	const char* name = setting != nullptr ? setting->GetValue() : "";
	if (m_skinName != name) {
		ShowSkin(name);
	}
	// A delay of exactly 1 means the voice has had its turn; it stays there until ShowSkin sets it
	// back to 0.
	if (m_voiceDelay < 1.0f) {
		m_voiceDelay += VOICE_STEP;
		// Sixty steps of a sixtieth may sum to just under 1.
		if (m_voiceDelay >= 1.0f - VOICE_STEP * 0.5f) {
			// The threshold is half a step below 1, about 0.992: 59 steps reach 0.983 and wait,
			// the 60th passes. Setting exactly 1 closes the outer test, so the voice plays once
			// for each change.
			m_voiceDelay = 1.0f;
			if (const playerSkinInfo_s* skin = zoxMorvaneGame::GetPlayerSkin(m_skinName.c_str())) {
				zoxMorvaneBikerVoice::PlayStaticVoice(skin->voicePrefix.c_str(), zoxMorvaneGame::BIKER_SPEECH_EX);
			}
			// The picture of the bike's place, for whoever watches the screen turn.
			if (zoxPlatform::cApp != nullptr && m_pViewport != nullptr) {
				const AG_Rect2& r = m_pViewport->wid.rView;
				zoxPlatform::cApp->DPrintf("Biker selection: %s speaks; the bike turns at %i,%i %ix%i\n",
					m_skinName.c_str(), r.x1, r.y1, r.w, r.h);
			}
		}
	}
}
