/*
 * Implements a setting whose text is the master value and whose typed reads are parses of that
 * text, with the last parse kept in a one-entry cache. Every set converges on SetNewStringValue,
 * which applies the network rules, hands the text to a virtual variable's set callback or to
 * Store, and runs the change callback last. One shared mutex covers the text pointer and the
 * cache, which even const reads write. Construction fills the fields and links the object into the
 * manager without taking that mutex.
 */
#include "core/zoxCvar.h"

#include "core/zoxCvarManager.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformThread.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Held in a function rather than a global so that no static constructor needs cThread: variables
// register without locking.
zoxPlatformThread::mutexHandle_t SharedMutex() {
	// Created on the first read, which happens during start-up on the main thread.
	static const zoxPlatformThread::mutexHandle_t mutex = zoxPlatform::cThread->AllocMutex();
	return mutex;
}

// Holds the shared mutex for a scope. The mutex has to be recursive, because a get callback run
// under it may read another variable and lock it again.
class cvarGuard_t {
public:
	cvarGuard_t() { zoxPlatform::cThread->LockMutex(SharedMutex(), false); }
	~cvarGuard_t() { zoxPlatform::cThread->UnlockMutex(SharedMutex()); }
	cvarGuard_t(const cvarGuard_t&) = delete;
	cvarGuard_t& operator=(const cvarGuard_t&) = delete;
};

// A float range bound as an integer bound: truncated toward zero, and held
// inside the integer range so the conversion is always defined.
int32_t TruncateToInt(float value) {
	// NaN fails both comparisons below and would reach the cast, where it is undefined.
	if (std::isnan(value)) {
		return 0;
	}
	if (value <= static_cast<float>(INT32_MIN)) {
		return INT32_MIN;
	}
	// INT32_MAX has no exact float: the constant rounds up to 2147483648.0, so >= also catches
	// that value, which the cast could not hold.
	if (value >= static_cast<float>(INT32_MAX)) {
		return INT32_MAX;
	}
	return static_cast<int32_t>(value);
}

// The bounds are truncated first: a range of 0.5 to 3.9 acts as 0 to 3, so 5 becomes 3.
int32_t ClampInt(int32_t value, float minimum, float maximum) {
	const int32_t low = TruncateToInt(minimum);
	const int32_t high = TruncateToInt(maximum);
	if (value < low) {
		value = low;
	}
	if (value > high) {
		value = high;
	}
	return value;
}

// NaN would pass both tests unchanged, so callers remove it first: ParseFloat never returns it and
// Set replaces it with 0.
float ClampFloat(float value, float minimum, float maximum) {
	if (value < minimum) {
		value = minimum;
	}
	if (value > maximum) {
		value = maximum;
	}
	return value;
}

void PrintRefusal(const char* fmt, const char* name) {
	zoxPlatform::Print(fmt, name);
}

}

// ---------------------------------------------------------------------------
// Registration

zoxCvar::zoxCvar(const char* name, uint32_t flags, const char* defaultValue, const char* description,
	changeCallback_t change) {
	Setup(name, defaultValue, description, flags, 0.0f, 0.0f, false, change, nullptr, nullptr);
}

zoxCvar::zoxCvar(const char* name, uint32_t flags, const char* defaultValue, float minimum, float maximum,
	const char* description, changeCallback_t change) {
	// The default text is not checked against the range; clamping starts with later sets.
	Setup(name, defaultValue, description, flags, minimum, maximum, true, change, nullptr, nullptr);
}

zoxCvar::zoxCvar(const char* name, uint32_t flags, getCallback_t get, setCallback_t set, const char* description) {
	Setup(name, "", description, flags | CVF_VIRTUAL, 0.0f, 0.0f, false, nullptr, get, set);
}

void zoxCvar::Setup(const char* name, const char* defaultValue, const char* description, uint32_t flags,
	float minimum, float maximum, bool clamp, changeCallback_t change, getCallback_t get, setCallback_t set) {
	zoxAssert(!(flags & CVF_VIRTUAL) || (get && set));
	m_pName = name ? name : "";
	m_pDescription = description;
	m_pDefault = defaultValue;
	m_dwFlags = flags;
	// The default text itself serves as the value until the first store, and m_bValueOwned keeps
	// it from being freed. Name, description and default are kept as pointers, so they must
	// outlive the variable.
	m_pValue = defaultValue;
	m_bValueOwned = false;
	m_fMin = minimum;
	m_fMax = maximum;
	// Decided once: the setters test m_bClamp alone, while the bounds stay readable through GetMin
	// and GetMax.
	m_bClamp = clamp && !(flags & CVF_NOCLAMP);
	m_dwHash = zoxStr::HashNoCase(m_pName);
	m_pfnChange = change;
	m_pfnGet = get;
	m_pfnSet = set;
	m_pNext = nullptr;
	m_pHashNext = nullptr;
	m_iCacheType = CACHE_NONE;
	m_cache.i = 0;
	// Comes last because the manager files the variable by m_dwHash if its table already exists.
	zox::cCvars->Register(this);
}

