#include "platform/zoxPlatformApp.h"

#include "math/zoxColor.h"
#include "platform/zoxPlatformConsole.h"

#include <cstdlib>
#include <ctime>
#include <mutex>
#include <strings.h>
#include <thread>

namespace {
// The print family shares one buffer; the lock keeps texts of different
// threads apart. It is recursive because the console a text is handed to may
// itself report something.
std::recursive_mutex s_printLock;
char s_printBuffer[zoxPlatformApp::PRINT_BUFFER_SIZE];
// Depth of print calls on this thread: a nested print (from inside the
// console) formats into its own storage instead of the shared buffer that the
// outer print is still handing over.
thread_local int t_printDepth = 0;

// Error and MessageYesNo share the second buffer.
std::recursive_mutex s_errorLock;
char s_errorBuffer[zoxPlatformApp::PRINT_BUFFER_SIZE];

std::atomic<zoxPlatformApp::consolePrint_t> s_consolePrint{nullptr};
std::atomic<zoxPlatformApp::developerQuery_t> s_developerQuery{nullptr};

bool NativeConsole() {
	return !zoxPlatform::cConsole || zoxPlatform::cConsole->IsNative();
}
}

void zoxPlatformApp::SetConsolePrint(consolePrint_t print) {
	s_consolePrint.store(print);
}

void zoxPlatformApp::SetDeveloperQuery(developerQuery_t query) {
	s_developerQuery.store(query);
}

bool zoxPlatformApp::DeveloperEnabled() {
	const developerQuery_t developer = s_developerQuery.load();
	return developer && developer();
}

int zoxPlatformApp::FindArgument(const char* name) const {
	if (!name || !m_ppArgv) {
		return 0;
	}
	for (int32_t i = 1; i < m_iArgc; ++i) {
		if (m_ppArgv[i] && strcasecmp(m_ppArgv[i], name) == 0) {
			return i;
		}
	}
	return 0;
}

// ---------------------------------------------------------------------------
// Printing

void zoxPlatformApp::WriteToStandardOutput(const char* text) {
	std::fputs(text ? text : "", stdout);
}

void zoxPlatformApp::LogVA(const char* text, va_list args) {
	if (!text) {
		return;
	}
	if (NativeConsole()) {
		LowLevelPrint(text);
		return;
	}
	char formatted[LOG_BUFFER_SIZE] = {};
	zoxStr::VSNPrintf(formatted, sizeof(formatted), text, args);
	LogText(formatted);
}

void zoxPlatformApp::LogText(const char* text) {
	if (!text) {
		return;
	}
	if (NativeConsole()) {
		LowLevelPrint(text);
		return;
	}
	dateAndTime_s now;
	GetDateAndTime(&now);
	// Room for the stamp and the longest log text: stamping must not cut it.
	char stamped[LOG_BUFFER_SIZE + 32];
	zoxStr::SNPrintf(stamped, sizeof(stamped), "%02d:%02d:%02d: %.*s", now.hours, now.minutes, now.seconds,
		static_cast<int>(LOG_BUFFER_SIZE - 1), text);
	LowLevelPrint(stamped);
}

void zoxPlatformApp::PrintVA(const zoxColor& colour, const char* fmt, va_list args) {
	std::lock_guard<std::recursive_mutex> guard(s_printLock);
	char nested[PRINT_BUFFER_SIZE];
	char* buffer = t_printDepth == 0 ? s_printBuffer : nested;
	++t_printDepth;
	zoxStr::VSNPrintf(buffer, PRINT_BUFFER_SIZE, fmt ? fmt : "", args);
	if (const consolePrint_t print = s_consolePrint.load()) {
		print(colour, buffer);
	}
	LogText(buffer);
	--t_printDepth;
}

// ---------------------------------------------------------------------------
// Fatal errors and message boxes

void zoxPlatformApp::LockError() {
	s_errorLock.lock();
}

void zoxPlatformApp::UnlockError() {
	s_errorLock.unlock();
}

const char* zoxPlatformApp::FormatErrorVA(const char* fmt, va_list args) {
	zoxStr::VSNPrintf(s_errorBuffer, sizeof(s_errorBuffer), fmt ? fmt : "", args);
	return s_errorBuffer;
}

void zoxPlatformApp::ExitWithErrorVA(const char* fmt, va_list args) {
	LockError();
	const char* text = FormatErrorVA(fmt, args);
	std::fprintf(stderr, "Error - %s\n", text);
	std::fflush(stderr);
	// Without a back end there is no box to show: end at once.
	std::_Exit(ERROR_EXIT_STATUS);
}

int zoxPlatformApp::AskYesNoVA(const char* fmt, va_list args) {
	std::lock_guard<std::recursive_mutex> guard(s_errorLock);
	const char* text = FormatErrorVA(fmt, args);
	std::fprintf(stderr, "Info - %s\n", text);
	std::fflush(stderr);
	LogText(text);
	const msgBoxButton_s buttons[] = {
		{0, MSGBOX_ID_NO, "No"},
		{MSGBOX_BUTTON_RETURNKEY_DEFAULT, MSGBOX_ID_YES, "Yes"},
	};
	const msgBoxData_s box = {MSGBOX_INFORMATION, "Info", text, 2, buttons};
	return ShowMessageBox(box);
}

// ---------------------------------------------------------------------------
// Process and system

const char* zoxPlatformApp::ReadLocalTime(dateAndTime_s* now) {
	if (!now) {
		return "";
	}
	const std::time_t seconds = std::time(nullptr);
	std::tm local{};
	localtime_r(&seconds, &local);
	now->seconds = local.tm_sec;
	now->minutes = local.tm_min;
	now->hours = local.tm_hour;
	now->dayOfMonth = local.tm_mday;
	now->month = local.tm_mon;
	now->yearsSince1900 = local.tm_year;
	// asctime_r needs 26 bytes; a year beyond four digits needs a little more.
	char text[64] = {};
	if (!asctime_r(&local, text)) {
		text[0] = '\0';
	}
	now->text = text;
	return now->text.c_str();
}

int zoxPlatformApp::HardwareThreadCount() {
	return static_cast<int>(std::thread::hardware_concurrency());
}

bool zoxPlatformApp::ReopenStream(std::FILE* stream, const char* fileName, std::FILE** kept) {
	*kept = std::freopen(fileName, "w", stream);
	return *kept != nullptr;
}
