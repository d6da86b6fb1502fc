#pragma once
/*
  The option dialogs: the bike-computer voice chooser (mn_chooseBikeComputer,
  the audio page's button), the brightness screen with its test picture,
  the biker selection with its turning bike, ratings, story and portrait,
  the language chooser and the change-log viewer ("changelog.txt" beside
  the program).

  Bike computer: the voices of the voice language (snd_voicelanguage; one
  outside 0-2 counts as English), built once per run in the definitions'
  order. Choosing one sets g_bikecompname and plays its preview; the
  header follows g_bikecompname every tick, so a change made elsewhere
  shows at once.

  Biker selection: the riders whose unlocking statistic is set (or that
  need none), rebuilt at every opening, in one cycle box over g_playerSkin.
  Each tick compares g_playerSkin with the rider shown: a change shows the
  rider's ratings, story, portrait and bike, plays the change sound at once
  and the rider's voice a second (60 ticks) later; another change within
  that second starts the wait again.

  With developer 1 the screen says which riders it offers, which it shows,
  with the ratings,
  and where the bike turns when the rider speaks.

  Ratings: each 1.0 is the stock bike of the handling definitions; a label
  shows the whole part of 100^(value^2): "100" in grey for stock, green
  above, red below.

  Threads: as every menu screen (zoxUIMenuInstance.h).
*/
#include "framework/zoxStr.h"
#include "game/menu/zoxUIMenuInstance.h"
#include "game/menu/zoxUIOptionMeshViewerInstance.h"
#include "math/zoxColor.h"

#include <cstdint>
#include <string>
#include <vector>

struct AG_ZoxViewPort;
struct ag_zox_image;
struct ag_zox_label;
struct bikeMod_t;
struct playerSkinInfo_s;

extern const uiMenuControl_t g_optionSkinSelectionMenuControls[];
extern const uiMenuControl_t g_optionBrightnessMenuControls[];
extern const menuNavigator_t g_languageMenuNavigators[];
extern const uint32_t LANGUAGE_NAVIGATOR_COUNT;

class zoxUIOptionBikeComputerDlg : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIOptionBikeComputerDlg)
public:
	static constexpr int32_t VOICE_LANGUAGES = 3;

	void CreateWindow() override;
	void Tick() override;
	void UpdateCurrentSetting(ag_box* boxHeader);
	static void OnChoose(zoxUIMenuInstance* menu);
	// The voices recorded in a voice language (a list index), from the definitions.
	void BuildLists(int32_t language);
	// snd_voicelanguage as a list index.
	static int32_t VoiceLanguage(int32_t setting) { return setting >= 0 && setting < VOICE_LANGUAGES ? setting : 0; }
	// The display name of the voice whose prefix is name, else name.
	static zoxStr HeaderName(const char* setting);

	ag_zox_label* m_pHeader = nullptr;
	zoxStr m_currentName;

	// The voices offered: shown name, prefix (the setting's value) and
	// preview sound of each, and an entry each pointing at its name.
	std::vector<zoxStr> m_voiceNames;
	std::vector<zoxStr> m_voiceValues;
	std::vector<zoxStr> m_previews;
	std::vector<menuNavigator_t> m_entries;

private:
	ag_box* m_pHeaderBox = nullptr;
	// The setting's text the header was made from.
	zoxStr m_currentSetting;
};

class zoxUIOptionBrightnessMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIOptionBrightnessMenuInstance)
public:
	static constexpr const char* PICTURE = "gfx/brightnessSetting.png";
	void CreateWindow() override;
};

class zoxUILanguageMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUILanguageMenuInstance)
public:
	void CreateWindow() override;
};

class zoxUIChangeLogMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIChangeLogMenuInstance)
public:
	static constexpr const char* FILE_NAME = "changelog.txt";
	struct line_s {
		std::string text;
		// Begins with "*": a smaller grey note line.
		bool note;
	};
	// The file's lines: split at line feeds, carriage returns made spaces.
	static std::vector<line_s> Lines(const char* data, size_t size);
	void CreateWindow() override;
};

class zoxUIOptionSkinSelectionMenuInstance : public zoxUIOptionMeshViewerInstance {
	ZOX_DECLARE_CLASS(zoxUIOptionSkinSelectionMenuInstance)
public:
	static constexpr const char* BLANK_PICTURE = "textures/chars/skin_blank.png";
	static constexpr int CHANGE_SOUND = 32;
	static constexpr int RATINGS = 4;
	static const zoxColor STOCK_COLOUR;
	static const zoxColor BETTER_COLOUR;
	static const zoxColor WORSE_COLOUR;

	zoxUIOptionSkinSelectionMenuInstance();
	~zoxUIOptionSkinSelectionMenuInstance() override;
	void CreateWindow() override;
	void Tick() override;

	// Move, turn, shield and hull, 1.0 each for the stock bike.
	static void Ratings(const bikeMod_t& mod, float (&out)[RATINGS]);
	// What a rating label shows and its colour.
	static int32_t RatingFigure(float value);
	static zoxColor RatingColour(int32_t figure);

	zoxStr m_skinName;
	zoxStr m_picturePath;
	playerSkinInfo_s* m_pSkin = nullptr;
	ag_zox_label* m_pRatings[RATINGS] = {};
	ag_zox_label* m_pStory = nullptr;
	AG_ZoxViewPort* m_pViewport = nullptr;
	ag_zox_image* m_pPortrait = nullptr;
	float m_voiceDelay = 0.0f;

	// The riders offered: their shown names and skin names, and the list
	// the cycle box reads them through.
	std::vector<zoxStr> m_skinNames;
	std::vector<zoxStr> m_skinValues;
	std::vector<const char*> m_skinNamePointers;
	std::vector<const char*> m_skinValuePointers;
	uiMenuOptionList_t m_skinOptions = {nullptr, nullptr, 0};

private:
	void ShowSkin(const char* name);
	// With developer 1: the rider shown and its ratings.
	void SayShown() const;
	void SetRatings();
	void BuildPanel(ag_box* parent);
	zoxStr m_titleText;
};