// ---------------------------------------------------------------------------
// Parsing

int32_t zoxCvar::ParseInt(const char* text) {
	if (!text) {
		return 0;
	}
	// Leading digits, as atoi reads them, but without its undefined overflow.
	const long long value = std::strtoll(text, nullptr, 10);
	// strtoll holds at the 64-bit limits, so longer numbers still land here: "3000000000" gives
	// 2147483647, while "12abc" gives 12.
	if (value < INT32_MIN) {
		return INT32_MIN;
	}
	if (value > INT32_MAX) {
		return INT32_MAX;
	}
	return static_cast<int32_t>(value);
}

uint32_t zoxCvar::ParseUint(const char* text) {
	if (!text) {
		return 0;
	}
	// strtoull skips leading white space and does not report a sign, so the sign is looked for
	// separately.
	const char* first = text;
	while (std::isspace(static_cast<unsigned char>(*first))) {
		++first;
	}
	const unsigned long long value = std::strtoull(text, nullptr, 10);
	// A negative number wraps as a 32-bit decimal parse does; a positive one too
	// large for 32 bits holds at the largest.
	if (*first != '-' && value > UINT32_MAX) {
		return UINT32_MAX;
	}
	// strtoull has already negated in 64 bits and the cast keeps the low 32: "-1" gives
	// 4294967295.
	return static_cast<uint32_t>(value);
}

float zoxCvar::ParseFloat(const char* text) {
	if (!text) {
		return 0.0f;
	}
	const float value = std::strtof(text, nullptr);
	// "nan" would pass every range test; it reads as unparsable text does.
	return std::isnan(value) ? 0.0f : value;
}

zoxCvar::cacheValue_u zoxCvar::Parse(cacheType_e type, const char* text) {
	cacheValue_u value;
	// Gives CACHE_NONE a defined result; the other kinds overwrite the member their reader uses.
	value.i = 0;
	switch (type) {
	case CACHE_BOOL:
		value.b = ParseBool(text);
		break;
	case CACHE_INT:
		value.i = ParseInt(text);
		break;
	case CACHE_UINT:
		value.u = ParseUint(text);
		break;
	case CACHE_FLOAT:
		value.f = ParseFloat(text);
		break;
	case CACHE_NONE:
		break;
	}
	return value;
}

// The answer is either buffer or text itself, so both must stay alive until the caller has stored
// it. The longest finite float takes 47 characters (sign, 39 digits, point, six decimals) and fits
// the buffer.
const char* zoxCvar::ConvertText(const char* text, char* buffer) const {
	if (!text) {
		text = "";
	}
	if (m_dwFlags & CVF_BOOL) {
		// Only numbers count: "5" becomes 1, while "-3" and "true" become 0.
		int32_t value = ParseInt(text) > 0 ? 1 : 0;
		if (m_bClamp) {
			value = ClampInt(value, m_fMin, m_fMax);
		}
		zoxStr::SNPrintf(buffer, CONVERT_BUFFER_SIZE, "%i", value);
		return buffer;
	}
	if (m_dwFlags & CVF_FLOAT) {
		float value = ParseFloat(text);
		if (m_bClamp) {
			value = ClampFloat(value, m_fMin, m_fMax);
		}
		zoxStr::SNPrintf(buffer, CONVERT_BUFFER_SIZE, "%f", static_cast<double>(value));
		return buffer;
	}
	if (m_dwFlags & CVF_INT) {
		int32_t value = ParseInt(text);
		if (m_bClamp) {
			value = ClampInt(value, m_fMin, m_fMax);
		}
		zoxStr::SNPrintf(buffer, CONVERT_BUFFER_SIZE, "%i", value);
		return buffer;
	}
	return text;
}

// ---------------------------------------------------------------------------
// Reading

void zoxCvar::LockShared() {
	zoxPlatform::cThread->LockMutex(SharedMutex(), false);
}

void zoxCvar::UnlockShared() {
	zoxPlatform::cThread->UnlockMutex(SharedMutex());
}

const char* zoxCvar::StoredText() const {
	if (m_pValue) {
		return m_pValue;
	}
	return m_pDefault ? m_pDefault : "";
}

