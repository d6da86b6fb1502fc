#include "core/zoxParser.h"

#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "core/zoxEngineCvars.h"
#include "core/zoxMCPPOutput.h"
#include "core/zoxPakFile.h"
#include "core/zoxParserPool.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "framework/zoxAtomic.h"
#include "framework/zoxException.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"
#include "platform/zoxPlatformThread.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

// The module mutex, made on first use under a spin guard (static
// constructors of other units may already parse).
zoxPlatformThread::mutexHandle_t g_pMutex = nullptr;
volatile int32_t g_iGuardLock = 0;

class parserLock_t {
public:
	parserLock_t() : m_pMutex(static_cast<zoxPlatformThread::mutexHandle_t>(zoxParser::GetMutex())) {
		zoxPlatform::cThread->LockMutex(m_pMutex, false);
	}
	~parserLock_t() { zoxPlatform::cThread->UnlockMutex(m_pMutex); }
	parserLock_t(const parserLock_t&) = delete;
	parserLock_t& operator=(const parserLock_t&) = delete;

private:
	zoxPlatformThread::mutexHandle_t m_pMutex;
};

// Ends the program with text as the whole message.
[[noreturn]] void Fatal(const char* text) {
	zoxPlatform::Fatal("%s", text);
}

// True when every diagnostic of the text is a warning. A diagnostic starts
// on a line of its own ("name:line: warning: ..." from the library, "name:
// warning: ..." from our stream layer); indented lines continue it.
bool OnlyWarnings(const char* text) {
	bool any = false;
	for (const char* line = text; *line;) {
		const char* end = std::strchr(line, '\n');
		const size_t length = end ? static_cast<size_t>(end - line) : std::strlen(line);
		if (length > 0 && line[0] != ' ' && line[0] != '\t') {
			const std::string_view view(line, length);
			if (view.find(": warning:") == std::string_view::npos) {
				return false;
			}
			any = true;
		}
		line += length + (end ? 1 : 0);
	}
	return any;
}

}

void* zoxParser::GetMutex() {
	zoxPlatformThread::mutexHandle_t mutex = __atomic_load_n(&g_pMutex, __ATOMIC_ACQUIRE);
	if (mutex) {
		return mutex;
	}
	while (zoxAtomic::CompareExchange(&g_iGuardLock, 1, 0) != 0) {
	}
	mutex = __atomic_load_n(&g_pMutex, __ATOMIC_ACQUIRE);
	if (!mutex) {
		mutex = zoxPlatform::cThread->AllocMutex();
		zoxAssert(mutex != nullptr);
		__atomic_store_n(&g_pMutex, mutex, __ATOMIC_RELEASE);
	}
	zoxAtomic::CompareExchange(&g_iGuardLock, 0, 1);
	return mutex;
}

zoxParser::zoxParser() : current(nullptr), numLexers(0), numFileNames(0) {
	std::memset(lexers, 0, sizeof(lexers));
	std::memset(fileNames, 0, sizeof(fileNames));
}

zoxParser::~zoxParser() {
	parserLock_t lock;
	CloseAll();
}

void zoxParser::CloseAll() {
	while (numLexers > 0) {
		PopLexer();
	}
	while (numFileNames > 0) {
		PopFileName();
	}
}

// ---------------------------------------------------------------------------
// Opening

