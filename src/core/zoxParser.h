#pragma once
/*
  zoxParser: opens text for the lexer. It owns a stack of up to 128 lexers
  with a matching stack of file names, and the character-class table its
  lexers consult (zoxLexerOwner). Every reader of text follows one pattern:
  take a parser through zoxParserAutoRelease, Open a file, read with the
  lexer until TK_EOF, Close, and let the guard give the parser back.

  Open runs a file of the virtual file system through the C preprocessor
  (mcpp, zoxMCPPOutput) in memory, with the caller's definitions plus
  "ZOX_MACOSX"; every file the preprocessor opens, included ones too, comes
  from the virtual file system (zoxMCPPStream). Rules:
  - A quoted include is looked for beside the including file, then from
    the root of the virtual file system; never outside it.
  - A file the file system does not have answers null (with the warning
    "mcpp_setopencallback: %s not found\n" in developer mode); callers
    report missing files.
  - A diagnostic of the preprocessor that is an error (a missing include,
    our own: an over-long line, a zero byte, a byte the preprocessor
    reserves for itself, includes nested more than 32 files deep) is fatal,
    its text the whole message; in exception mode it throws a zoxException
    with that text instead. Warnings alone (a last line without its line
    feed) are shown as warnings and the text is read.
  - A file that preprocesses to nothing (empty, only comments, all under
    "#if 0") opens as an empty text, not as a missing file.
  Files a mod may override are read through ReadFirstAcceptedCopy: a copy
  the parser refuses (any error of the preprocessor, the lexer or the
  reader, the mod's text cut short or holding a zero byte) is refused with a
  warning naming the file and the reason, and the copy beneath it in the
  virtual file system (the pack's, under a mod's) is read in its place; a
  file none of whose copies reads is left unread, with its warning. Nothing
  is fatal there: a mod cannot keep the game from starting.
  The other opens take no preprocessing: OpenNoPreprocessor (the virtual
  file system), OpenRaw (a file of the operating system) and OpenBuffer (a
  zero-terminated text from a tagged heap, owned by the lexer from then on).

  Error reports a parse error with the innermost file name and the current
  lexer's line and column, and does not return: on the game thread it stops
  the game thread (zoxEngine::GameThreadError, which throws), elsewhere it
  ends the program (zoxPlatformApp::Error). In exception mode
  (SetExceptionMode) it throws a zoxException with the same text instead, on
  any thread, for callers that can refuse bad text and go on. A class derived
  for a tool may override it and return; the lexer then reads on as if at
  the end.

  Names longer than 511 bytes are cut to fit their 512-byte slot.

  Threads: a parser and its lexers belong to one thread at a time. Open,
  Error and the destructor take the module mutex (GetMutex), which Open
  holds for a whole preprocessor run and always before the file system's
  own; the other opens, Close and the lexers take no lock.
*/
#include "core/zoxLexer.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

class zoxParser : public zoxLexerOwner {
public:
	static constexpr int32_t MAX_LEXERS = 128;
	static constexpr size_t MAX_FILENAME = 512;

	zoxParser();
	virtual ~zoxParser();
	zoxParser(const zoxParser&) = delete;
	zoxParser& operator=(const zoxParser&) = delete;

	// Preprocessed, from the virtual file system; null when missing. copy
	// chooses which of the file's copies (zoxPakFile::OpenFileCopy).
	zoxLexer* Open(const char* file, const char* defines, uint32_t copy = 0);
	// From the virtual file system as it is; null when missing.
	zoxLexer* OpenNoPreprocessor(const char* file);
	// A file of the operating system, read through the platform; null when
	// missing, empty or unreadable.
	zoxLexer* OpenRaw(const char* path);
	// A lexer over text, which must end with a zero byte and come from a
	// tagged heap; the lexer owns it from now on. Null only when the stack is full.
	zoxLexer* OpenBuffer(const char* name, uint8_t* text, size_t size);
	// Pops the top lexer (freeing its text) and the top file name.
	void Close();

	// The stacks' single steps. PushLexer makes the lexer (no flags) current;
	// when the stack is full it reports the error and, should that return,
	// frees the text and answers null.
	zoxLexer* PushLexer(const char* name, char* text, size_t size);
	void PopLexer();
	void PushFileName(const char* name);
	void PopFileName();
	// The innermost name, or null.
	const char* GetNestedFileName() const;
	bool HasFile(const char* name) const;

	void Error(const char* format, ...) const override __attribute__((format(printf, 2, 3)));
	// Off for a parser fresh from the pool.
	void SetExceptionMode(bool on) { m_bExceptionMode = on; }
	bool IsExceptionMode() const { return m_bExceptionMode; }

	// The module mutex, made on first use.
	static void* GetMutex();

	// Reads the first copy of file (preprocessed with defines) that read
	// takes whole, on a parser of its own in exception mode; read gets a
	// fresh lexer for each copy, may be left by an exception from the middle
	// of its work, and must then leave nothing of that copy behind. False
	// (after the warnings) when no copy was read.
	using readCopy_t = void (*)(zoxLexer& lexer, void* context);
	static bool ReadFirstAcceptedCopy(const char* file, const char* defines, readCopy_t read, void* context);
	template <typename F>
	static bool ReadFirstAcceptedCopy(const char* file, const char* defines, F&& read) {
		using function_t = std::remove_reference_t<F>;
		return ReadFirstAcceptedCopy(file, defines,
			[](zoxLexer& lexer, void* context) { (*static_cast<function_t*>(context))(lexer); }, &read);
	}

	zoxLexer* current;
	zoxLexer* lexers[MAX_LEXERS];
	int32_t numLexers;
	char fileNames[MAX_LEXERS][MAX_FILENAME];
	int32_t numFileNames;

private:
	bool m_bExceptionMode = false;
	// Pushes the lexer and the name and sets the lexer's parser.
	zoxLexer* PushOpened(const char* name, char* text, size_t size);
	void CloseAll();
};

// Takes a parser from the pool for a block of code and gives it back.
class zoxParserAutoRelease {
public:
	zoxParserAutoRelease();
	~zoxParserAutoRelease();
	zoxParserAutoRelease(const zoxParserAutoRelease&) = delete;
	zoxParserAutoRelease& operator=(const zoxParserAutoRelease&) = delete;

	zoxParser* operator->() const { return m_pParser; }
	zoxParser* Get() const { return m_pParser; }

	zoxParser* m_pParser;
};
