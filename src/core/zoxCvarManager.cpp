/*
 * Keeps every console variable in a singly linked list in registration order, and finds them by
 * name through a hash table built at the first lookup. Sets by name, from code, the seta command
 * or -setvar, convert the text by the variable's own rules and then use its common store; "+"
 * arguments skip the conversion. The list drives listing, completion, configuration output and
 * resets. Shutdown releases the value texts and the table, after which lookups walk the list.
 */
#include "core/zoxCvarManager.h"

#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"

#include <cstring>

namespace {

// Constant-initialised, so variables in other source files can register from their constructors in
// whatever order those run.
constinit zoxCvarManager g_cCvars;

// A configuration line is read back by the command executor: a double quote
// inside the value would end the quoted value early and leave a quote open
// (abandoning the rest of the file), and a line break would end the command.
// Neither can be typed back in anyway, so they are left out.
zoxStr ConfigValue(const zoxCvar& variable) {
	const zoxStr value = variable.GetString();
	zoxStr written;
	for (int32_t i = 0; i < value.Length(); ++i) {
		const char c = value[i];
		if (c != '"' && c != '\n') {
			written += c;
		}
	}
	return written;
}

// Virtual variables qualify too; their text then comes from the get callback through GetString.
bool Written(const zoxCvar& variable) {
	return (variable.GetFlags() & CVF_CONFIG) && !(variable.GetFlags() & CVF_HIDDEN);
}

void ListVars() {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (!app) {
		return;
	}
	app->CPrintf(zoxColor::green, "Available cvars:\n");
	for (zoxCvar* variable = zox::cCvars->First(); variable; variable = variable->GetNext()) {
		if (!(variable->GetFlags() & CVF_HIDDEN)) {
			app->CPrintf(zoxColor::cyan, "%s\n", variable->GetName());
		}
	}
}

void Seta() {
	// The command name counts as an argument, so "seta name value" makes three and a bare "seta"
	// stops here.
	if (zox::cCommands->GetArgc() < 2) {
		return;
	}
	// Argument 2 reads "" when the value is missing.
	zox::cCvars->Set(zox::cCommands->GetArgv(1), zox::cCommands->GetArgv(2));
}

zoxCommandItem listvars("listvars", &ListVars);
zoxCommandItem seta("seta", &Seta);

}

zoxCvarManager* const zox::cCvars = &g_cCvars;

// ---------------------------------------------------------------------------
// Registration and lookup

void zoxCvarManager::Register(zoxCvar* variable) {
	// The manager links the object but does not own it, unless CVF_ALLOCATED is set. Appending at
	// the tail keeps listings and configuration output in registration order.
	if (!variable) {
		return;
	}
	variable->m_pNext = nullptr;
	variable->m_pHashNext = nullptr;
	if (m_pLast) {
		m_pLast->m_pNext = variable;
	} else {
		m_pFirst = variable;
	}
	m_pLast = variable;
	++m_iCount;
	// Variables come from static constructors, before the table exists; one
	// created later is still found.
	if (m_ppBuckets) {
		// The divisor is the bucket count fixed when the table was built, not m_iCount, which has
		// just grown. The new entry goes to the head of its chain.
		zoxCvar** bucket = &m_ppBuckets[variable->m_dwHash % static_cast<uint32_t>(m_iBucketCount)];
		variable->m_pHashNext = *bucket;
		*bucket = variable;
	}
}

void zoxCvarManager::BuildHashTable() {
	// Get calls this under the shared mutex, so a thread that waited while another built the table
	// finds it here and leaves. The count test also prevents a modulo by zero below, and the
	// shutdown test stops a late lookup from allocating again.
	if (__atomic_load_n(&m_ppBuckets, __ATOMIC_ACQUIRE) || m_iCount <= 0 || m_bShutDown) {
		return;
	}
	// One bucket for each variable registered so far, which keeps chains short; 300 variables get
	// 300 buckets.
	const int32_t count = m_iCount;
	zoxCvar** buckets = static_cast<zoxCvar**>(
		zoxTaggedMemory::Calloc(sizeof(zoxCvar*) * static_cast<size_t>(count), hb_static, __FILE__, __LINE__));
	for (zoxCvar* variable = m_pFirst; variable; variable = variable->m_pNext) {
		zoxCvar** bucket = &buckets[variable->m_dwHash % static_cast<uint32_t>(count)];
		variable->m_pHashNext = *bucket;
		*bucket = variable;
	}
	// Must precede the release store: a thread that sees the table without locking then also sees
	// the count it divides by.
	m_iBucketCount = count;
	__atomic_store_n(&m_ppBuckets, buckets, __ATOMIC_RELEASE);
}

