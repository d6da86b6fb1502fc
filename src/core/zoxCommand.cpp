/*
 * Splits console text into commands and runs them, and keeps the linked list in which commands are
 * looked up. Execute fills the argument slots character by character; at a separator or the end of
 * the text EndCommand offers them to Run, then to the console variables, and empties them. Static
 * items join the list through Setup without a name check, run-time ones through Add after one; the
 * earliest match wins. The argument count, slots and owner are shared with the running handler and
 * any nested Execute, and no lock guards them.
 */
#include "core/zoxCommand.h"

#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxArray.h"
#include "framework/zoxAssert.h"
#include "framework/zoxStr.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constinit zoxCommand g_cCommands;
std::atomic<zoxCommand::actionQuery_t> s_actionQuery{nullptr};

void ListCommands() {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (!app) {
		return;
	}
	app->CPrintf(zoxColor::green, "Available commands:\n");
	int32_t count = 0;
	for (zoxCommandItem* item = zox::cCommands->GetFunctions(); item; item = item->m_pNext) {
		app->CPrintf(zoxColor::cyan, "%s\n", item->m_pName);
		++count;
	}
	app->CPrintf(zoxColor::green, "%i commands\n", count);
}

zoxCommandItem listcmds("listcmds", &ListCommands);

}

// The address is a constant, so the pointer is already set when static constructors such as that
// of listcmds register through it.
zoxCommand* const zox::cCommands = &g_cCommands;

// ---------------------------------------------------------------------------
// Items

zoxCommandItem::zoxCommandItem(const char* name, handler_t handler) {
	Setup(name, handler);
}

// Call this once per item. Linking an item again resets its m_pNext, which cuts off the items
// behind it, or makes the last item point to itself so that walks never end.
void zoxCommandItem::Setup(const char* name, handler_t handler) {
	m_pName = name ? name : "";
	m_pNext = nullptr;
	m_pfnHandler = handler;
	m_bAllocated = false;
	zox::cCommands->RegisterCommand(this);
}

// ---------------------------------------------------------------------------
// Registry

zoxCommand::~zoxCommand() {
	zoxCommandItem* item = m_pFirst;
	while (item) {
		// Read before the delete, which would take the link with it.
		zoxCommandItem* next = item->m_pNext;
		if (item->m_bAllocated) {
			delete item;
		}
		item = next;
	}
	m_pFirst = nullptr;
	m_pLast = nullptr;
}

zoxCommand::actionQuery_t zoxCommand::ActionQuery() {
	return s_actionQuery.load();
}

void zoxCommand::SetActionQuery(actionQuery_t query) {
	s_actionQuery.store(query);
}

void zoxCommand::RegisterCommand(zoxCommandItem* item) {
	zoxAssert(item != nullptr);
	if (!item) {
		return;
	}
	item->m_pNext = nullptr;
	if (m_pLast) {
		m_pLast->m_pNext = item;
	} else {
		m_pFirst = item;
	}
	// Appending at the tail keeps registration order, so Run reaches the older of two items with
	// equal names.
	m_pLast = item;
}

bool zoxCommand::Verify(const char* name) {
	zoxAssert(name != nullptr);
	if (!name) {
		return false;
	}
	// EndCommand tries commands before variables, so a command of the same name would hide the
	// variable from the console.
	if (zox::cCvars->Get(name)) {
		zoxPlatform::Warn("Cmd_AddCommand: %s already defined as a var\n", name);
		return false;
	}
	// Exact spelling only: a name differing in capitals is accepted, though
	// Execute always reaches the earlier item.
	for (zoxCommandItem* item = m_pFirst; item; item = item->m_pNext) {
		if (!zoxStr::CompareCase(item->m_pName, name)) {
			zoxPlatform::Warn("Cmd_AddCommand: %s already defined\n", name);
			return false;
		}
	}
	return true;
}