zoxCvar::cacheValue_u zoxCvar::Read(cacheType_e type) const {
	// Never cached, because the owner can change the value without a store here.
	if (m_dwFlags & CVF_VIRTUAL) {
		const char* text = m_pfnGet ? m_pfnGet(*this) : nullptr;
		return Parse(type, text ? text : "");
	}
	// m_iCacheType names the union member that m_cache holds, so the two change together under the
	// mutex. With "2.5" stored, GetInt caches 2 and a following GetFloat parses again for 2.5.
	if (m_iCacheType != type) {
		m_cache = Parse(type, StoredText());
		m_iCacheType = type;
	}
	return m_cache;
}

bool zoxCvar::GetBool() const {
	cvarGuard_t guard;
	return Read(CACHE_BOOL).b;
}

int32_t zoxCvar::GetInt() const {
	cvarGuard_t guard;
	return Read(CACHE_INT).i;
}

uint32_t zoxCvar::GetUint() const {
	cvarGuard_t guard;
	return Read(CACHE_UINT).u;
}

float zoxCvar::GetFloat() const {
	cvarGuard_t guard;
	return Read(CACHE_FLOAT).f;
}

int32_t zoxCvar::GetPositiveInt() const {
	const int32_t value = GetInt();
	if (value > 0) {
		return value;
	}
	// A stored "0" with the default "60" yields 60; with the default "0" it yields 1. The default
	// is read without the mutex because only Setup writes it.
	const int32_t fallback = ParseInt(m_pDefault);
	return fallback > 0 ? fallback : 1;
}

float zoxCvar::GetPositiveFloat() const {
	const float value = GetFloat();
	// Infinity is above 0 but useless as a rate or size, so it falls back as well.
	if (value > 0.0f && std::isfinite(value)) {
		return value;
	}
	const float fallback = ParseFloat(m_pDefault);
	return fallback > 0.0f && std::isfinite(fallback) ? fallback : 1.0f;
}

const char* zoxCvar::GetValue() const {
	if (m_dwFlags & CVF_VIRTUAL) {
		const char* text = m_pfnGet ? m_pfnGet(*this) : nullptr;
		return text ? text : "";
	}
	// The guard covers fetching the pointer, not the caller's use of the text behind it.
	cvarGuard_t guard;
	return StoredText();
}

zoxStr zoxCvar::GetString() const {
	// The returned string is built before the guard is destroyed, so the copy finishes while no
	// store can free the text.
	cvarGuard_t guard;
	if (m_dwFlags & CVF_VIRTUAL) {
		const char* text = m_pfnGet ? m_pfnGet(*this) : nullptr;
		return zoxStr(text ? text : "");
	}
	return zoxStr(StoredText());
}

bool zoxCvar::HoldsDefault() const {
	const zoxStr value = GetString();
	const char* text = value.c_str();
	if (m_dwFlags & (CVF_BOOL | CVF_INT)) {
		return ParseInt(text) == ParseInt(m_pDefault);
	}
	if (m_dwFlags & CVF_FLOAT) {
		return ParseFloat(text) == ParseFloat(m_pDefault);
	}
	return std::strcmp(text, m_pDefault) == 0;
}

void zoxCvar::SayNoEffectOnce(bool& said, const char* why) const {
	// said stays false while the default is held, so a later change is still reported.
	if (said || HoldsDefault()) {
		return;
	}
	said = true;
	zoxPlatform::Print("%s has no effect: %s\n", m_pName, why);
}

// ---------------------------------------------------------------------------
// Setting

void zoxCvar::Set(const char* text, bool fromServer) {
	// Text from the server is outside data: it gets the same conversion and
	// range as a set by name before it is stored.
	char converted[CONVERT_BUFFER_SIZE];
	// A local set passes its text on as given, even outside the range; the manager's set by name
	// converts before it gets to SetNewStringValue.
	SetNewStringValue(fromServer ? ConvertText(text, converted) : text, false, fromServer);
}

void zoxCvar::Set(float value, bool fromServer) {
	if (std::isnan(value)) {
		value = 0.0f;
	}
	if (m_bClamp) {
		value = ClampFloat(value, m_fMin, m_fMax);
	}
	char text[CONVERT_BUFFER_SIZE];
	// "%f" keeps six decimals, so 0.0000001 is stored as "0.000000".
	zoxStr::SNPrintf(text, sizeof(text), "%f", static_cast<double>(value));
	SetNewStringValue(text, false, fromServer);
}

void zoxCvar::Set(int32_t value, bool fromServer) {
	if (m_bClamp) {
		value = ClampInt(value, m_fMin, m_fMax);
	}
	char text[CONVERT_BUFFER_SIZE];
	zoxStr::SNPrintf(text, sizeof(text), "%i", value);
	SetNewStringValue(text, false, fromServer);
}