zoxCvar* zoxCvarManager::Get(const char* name) {
	if (!name) {
		return nullptr;
	}
	if (m_bShutDown) {
		for (zoxCvar* variable = m_pFirst; variable; variable = variable->m_pNext) {
			if (!zoxStr::Compare(variable->m_pName, name)) {
				return variable;
			}
		}
		return nullptr;
	}
	// Once the table is published, lookups take no lock. Only those that find none yet go through
	// the mutex to build it.
	zoxCvar** buckets = __atomic_load_n(&m_ppBuckets, __ATOMIC_ACQUIRE);
	if (!buckets) {
		zoxCvar::LockShared();
		BuildHashTable();
		zoxCvar::UnlockShared();
		buckets = __atomic_load_n(&m_ppBuckets, __ATOMIC_ACQUIRE);
		// Still null when no variable has been registered.
		if (!buckets) {
			return nullptr;
		}
	}
	const uint32_t hash = zoxStr::HashNoCase(name);
	for (zoxCvar* variable = buckets[hash % static_cast<uint32_t>(m_iBucketCount)]; variable;
		 variable = variable->m_pHashNext) {
		if (!zoxStr::Compare(variable->m_pName, name)) {
			return variable;
		}
	}
	return nullptr;
}

void zoxCvarManager::Unlink(zoxCvar* variable) {
	// The list has no back links, so the predecessor is tracked on the way; it becomes the new
	// tail if the last entry goes.
	zoxCvar* previous = nullptr;
	for (zoxCvar* current = m_pFirst; current; previous = current, current = current->m_pNext) {
		if (current != variable) {
			continue;
		}
		if (previous) {
			previous->m_pNext = current->m_pNext;
		} else {
			m_pFirst = current->m_pNext;
		}
		if (m_pLast == current) {
			m_pLast = previous;
		}
		--m_iCount;
		break;
	}
	if (m_ppBuckets) {
		// link points at the pointer that leads to the entry, so the head of a chain and a later
		// entry are removed by the same assignment.
		zoxCvar** link = &m_ppBuckets[variable->m_dwHash % static_cast<uint32_t>(m_iBucketCount)];
		while (*link && *link != variable) {
			link = &(*link)->m_pHashNext;
		}
		if (*link) {
			*link = variable->m_pHashNext;
		}
	}
	variable->m_pNext = nullptr;
	variable->m_pHashNext = nullptr;
}

// ---------------------------------------------------------------------------
// Setting by name

void zoxCvarManager::Set(const char* name, const char* text) {
	zoxCvar* variable = Get(name);
	if (!variable) {
		zoxPlatform::Warn("Cvar_Set: variable %s not found\n", name ? name : "");
		return;
	}
	char converted[zoxCvar::CONVERT_BUFFER_SIZE];
	// The converted text may point into the local buffer, which is enough because Store makes its
	// own copy. For an integer variable with the range 0 to 10, "25" is stored as "10".
	variable->SetNewStringValue(variable->ConvertText(text, converted), false, false);
}

void zoxCvarManager::Set(const char* name, float value) {
	char text[zoxCvar::CONVERT_BUFFER_SIZE];
	// The text is converted again to the variable's type: 2.7 becomes "2.700000", and an integer
	// variable then stores "2".
	zoxStr::SNPrintf(text, sizeof(text), "%f", static_cast<double>(value));
	Set(name, text);
}

void zoxCvarManager::Set(const char* name, int32_t value) {
	char text[zoxCvar::CONVERT_BUFFER_SIZE];
	zoxStr::SNPrintf(text, sizeof(text), "%i", value);
	Set(name, text);
}

// ---------------------------------------------------------------------------
// Console completion and configuration

void zoxCvarManager::AutoComplete(const char* partial, zoxArray<zoxStr>& names) {
	if (!partial) {
		return;
	}
	zoxStr lowered(partial);
	lowered.ToLower();
	if (lowered.IsEmpty()) {
		return;
	}
	// A byte comparison with the lower-cased partial: names with capitals are
	// found only by partials that stop before the first capital.
	const size_t length = static_cast<size_t>(lowered.Length());
	bool matched = false;
	for (zoxCvar* variable = m_pFirst; variable; variable = variable->m_pNext) {
		if ((variable->m_dwFlags & CVF_HIDDEN) || std::strncmp(variable->m_pName, lowered.c_str(), length) != 0) {
			continue;
		}
		// Matches are collected even when there is no application to print to. They are added to
		// names, whose earlier entries stay.
		if (zoxPlatform::cApp) {
			if (!matched) {
				zoxPlatform::cApp->CPrintf(zoxColor::cyan, "\nCvars:");
			}
			zoxPlatform::cApp->CPrintf(zoxColor::green, "%s - %s\n", variable->m_pName,
				variable->m_pDescription ? variable->m_pDescription : "");
		}
		matched = true;
		names.Add(zoxStr(variable->m_pName));
	}
}

