#include "ui/toolkit/core.h"

#include "ui/toolkit/gui.h"
#include "ui/toolkit/object.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/timer.h"
#include "ui/toolkit/variable.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void* DefaultAlloc(size_t size, const char*, int) {
	return std::malloc(size);
}
void* DefaultRealloc(void* block, size_t size, const char*, int) {
	return std::realloc(block, size);
}
char* DefaultStrdup(const char* text, const char*, int) {
	const size_t length = std::strlen(text);
	char* copy = static_cast<char*>(std::malloc(length + 1));
	if (copy) {
		std::memcpy(copy, text, length + 1);
	}
	return copy;
}
void DefaultFree(void* block, const char*, int) {
	std::free(block);
}

AG_AllocFn g_alloc = DefaultAlloc;
AG_ReallocFn g_realloc = DefaultRealloc;
AG_StrdupFn g_strdup = DefaultStrdup;
AG_FreeFn g_free = DefaultFree;

// The error buffer is fixed: setting an error must work when memory is short.
char g_error[1024] = "";
unsigned g_coreFlags = 0;
bool g_coreInited = false;
AG_FatalFn g_fatal = nullptr;
AG_LogFn g_log = nullptr;
AG_LoadFileFn g_loadFile = nullptr;
bool g_terminate = false;
int g_exitCode = 0;

std::chrono::steady_clock::time_point g_clockStart = std::chrono::steady_clock::now();

uint32_t MonotonicTicks() {
	const auto elapsed = std::chrono::steady_clock::now() - g_clockStart;
	return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}
void MonotonicInit() {
	g_clockStart = std::chrono::steady_clock::now();
}
void NoOp() {}
// Soft timers only: a delay is the host's business, never a sleep here.
void NoDelay(uint32_t) {}

const AG_TimeOps* g_timeOps = &agTimeOps_monotonic;

void Log(const char* message) {
	if (g_log) {
		g_log(message);
	} else {
		std::fprintf(stderr, "%s\n", message);
	}
}

}

const AG_TimeOps agTimeOps_monotonic = {"monotonic", MonotonicInit, NoOp, MonotonicTicks, NoDelay};

ag_object* agConfig = nullptr;
int agKbdDelay = 250;
int agKbdRepeat = 35;
int agMouseSpinDelay = 250;
int agMouseSpinIval = 50;

void AG_SetAllocFunc(AG_AllocFn fn) {
	g_alloc = fn ? fn : DefaultAlloc;
}
void AG_SetReallocFunc(AG_ReallocFn fn) {
	g_realloc = fn ? fn : DefaultRealloc;
}
void AG_SetStrdupFunc(AG_StrdupFn fn) {
	g_strdup = fn ? fn : DefaultStrdup;
}
void AG_SetFreeFunc(AG_FreeFn fn) {
	g_free = fn ? fn : DefaultFree;
}

void* AG_Malloc(size_t size, const char* file, int line) {
	void* block = g_alloc(size ? size : 1, file, line);
	if (!block) {
		AG_FatalError("Out of memory (%zu bytes at %s:%d)", size, file, line);
	}
	return block;
}

void* AG_Realloc(void* block, size_t size, const char* file, int line) {
	if (!block) {
		return AG_Malloc(size, file, line);
	}
	void* moved = g_realloc(block, size ? size : 1, file, line);
	if (!moved) {
		AG_FatalError("Out of memory (%zu bytes at %s:%d)", size, file, line);
	}
	return moved;
}

char* AG_Strdup(const char* text, const char* file, int line) {
	char* copy = g_strdup(text ? text : "", file, line);
	if (!copy) {
		AG_FatalError("Out of memory (string at %s:%d)", file, line);
	}
	return copy;
}

void AG_Free(void* block, const char* file, int line) {
	if (block) {
		g_free(block, file, line);
	}
}

int AG_InitCore(const char* progName, unsigned flags) {
	if (g_coreInited) {
		AG_SetError("The core is already started");
		return -1;
	}
	g_coreFlags = flags;
	g_terminate = false;
	g_exitCode = 0;
	if (g_timeOps->Init) {
		g_timeOps->Init();
	}
	AG_InitObjectSystem();
	agConfig = static_cast<ag_object*>(AG_ObjectNew(nullptr, progName ? progName : "config", &agObjectClass));
	AG_SetString(agConfig, "font.face", "fonts/Vera.ttf");
	AG_SetInt(agConfig, "font.size", 14);
	AG_SetInt(agConfig, "font.flags", 0);
	g_coreInited = true;
	return 0;
}

bool AG_CoreInited() {
	return g_coreInited;
}

void AG_Destroy() {
	if (!g_coreInited) {
		return;
	}
	AG_DestroyGUIGlobals();
	if (agConfig) {
		AG_ObjectDestroy(agConfig);
		agConfig = nullptr;
	}
	AG_DestroyObjectSystem();
	AG_DestroyTimerSystem();
	if (g_timeOps->Destroy) {
		g_timeOps->Destroy();
	}
	g_coreInited = false;
}

