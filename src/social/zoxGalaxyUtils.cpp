/*
 * Writes the online layer's messages to a log file and the console, and turns ids and service
 * errors into text. Log and Inform format into a local buffer, pass it to WriteLog and then print
 * it, differing only in the console output they use. WriteLog opens the file on the first message;
 * the file, its path and the tried flag are shared state under s_logLock. The exception loggers
 * end in Log, so a caught service error takes the same path.
 */
#include "social/zoxGalaxyUtils.h"

#include "platform/zoxPlatformApp.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

std::mutex s_logLock;
std::FILE* s_logFile = nullptr;
bool s_logTried = false;
zoxStr s_logPath;

const char* ErrorTypeText(int32_t type) {
	switch (type) {
	case zoxOnline::ERROR_UNAUTHORIZED:
		return "Unauthorized access";
	case zoxOnline::ERROR_INVALID_ARGUMENT:
		return "Invalid argument";
	case zoxOnline::ERROR_INVALID_STATE:
		return "Invalid state";
	case zoxOnline::ERROR_RUNTIME:
		return "Runtime error";
	default:
		return "Unknown";
	}
}

bool TryOpen(const zoxStr& path) {
	if (path.IsEmpty()) {
		return false;
	}
	s_logFile = std::fopen(path.c_str(), "w");
	if (s_logFile) {
		s_logPath = path;
	}
	return s_logFile != nullptr;
}

// On first use only: a folder that refused the log once is not asked again.
void OpenLogOnce() {
	if (s_logTried) {
		return;
	}
	// Set before the attempts, so when all three fail, later messages skip the opening until
	// CloseLog resets the flag.
	s_logTried = true;
	if (TryOpen(zoxStr(zoxGalaxyUtils::LOG_FILE))) {
		return;
	}
	if (TryOpen(zoxGalaxyUtils::FallbackLogPath(std::getenv("TMPDIR")))) {
		return;
	}
	TryOpen(zoxGalaxyUtils::FallbackLogPath(std::getenv("TEMP")));
}

}

zoxStr zoxGalaxyUtils::FallbackLogPath(const char* folder) {
	if (!folder || !*folder) {
		return zoxStr();
	}
	zoxStr path(folder);
	const char last = folder[std::strlen(folder) - 1];
	// A backslash counts as the separator only in a path that has no slash.
	const bool endsWithSeparator = last == '/' || (last == '\\' && !std::strchr(folder, '/'));
	if (!endsWithSeparator) {
		path += "/";
	}
	path += LOG_FILE;
	return path;
}

namespace {

void WriteLog(const char* text) {
	// Held across opening and writing, so two threads can neither both open the file nor mix their
	// texts in it.
	std::lock_guard<std::mutex> hold(s_logLock);
	OpenLogOnce();
	if (s_logFile) {
		std::fputs(text, s_logFile);
		// Flushed after each text, so what was logged is still in the file if the game crashes
		// later.
		std::fflush(s_logFile);
	}
}

}

void zoxGalaxyUtils::Log(const char* format, ...) {
	char text[2048];
	va_list args;
	va_start(args, format);
	// A text longer than 2047 bytes is cut, and vsnprintf still terminates it.
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	WriteLog(text);
	// The finished text may hold percent signs from a name or reason, so it goes in as an argument
	// and is not formatted a second time.
	zoxPlatform::Warn("%s", text);
}

void zoxGalaxyUtils::Inform(const char* format, ...) {
	char text[2048];
	va_list args;
	va_start(args, format);
	std::vsnprintf(text, sizeof(text), format, args);
	va_end(args);
	WriteLog(text);
	zoxPlatform::Print("%s", text);
}

zoxStr zoxGalaxyUtils::SignedInHow(zoxOnline::IApi& api) {
	zoxOnline::IUser* user = api.User();
	if (!user || !user->LoggedOn()) {
		return zoxStr("offline (no lobbies: games by address only)");
	}
	const zoxStr where = api.Where();
	if (where.IsEmpty()) {
		return zoxStr("and logged on");
	}
	// A place to be in reads as one ("on the local network"); a service is gone through.
	return where.Find("on ") == 0 ? where : zoxStr::Format("through %s", where.c_str());
}

zoxStr zoxGalaxyUtils::LogPath() {
	std::lock_guard<std::mutex> hold(s_logLock);
	return s_logFile ? s_logPath : zoxStr();
}

void zoxGalaxyUtils::CloseLog() {
	std::lock_guard<std::mutex> hold(s_logLock);
	if (s_logFile) {
		std::fclose(s_logFile);
	}
	s_logFile = nullptr;
	// Lets the next message try the folders again; the "w" mode then empties a log left at the
	// same path.
	s_logTried = false;
	s_logPath = zoxStr();
}

void zoxGalaxyUtils::LogException(const zoxOnline::Error& error, const char* file, int32_t line) {
	Log("Online service exception caught at %s:%d (%s): %s\n", file, line, error.name.c_str(), ErrorTypeText(error.type));
}

zoxStr zoxGalaxyUtils::StartFailureText(const zoxOnline::Error& error) {
	// The service's own wording is preferred; the general text for the error's type stands in when
	// there is none.
	const char* reason = error.text.IsEmpty() ? ErrorTypeText(error.type) : error.text.c_str();
	return zoxStr::Format("Online: the online service did not start (%s): the game goes on without lobbies and "
						  "online achievements. To play in lobbies, set ZOX_ONLINE to lan (the default: lobbies on "
						  "the local network), lan:PORT or broker:ADDRESS:PORT (a lobby broker), or to offline for "
						  "no network service at all.\n",
		reason);
}

void zoxGalaxyUtils::LogUnknownError(const char* file, int32_t line) {
	Log("Unknown exception caught at %s:%d\n", file, line);
}

void zoxGalaxyUtils::LogIllegalOp(const char* name, const char* file, int32_t line) {
	Log("%s: Illegal operation caught at %s:%d\n", name, file, line);
}

const char* zoxGalaxyUtils::GalaxyIDToString(uint64_t id) {
	static char idText[32];
	std::snprintf(idText, sizeof(idText), "%llu", static_cast<unsigned long long>(id));
	return idText;
}

uint64_t zoxGalaxyUtils::StringToGalaxyID(const zoxStr& text) {
	const char* digits = text.c_str();
	if (!*digits) {
		return 0;
	}
	uint64_t value = 0;
	for (const char* c = digits; *c; ++c) {
		if (*c < '0' || *c > '9') {
			return 0;
		}
		const uint64_t digit = static_cast<uint64_t>(*c - '0');
		// Tests before multiplying, since the product itself would wrap. With value
		// 1844674407370955161, a digit 5 passes and gives exactly UINT64_MAX, while a digit 6
		// lowers the limit to 1844674407370955160 and the answer is 0.
		if (value > (UINT64_MAX - digit) / 10) {
			return 0;
		}
		value = value * 10 + digit;
	}
	return value;
}
