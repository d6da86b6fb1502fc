#include "core/zoxMCPPStream.h"

#include "core/zoxCvar.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "platform/zoxPlatformApp.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <stdio_ext.h>
#include <sys/stat.h>

namespace {

mcpp_opencallback_t g_pOpenCallback = nullptr;
mcpp_closecallback_t g_pCloseCallback = nullptr;

// Bytes between two pointers of one buffer, as a signed count.
int64_t Span(const char* from, const char* to) {
	return static_cast<int64_t>(to - from);
}

mcpp_stream* NewStream() {
	return static_cast<mcpp_stream*>(std::calloc(1, sizeof(mcpp_stream)));
}

}

void mcpp_setopencallback(mcpp_opencallback_t callback) {
	g_pOpenCallback = callback;
}

void mcpp_setclosecallback(mcpp_closecallback_t callback) {
	g_pCloseCallback = callback;
}

mcpp_opencallback_t mcpp_getopencallback() {
	return g_pOpenCallback;
}

mcpp_closecallback_t mcpp_getclosecallback() {
	return g_pCloseCallback;
}

// ---------------------------------------------------------------------------
// Memory streams

mcpp_stream* mcpp_openmemory(char* base, size_t size) {
	mcpp_stream* stream = NewStream();
	if (!stream) {
		return nullptr;
	}
	stream->base = base;
	stream->here = base;
	stream->stop = base ? base + size : base;
	stream->seek = memory_seek;
	stream->read = memory_read;
	stream->gets = memory_gets;
	stream->write = memory_write;
	stream->close = memory_close;
	stream->error = memory_error;
	return stream;
}

int64_t memory_seek(mcpp_stream* stream, int64_t offset, int whence) {
	// Offsets are counted from base, so nothing forms a pointer outside the buffer.
	const int64_t length = Span(stream->base, stream->stop);
	int64_t origin = 0;
	switch (whence) {
	case 0: origin = 0; break;
	case 1: origin = Span(stream->base, stream->here); break;
	case 2: origin = length; break;
	default: return -1;
	}
	int64_t target = 0;
	if (__builtin_add_overflow(origin, offset, &target)) {
		target = offset < 0 ? 0 : length;
	}
	if (target < 0) {
		target = 0;
	} else if (target > length) {
		target = length;
	}
	stream->here = stream->base + target;
	return target;
}

size_t memory_read(mcpp_stream* stream, void* buffer, size_t size, size_t count) {
	size_t wanted = 0;
	if (size == 0 || count == 0 || __builtin_mul_overflow(size, count, &wanted)) {
		return 0;
	}
	const size_t left = static_cast<size_t>(stream->stop - stream->here);
	const size_t copied = wanted < left ? wanted : left;
	if (copied > 0) {
		std::memcpy(buffer, stream->here, copied);
		stream->here += copied;
	}
	return copied / size;
}

char* memory_gets(char* buffer, int capacity, mcpp_stream* stream) {
	if (capacity < 1) {
		return nullptr;
	}
	int stored = 0;
	while (stored < capacity - 1) {
		char c = 0;
		if (stream->read(stream, &c, 1, 1) != 1) {
			break;
		}
		// Text files written on Windows read as if written here.
		if (c == '\r') {
			continue;
		}
		buffer[stored++] = c;
		if (c == '\n') {
			break;
		}
	}
	if (stored == 0 && stream->here >= stream->stop) {
		return nullptr;
	}
	buffer[stored] = 0;
	return buffer;
}

size_t memory_write(mcpp_stream* stream, const void* data, size_t size, size_t count) {
	if (size == 0) {
		return 0;
	}
	const size_t room = static_cast<size_t>(stream->stop - stream->here) / size;
	if (count > room) {
		count = room;
	}
	if (count > 0) {
		std::memcpy(stream->here, data, size * count);
		stream->here += size * count;
	}
	return count;
}

