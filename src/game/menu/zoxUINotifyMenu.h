#pragma once
/*
  The three prompts the menu stack opens over the active screen. None may be
  re-created on the way back (AllowReturn false).

  zoxUIConfirmMenuInstance: a question with Yes (0, 0) and No (0, 1). It owns
  its functor. An answer closes the prompt first and then runs the reaction,
  so a reaction may open the next screen or notice, or clear the menus,
  without the prompt's close undoing it. The back keys close it with neither
  reaction.

  zoxUINotifyMenuInstance: a title, a message and one entry by kind: OK at
  (0, 0), Cancel at (0, 1), or none. OK closes it and then calls its
  callback; Cancel and the back keys only close it. A notice without an entry
  takes the back keys and stays until the code that opened it closes it.

  zoxUIBindPromptMenuInstance: waits for a key, mouse button or controller
  button to bind to a binding row's command while zoxUI::m_bDoBinding routes
  every input event to "OnBind". A press within ARM_SECONDS of opening
  (the key that opened the prompt, still held) disarms it until a release.
  A key already bound to the command is unbound instead, except the last key
  of a command menus need, which stays. Either ends binding mode, and the
  stack's next tick closes the prompt; TIMEOUT_SECONDS without a key close it
  unchanged. Times are the platform timer's. With developer 1 its first
  tick past ARM_SECONDS says so ("Binding prompt armed"): a key pressed
  after that line binds, one pressed before it may be taken for the opener.
*/
#include "framework/zoxStr.h"
#include "game/menu/zoxUIMenuInstance.h"
#include "game/menu/zoxUIMenuManager.h"

struct inputEvent_s;

class zoxUIConfirmMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIConfirmMenuInstance)

public:
	zoxUIConfirmMenuInstance() = default;
	~zoxUIConfirmMenuInstance() override;
	void CreateWindow() override;
	bool AllowReturn() override { return false; }

	static void Yes(zoxUIMenuInstance* menu);
	static void No(zoxUIMenuInstance* menu);

	zoxStr m_pText;
	zoxUIConfirmFunctorBase* m_pFunctor = nullptr;
};

class zoxUINotifyMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUINotifyMenuInstance)

public:
	void CreateWindow() override;
	bool AllowReturn() override { return false; }
	bool OnKeyDown(int agarKey, int key) override;

	static void NotifyOnOK(zoxUIMenuInstance* menu);
	static void NotifyOnCancel(zoxUIMenuInstance* menu);

	zoxStr m_pTitle;
	zoxStr m_pMessage;
	zoxUIMenuManager::notifyCallback_t m_pfnOnOk = nullptr;
	uiMenuNotifyMenuType_t m_type = UI_MENU_NOTIFY_OK;
};

class zoxUIBindPromptMenuInstance : public zoxUIMenuInstance {
	ZOX_DECLARE_CLASS(zoxUIBindPromptMenuInstance)

public:
	static constexpr double ARM_SECONDS = 0.1;
	static constexpr double TIMEOUT_SECONDS = 5.0;

	zoxUIBindPromptMenuInstance();
	~zoxUIBindPromptMenuInstance() override;
	void CreateWindow() override;
	bool AllowReturn() override { return false; }
	void Tick() override;
	void OnExit() override;
	void OnBind(const inputEvent_s* event);

	const uiMenuBindingInfo_t* m_pInfo = nullptr;
	zoxStr m_name;
	double m_startTime = 0.0;
	bool m_bArmed = true;
	bool m_bArmedSaid = false;
};

// The entry tables of the confirmation and the notice.
extern const menuNavigator_t g_YesNoNavigators[2];
extern const menuNavigator_t g_OkCancelNavigators[2];