// A forced value still goes through the network checks in SetNewStringValue and can be refused
// there.
void zoxCvar::Force(const char* text) {
	SetNewStringValue(text, true, false);
}

void zoxCvar::Force(float value) {
	char text[CONVERT_BUFFER_SIZE];
	zoxStr::SNPrintf(text, sizeof(text), "%f", static_cast<double>(value));
	SetNewStringValue(text, true, false);
}

void zoxCvar::Force(int32_t value) {
	char text[CONVERT_BUFFER_SIZE];
	zoxStr::SNPrintf(text, sizeof(text), "%i", value);
	SetNewStringValue(text, true, false);
}

namespace {
// Constant-initialised, so a store from any static constructor reads it.
constinit std::atomic<const zoxCvar::networkQuery_s*> s_networkQuery{nullptr};
}

const zoxCvar::networkQuery_s* zoxCvar::SetNetworkQuery(const networkQuery_s* query) {
	// Answering the previous query lets a caller put it back later. The release half pairs with
	// the acquire loads, so a thread that sees the pointer also sees the functions filled in
	// behind it.
	return s_networkQuery.exchange(query, std::memory_order_acq_rel);
}

const zoxCvar::networkQuery_s* zoxCvar::NetworkQuery() {
	return s_networkQuery.load(std::memory_order_acquire);
}

void zoxCvar::SetNewStringValue(const char* text, bool noCallback, bool fromServer) {
	if (!text) {
		text = "";
	}
	// Loaded once, so every check below asks the same query.
	const networkQuery_s* const net = s_networkQuery.load(std::memory_order_acquire);
	if ((m_dwFlags & CVF_NETLOCKED) && net && net->isNetgame()) {
		PrintRefusal("Cannot change cvar %s, locked in network games", m_pName);
		return;
	}
	if ((m_dwFlags & CVF_SERVER) && !fromServer) {
		// With no query installed the store simply goes ahead and nothing is forwarded.
		if (net && !net->localSim()) {
			PrintRefusal("Cannot change cvar %s, locked by server", m_pName);
			return;
		}
		if (net) {
			net->updateCvar(m_pName, text);
		}
	}
	// noCallback makes no difference here: the set callback is the store itself, and no change
	// callback follows.
	if (m_dwFlags & CVF_VIRTUAL) {
		const setCallback_t setValue = m_pfnSet;
		zoxAssert(setValue != nullptr);
		if (setValue) {
			setValue(*this, text);
		}
		return;
	}
	Store(text);
	// Runs after Store has released the mutex and refreshed the cache, so the callback reads the
	// new value and may set other variables.
	if (!noCallback && m_pfnChange) {
		m_pfnChange(*this);
	}
}

void zoxCvar::Store(const char* text) {
	// The copy is made before the old text goes: text may be the old text.
	const size_t length = std::strlen(text);
	char* copy = static_cast<char*>(zoxTaggedMemory::Malloc(length + 1, hb_static, __FILE__, __LINE__));
	std::memcpy(copy, text, length + 1);

	const char* released = nullptr;
	{
		cvarGuard_t guard;
		// On the first store the value is still the default text, which is not owned, so nothing
		// is released.
		if (m_bValueOwned) {
			released = m_pValue;
		}
		m_pValue = copy;
		m_bValueOwned = true;
		// Readers keep finding their type cached, now with the new value.
		const cacheType_e cached = static_cast<cacheType_e>(m_iCacheType);
		// Read trusts a matching kind, so without this reset it would hand back the parse of the
		// old text.
		m_iCacheType = CACHE_NONE;
		if (cached != CACHE_NONE) {
			Read(cached);
		}
	}
	// Returned outside the lock: the heaps have their own.
	if (released) {
		zoxTaggedMemory::Free(const_cast<char*>(released), __FILE__, __LINE__);
	}
}

void zoxCvar::FreeStringValue() {
	if (m_dwFlags & CVF_VIRTUAL) {
		return;
	}
	const char* released = nullptr;
	{
		cvarGuard_t guard;
		if (m_bValueOwned) {
			released = m_pValue;
		}
		// The variable reads its default again rather than nothing at all.
		m_pValue = m_pDefault;
		m_bValueOwned = false;
		m_iCacheType = CACHE_NONE;
	}
	// By now no read under the mutex can reach the old text, but a pointer obtained earlier from
	// GetValue is no longer valid.
	if (released) {
		zoxTaggedMemory::Free(const_cast<char*>(released), __FILE__, __LINE__);
	}
}