int memory_close(mcpp_stream* stream) {
	if (g_pCloseCallback && stream->base) {
		g_pCloseCallback(stream->base);
	}
	std::free(stream);
	return 0;
}

int memory_error(mcpp_stream*) {
	return 0;
}

// ---------------------------------------------------------------------------
// File streams

namespace {

void MakeFileStream(mcpp_stream* stream, std::FILE* file, bool keepOpen) {
	stream->file = file;
	stream->keepOpen = keepOpen;
	stream->seek = stdio_seek;
	stream->read = stdio_read;
	stream->gets = stdio_gets;
	stream->write = stdio_write;
	stream->close = stdio_close;
	stream->error = stdio_error;
}

}

mcpp_stream* mcpp_openfile(const char* path, const char* mode) {
	std::FILE* file = std::fopen(path, mode);
	if (!file) {
		return nullptr;
	}
	mcpp_stream* stream = NewStream();
	if (!stream) {
		std::fclose(file);
		return nullptr;
	}
	MakeFileStream(stream, file, false);
	return stream;
}

mcpp_stream* mcpp_openstdin() {
	static mcpp_stream s_stdin;
	if (!s_stdin.read) {
		MakeFileStream(&s_stdin, stdin, true);
	}
	return &s_stdin;
}

mcpp_stream* mcpp_fopen(const char* path, const char* mode) {
	if (g_pOpenCallback) {
		return g_pOpenCallback(path, mode);
	}
	return mcpp_openfile(path, mode);
}

int64_t stdio_seek(mcpp_stream* stream, int64_t offset, int whence) {
	if (std::fseek(stream->file, static_cast<long>(offset), whence) != 0) {
		return -1;
	}
	return std::ftell(stream->file);
}

size_t stdio_read(mcpp_stream* stream, void* buffer, size_t size, size_t count) {
	return std::fread(buffer, size, count, stream->file);
}

char* stdio_gets(char* buffer, int capacity, mcpp_stream* stream) {
	return std::fgets(buffer, capacity, stream->file);
}

size_t stdio_write(mcpp_stream* stream, const void* data, size_t size, size_t count) {
	return std::fwrite(data, size, count, stream->file);
}

int stdio_close(mcpp_stream* stream) {
	if (stream->keepOpen) {
		return 0;
	}
	const int result = std::fclose(stream->file);
	std::free(stream);
	return result;
}

int stdio_error(mcpp_stream* stream) {
	return std::ferror(stream->file);
}

// ---------------------------------------------------------------------------
// The hook the preprocessor's copy calls

