/*
 * Carries the toolkit's base services: start and stop, memory, time, errors, formatting, file
 * loading and in-memory reading. State lives in the context record, reached through Core(), and
 * the replaceable hooks there are called by thin wrappers that add the null, zero-size and failure
 * rules. Ordinary failures store a message with AG_SetError and return -1 or null, while running
 * out of memory ends in AG_FatalError.
 */
#include "ui/toolkit/core.h"

#include "ui/toolkit/context.h"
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

ag_context::core_s& Core() {
	return agContext->core;
}

// The count is cut to 32 bits, so it wraps to 0 after about 49.7 days.
uint32_t MonotonicTicks() {
	const auto elapsed = std::chrono::steady_clock::now() - Core().clockStart;
	return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}
void MonotonicInit() {
	Core().clockStart = std::chrono::steady_clock::now();
}
void NoOp() {}
// Soft timers only: a delay is the host's business, never a sleep here.
void NoDelay(uint32_t) {}

void Log(const char* message) {
	if (Core().log) {
		Core().log(message);
	} else {
		std::fprintf(stderr, "%s\n", message);
	}
}

}

const AG_TimeOps agTimeOps_monotonic = {"monotonic", MonotonicInit, NoOp, MonotonicTicks, NoDelay};

void* AG_DefaultAlloc(size_t size, const char*, int) {
	return std::malloc(size);
}
void* AG_DefaultRealloc(void* block, size_t size, const char*, int) {
	return std::realloc(block, size);
}
char* AG_DefaultStrdup(const char* text, const char*, int) {
	const size_t length = std::strlen(text);
	char* copy = static_cast<char*>(std::malloc(length + 1));
	if (copy) {
		std::memcpy(copy, text, length + 1);
	}
	return copy;
}
void AG_DefaultFree(void* block, const char*, int) {
	std::free(block);
}

// Blocks made by one hook are later handed to the others, so a host has to replace the four as a
// matching set. Null puts the default back.
void AG_SetAllocFunc(AG_AllocFn fn) {
	Core().alloc = fn ? fn : AG_DefaultAlloc;
}
void AG_SetReallocFunc(AG_ReallocFn fn) {
	Core().realloc = fn ? fn : AG_DefaultRealloc;
}
void AG_SetStrdupFunc(AG_StrdupFn fn) {
	Core().strdup = fn ? fn : AG_DefaultStrdup;
}
void AG_SetFreeFunc(AG_FreeFn fn) {
	Core().free = fn ? fn : AG_DefaultFree;
}

// A zero size is raised to 1, so a null from the hook can only mean failure. The message still
// reports the size asked for.
void* AG_Malloc(size_t size, const char* file, int line) {
	void* block = Core().alloc(size ? size : 1, file, line);
	if (!block) {
		AG_FatalError("Out of memory (%zu bytes at %s:%d)", size, file, line);
	}
	return block;
}

// The realloc hook never sees a null block or a zero size: the first becomes a plain allocation,
// the second shrinks the block to one byte instead of freeing it.
void* AG_Realloc(void* block, size_t size, const char* file, int line) {
	if (!block) {
		return AG_Malloc(size, file, line);
	}
	void* moved = Core().realloc(block, size ? size : 1, file, line);
	if (!moved) {
		AG_FatalError("Out of memory (%zu bytes at %s:%d)", size, file, line);
	}
	return moved;
}

// Null text yields an empty string that the caller must free like any other.
char* AG_Strdup(const char* text, const char* file, int line) {
	char* copy = Core().strdup(text ? text : "", file, line);
	if (!copy) {
		AG_FatalError("Out of memory (string at %s:%d)", file, line);
	}
	return copy;
}

void AG_Free(void* block, const char* file, int line) {
	if (block) {
		Core().free(block, file, line);
	}
}

int AG_InitCore(const char* progName, unsigned flags) {
	if (Core().inited) {
		AG_SetError("The core is already started");
		return -1;
	}
	Core().flags = flags;
	Core().terminate = false;
	Core().exitCode = 0;
	if (Core().timeOps->Init) {
		Core().timeOps->Init();
	}
	// The config is itself an object, so the object system has to be up before it is created. The
	// started flag is set last, once the settings hold their defaults.
	AG_InitObjectSystem();
	agConfig = static_cast<ag_object*>(AG_ObjectNew(nullptr, progName ? progName : "config", &agObjectClass));
	AG_SetString(agConfig, "font.face", "fonts/Vera.ttf");
	AG_SetInt(agConfig, "font.size", 14);
	AG_SetInt(agConfig, "font.flags", 0);
	Core().inited = true;
	return 0;
}

bool AG_CoreInited() {
	return Core().inited;
}

