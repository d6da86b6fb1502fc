#pragma once
/*
  zoxGalaxyUtils: the online-service layer's diagnostics and id texts.

  Log writes to "zoxGalaxy.log", opened (truncated) on first use in the
  working folder; when that fails, in the folder named by TMPDIR, then by
  TEMP (set and not empty; a "/" is added unless the value already ends with
  a separator). Every text also goes to the warning output, so with no file
  anywhere nothing is lost from the console; Inform's texts (what went as
  it should) go to the ordinary output instead. Texts from outside (names,
  reasons) are only ever arguments, never the format.

  Guarded runs one operation of the layer that calls the service: an error
  the service throws, or anything else, is logged with the caller's file and
  line and the operation answers the neutral value given, so no service
  error leaves the layer.

  Threads: any; the log is locked.
*/
#include "framework/zoxStr.h"
#include "social/online/zoxOnline.h"

#include <cstdint>

class zoxGalaxyUtils {
public:

	static constexpr const char* LOG_FILE = "zoxGalaxy.log";

	static void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
	static void Inform(const char* format, ...) __attribute__((format(printf, 1, 2)));
	// How the player is signed in, for the sign-in line: "offline", "through
	// the lobby broker at 127.0.0.1:27960", ...
	static zoxStr SignedInHow(zoxOnline::IApi& api);
	static void LogException(const zoxOnline::Error& error, const char* file, int32_t line);
	// What the player reads when the service does not start: why, what the
	// game goes on without, and the ZOX_ONLINE values that choose another.
	static zoxStr StartFailureText(const zoxOnline::Error& error);
	static void LogUnknownError(const char* file, int32_t line);
	static void LogIllegalOp(const char* name, const char* file, int32_t line);

	// "%llu" in one shared buffer, valid until the next call.
	static const char* GalaxyIDToString(uint64_t id);
	// A decimal unsigned 64-bit number, nothing else; 0 for anything that is
	// not one (a number beyond 64 bits too, rather than a wrapped id).
	static uint64_t StringToGalaxyID(const zoxStr& text);

	// Where the log goes when the working folder refuses it: the folder value
	// of TMPDIR or TEMP joined with the file name; empty for an unset or
	// empty value.
	static zoxStr FallbackLogPath(const char* folder);
	// The path the log went to; empty while none is open.
	static zoxStr LogPath();
	// Closes the log; the next Log opens it afresh (tests).
	static void CloseLog();

	// The caller's file and line come as plain default arguments of the
	// builtins (clang 14 has no std::source_location).
	template <class R, class F>
	static R Guarded(R neutral, F&& body, const char* file = __builtin_FILE(), int32_t line = __builtin_LINE()) {
		try {
			return body();
		} catch (const zoxOnline::Error& error) {
			LogException(error, file, line);
		} catch (...) {
			LogUnknownError(file, line);
		}
		return neutral;
	}
	template <class F>
	static void GuardedVoid(F&& body, const char* file = __builtin_FILE(), int32_t line = __builtin_LINE()) {
		try {
			body();
		} catch (const zoxOnline::Error& error) {
			LogException(error, file, line);
		} catch (...) {
			LogUnknownError(file, line);
		}
	}
};