namespace {

// One file the preprocessor holds open: a stream of this layer behind a FILE.
struct openFile_s {
	mcpp_stream* stream;
	std::FILE* file;
	// Bytes of the current logical line handed over so far.
	size_t lineLength;
	// The physical line being read, from 1, for our diagnostics.
	int32_t line;
	char last;
	// The identifier being read: its length so far, whether it still spells
	// the start of __FILE__, and a backslash that may begin a line join.
	uint32_t identifierLength;
	bool spellsFileMacro;
	bool backslashPending;
	// The input ends early: at a zero byte, or where one of our diagnostics
	// says why (reported).
	bool cut;
	bool reported;
	// The end has been handed over.
	bool finished;
	zoxStr name;
	// The path the library opened it by, which it joins the names of this
	// file's includes to (differs from name when found from the root).
	zoxStr libraryName;
	openFile_s* next;
};

struct run_s {
	bool active;
	int32_t opens;
	// Files open now, the main file included.
	int32_t depth;
	// An include nested too deep: every file ends and none opens.
	bool stopped;
	bool inputMissing;
	zoxStr diagnostics;
	openFile_s* files;
	// The copy of the main file to read (0 the first).
	uint32_t mainCopy;
};

// Only touched under the parser's mutex.
run_s g_run;

void Unlink(openFile_s* entry) {
	for (openFile_s** link = &g_run.files; *link; link = &(*link)->next) {
		if (*link == entry) {
			*link = entry->next;
			return;
		}
	}
}

void Report(const char* name, const char* what) {
	char text[700];
	std::snprintf(text, sizeof(text), "%s: %s\n", name, what);
	g_run.diagnostics += text;
}

// Ends the input at this byte, with what as the reason.
void Cut(openFile_s* entry, const char* what) {
	entry->cut = true;
	entry->reported = true;
	Report(entry->name.c_str(), what);
}

bool IsIdentifierByte(unsigned char c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c >= 0x80;
}

// Follows identifiers across line joins; true when the byte completes the
// identifier __FILE__ (or the start of a longer one). As the operand of a
// directive (#include __FILE__, #line 1 __FILE__) the library reads that
// macro's text after it has freed it for the next file's name.
bool CompletesFileMacro(openFile_s* entry, char c) {
	static constexpr char name[] = "__FILE__";
	if (entry->backslashPending) {
		entry->backslashPending = false;
		if (c == '\n') {
			return false;
		}
		entry->identifierLength = 0;
	}
	if (c == '\\') {
		entry->backslashPending = true;
		return false;
	}
	if (!IsIdentifierByte(static_cast<unsigned char>(c))) {
		entry->identifierLength = 0;
		return false;
	}
	if (entry->identifierLength == 0) {
		entry->spellsFileMacro = true;
	}
	const uint32_t at = entry->identifierLength++;
	entry->spellsFileMacro = entry->spellsFileMacro && at < sizeof(name) - 1 && name[at] == c;
	return entry->spellsFileMacro && entry->identifierLength == sizeof(name) - 1;
}

ssize_t CookieRead(void* cookie, char* buffer, size_t size) {
	openFile_s* entry = static_cast<openFile_s*>(cookie);
	if (size == 0 || entry->finished) {
		return 0;
	}
	while (!entry->cut && !g_run.stopped) {
		const size_t got = entry->stream->read(entry->stream, buffer, 1, size);
		if (got == 0) {
			break;
		}
		size_t kept = 0;
		for (size_t i = 0; i < got; ++i) {
			const char c = buffer[i];
			if (c == '\r') {
				continue;
			}
			// A zero byte would end the text for the lexer and silently drop
			// the rest of the file (and the library crawls through such a
			// line very slowly): the file is refused, naming the line.
			if (c == 0) {
				char what[96];
				std::snprintf(what, sizeof(what), "line %i: zero byte (a damaged or binary file)", static_cast<int>(entry->line));
				Cut(entry, what);
				break;
			}
			if (zoxMCPPHook::IsReservedByte(static_cast<unsigned char>(c))) {
				char what[96];
				std::snprintf(what, sizeof(what), "line %i: byte 0x%02X is reserved by the preprocessor", static_cast<int>(entry->line),
					static_cast<unsigned>(static_cast<unsigned char>(c)));
				Cut(entry, what);
				break;
			}
			if (zoxMCPPHook::IsRefusedControlByte(static_cast<unsigned char>(c))) {
				char what[96];
				std::snprintf(what, sizeof(what), "line %i: control byte 0x%02X is not allowed in data files",
					static_cast<int>(entry->line), static_cast<unsigned>(static_cast<unsigned char>(c)));
				Cut(entry, what);
				break;
			}
			// Cut before its last byte, so the library never sees the name.
			if (CompletesFileMacro(entry, c)) {
				char what[96];
				std::snprintf(what, sizeof(what), "line %i: __FILE__ is not supported in data files",
					static_cast<int>(entry->line));
				Cut(entry, what);
				break;
			}
			// A backslash before the line feed joins the next line to this one.
			if (c == '\n' && entry->last != '\\') {
				entry->lineLength = 0;
			} else if (++entry->lineLength > zoxMCPPHook::maxLineLength) {
				char what[64];
				std::snprintf(what, sizeof(what), "a line is longer than %i bytes", static_cast<int>(zoxMCPPHook::maxLineLength));
				Cut(entry, what);
				break;
			}
			if (c == '\n') {
				++entry->line;
			}
			buffer[kept++] = c;
			entry->last = c;
		}
		if (kept > 0) {
			return static_cast<ssize_t>(kept);
		}
		// Nothing but carriage returns: an empty answer would read as the end.
	}
	// The input ends here. The library reads past its buffers when the last
	// line has no line feed, so it always gets one; a file without one is
	// still reported, as the library itself would.
	entry->finished = true;
	if (entry->last != 0 && entry->last != '\n') {
		// A cut with a reason, or a stopped run, is already explained.
		if (!entry->reported && !g_run.stopped) {
			Report(entry->name.c_str(), "warning: End of input with no newline");
		}
		entry->last = '\n';
		buffer[0] = '\n';
		return 1;
	}
	return 0;
}

int CookieSeek(void* cookie, off64_t* offset, int whence) {
	openFile_s* entry = static_cast<openFile_s*>(cookie);
	const int64_t position = entry->stream->seek(entry->stream, *offset, whence);
	if (position < 0) {
		return -1;
	}
	*offset = position;
	entry->lineLength = 0;
	// A rewind starts the count again. The library seeks elsewhere only when
	// an open fails with EMFILE, which the hook never answers.
	if (position == 0) {
		entry->line = 1;
	}
	entry->last = 0;
	entry->finished = false;
	return 0;
}

int CookieClose(void* cookie) {
	openFile_s* entry = static_cast<openFile_s*>(cookie);
	Unlink(entry);
	--g_run.depth;
	const int result = entry->stream->close(entry->stream);
	delete entry;
	return result;
}

bool IsReadMode(const char* mode) {
	return mode && mode[0] == 'r' && !std::strchr(mode, '+');
}

}