// The config goes before the object system it belongs to, and the clock is shut down last. Without
// a started core the call does nothing.
void AG_Destroy() {
	if (!Core().inited) {
		return;
	}
	AG_DestroyGUIGlobals();
	if (agConfig) {
		AG_ObjectDestroy(agConfig);
		agConfig = nullptr;
	}
	AG_DestroyObjectSystem();
	AG_DestroyTimerSystem();
	if (Core().timeOps->Destroy) {
		Core().timeOps->Destroy();
	}
	Core().inited = false;
}

// On a running core the new clock's Init has to run here, because AG_InitCore is already past;
// otherwise AG_InitCore runs it. Init, Destroy and Delay may be null, but GetTicks is called
// unchecked.
void AG_SetTimeOps(const AG_TimeOps* ops) {
	Core().timeOps = ops ? ops : &agTimeOps_monotonic;
	if (Core().inited && Core().timeOps->Init) {
		Core().timeOps->Init();
	}
}

uint32_t AG_GetTicks() {
	return Core().timeOps->GetTicks();
}

void AG_Delay(uint32_t ms) {
	if (Core().timeOps->Delay) {
		Core().timeOps->Delay(ms);
	}
}

// Text beyond 1023 characters is cut off.
void AG_SetError(const char* fmt, ...) {
	char message[sizeof(Core().error)];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(message, sizeof(message), fmt, args);
	va_end(args);
	// Formatting into a copy first lets the message quote AG_GetError().
	std::memcpy(Core().error, message, sizeof(Core().error));
	if (Core().flags & AG_VERBOSE) {
		Log(Core().error);
	}
}

const char* AG_GetError() {
	return Core().error;
}

// Works only in stack buffers, so it can still report when the allocator has failed.
void AG_FatalError(const char* fmt, ...) {
	char message[sizeof(Core().error)];
	va_list args;
	va_start(args, fmt);
	std::vsnprintf(message, sizeof(message), fmt, args);
	va_end(args);
	// The prefix takes 13 characters, so the longest message needs 13 + 1023 + 1 = 1037 of the
	// 1040 bytes.
	char line[sizeof(message) + 16];
	std::snprintf(line, sizeof(line), "Fatal error: %s", message);
	Log(line);
	if (Core().fatal) {
		Core().fatal(message);
	}
	// Reached when no callback is set or the callback returns, which keeps the promise that this
	// function does not return.
	std::abort();
}

void AG_SetFatalCallback(AG_FatalFn fn) {
	Core().fatal = fn;
}

void AG_SetLogFunc(AG_LogFn fn) {
	Core().log = fn;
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
	Core().terminate = true;
	Core().exitCode = exitCode;
}

// The exit code is written only when a request is pending; otherwise the caller's variable keeps
// its value.
bool AG_TerminateRequested(int* exitCode) {
	if (Core().terminate && exitCode) {
		*exitCode = Core().exitCode;
	}
	return Core().terminate;
}

// Formats twice, first to measure and then to write. The first pass uses up its argument list,
// hence the copy. "%d" with 42 measures 2 and allocates 3 bytes.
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

// Copying "hello" with size 4 stores "hel" and returns 5; a result of at least size means
// truncation. Size 0 writes nothing.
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
	// The search stops at size, so a destination with no terminator in range is left as it is.
	// Appending "cdef" to "ab" with size 5 gives "abcd" and returns 6.
	const size_t used = strnlen(dst, size);
	if (used == size) {
		return size + std::strlen(src);
	}
	return used + AG_Strlcpy(dst + used, src, size - used);
}

void AG_SetLoadFileFunc(AG_LoadFileFn fn) {
	Core().loadFile = fn;
}

void* AG_LoadFile(const char* path, size_t* size) {
	*size = 0;
	if (!Core().loadFile) {
		AG_SetError("%s: no file loader is set", path);
		return nullptr;
	}
	// Clearing the old error shows afterwards whether the loader set its own message; the general
	// one is used only if it did not.
	Core().error[0] = '\0';
	void* bytes = Core().loadFile(path, size);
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
	// Read and Seek keep the offset at or below size, so the subtraction cannot wrap, whereas
	// offset + size could overflow. With 10 bytes and offset 8, asking for 4 fails and the offset
	// stays 8.
	if (size > ds->size - ds->offset) {
		AG_SetError("Unexpected end of data (%zu bytes wanted at offset %zu of %zu)", size, ds->offset, ds->size);
		return -1;
	}
	// An empty source may have null data, which must not reach memcpy.
	if (size) {
		std::memcpy(out, ds->data + ds->offset, size);
	}
	ds->offset += size;
	return 0;
}

// Seeking exactly to the end is allowed; only a read of one or more bytes fails there.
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
