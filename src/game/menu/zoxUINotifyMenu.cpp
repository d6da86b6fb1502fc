/*
 * Builds three modal prompts, a yes/no confirmation, a notice with one entry or none, and a prompt
 * that waits for a key to bind, all from the same column, label and sizing helpers. The first two
 * are answered by static handlers in the navigator tables; these work on the active menu, take
 * what they need from it, pop it and only then run the asker's reaction. The binding prompt has no
 * entries: it registers for input events while it exists, changes the binding in OnBind and gives
 * up in Tick. zoxUI::m_bDoBinding is the state it shares with the rest of the UI, cleared on a
 * finished bind, on timeout and on exit.
 */
#include "game/menu/zoxUINotifyMenu.h"

#include "core/zoxInputAction.h"
#include "framework/zoxAssert.h"
#include "framework/zoxDelegate.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxTranslation.h"
#include "game/menu/widgets/zoxUIHotBox.h"
#include "game/menu/widgets/zoxUIMenuBox.h"
#include "game/menu/zoxUIMenuManagerLocal.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "platform/zoxPlatformTimer.h"
#include "ui/toolkit/box.h"
#include "ui/toolkit/separator.h"
#include "ui/toolkit/window.h"
#include "ui/zoxUI.h"
#include "ui/zoxUILabel.h"
#include "ui/zoxUIUtils.h"

#include <algorithm>
#include <memory>

ZOX_IMPLEMENT_CLASS(zoxUIConfirmMenuInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUINotifyMenuInstance, zoxUIMenuInstance)
ZOX_IMPLEMENT_CLASS(zoxUIBindPromptMenuInstance, zoxUIMenuInstance)

const menuNavigator_t g_YesNoNavigators[2] = {
	{"$word_yes", nullptr, 0, 0, &zoxUIConfirmMenuInstance::Yes},
	{"$word_no", nullptr, 0, 1, &zoxUIConfirmMenuInstance::No},
};

// Indexed by the notice's m_type in CreateWindow, so the order here must match the values of
// UI_MENU_NOTIFY_OK and UI_MENU_NOTIFY_CANCEL.
const menuNavigator_t g_OkCancelNavigators[2] = {
	{"$LT_MENU_NEW_SpecialMessage0", nullptr, 0, 0, &zoxUINotifyMenuInstance::NotifyOnOK},
	{"$LT_Cancel", nullptr, 0, 1, &zoxUINotifyMenuInstance::NotifyOnCancel},
};

