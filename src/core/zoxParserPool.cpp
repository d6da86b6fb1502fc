/*
 * Passes parser requests to one shared block allocator and feeds the preprocessor its files from
 * the virtual file system. The pool object holds no data of its own: taking, giving back and
 * counting all go through GetAllocator. RegisterParser has to run before the preprocessor opens a
 * file, or these callbacks are not yet in place.
 */
#include "core/zoxParserPool.h"
#include "core/zoxCoreRegister.h"

#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxMCPPStream.h"
#include "core/zoxPakFile.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxLockFreeAllocator.h"
#include "platform/zoxPlatformApp.h"

extern "C" {
#include <mcpp_lib.h>
}

namespace {

zoxLockFreeTypeAllocator<zoxParser>& GetAllocator() {
	// Built on the first call, so a parser can be taken even while other files' static objects are
	// still being constructed.
	static zoxLockFreeTypeAllocator<zoxParser> g_cAllocator(zoxParserPool::INITIAL_CAPACITY);
	return g_cAllocator;
}

// Every file the preprocessor opens comes from the virtual file system, into
// a buffer of the heap "static" that the close callback gives back.
mcpp_stream* OpenCallback(const char* name, const char*) {
	uint8_t* buffer = nullptr;
	// With no file system the size is nosize too, so both cases take the not-found path below.
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(name, &buffer, hb_static) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize) {
		if (developer.GetBool()) {
			zoxPlatform::Warn("mcpp_setopencallback: %s not found\n", name);
		}
		return nullptr;
	}
	mcpp_stream* stream = mcpp_openmemory(reinterpret_cast<char*>(buffer), static_cast<size_t>(size));
	if (!stream && buffer) {
		// No stream was made to carry the buffer to CloseCallback, so it is freed here.
		zoxFree(buffer);
	}
	return stream;
}

void CloseCallback(void* base) {
	if (base) {
		zoxTaggedMemory::Free(base, "core/parser", 103);
	}
}

void InstallCallbacks() {
	mcpp_setopencallback(OpenCallback);
	mcpp_setclosecallback(CloseCallback);
}

zoxParserPool parserLocal;

}

void zoxCore::RegisterParser() {
	InstallCallbacks();
}

zoxParserPool* zox::cParser = &parserLocal;

zoxParserPool::zoxParserPool() = default;

zoxParserPool::~zoxParserPool() {
	mcpp_use_mem_buffers(0);
}

zoxParser* zoxParserPool::NewParser() {
	return GetAllocator().New();
}

void zoxParserPool::FreeParser(zoxParser* parser) {
	GetAllocator().Delete(parser);
}

int32_t zoxParserPool::GetNumAllocatedParsers() const {
	return GetAllocator().GetUsedCount();
}

int32_t zoxParserPool::GetNumFreeParsers() const {
	return GetAllocator().GetFreeCount();
}