void zoxCvarManager::WriteToFile(zoxFileHandle* file) {
	if (!file) {
		return;
	}
	for (zoxCvar* variable = m_pFirst; variable; variable = variable->m_pNext) {
		if (Written(*variable)) {
			// The temporary from ConfigValue lives until the end of the statement, so its c_str()
			// is valid throughout the call.
			file->Printf("seta %s \"%s\"\r\n", variable->m_pName, ConfigValue(*variable).c_str());
		}
	}
}

void zoxCvarManager::WriteToString(zoxStr& text) {
	// Built by appending: the shared Format buffers belong to whoever else is formatting.
	for (zoxCvar* variable = m_pFirst; variable; variable = variable->m_pNext) {
		// Appends to what text already holds, with "\n" endings where WriteToFile uses "\r\n".
		if (Written(*variable)) {
			text += "seta ";
			text += variable->m_pName;
			text += " \"";
			text += ConfigValue(*variable);
			text += "\"\n";
		}
	}
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

void zoxCvarManager::Init() {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (!app) {
		return;
	}
	const int32_t first = app->CheckParam("-setvar");
	// In "game -setvar a 1 b 2", first is 1, so the pairs start at 2 and 4. A negative number
	// begins with "-" and so ends the list instead of being set.
	if (first > 0 && app->m_ppArgv) {
		// Pairs up to the first argument that begins with "-", or a name without a value.
		for (int32_t i = first + 1; i + 1 < app->m_iArgc; i += 2) {
			const char* name = app->m_ppArgv[i];
			const char* value = app->m_ppArgv[i + 1];
			if (!name || !value || name[0] == '-' || value[0] == '-') {
				break;
			}
			Set(name, value);
		}
	}
	app->Printf("Cvar System Initialized\n");
}

void zoxCvarManager::InitParams() {
	zoxPlatformApp* app = zoxPlatform::cApp;
	if (!app || !app->m_ppArgv) {
		return;
	}
	// Searches the arguments once for each variable, so values are applied in registration order,
	// not command line order, and a "+" name that matches no variable is ignored. The value may
	// begin with "-", unlike after -setvar.
	for (zoxCvar* variable = m_pFirst; variable; variable = variable->m_pNext) {
		if (variable->m_dwFlags & CVF_HIDDEN) {
			continue;
		}
		zoxStr argument("+");
		argument += variable->m_pName;
		const int32_t index = app->CheckParam(argument.c_str());
		if (index > 0 && index + 1 < app->m_iArgc && app->m_ppArgv[index + 1]) {
			// As given: no conversion, no range. Readers that divide use
			// GetPositiveInt or GetPositiveFloat.
			variable->SetNewStringValue(app->m_ppArgv[index + 1], false, false);
		}
	}
}

void zoxCvarManager::Shutdown() {
	zoxPlatform::Print("Shutting down cvar system\n");
	zoxCvar* variable = m_pFirst;
	while (variable) {
		// Read ahead because Unlink clears m_pNext and delete destroys the object.
		zoxCvar* next = variable->m_pNext;
		// Has to come before the delete, since the destructor does not free the value text. Static
		// variables stay in the list and read their defaults from here on.
		variable->FreeStringValue();
		if (variable->m_dwFlags & CVF_ALLOCATED) {
			Unlink(variable);
			delete variable;
		}
		variable = next;
	}
	// Lookups after this walk the list instead of a table in a purged heap.
	zoxCvar::LockShared();
	// Taken out under the mutex and freed after it is released, as Store does with old text. The
	// table had to last until now because Unlink edits its chains.
	zoxCvar** buckets = m_ppBuckets;
	__atomic_store_n(&m_ppBuckets, static_cast<zoxCvar**>(nullptr), __ATOMIC_RELEASE);
	m_iBucketCount = 0;
	m_bShutDown = true;
	zoxCvar::UnlockShared();
	if (buckets) {
		zoxTaggedMemory::Free(buckets, __FILE__, __LINE__);
	}
}

void zoxCvarManager::ResetToDefaults() {
	for (zoxCvar* variable = m_pFirst; variable; variable = variable->m_pNext) {
		// Hidden variables with CVF_CONFIG are reset too, although they are not written out. Going
		// through the common store runs change callbacks, and lets the network rules refuse a
		// reset.
		if ((variable->m_dwFlags & CVF_CONFIG) && !(variable->m_dwFlags & CVF_VIRTUAL) && variable->m_pDefault) {
			variable->SetNewStringValue(variable->m_pDefault, false, false);
		}
	}
}