namespace {

constexpr const char* PROMPT_SOURCE = "game/menu/notifyMenu";
constexpr float TITLE_SCALE = 1.3f;
constexpr float MESSAGE_SCALE = 0.75f;
constexpr float PROMPT_SCALE = 0.8f;
constexpr int FIT_PADDING = 32;
constexpr unsigned TITLE_BOX_FLAGS = 2;

// Null becomes an empty string; without a translation table the "$" key itself is shown.
zoxStr PromptText(const char* text) {
	if (text == nullptr) {
		return zoxStr("");
	}
	return zoxStr(zoxGame::cTranslation != nullptr ? zoxGame::cTranslation->TranslateString(text) : text);
}

// Without a timer every reading is 0.0, so elapsed times computed from it stay at zero.
double Now() {
	return zoxPlatform::cTimer != nullptr ? zoxPlatform::cTimer->GetSeconds() : 0.0;
}

// The centred column every prompt is built in.
ag_box* PromptColumn(zoxUIMenuInstance* menu) {
	AG_ZoxMenuBox* panel = AG_ZoxMenuBoxNew(menu->m_pWindow);
	ag_box* column = AG_BoxNewVert(panel, AG_BOX_EXPAND);
	AG_BoxSetHorizAlign(column, AG_BOX_CENTER);
	return column;
}

ag_box* EntryColumn(ag_box* parent) {
	ag_box* entries = AG_BoxNewVert(parent, AG_BOX_HFILL);
	AG_BoxSetSpacing(entries, 0);
	AG_BoxSetVertAlign(entries, AG_BOX_CENTER);
	AG_BoxSetHorizAlign(entries, AG_BOX_CENTER);
	return entries;
}

// "back - Cancel" and "select - Select" under a separator.
void KeyPrompts(zoxUIMenuInstance* menu, ag_box* parent) {
	AG_SeparatorNewHoriz(parent);
	menu->AddBackSelectPrompts(parent, "$LT_MENU_NEW_Start7", PROMPT_SCALE);
}

ag_zox_label* CentredLabel(void* parent, const char* text, float scale) {
	ag_zox_label* label = AG_ZoxLabelNew(parent, AG_ZOX_LABEL_HFILL, text, zoxUIMenuInstance::GetFont(scale));
	AG_ZoxLabelJustify(label, AG_TEXT_CENTER);
	return label;
}

void Show(zoxUIMenuInstance* menu, float fitWidth) {
	AG_WindowShow(menu->m_pWindow);
	zoxUIUtils::SetCenteredWindowPercentAndFitHeight(menu->m_pWindow, 0.5f, static_cast<int>(fitWidth));
}

// The active screen, which an answer expects to be of that class.
template <typename prompt_t>
prompt_t* ActivePrompt(const char* condition, int32_t line) {
	// With no menu active the answer is null and silent; an active menu of another class also
	// raises the assertion. Callers must cope with null in both cases.
	zoxUIMenuInstance* active = zoxGame::cMenuManager->GetActiveMenu();
	if (active == nullptr) {
		return nullptr;
	}
	// This check is what makes the static_cast below valid.
	if (!active->InstanceOf(prompt_t::info)) {
		zoxAssertion::Assert(condition, PROMPT_SOURCE, line);
		return nullptr;
	}
	return static_cast<prompt_t*>(active);
}

constexpr const char* CONFIRM_ACTIVE =
	"zoxGame::cMenuManager->GetActiveMenu()->InstanceOf<zoxUIConfirmMenuInstance>()";
constexpr const char* NOTIFY_ACTIVE = "zoxGame::cMenuManager->GetActiveMenu()->InstanceOf<zoxUINotifyMenuInstance>()";

// The answer closes the prompt, then its reaction runs (the functor outlives the prompt for that).
void Answer(bool yes, int32_t line) {
	zoxUIConfirmMenuInstance* prompt = ActivePrompt<zoxUIConfirmMenuInstance>(CONFIRM_ACTIVE, line);
	std::unique_ptr<zoxUIConfirmFunctorBase> functor;
	if (prompt != nullptr) {
		// Ownership moves out of the prompt before it is popped. The pointer must be cleared as
		// well, or the prompt's destructor would delete the functor a second time.
		functor.reset(prompt->m_pFunctor);
		prompt->m_pFunctor = nullptr;
	}
	// Popped before the reaction runs, so a screen that OnYes or OnNo pushes is not the one
	// removed here. The pop happens even when no confirmation was found.
	zoxGame::cMenuManager->PopMenu();
	if (functor) {
		if (yes) {
			functor->OnYes();
		} else {
			functor->OnNo();
		}
	}
}

}

// ---------------------------------------------------------------------------
// Confirmation

zoxUIConfirmMenuInstance::~zoxUIConfirmMenuInstance() {
	// Still set only if the prompt goes away unanswered; after an answer it is null and this does
	// nothing.
	delete m_pFunctor;
}

void zoxUIConfirmMenuInstance::CreateWindow() {
	ag_box* column = PromptColumn(this);
	ag_zox_label* question = CentredLabel(column, m_pText.c_str(), TITLE_SCALE);
	ag_box* entries = EntryColumn(column);
	AddNavigators(entries, g_YesNoNavigators, 2, 1, 1.0f);
	// The answer the asker chose as the default, under the cursor from the start.
	m_navigator.SetPos(0, m_defaultRow);
	KeyPrompts(this, column);
	// The width asked for is the text plus the padding, cut to whole units by Show: a question
	// 400.5 wide gives 432.5, passed on as 432.
	Show(this, AG_ZoxLabelTextWidth(question) + FIT_PADDING);
}

void zoxUIConfirmMenuInstance::Yes(zoxUIMenuInstance*) {
	Answer(true, 43);
}

void zoxUIConfirmMenuInstance::No(zoxUIMenuInstance*) {
	Answer(false, 63);
}

// ---------------------------------------------------------------------------
// Notice

