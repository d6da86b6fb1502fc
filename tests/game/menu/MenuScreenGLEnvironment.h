#pragma once
// The real OpenGL device (under Xvfb) for menu screens: a 1024 x 768
// window, the UI layer started with the menu font, the check mark and the
// controller button pictures as the pack carries them, and the English
// texts loaded. Each test file registers its own (AddFileEnvironment).
#include "ui/zoxUIGLFixture.h"

#include "game/framework/zoxTranslationLocal.h"
#include "game/menu/zoxUIMenuInstance.h"
#include "renderer/zoxTextureRenderResource.h"

#include <filesystem>

constexpr int MENU_SCREEN_WIDTH = 1024;
constexpr int MENU_SCREEN_HEIGHT = 768;

class MenuScreenGLEnvironment : public UIGLEnvironment {
public:
	MenuScreenGLEnvironment() : UIGLEnvironment(&GLTestWindowOfSize<MENU_SCREEN_WIDTH, MENU_SCREEN_HEIGHT>) {}
	// The texts go with the screens: other files' menus show their names.
	void TearDown() override {
		static_cast<zoxTranslationLocal*>(zoxGame::cTranslation)->Clear();
		UIGLEnvironment::TearDown();
	}

protected:
	// The menu font and check mark as the pack carries them, and the English texts.
	void InstallPackFiles() override {
		const auto overwrite = std::filesystem::copy_options::overwrite_existing;
		std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansCondensed-Bold.ttf",
			base / zoxUIMenuInstance::FONT_FILE, overwrite);
		std::filesystem::create_directories(base / "gfx");
		std::filesystem::copy_file(std::filesystem::path(ZOX_GENERATED_DIR) / "gfx/check.png", base / "gfx/check.png",
			overwrite);
		std::filesystem::create_directories(base / "gfx/xboxone");
		size_t count = 0;
		const zoxUIMenuButtonPics::buttonPic_s* pics = zoxUIMenuButtonPics::Table(count);
		for (size_t i = 0; i < count; ++i) {
			std::filesystem::copy_file(std::filesystem::path(ZOX_GENERATED_DIR) / pics[i].file, base / pics[i].file,
				overwrite);
		}
		std::filesystem::create_directories(base / "localization");
		std::filesystem::copy_file(std::filesystem::path(ZOX_LOCALIZATION_DIR) / "loc_english.txt",
			base / "localization/loc_english.txt", overwrite);
	}
	bool AfterStart() override {
		// The renderer made the button pictures when it started, before their files were there.
		size_t count = 0;
		const zoxUIMenuButtonPics::buttonPic_s* pics = zoxUIMenuButtonPics::Table(count);
		for (size_t i = 0; i < count; ++i) {
			pics[i].texture->OnRHIInit();
		}
		static_cast<zoxTranslationLocal*>(zoxGame::cTranslation)->OnGameStart();
		return true;
	}
};