zoxLexer* zoxParser::Open(const char* file, const char* defines, uint32_t copy) {
	parserLock_t lock;
	if (!file || !file[0]) {
		return nullptr;
	}
	// A missing file is no error of the text: the preprocessor would report
	// it as one, so it never reaches it.
	if (!zox::cPakFiles || (copy == 0 ? !zox::cPakFiles->FileExists(file) : copy >= zox::cPakFiles->CopyCount(file))) {
		if (developer.GetBool()) {
			zoxPlatform::Warn("mcpp_setopencallback: %s not found\n", file);
		}
		return nullptr;
	}

	zoxStr definitionText;
	if (defines) {
		definitionText = defines;
		definitionText += " ";
	}
	definitionText += "ZOX_MACOSX ";

	const zoxMCPPOutput result(file, definitionText.c_str(), copy);
	if (result.inputMissing) {
		// Listed but unreadable: the open callback has warned.
		return nullptr;
	}
	if (result.errors) {
		// A warning (a last line without its line feed, as many editors save
		// it) is shown and the text read; anything else refuses the file.
		if (OnlyWarnings(result.errors)) {
			zoxPlatform::Warn("%s", result.errors);
		} else if (m_bExceptionMode) {
			throw zoxException(result.errors);
		} else {
			// As Error: outside data stops the game thread, which says why,
			// rather than ending the program from under the main thread.
			if (zox::cEngine && zox::cEngine->InGameThread()) {
				zox::cEngine->GameThreadError("%s", result.errors);
			}
			Fatal(result.errors);
		}
	}
	// No output and no diagnostic: the file preprocessed to nothing.
	const char* output = result.output ? result.output : "";
	const size_t length = std::strlen(output);
	char* text = static_cast<char*>(zoxMalloc(length + 1, hb_static));
	std::memcpy(text, output, length + 1);
	return PushOpened(file, text, length);
}

namespace {
// A diagnostic's first line, for a one-line notice.
zoxStr FirstLine(const char* text) {
	const char* end = text ? std::strchr(text, '\n') : nullptr;
	return end ? zoxStr(text, static_cast<size_t>(end - text)) : zoxStr(text ? text : "");
}
}

bool zoxParser::ReadFirstAcceptedCopy(const char* file, const char* defines, readCopy_t read, void* context) {
	const uint32_t copies = file && zox::cPakFiles ? zox::cPakFiles->CopyCount(file) : 0;
	for (uint32_t copy = 0; copy < copies; ++copy) {
		zoxParserAutoRelease parser;
		parser->SetExceptionMode(true);
		try {
			zoxLexer* lexer = parser->Open(file, defines, copy);
			if (!lexer) {
				// Listed but unreadable: its warning is out, the next copy may read.
				continue;
			}
			read(*lexer, context);
			parser->Close();
			return true;
		} catch (const zoxException& error) {
			zoxPlatform::Warn("%s refused: %s\n%s\n", file, error.GetMessage(),
				copy + 1 < copies ? "The copy beneath it is read instead." : "It is not read.");
			// A mod's copy given way is named for the player's notice too.
			zoxPakFile::fileSource_s source;
			if (copy + 1 < copies && zox::cPakFiles->FindCopySource(file, copy, source) && source.userArchive) {
				zox::cPakFiles->RefuseModEntry(source, FirstLine(error.GetMessage()).c_str());
			}
		}
	}
	return false;
}

zoxLexer* zoxParser::OpenNoPreprocessor(const char* file) {
	uint8_t* buffer = nullptr;
	const uint64_t size = (file && zox::cPakFiles) ? zox::cPakFiles->OpenFile(file, &buffer, hb_static) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize) {
		zoxPlatform::Warn("zoxParser::Open: %s not found\n", file ? file : "");
		return nullptr;
	}
	return PushOpened(file, reinterpret_cast<char*>(buffer), static_cast<size_t>(size));
}

zoxLexer* zoxParser::OpenRaw(const char* path) {
	if (!path || !zoxPlatform::cFile) {
		return nullptr;
	}
	zoxFileHandle* handle = zoxPlatform::cFile->OpenRead(path);
	if (!handle) {
		return nullptr;
	}
	zoxLexer* lexer = nullptr;
	const int64_t size = handle->Size();
	if (size > 0) {
		char* pBuffer = static_cast<char*>(zoxCalloc(static_cast<size_t>(size) + 1, hb_static));
		zoxAssert(pBuffer);
		if (pBuffer) {
			if (handle->Read(pBuffer, size)) {
				lexer = PushOpened(path, pBuffer, static_cast<size_t>(size));
			} else {
				zoxFree(pBuffer);
			}
		}
	}
	delete handle;
	return lexer;
}