void zoxUINotifyMenuInstance::CreateWindow() {
	ag_box* column = PromptColumn(this);
	ag_box* titleBox = AG_ZoxHotBoxNew(column, AG_BOX_VERT, TITLE_BOX_FLAGS);
	ag_zox_label* title = CentredLabel(titleBox, m_pTitle.c_str(), TITLE_SCALE);
	ag_zox_label* message = CentredLabel(column, m_pMessage.c_str(), MESSAGE_SCALE);
	ag_box* entries = EntryColumn(column);
	// Other types get neither an entry nor key prompts, so the player has nothing to select on
	// them.
	if (m_type == UI_MENU_NOTIFY_OK || m_type == UI_MENU_NOTIFY_CANCEL) {
		const menuNavigator_t* entry = &g_OkCancelNavigators[m_type];
		// The navigator's table starts at the chosen entry, so it matches the single entry added
		// below, even for Cancel, which is second in the full table.
		m_navigator.m_pNavigators = entry;
		AddNavigator(entries, entry, 1, 1.0f);
		KeyPrompts(this, column);
	}
	// The two labels use different scales, so either can be the wider: a title of 300 and a
	// message of 420 ask for 452.
	const float widest = std::max(AG_ZoxLabelTextWidth(title), AG_ZoxLabelTextWidth(message));
	Show(this, widest + FIT_PADDING);
}

// For a notice without an entry, answers true for keys bound to back or activate; key 0 and every
// other key or type get false.
bool zoxUINotifyMenuInstance::OnKeyDown(int, int key) {
	if (m_type != UI_MENU_NOTIFY_NONE || key == 0) {
		return false;
	}
	return zox::cActions->IsKeyBoundToAction(key, "*menu_back") ||
		zox::cActions->IsKeyBoundToAction(key, "menu_activate");
}

void zoxUINotifyMenuInstance::NotifyOnOK(zoxUIMenuInstance*) {
	zoxUINotifyMenuInstance* notice = ActivePrompt<zoxUINotifyMenuInstance>(NOTIFY_ACTIVE, 130);
	// Copied while the notice is still on the menu stack, because it must not be read after the
	// pop. The callback then runs last and may push a screen of its own.
	const zoxUIMenuManager::notifyCallback_t onOk = notice != nullptr ? notice->m_pfnOnOk : nullptr;
	zoxGame::cMenuManager->PopMenu();
	if (onOk != nullptr) {
		onOk();
	}
}

void zoxUINotifyMenuInstance::NotifyOnCancel(zoxUIMenuInstance*) {
	// Cancel runs no callback and does not check the class of the menu it pops.
	if (zoxGame::cMenuManager->GetActiveMenu() != nullptr) {
		zoxGame::cMenuManager->PopMenu();
	}
}

// ---------------------------------------------------------------------------
// Binding prompt

zoxUIBindPromptMenuInstance::zoxUIBindPromptMenuInstance() {
	zoxUI::Delegate().Register(zoxUIEvents::OnBind, this, &zoxUIBindPromptMenuInstance::OnBind);
}

zoxUIBindPromptMenuInstance::~zoxUIBindPromptMenuInstance() {
	// The delegate was given this object's address, so it must be withdrawn before the object is
	// gone.
	zoxUI::Delegate().UnregisterDelegate(zoxUIEvents::OnBind, this);
}

void zoxUIBindPromptMenuInstance::CreateWindow() {
	// Both the arming delay and the timeout are measured from here.
	m_startTime = Now();
	ag_box* column = PromptColumn(this);
	ag_box* titleBox = AG_ZoxHotBoxNew(column, AG_BOX_VERT, TITLE_BOX_FLAGS);
	zoxStr title = PromptText("$binding_prompt");
	title += " ";
	title += m_name;
	CentredLabel(titleBox, title.c_str(), TITLE_SCALE);
	ag_box* lines = EntryColumn(column);
	CentredLabel(lines, PromptText("$binding_wait5").c_str(), 1.0f);
	const zoxDict arguments{{"$key$", PromptText("$word_key").c_str()}};
	const zoxStr unbind = zoxGame::cTranslation != nullptr
		? zoxGame::cTranslation->TranslateStringWithArgs("$binding_unbind", arguments)
		: zoxStr("$binding_unbind");
	CentredLabel(lines, unbind.c_str(), 1.0f);
	// Zero because no label width is measured for this prompt.
	Show(this, 0.0f);
}

