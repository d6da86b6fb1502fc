#pragma once
/*
  zoxParserPool: hands out parsers and takes them back. Parsers are large
  (the file-name stack alone is 64 KiB), so their blocks come from a
  lock-free block allocator and are reused without returning memory to the
  system while the program runs; NewParser rebuilds a reused parser from
  scratch. At exit the allocator checks that no parser is still taken.

  The one pool is the static parserLocal, reached through zox::cParser. The
  core's registration call (zoxCore::RegisterParser) installs the
  preprocessor's open and close callbacks, which read every file the
  preprocessor opens through the virtual file system; the pool's destructor
  switches the preprocessor's memory buffers off, freeing them.

  Threads: any thread may take and give back parsers at the same time; the
  counts are atomic.
*/
#include <cstdint>

class zoxParser;

class zoxParserPool {
public:
	zoxParserPool();
	~zoxParserPool();
	zoxParserPool(const zoxParserPool&) = delete;
	zoxParserPool& operator=(const zoxParserPool&) = delete;

	static zoxParser* NewParser();
	// Closes every lexer the parser still holds. Null does nothing.
	static void FreeParser(zoxParser* parser);
	// Parsers taken and not given back.
	int32_t GetNumAllocatedParsers() const;
	// Blocks waiting for reuse.
	int32_t GetNumFreeParsers() const;

	// Queue capacity the allocator starts with.
	static constexpr int32_t INITIAL_CAPACITY = 192;
};

namespace zox {
extern zoxParserPool* cParser;
}
