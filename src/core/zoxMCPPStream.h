#pragma once
/*
  The preprocessor's stream layer: how mcpp (the C preprocessor behind
  zoxParser::Open) reaches its input files.

  A stream (mcpp_stream) is either a memory stream over a buffer [base, stop)
  or a file stream over a standard FILE, with six operations. mcpp_fopen is
  the preprocessor's only way to open a file: with an open callback installed
  (the parser pool installs the engine's, which reads through the virtual
  file system), the callback's answer; without one, a file of the operating
  system. Closing a memory stream hands its base to the close callback, which
  gives the file's buffer back to its tagged heap.

  The hook: Debian's libmcpp.a opens files with fopen and stat and asks
  getcwd and readlink while it resolves include names. The build links a
  copy of it (cmake/MakeMcppCopy.cmake) in which exactly those calls are
  renamed to the zox_mcpp_* functions below, so only the preprocessor is
  redirected:
  - the working folder it sees is the virtual root "/.zoxvfs"; a name under
    that root, or relative to it, is a name of the virtual file system;
    anything else (another absolute path, or a name whose ".." parts climb
    above the root) is refused, so nothing on the disk is reachable through
    an include;
  - the library looks for a quoted include beside its includer only; a
    name the file system lacks there is looked for again from the root
    (ResolveName), as data authors write "scripts/inc.txt" in
    "scripts/main.txt";
  - every file it opens is a stream of this layer (through mcpp_fopen and
    the open callback) wrapped into a FILE with fopencookie; reads skip
    carriage returns, as the memory stream's gets does, and a logical line
    (physical lines joined by a backslash before the line feed) longer than
    maxLineLength ends the input with a diagnostic of ours: the library
    overflows its line buffer on lines near 64 KiB;
  - a zero byte ends the input with a diagnostic of ours naming the line:
    the lexer would end the text there and drop the rest of the file;
  - the bytes the library keeps for its own markers (0x18, 0x19, 0x1A,
    0x1C to 0x1F and 0x7F) end the input with a diagnostic of ours naming
    the file and line: its message formatter takes 0x18 for the start of a
    marker and skips the byte after it, so a name ending in 0x18 ("Can't
    open include file") has its terminating zero skipped and the message
    runs on into whatever follows it on the heap; 0x7F in a macro's body is
    taken for a parameter, numbered by the byte after it, and the expansion
    reads past the macro's arguments. Outside comments the library rejects
    the others anyway;
  - the other control bytes but white space (tab, line feed, vertical tab,
    form feed, carriage return) end the input with a diagnostic of ours: the
    library drops them silently and joins the words either side, so
    "_\x01_FILE__" would reach it as __FILE__;
  - the identifier __FILE__ ends the input with a diagnostic of ours, before
    the library sees it: as the operand of a directive (#include __FILE__,
    #line 1 __FILE__) the library reads the macro's text after freeing it;
  - at most maxIncludeDepth files are open at once in a run (the main file
    and the includes nested in it). Opening one more is refused with a
    diagnostic of ours naming it, and from then on the run is stopped:
    every open file ends and nothing more opens. A file that includes
    itself otherwise runs to the library's own limit of 256 levels, with
    the whole include stack printed at every level, which takes minutes;
  - the input always ends with a line feed: the library reads past its
    buffers when the last line has none. A file without one is still a
    diagnostic of ours ("End of input with no newline"), as the library's
    own warning would be;
  - a name of the virtual file root that the file system lacks, looked up
    by the preprocessor's stat, prints the open callback's developer
    warning ("mcpp_setopencallback: %s not found\n"): the library tests a
    name with stat before it opens it;
  - the first open of a run is the main file: when it cannot be opened the
    hook still hands mcpp an empty stream (Debian's library crashes on a
    later run after an input it could not open) and the run notes it. A run
    may read another copy of the main file than the first (a mod's file
    refused, the pack's beneath it read instead); its includes still come
    from the first copies;
  - streams mcpp leaves open (it abandons its include stack on a fatal
    error) are closed when the run ends.

  Threads: the preprocessor is not reentrant and everything here is
  process-wide: BeginRun ... EndRun, and every hook call between them, run
  under the parser's mutex (zoxParser::Open). The memory and file stream
  operations themselves touch only their own stream.
*/
#include "framework/zoxStr.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <sys/types.h>

struct mcpp_stream;

using mcpp_opencallback_t = mcpp_stream* (*)(const char* name, const char* mode);
using mcpp_closecallback_t = void (*)(void* base);

// One input stream of the preprocessor, allocated with malloc.
struct mcpp_stream {
	// Memory stream: start, read position and end.
	char* base;
	char* here;
	char* stop;
	// File stream: the file, and whether closing leaves it open (standard input).
	std::FILE* file;
	bool keepOpen;