bool zoxMCPPHook::IsReservedByte(unsigned char c) {
	// 0x1B (escape) is the one byte of the range the library does not use.
	// 0x7F marks a parameter in a macro's stored body: one written in the
	// text made the next byte a parameter number and the expansion read far
	// past the macro's arguments.
	return (c >= 0x18 && c <= 0x1F && c != 0x1B) || c == 0x7F;
}

bool zoxMCPPHook::IsRefusedControlByte(unsigned char c) {
	const bool whiteSpace = c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
	return c != 0 && c < 0x20 && !whiteSpace && !IsReservedByte(c);
}

bool zoxMCPPHook::ToVirtualName(const char* path, zoxStr& out) {
	out.Clear();
	if (!path) {
		return false;
	}
	zoxStr text(path);
	text.Replace("\\", '/');
	const char* rest = text.c_str();
	const size_t rootLength = std::strlen(virtualRoot);
	if (rest[0] == '/') {
		if (std::strncmp(rest, virtualRoot, rootLength) != 0 || (rest[rootLength] != 0 && rest[rootLength] != '/')) {
			return false;
		}
		rest += rootLength;
	} else if (rest[0] != 0 && rest[1] == ':') {
		// A drive letter is as absolute as a leading slash.
		return false;
	}
	// Components are kept as (start, length) pairs into the text.
	constexpr int maxParts = 256;
	const char* parts[maxParts];
	size_t lengths[maxParts];
	int count = 0;
	while (*rest) {
		while (*rest == '/') {
			++rest;
		}
		const char* start = rest;
		while (*rest && *rest != '/') {
			++rest;
		}
		const size_t length = static_cast<size_t>(rest - start);
		if (length == 0 || (length == 1 && start[0] == '.')) {
			continue;
		}
		if (length == 2 && start[0] == '.' && start[1] == '.') {
			if (count == 0) {
				return false;
			}
			--count;
			continue;
		}
		if (count == maxParts) {
			return false;
		}
		parts[count] = start;
		lengths[count] = length;
		++count;
	}
	for (int i = 0; i < count; ++i) {
		if (i > 0) {
			out += '/';
		}
		out.Concat(parts[i], static_cast<int32_t>(lengths[i]));
	}
	// The file system's names fit 512 bytes with their zero.
	if (out.Length() >= 512) {
		out.Clear();
		return false;
	}
	return true;
}