zoxLexer* zoxParser::OpenBuffer(const char* name, uint8_t* text, size_t size) {
	return PushOpened(name, reinterpret_cast<char*>(text), size);
}

zoxLexer* zoxParser::PushOpened(const char* name, char* text, size_t size) {
	zoxLexer* lexer = PushLexer(name, text, size);
	if (lexer) {
		PushFileName(name);
	}
	return lexer;
}

void zoxParser::Close() {
	PopLexer();
	PopFileName();
}

// ---------------------------------------------------------------------------
// The stacks

zoxLexer* zoxParser::PushLexer(const char* name, char* text, size_t size) {
	if (numLexers >= MAX_LEXERS) {
		// The text was handed over: give it back before the report unwinds.
		if (text) {
			zoxFree(text);
		}
		Error("Reached max number of nested lexers (%i)", MAX_LEXERS);
		return nullptr;
	}
	zoxLexer* lexer = new zoxLexer(name, text, size);
	lexer->parser = this;
	lexers[numLexers++] = lexer;
	current = lexer;
	return lexer;
}

void zoxParser::PopLexer() {
	if (numLexers <= 0) {
		return;
	}
	--numLexers;
	delete lexers[numLexers];
	lexers[numLexers] = nullptr;
	current = numLexers > 0 ? lexers[numLexers - 1] : nullptr;
}

void zoxParser::PushFileName(const char* name) {
	// Every name has a lexer, so the lexer stack's limit holds for names too.
	zoxAssert(numFileNames < MAX_LEXERS);
	if (numFileNames >= MAX_LEXERS) {
		return;
	}
	char* slot = fileNames[numFileNames++];
	const size_t length = name ? strnlen(name, MAX_FILENAME - 1) : 0;
	if (length > 0) {
		std::memcpy(slot, name, length);
	}
	slot[length] = 0;
}

void zoxParser::PopFileName() {
	if (numFileNames <= 0) {
		return;
	}
	--numFileNames;
	std::memset(fileNames[numFileNames], 0, MAX_FILENAME);
}

const char* zoxParser::GetNestedFileName() const {
	return numFileNames > 0 ? fileNames[numFileNames - 1] : nullptr;
}

bool zoxParser::HasFile(const char* name) const {
	if (!name) {
		return false;
	}
	for (int32_t i = 0; i < numFileNames; ++i) {
		if (std::strcmp(fileNames[i], name) == 0) {
			return true;
		}
	}
	return false;
}

// ---------------------------------------------------------------------------
// Errors

void zoxParser::Error(const char* format, ...) const {
	parserLock_t lock;
	char message[1024] = {};
	if (format) {
		va_list args;
		va_start(args, format);
		std::vsnprintf(message, sizeof(message), format, args);
		va_end(args);
	}

	const char* name = GetNestedFileName();
	char text[MAX_FILENAME + sizeof(message) + 64];
	std::snprintf(text, sizeof(text), "%s : %s\n(line = %i, pos = %i)", name ? name : "(null)", message,
		current ? current->line : 0, current ? current->column : 0);

	if (m_bExceptionMode) {
		throw zoxException(text);
	}
	if (zox::cEngine && zox::cEngine->InGameThread()) {
		zox::cEngine->GameThreadError("%s", text);
	}
	Fatal(text);
}

// ---------------------------------------------------------------------------
// The scope guard

zoxParserAutoRelease::zoxParserAutoRelease() : m_pParser(zoxParserPool::NewParser()) {
}

zoxParserAutoRelease::~zoxParserAutoRelease() {
	zoxParserPool::FreeParser(m_pParser);
	m_pParser = nullptr;
}