	// New position, or -1.
	int64_t (*seek)(mcpp_stream* stream, int64_t offset, int whence);
	// Whole items read.
	size_t (*read)(mcpp_stream* stream, void* buffer, size_t size, size_t count);
	// buffer, or null at the end.
	char* (*gets)(char* buffer, int capacity, mcpp_stream* stream);
	// Items written.
	size_t (*write)(mcpp_stream* stream, const void* data, size_t size, size_t count);
	// 0, or the standard library's result.
	int (*close)(mcpp_stream* stream);
	// Non-zero after an error.
	int (*error)(mcpp_stream* stream);
};

void mcpp_setopencallback(mcpp_opencallback_t callback);
void mcpp_setclosecallback(mcpp_closecallback_t callback);
mcpp_opencallback_t mcpp_getopencallback();
mcpp_closecallback_t mcpp_getclosecallback();

// A memory stream over [base, base + size); null when it cannot be allocated.
mcpp_stream* mcpp_openmemory(char* base, size_t size);
// A file stream over fopen(path, mode); null when either fails.
mcpp_stream* mcpp_openfile(const char* path, const char* mode);
// One static stream over standard input, kept open.
mcpp_stream* mcpp_openstdin();
// The callback's answer when one is installed, else mcpp_openfile.
mcpp_stream* mcpp_fopen(const char* path, const char* mode);

int64_t memory_seek(mcpp_stream* stream, int64_t offset, int whence);
size_t memory_read(mcpp_stream* stream, void* buffer, size_t size, size_t count);
char* memory_gets(char* buffer, int capacity, mcpp_stream* stream);
size_t memory_write(mcpp_stream* stream, const void* data, size_t size, size_t count);
int memory_close(mcpp_stream* stream);
int memory_error(mcpp_stream* stream);

int64_t stdio_seek(mcpp_stream* stream, int64_t offset, int whence);
size_t stdio_read(mcpp_stream* stream, void* buffer, size_t size, size_t count);
char* stdio_gets(char* buffer, int capacity, mcpp_stream* stream);
size_t stdio_write(mcpp_stream* stream, const void* data, size_t size, size_t count);
int stdio_close(mcpp_stream* stream);
int stdio_error(mcpp_stream* stream);

namespace zoxMCPPHook {

// The working folder the preprocessor sees.
inline constexpr const char* virtualRoot = "/.zoxvfs";
// Longest logical line handed to the preprocessor, in bytes.
inline constexpr size_t maxLineLength = 32767;
// Most files one run holds open at once: the main file and its nested includes.
inline constexpr int32_t maxIncludeDepth = 32;

// True for the bytes the preprocessor keeps for its own markers.
bool IsReservedByte(unsigned char c);
// True for the other control bytes but white space (and zero, which ends a
// text): the library drops them without a word, so the words either side
// join ("_\x01_FILE__" reads as __FILE__, past the check for that name).
bool IsRefusedControlByte(unsigned char c);

// The name of the virtual file system that a path of the preprocessor
// stands for: under (or relative to) the virtual root, with "." parts
// dropped and ".." parts resolved. False for any other absolute path, a
// name that climbs above the root, and a name that does not fit 512 bytes.
bool ToVirtualName(const char* path, zoxStr& out);

// The name ToVirtualName gives, unless the file system lacks it and the
// path is a quoted include joined to its includer's folder: then the same
// include beside the includer as found, else from the root, when the file
// system has it. libraryName (when given) receives the name as joined.
// Only during a run: the includer is the innermost file open.
bool ResolveName(const char* path, zoxStr& out, zoxStr* libraryName);

// What the hook saw during one run.
struct runReport_s {
	// The main file (the run's first open) could not be opened.
	bool inputMissing;
	// Our own diagnostics (over-long lines, reserved bytes, includes nested
	// too deep), one per line; empty when none.
	zoxStr diagnostics;
};

// Around one call of mcpp_lib_main, under the parser's mutex; mainCopy is
// the copy of the main file the run reads (zoxPakFile::OpenFileCopy).
void BeginRun(uint32_t mainCopy = 0);
runReport_s EndRun();

}

// The functions the preprocessor's copy calls instead of the C library's.
extern "C" {
std::FILE* zox_mcpp_fopen(const char* path, const char* mode);
int zox_mcpp_fclose(std::FILE* file);
struct stat;
int zox_mcpp_xstat(int version, const char* path, struct stat* out);
int zox_mcpp_stat(const char* path, struct stat* out);
char* zox_mcpp_getcwd(char* buffer, size_t size);
ssize_t zox_mcpp_readlink(const char* path, char* buffer, size_t size);
// Stops at the first differing byte (see the build's copy of the library).
int zox_mcpp_memcmp(const void* a, const void* b, size_t size);
}