void zoxMCPPHook::BeginRun(uint32_t mainCopy) {
	g_run.active = true;
	g_run.mainCopy = mainCopy;
	g_run.opens = 0;
	g_run.depth = 0;
	g_run.stopped = false;
	g_run.inputMissing = false;
	g_run.diagnostics.Clear();
	g_run.files = nullptr;
}

zoxMCPPHook::runReport_s zoxMCPPHook::EndRun() {
	// After a fatal diagnostic the preprocessor leaves its include stack open.
	while (g_run.files) {
		std::fclose(g_run.files->file);
	}
	g_run.active = false;
	runReport_s report{g_run.inputMissing, g_run.diagnostics};
	g_run.diagnostics.Clear();
	return report;
}

namespace {

zoxStr FolderOf(const zoxStr& name) {
	const char* text = name.c_str();
	const char* slash = std::strrchr(text, '/');
	return slash ? zoxStr(text).Left(static_cast<int32_t>(slash - text)) : zoxStr();
}

bool Exists(const zoxStr& name) {
	return zox::cPakFiles && zox::cPakFiles->FileExists(name.c_str());
}

}

bool zoxMCPPHook::ResolveName(const char* path, zoxStr& out, zoxStr* libraryName) {
	if (!ToVirtualName(path, out)) {
		return false;
	}
	if (libraryName) {
		*libraryName = out;
	}
	// The library joins a quoted include's name to its includer's folder
	// (the innermost file open); what is not there is looked for beside the
	// includer as found, then from the root.
	const openFile_s* includer = g_run.files;
	if (out.IsEmpty() || !includer || Exists(out)) {
		return true;
	}
	const zoxStr folder = FolderOf(includer->libraryName);
	const int32_t skip = folder.IsEmpty() ? 0 : folder.Length() + 1;
	if (skip > 0 && (out.Length() <= skip || std::strncmp(out.c_str(), folder.c_str(), static_cast<size_t>(skip - 1)) != 0 ||
			out.c_str()[skip - 1] != '/')) {
		return true;
	}
	const zoxStr written(out.c_str() + skip);
	const zoxStr besideFolder = FolderOf(includer->name);
	const zoxStr beside = besideFolder.IsEmpty() ? written : besideFolder + "/" + written;
	if (Exists(beside)) {
		out = beside;
	} else if (Exists(written)) {
		out = written;
	}
	return true;
}

extern "C" std::FILE* zox_mcpp_fopen(const char* path, const char* mode) {
	if (!g_run.active) {
		errno = EACCES;
		return nullptr;
	}
	const bool mainFile = g_run.opens++ == 0;
	zoxStr name;
	zoxStr libraryName;
	const bool named = zoxMCPPHook::ResolveName(path, name, &libraryName);
	if (g_run.stopped) {
		errno = ENOENT;
		return nullptr;
	}
	// Refused as a missing file (not EMFILE, on which the library would close
	// the includer to make room and try again).
	if (named && g_run.depth >= zoxMCPPHook::maxIncludeDepth) {
		char what[96];
		std::snprintf(what, sizeof(what), "not opened: #include nested deeper than %i files", static_cast<int>(zoxMCPPHook::maxIncludeDepth));
		Report(name.c_str(), what);
		g_run.stopped = true;
		// What the open files hold buffered would still be read, and every
		// include in it refused with the whole stack printed: drop it.
		for (openFile_s* entry = g_run.files; entry; entry = entry->next) {
			__fpurge(entry->file);
		}
		errno = ENOENT;
		return nullptr;
	}
	mcpp_stream* stream = nullptr;
	// Without the engine's callback mcpp_fopen would reach the disk.
	if (named && IsReadMode(mode) && mcpp_getopencallback()) {
		if (mainFile && g_run.mainCopy != 0) {
			// Another copy than the callback reads, into the buffer the close
			// callback gives back to its heap.
			uint8_t* buffer = nullptr;
			const uint64_t size = zox::cPakFiles
				? zox::cPakFiles->OpenFileCopy(name.c_str(), g_run.mainCopy, &buffer, hb_static)
				: zoxPakFile::nosize;
			if (size != zoxPakFile::nosize) {
				stream = mcpp_openmemory(reinterpret_cast<char*>(buffer), static_cast<size_t>(size));
				if (!stream) {
					zoxFree(buffer);
				}
			}
		} else {
			stream = mcpp_fopen(name.c_str(), mode);
		}
	}
	if (!stream) {
		if (!mainFile) {
			errno = ENOENT;
			return nullptr;
		}
		g_run.inputMissing = true;
		stream = mcpp_openmemory(nullptr, 0);
		if (!stream) {
			errno = ENOMEM;
			return nullptr;
		}
	}
	openFile_s* entry = new openFile_s{stream, nullptr, 0, 1, 0, 0, false, false, false, false, false, name, libraryName, nullptr};
	const cookie_io_functions_t functions{CookieRead, nullptr, CookieSeek, CookieClose};
	std::FILE* file = fopencookie(entry, "r", functions);
	if (!file) {
		stream->close(stream);
		delete entry;
		errno = ENOMEM;
		return nullptr;
	}
	entry->file = file;
	entry->next = g_run.files;
	g_run.files = entry;
	++g_run.depth;
	return file;
}