void zoxUIBindPromptMenuInstance::OnBind(const inputEvent_s* event) {
	if (event == nullptr || m_pInfo == nullptr || m_pInfo->name == nullptr) {
		return;
	}
	const int32_t type = event->type;
	const bool down = type == inputEvent_s::KEY_DOWN || type == inputEvent_s::MOUSE_DOWN ||
		type == inputEvent_s::CONTROLLER_DOWN;
	const bool up =
		type == inputEvent_s::KEY_UP || type == inputEvent_s::MOUSE_UP || type == inputEvent_s::CONTROLLER_UP;
	if (Now() - m_startTime < ARM_SECONDS) {
		// The key that opened the prompt, still held: it must come up first.
		if (down) {
			m_bArmed = false;
		}
		return;
	}
	// After the delay a disarmed prompt uses up events until one is a release; that release only
	// arms, and the next press binds. Any key's release counts, not just that of the key held at
	// the start.
	if (!m_bArmed) {
		if (up) {
			m_bArmed = true;
		}
		return;
	}
	// Stays -1 for releases and other events, which leave the prompt waiting.
	int32_t slot = -1;
	if (type == inputEvent_s::KEY_DOWN) {
		slot = zoxInputAction::GetKeyboardCode(event->data1);
	} else if (type == inputEvent_s::MOUSE_DOWN) {
		slot = zoxInputAction::GetMouseCode(event->data1);
	} else if (type == inputEvent_s::CONTROLLER_DOWN) {
		slot = zoxInputAction::GetJoystickCode(event->data1);
	}
	if (slot < 0) {
		return;
	}
	const char* command = m_pInfo->name;
	// Pressing a key toggles it: one already bound to the command is unbound, any other is bound
	// in addition to the keys the command has.
	if (zox::cActions->IsKeyBoundToAction(slot, command)) {
		if (zoxUIMenuManagerLocal::IsLastRequiredKey(slot, command)) {
			// Without it the menus could not be used to bind it again.
			zoxPlatform::Warn("zoxUIBindPromptMenuInstance::OnBind: %s keeps its last key %s\n", command,
				zoxInputAction::GetKeyName(slot) != nullptr ? zoxInputAction::GetKeyName(slot) : "");
		} else {
			zox::cActions->UnBindCommand(slot, command);
			zoxPlatform::Print("Unbound %s from %s\n",
				zoxInputAction::GetKeyName(slot) != nullptr ? zoxInputAction::GetKeyName(slot) : "", command);
		}
	} else {
		zox::cActions->BindCommand(slot, command);
		zoxPlatform::Print("Bound %s to %s\n",
			zoxInputAction::GetKeyName(slot) != nullptr ? zoxInputAction::GetKeyName(slot) : "", command);
	}
	// The key does not also act in the game this tick.
	zox::cActions->ZeroActions();
	if (zoxGame::cLocal != nullptr) {
		for (int32_t local = 0; local < MAX_LOCALPLAYERS; ++local) {
			zoxGame::cLocal->MenuWord(local) = 0;
		}
	}
	// Reached whether the key was bound, unbound or kept as the last one, so a single accepted
	// press ends the binding. The screen is not popped here.
	zoxUI::m_bDoBinding = false;
}

void zoxUIBindPromptMenuInstance::Tick() {
	const double open = Now() - m_startTime;
	if (!m_bArmedSaid && open >= ARM_SECONDS && zoxUI::m_bDoBinding && zoxPlatform::cApp != nullptr) {
		// With developer 1, for tests and scripts: the next key binds.
		m_bArmedSaid = true;
		zoxPlatform::cApp->DPrintf("Binding prompt armed for %s\n", m_name.c_str());
	}
	// Nobody pressed a usable key in time: the binding ends with nothing changed and the screen
	// closes itself.
	if (open >= TIMEOUT_SECONDS) {
		zoxUI::m_bDoBinding = false;
		zoxGame::cMenuManager->PopMenu();
	}
}

void zoxUIBindPromptMenuInstance::OnExit() {
	// Covers the ways out that pass neither OnBind nor the timeout, so the flag does not outlast
	// the prompt.
	zoxUI::m_bDoBinding = false;
}
