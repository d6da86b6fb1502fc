#pragma once
/*
  GUI toolkit core: the hooks through which the toolkit reaches the rest of
  the program, its errors, its configuration and its memory data sources.

  The toolkit is a small C-style library (free functions, aggregate records,
  C varargs) with C++ behind it; no exception crosses its interface. It owns
  no thread, takes no lock and never sleeps: the host calls it from one
  thread at a time (input delivery on the main thread while the game thread
  waits; timers, queues and drawing on the game thread).

  Hooks:
  - allocation: every byte the toolkit holds, FreeType's included, comes
    from the allocation hooks with the caller's file and line, so the host
    can put it all in one tagged heap. Defaults: the C library.
  - time: the time-operation record gives the millisecond clock timers run
    on. Delay must not block (the host only records it).
  - files: the load-file hook turns a path into bytes (the host reads its
    archives). Without one, nothing is read from disk.
  - log and fatal: errors are logged through the log hook when the core was
    started with AG_VERBOSE; a fatal error logs, then calls the fatal
    callback (default: abort). The toolkit never continues after a fatal.
*/
#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Small value types shared by every module.
struct AG_Color {
	uint8_t r, g, b, a;
};
// Packed with red in the lowest byte and alpha in the highest.
inline uint32_t AG_ColorPack(AG_Color c) {
	return static_cast<uint32_t>(c.r) | (static_cast<uint32_t>(c.g) << 8) | (static_cast<uint32_t>(c.b) << 16) |
		(static_cast<uint32_t>(c.a) << 24);
}
inline AG_Color AG_ColorUnpack(uint32_t packed) {
	return AG_Color{static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed >> 16),
		static_cast<uint8_t>(packed >> 24)};
}
inline bool operator==(const AG_Color& a, const AG_Color& b) {
	return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

struct AG_Rect {
	int x, y, w, h;
};
struct AG_TexCoord {
	float x, y, w, h;
};

// ---- allocation hooks ----
using AG_AllocFn = void* (*)(size_t size, const char* file, int line);
using AG_ReallocFn = void* (*)(void* block, size_t size, const char* file, int line);
using AG_StrdupFn = char* (*)(const char* text, const char* file, int line);
using AG_FreeFn = void (*)(void* block, const char* file, int line);

void AG_SetAllocFunc(AG_AllocFn fn);
void AG_SetReallocFunc(AG_ReallocFn fn);
void AG_SetStrdupFunc(AG_StrdupFn fn);
void AG_SetFreeFunc(AG_FreeFn fn);

// The toolkit's allocator. Out of memory is fatal: callers never see null
// for a non-zero size.
void* AG_Malloc(size_t size, const char* file = __builtin_FILE(), int line = __builtin_LINE());
void* AG_Realloc(void* block, size_t size, const char* file = __builtin_FILE(), int line = __builtin_LINE());
char* AG_Strdup(const char* text, const char* file = __builtin_FILE(), int line = __builtin_LINE());
void AG_Free(void* block, const char* file = __builtin_FILE(), int line = __builtin_LINE());

// ---- start-up ----
enum {
	AG_VERBOSE = 0x1,     // log every error set
	AG_SOFT_TIMERS = 0x4, // timers run from AG_ProcessTimeouts (the only mode)
};
// Returns 0, or -1 with the error set. `progName` may be null.
int AG_InitCore(const char* progName, unsigned flags);
// Tears everything down (fonts, sheets, objects still registered, classes)
// so that the core can be started again; hooks stay as they are.
void AG_Destroy();
bool AG_CoreInited();

// ---- time ----
struct AG_TimeOps {
	const char* name;
	void (*Init)();
	void (*Destroy)();
	uint32_t (*GetTicks)();
	void (*Delay)(uint32_t ms);
};
extern const AG_TimeOps agTimeOps_monotonic;
// Null restores the default monotonic clock.
void AG_SetTimeOps(const AG_TimeOps* ops);
uint32_t AG_GetTicks();
void AG_Delay(uint32_t ms);

// ---- errors ----
void AG_SetError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// The last error of the calling code; never null.
const char* AG_GetError();
[[noreturn]] void AG_FatalError(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Called after the fatal message is logged; it must not return (when it
// does, the toolkit aborts all the same).
using AG_FatalFn = void (*)(const char* message);
void AG_SetFatalCallback(AG_FatalFn fn);
using AG_LogFn = void (*)(const char* message);
void AG_SetLogFunc(AG_LogFn fn);
void AG_Verbose(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// A request to end the program; the host reads it.
void AG_Terminate(int exitCode);
bool AG_TerminateRequested(int* exitCode);

// Formats into memory from AG_Malloc (release with AG_Free). A format the C
// library refuses is fatal.
char* AG_Printf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
char* AG_PrintfV(const char* fmt, va_list args);

// Bounded copy and append that always terminate; they return the length
// they wanted to write (as strlcpy), so truncation shows.
size_t AG_Strlcpy(char* dst, const char* src, size_t size);
size_t AG_Strlcat(char* dst, const char* src, size_t size);

// ---- configuration ----
// agConfig is an object whose variables are the toolkit's settings:
// "font.face" (string), "font.size" (int, pixels) and "font.flags" (int).
struct ag_object;
extern ag_object*& agConfig;

// Repeat timing in milliseconds.
extern int& agKbdDelay;
extern int& agKbdRepeat;
extern int& agMouseSpinDelay;
extern int& agMouseSpinIval;

// ---- files ----
// Reads a whole file into memory from AG_Malloc; returns null with the
// error set when it cannot. The path is the toolkit's own (a font face or
// a sheet name), never a command.
using AG_LoadFileFn = void* (*)(const char* path, size_t* size);
void AG_SetLoadFileFunc(AG_LoadFileFn fn);
void* AG_LoadFile(const char* path, size_t* size);

// ---- data sources ----
// A read cursor over bytes in memory. The const core borrows the bytes; they
// must outlive the source.
struct AG_DataSource {
	const uint8_t* data;
	size_t size;
	size_t offset;
};
AG_DataSource* AG_OpenConstCore(const void* bytes, size_t size);
void AG_CloseCore(AG_DataSource* ds);
// Reads exactly `size` bytes; -1 with the error set when fewer are left.
int AG_Read(AG_DataSource* ds, void* out, size_t size);
int AG_Seek(AG_DataSource* ds, size_t offset);
size_t AG_Tell(const AG_DataSource* ds);