bool zoxCommand::Add(const char* name, handler_t handler) {
	if (!Verify(name)) {
		return false;
	}
	// Loaded once, so the pointer tested is the pointer called even if SetActionQuery changes it
	// in between.
	const actionQuery_t actionExists = s_actionQuery.load();
	if (actionExists && actionExists(name)) {
		zoxPlatform::Warn("%s is already added as an action\n", name);
		return false;
	}
	zoxCommandItem* item = new zoxCommandItem();
	// Only the pointer is kept, so the name's storage must outlive the registry.
	item->m_pName = name;
	item->m_pNext = nullptr;
	item->m_pfnHandler = handler;
	item->m_bAllocated = true;
	RegisterCommand(item);
	return true;
}

bool zoxCommand::AutoComplete(const char* partial, zoxArray<zoxStr>& names) {
	if (!partial || !*partial) {
		return false;
	}
	const size_t length = std::strlen(partial);
	bool matched = false;
	for (zoxCommandItem* item = m_pFirst; item; item = item->m_pNext) {
		if (std::strncmp(item->m_pName, partial, length) != 0) {
			continue;
		}
		if (zoxPlatform::cApp) {
			if (!matched) {
				zoxPlatform::cApp->CPrintf(zoxColor::cyan, "\nCommands:\n");
			}
			zoxPlatform::cApp->CPrintf(zoxColor::green, "%s\n", item->m_pName);
		}
		matched = true;
		// Matches are appended and names is not emptied first; they are collected even when there
		// is no app to print them.
		names.Add(zoxStr(item->m_pName));
	}
	return matched;
}

// ---------------------------------------------------------------------------
// Arguments

const char* zoxCommand::GetArgv(int32_t index) const {
	if (index < 0 || index >= MAX_ARGS) {
		return "";
	}
	return m_argv[index];
}

void zoxCommand::ClearArgv() {
	// The count stays as it was: GetArgc still answers the old number while the slots read "".
	std::memset(m_argv, 0, sizeof(m_argv));
}

bool zoxCommand::Run() {
	if (m_iArgc <= 0) {
		return false;
	}
	for (zoxCommandItem* item = m_pFirst; item; item = item->m_pNext) {
		if (!zoxStr::Compare(item->m_pName, m_argv[0])) {
			// An item without a handler still counts as found, which keeps EndCommand from trying
			// a variable or reporting the name.
			if (item->m_pfnHandler) {
				item->m_pfnHandler();
			}
			return true;
		}
	}
	return false;
}

// ---------------------------------------------------------------------------
// Execution

void zoxCommand::EndCommand() {
	if (m_iArgc > 0) {
		// A handler that executes further text overwrites the owner; the rest of
		// this text still belongs to the player who issued it.
		const int32_t owner = m_iOwner;
		// When Run answers false no handler has run, so the slots still hold this command for the
		// variable lookup.
		if (!Run()) {
			zoxCvar* variable = zox::cCvars->Get(m_argv[0]);
			if (variable) {
				if (m_iArgc == 1) {
					if (zoxPlatform::cApp) {
						const zoxStr value = variable->GetString();
						const char* defaultValue = variable->GetDefault();
						const char* description = variable->GetDescription();
						zoxPlatform::cApp->Printf("%s: %s (%s) - %s\n", variable->GetName(), value.c_str(),
							defaultValue ? defaultValue : "", description ? description : "");
					}
				} else {
					// Further arguments are ignored: "name 1 2" sets "1".
					zox::cCvars->Set(m_argv[0], m_argv[1]);
				}
			} else if (m_argv[0][0] != '\0') {
				zoxPlatform::Warn("Unknown command: %s\n", m_argv[0]);
			}
		}
		m_iOwner = owner;
	}
	EndCommandWithoutRunning();
}