void AG_SetTimeOps(const AG_TimeOps* ops) {
	g_timeOps = ops ? ops : &agTimeOps_monotonic;
	if (g_coreInited && g_timeOps->Init) {
		g_timeOps->Init();
	}
}

uint32_t AG_GetTicks() {
	return g_timeOps->GetTicks();
}

void AG_Delay(uint32_t ms) {
	if (g_timeOps->Delay) {
		g_timeOps->Delay(ms);
	}
}

void AG_SetError(const char* fmt, ...) {
	char message[sizeof(g_error)];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(message, sizeof(message), fmt, args);
	va_end(args);
	// Formatting into a copy first lets the message quote AG_GetError().
	std::memcpy(g_error, message, sizeof(g_error));
	if (g_coreFlags & AG_VERBOSE) {
		Log(g_error);
	}
}

const char* AG_GetError() {
	return g_error;
}

void AG_FatalError(const char* fmt, ...) {
	char message[sizeof(g_error)];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(message, sizeof(message), fmt, args);
	va_end(args);
	char line[sizeof(message) + 16];
	std::snprintf(line, sizeof(line), "Fatal error: %s", message);
	Log(line);
	if (g_fatal) {
		g_fatal(message);
	}
	std::abort();
}

void AG_SetFatalCallback(AG_FatalFn fn) {
	g_fatal = fn;
}

void AG_SetLogFunc(AG_LogFn fn) {
	g_log = fn;
}

void AG_Verbose(const char* fmt, ...) {
	char message[1024];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(message, sizeof(message), fmt, args);
	va_end(args);
	Log(message);
}

void AG_Terminate(int exitCode) {
	g_terminate = true;
	g_exitCode = exitCode;
}

bool AG_TerminateRequested(int* exitCode) {
	if (g_terminate && exitCode) {
		*exitCode = g_exitCode;
	}
	return g_terminate;
}

char* AG_PrintfV(const char* fmt, va_list args) {
	va_list measure;
	va_copy(measure, args);
	const int length = std::vsnprintf(nullptr, 0, fmt, measure);
	va_end(measure);
	if (length < 0) {
		AG_FatalError("AG_Printf: cannot format \"%s\"", fmt);
	}
	char* text = static_cast<char*>(AG_Malloc(static_cast<size_t>(length) + 1));
	std::vsnprintf(text, static_cast<size_t>(length) + 1, fmt, args);
	return text;
}

char* AG_Printf(const char* fmt, ...) {
	va_list args;
	va_start(args, fmt);
	char* text = AG_PrintfV(fmt, args);
	va_end(args);
	return text;
}

size_t AG_Strlcpy(char* dst, const char* src, size_t size) {
	const size_t length = std::strlen(src);
	if (size) {
		const size_t copied = length < size - 1 ? length : size - 1;
		std::memcpy(dst, src, copied);
		dst[copied] = '\0';
	}
	return length;
}

size_t AG_Strlcat(char* dst, const char* src, size_t size) {
	const size_t used = strnlen(dst, size);
	if (used == size) {
		return size + std::strlen(src);
	}
	return used + AG_Strlcpy(dst + used, src, size - used);
}

void AG_SetLoadFileFunc(AG_LoadFileFn fn) {
	g_loadFile = fn;
}

void* AG_LoadFile(const char* path, size_t* size) {
	*size = 0;
	if (!g_loadFile) {
		AG_SetError("%s: no file loader is set", path);
		return nullptr;
	}
	g_error[0] = '\0';
	void* bytes = g_loadFile(path, size);
	if (!bytes) {
		*size = 0;
		if (AG_GetError()[0] == '\0') {
			AG_SetError("%s: cannot be read", path);
		}
	}
	return bytes;
}

AG_DataSource* AG_OpenConstCore(const void* bytes, size_t size) {
	if (!bytes && size) {
		AG_SetError("AG_OpenConstCore: no bytes");
		return nullptr;
	}
	AG_DataSource* ds = static_cast<AG_DataSource*>(AG_Malloc(sizeof(AG_DataSource)));
	ds->data = static_cast<const uint8_t*>(bytes);
	ds->size = size;
	ds->offset = 0;
	return ds;
}

void AG_CloseCore(AG_DataSource* ds) {
	AG_Free(ds);
}

int AG_Read(AG_DataSource* ds, void* out, size_t size) {
	if (size > ds->size - ds->offset) {
		AG_SetError("Unexpected end of data (%zu bytes wanted at offset %zu of %zu)", size, ds->offset, ds->size);
		return -1;
	}
	if (size) {
		std::memcpy(out, ds->data + ds->offset, size);
	}
	ds->offset += size;
	return 0;
}

int AG_Seek(AG_DataSource* ds, size_t offset) {
	if (offset > ds->size) {
		AG_SetError("Seek to %zu past the end (%zu)", offset, ds->size);
		return -1;
	}
	ds->offset = offset;
	return 0;
}

size_t AG_Tell(const AG_DataSource* ds) {
	return ds->offset;
}
