#pragma once
// Menu screens of the campaign and the extras over the toolkit's recording
// driver: built by class name as the menu stack builds them, the menu keys
// bound, a recording menu stack, a fresh profile, and the level and enemy
// tables filled from texts. The labels a screen shows are read back by
// walking its window.
#include "ui/zoxUIWidgetClassesFixture.h"

#include "core/zoxInputAction.h"
#include "core/zoxRTTI.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "game/framework/zoxGameInstance.h"
#include "game/framework/zoxTranslationLocal.h"
#include "game/framework/zoxMapInfoDefinition.h"
#include "game/framework/zoxMorvaneProfile.h"
#include "game/menu/widgets/zoxUIAsyncImage.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMenuInstance.h"
#include "support/MemoryPakFiles.h"
#include "support/RecordingAudioDevice.h"
#include "support/RecordingMenus.h"
#include "support/VeraFont.h"
#include "ui/zoxUICheckbox.h"
#include "ui/zoxUIControlMap.h"
#include "ui/zoxUIImage.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIScrollBox.h"
#include "ui/zoxUISlider.h"
#include "ui/zoxUIViewport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <string>
#include <utility>
#include <vector>

class CampaignMenusTest
	: public zoxuitest::WidgetClassesTest<&agZoxHotBoxClass, &agZoxCheckboxClass, &agZoxSliderBarClass,
		  &agZoxImageClass, &agZoxMenuBoxClass, &agZoxScrollBoxClass, &agZoxAsyncImageClass, &agZoxViewportClass> {
protected:
	void SetUp() override {
		WidgetClassesTest::SetUp();
		files.Set(zoxUIMenuInstance::FONT_FILE, agtest::ReadWholeFile(agtest::VeraPath()));
		app.app.m_iWidth = 1280;
		app.app.m_iHeight = 960;
		for (const auto& [key, command] : kBinds) {
			zox::cActions->BindCommand(zoxUI::ZoxKeyForAgarKey(key), command);
		}
		zoxGame::cProfile->Reset();
		// The texts as the game ships them: a key the screens use and the
		// files lack shows as the key.
		std::ifstream english(std::string(ZOX_LOCALIZATION_DIR) + "/loc_english.txt", std::ios::binary);
		files.Set("localization/loc_english.txt",
			std::string((std::istreambuf_iterator<char>(english)), std::istreambuf_iterator<char>()));
		Translation().Clear();
		Translation().ParseLocalizationFile("loc_english.txt", LANGUAGE_ENGLISH);
		m_previousPending = game.GetPendingGameState();
		m_previousMode = game.GetGameMode();
		m_previousCheats = game.GetCheatFlags();
	}
	void TearDown() override {
		Close();
		zoxGame::cProfile->Reset();
		Translation().Clear();
		g_cMapInfo.Clear();
		g_cEnemyInfos.Clear();
		game.SetCheatFlags(m_previousCheats);
		game.SetGameMode(m_previousMode);
		game.SetPendingGameState(m_previousPending);
		WidgetClassesTest::TearDown();
	}

	// The level list and the enemy kinds from definition texts, and any other
	// files the screens read (mission texts).
	void Load(const char* levels, const char* enemies, std::vector<std::pair<const char*, std::string>> more = {}) {
		g_cMapInfo.Clear();
		g_cEnemyInfos.Clear();
		MemoryPakFiles definitions;
		definitions.Set("defs/levels.txt", levels);
		definitions.Set("defs/enemies.txt", enemies);
		// The level table reads its levels' mission texts once, for the run.
		for (const auto& [path, text] : more) {
			definitions.Set(path, text);
			files.Set(path, text);
		}
		g_cMapInfo.OnGameStart();
		g_cEnemyInfos.OnGameStart();
	}

	static zoxTranslationLocal& Translation() { return *static_cast<zoxTranslationLocal*>(zoxGame::cTranslation); }

	// Builds a screen as the menu stack does: created by class name, then its window.
	template <typename Screen = zoxUIMenuInstance>
	Screen* Open(const char* className) {
		Close();
		const zoxRTTI* type = zoxRTTI::Find(className);
		EXPECT_NE(type, nullptr) << className << " is not a run-time class";
		menu = static_cast<zoxUIMenuInstance*>(zoxObject::Create(className));
		menu->AddRef();
		menu->CreateWindow();
		Advance();
		Advance();
		return static_cast<Screen*>(menu);
	}
	void Close() {
		if (menu != nullptr) {
			menu->Release();
			menu = nullptr;
			Advance();
		}
	}

	// Every label text of the screen's window, in widget order.
	std::vector<std::string> Labels() const {
		std::vector<std::string> texts;
		CollectLabels(&menu->m_pWindow->wid.obj, texts);
		return texts;
	}
	// The text after a caption: the value label of a caption / value row.
	std::string ValueAfter(const std::string& caption) const {
		const std::vector<std::string> texts = Labels();
		for (size_t i = 0; i + 1 < texts.size(); ++i) {
			if (texts[i] == caption) {
				return texts[i + 1];
			}
		}
		return "<no " + caption + ">";
	}
	int Count(const std::string& text) const {
		int count = 0;
		for (const std::string& label : Labels()) {
			count += label == text ? 1 : 0;
		}
		return count;
	}
	std::pair<int, int> Cursor() {
		std::pair<int, int> c;
		menu->Navigation().GetPos(c.first, c.second);
		return c;
	}

	static constexpr std::pair<int, const char*> kBinds[] = {
		{AG_KEY_RETURN, "*menu_select"},
		{AG_KEY_ESCAPE, "*menu_back"},
		{AG_KEY_LEFT, "menu_left"},
		{AG_KEY_RIGHT, "menu_right"},
		{AG_KEY_UP, "menu_up"},
		{AG_KEY_DOWN, "menu_down"},
		{AG_KEY_DELETE, "menu_delete"},
		{AG_KEY_TAB, "menu_activate"},
	};

	zoxGameInstance& game = *static_cast<zoxGameInstance*>(zoxGame::cLocal);
	RecordingAudioDevice audio;
	ScopedRecordingMenus stack;
	zoxUIMenuInstance* menu = nullptr;

private:
	static void CollectLabels(const ag_object* object, std::vector<std::string>& texts) {
		for (const ag_object* child = object->firstChild; child != nullptr; child = child->next) {
			if (child->cls == &agZoxLabelClass) {
				texts.emplace_back(reinterpret_cast<const ag_zox_label*>(child)->text.c_str());
			}
			CollectLabels(child, texts);
		}
	}

	int32_t m_previousPending = 0;
	int32_t m_previousMode = 0;
	uint32_t m_previousCheats = 0;
};