extern "C" int zox_mcpp_fclose(std::FILE* file) {
	for (openFile_s* entry = g_run.files; entry; entry = entry->next) {
		if (entry->file == file) {
			return std::fclose(file);
		}
	}
	// The standard streams stay open; nothing else was opened through the hook.
	if (file == stdin || file == stdout || file == stderr) {
		return 0;
	}
	errno = EBADF;
	return EOF;
}

extern "C" int zox_mcpp_stat(const char* path, struct stat* out) {
	std::memset(out, 0, sizeof(*out));
	zoxStr name;
	if (!g_run.active || !zoxMCPPHook::ResolveName(path, name, nullptr)) {
		errno = ENOENT;
		return -1;
	}
	if (name.IsEmpty()) {
		out->st_mode = S_IFDIR | 0555;
		out->st_nlink = 1;
		return 0;
	}
	if (zox::cPakFiles && zox::cPakFiles->FileExists(name.c_str())) {
		out->st_mode = S_IFREG | 0444;
		out->st_nlink = 1;
		return 0;
	}
	if (developer.GetBool()) {
		zoxPlatform::Warn("mcpp_setopencallback: %s not found\n", name.c_str());
	}
	errno = ENOENT;
	return -1;
}

extern "C" int zox_mcpp_xstat(int, const char* path, struct stat* out) {
	return zox_mcpp_stat(path, out);
}

extern "C" char* zox_mcpp_getcwd(char* buffer, size_t size) {
	const size_t length = std::strlen(zoxMCPPHook::virtualRoot);
	if (!buffer || size <= length) {
		errno = ERANGE;
		return nullptr;
	}
	std::memcpy(buffer, zoxMCPPHook::virtualRoot, length + 1);
	return buffer;
}

extern "C" int zox_mcpp_memcmp(const void* a, const void* b, size_t size) {
	// Byte by byte, stopping at the first difference: the library's symbol
	// table compares names over the longer name's length, and a stored name
	// ends (with its zero byte, which differs) before its block does.
	const unsigned char* left = static_cast<const unsigned char*>(a);
	const unsigned char* right = static_cast<const unsigned char*>(b);
	for (size_t i = 0; i < size; ++i) {
		if (left[i] != right[i]) {
			return left[i] < right[i] ? -1 : 1;
		}
	}
	return 0;
}

extern "C" ssize_t zox_mcpp_readlink(const char*, char*, size_t) {
	// No name of the virtual file system is a symbolic link.
	errno = EINVAL;
	return -1;
}