void zoxCommand::Execute(const char* text, int32_t owner, int32_t length) {
	// A handler may hand one of its own arguments over as the text; the slots
	// are cleared and rewritten below, so such a text is read from a copy.
	char argumentCopy[ARG_SIZE];
	// Compared as integers, since ordering pointers into unrelated objects has no defined result.
	const uintptr_t slots = reinterpret_cast<uintptr_t>(&m_argv[0][0]);
	const uintptr_t address = reinterpret_cast<uintptr_t>(text);
	if (text && address >= slots && address < slots + sizeof(m_argv)) {
		const size_t room = sizeof(argumentCopy) - 1;
		size_t copied = 0;
		while (copied < room && address + copied < slots + sizeof(m_argv) && text[copied] != '\0') {
			argumentCopy[copied] = text[copied];
			++copied;
		}
		argumentCopy[copied] = '\0';
		text = argumentCopy;
	}

	// Whatever a calling handler left in the slots is forgotten.
	EndCommandWithoutRunning();
	m_iOwner = owner;
	if (!text) {
		return;
	}
	if (length == 0) {
		const size_t textLength = std::strlen(text);
		// A text too long for the 32-bit index becomes -1 and runs nothing.
		length = textLength > static_cast<size_t>(INT32_MAX) ? -1 : static_cast<int32_t>(textLength);
	}
	if (length < 0) {
		return;
	}

	bool argumentOpen = false;
	bool quoteOpen = false;
	// The 65th and later arguments of a command are read and dropped.
	bool droppingArgument = false;
	int32_t storedChars = 0;
	int32_t argumentLength = 0;

	for (int32_t i = 0;; ++i) {
		// The end is handled inside the loop because the last command needs no separator after it;
		// a terminator ends the text even when length reaches further.
		if (i >= length || text[i] == '\0') {
			if (quoteOpen) {
				zoxPlatform::Warn("Command contains incomplete quote\n");
				EndCommandWithoutRunning();
				return;
			}
			EndCommand();
			return;
		}
		const signed char c = static_cast<signed char>(text[i]);
		if (quoteOpen) {
			if (c == '\n') {
				// A broken line costs that line only: a configuration file's
				// later lines still run.
				zoxPlatform::Warn("Command contains incomplete quote\n");
				EndCommandWithoutRunning();
				quoteOpen = false;
				argumentOpen = false;
				droppingArgument = false;
				storedChars = 0;
				continue;
			}
			if (c == '"') {
				// The argument stays open, so ab"c d"e is the single argument "abc de". An empty
				// pair opens none: name "" has a count of 1 and prints the variable.
				quoteOpen = false;
				continue;
			}
			if (c < 32) {
				continue;
			}
		} else {
			if (c == '\n' || c == ';') {
				EndCommand();
				argumentOpen = false;
				droppingArgument = false;
				storedChars = 0;
				continue;
			}
			if (c == ' ') {
				argumentOpen = false;
				continue;
			}
			if (c == '"') {
				quoteOpen = true;
				continue;
			}
			// Control bytes, and every byte from 128 up, read as negative.
			if (c < 32) {
				// A tab is dropped without separating anything: "map", a tab and "alpha" read as
				// "mapalpha".
				continue;
			}
		}

		if (!argumentOpen) {
			argumentOpen = true;
			argumentLength = 0;
			// Decided as the argument opens; the count stays at 64, and dropped characters do not
			// use up the stored-character limit.
			droppingArgument = m_iArgc >= MAX_ARGS;
			if (!droppingArgument) {
				++m_iArgc;
			}
		}
		if (droppingArgument) {
			continue;
		}
		// This limit over all arguments also bounds each slot: at most 1023 characters and a
		// terminator fit the 1024 bytes, so the writes below need no check of their own.
		if (storedChars >= MAX_COMMAND_CHARS) {
			zoxPlatform::Warn("Command string is too long (%i limit)\n", MAX_COMMAND_CHARS + 1);
			EndCommandWithoutRunning();
			// The rest of the line goes with it; the next line starts afresh.
			while (i < length && text[i] != '\0' && text[i] != '\n') {
				++i;
			}
			if (i >= length || text[i] == '\0') {
				return;
			}
			// i rests on the line break here, and the loop's increment steps over it.
			quoteOpen = false;
			argumentOpen = false;
			droppingArgument = false;
			storedChars = 0;
			continue;
		}
		char* argument = m_argv[m_iArgc - 1];
		argument[argumentLength++] = static_cast<char>(c);
		argument[argumentLength] = '\0';
		++storedChars;
	}
}

void zoxCommand::EndCommandWithoutRunning() {
	// Slots past the count always start with a terminator, so only the used
	// ones need clearing.
	for (int32_t i = 0; i < m_iArgc && i < MAX_ARGS; ++i) {
		m_argv[i][0] = '\0';
	}
	m_iArgc = 0;
}
