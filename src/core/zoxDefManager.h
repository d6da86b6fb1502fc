#pragma once
/*
  zoxDefManager: reads definition files made of named blocks into
  dictionaries, one per block, found by the block's name.

  Grammar after preprocessing (lexer tokens, no flags): blocks anywhere, any
  token between blocks that does not start one is skipped. A block is a name
  (an identifier or a string), "{", pairs of a key token and a value token
  (any kind, text taken unchanged: strings without their quotes), then "}".
  A block ends at "}" or at the end of the text, also in the middle of a
  pair (a key without a value is dropped). A name without "{" after it is
  the lexer's error "Expected %s, but found: %s (%i : %i)", which refuses
  the file (below).

  A name read twice is stored twice: GetEntry answers the later block and
  `names` lists both, in reading order. Lookups are case-sensitive.

  Definition files come from mods as well as the pack: a preprocessed file
  is read through zoxParser::ReadFirstAcceptedCopy, so a mod's copy the
  parser refuses (a zero byte, a text cut short inside a block's name) is
  named in a warning, leaves no block behind and the copy beneath it (the
  pack's) is read instead; never a fatal error.

  Definition classes build a manager on the stack, load, copy what they
  need and let it go; the dictionaries are shared pointers, so a holder may
  keep one longer. Definition files come from mods: nothing here reads
  outside the text, whatever it holds.

  Threads: a manager belongs to the thread that builds it; parsers come from
  the lock-free pool.
*/
#include "framework/zoxArray.h"
#include "framework/zoxDict.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"

#include <cstddef>
#include <functional>
#include <cstdint>

class zoxLexer;

class zoxDefManager {
public:
	// Answers nothing for a key its file knows, otherwise what to say of it.
	using keyCheck_t = std::function<zoxStr(const char* key)>;

	zoxDefManager() = default;
	virtual ~zoxDefManager() = default;
	zoxDefManager(const zoxDefManager&) = delete;
	zoxDefManager& operator=(const zoxDefManager&) = delete;

	// Reads named blocks until the end of the lexer's text.
	virtual void Parse(zoxLexer* lexer);

	// raw false: preprocessed, from the virtual file system; raw true: a file
	// of the operating system as it is. False when it could not be opened.
	bool LoadFile(const char* path, bool raw);
	bool LoadFile(const zoxStr& path, bool raw);
	// Every listed file whose name contains extension (".txt" when null),
	// preprocessed, in listing order. loose false lists the virtual file
	// system's folder, loose true the folder under the base folder.
	void LoadFilesInDirectory(const char* folder, const char* extension, bool loose);
	void LoadFilesInDirectory(const zoxStr& folder, const zoxStr& extension, bool loose);
	// A zero-terminated text from a tagged heap; the lexer takes it over.
	void LoadBuffer(const char* name, uint8_t* text, size_t size);

	// The block of that name read last, or null.
	zoxDict* GetEntry(const char* name);
	zoxDict* GetEntry(const zoxStr& name);
	uint32_t EntryCount() const { return names.Length(); }

	// The pairs of one block, after its name: "{", pairs, "}" or the end.
	// Shared with the numbered blocks of zoxIndexedDefManager. True when the
	// block's "}" was read (false for a text that ends inside it).
	// A value that cannot be read as written ("12abc") is left out, with a
	// line "<file>:<line>: <key> <text>: ..." added to problems (when given).
	// With keyCheck, each key it answers a text for (why the key is not
	// known) is also a line "<file>:<line>: warning: <text>" in problems;
	// the pair is kept.
	static bool ParseBlock(zoxLexer* lexer, zoxDict& dict, zoxArray<zoxStr>* problems = nullptr,
		const keyCheck_t* keyCheck = nullptr);

	zoxTMap<zoxSharedPtr<zoxDict>, zoxStr> entries;
	zoxArray<zoxStr> names;
	// Blocks the text ended inside: readers of files that must be whole
	// (the player's profile) refuse a text with any.
	int32_t unclosedBlocks = 0;
	// Values left out, one line each (see ParseBlock); the loads warn them,
	// and the data lint reports them after Parse.
	zoxArray<zoxStr> problems;
	// Set before loading to have the keys of every block checked.
	keyCheck_t keyCheck;

private:
	// Warns the problems from index from on.
	void WarnProblems(uint32_t from) const;
	// The first copy of the preprocessed file that reads whole.
	bool LoadAcceptedCopy(const char* path);
	// Drops the blocks read after the first namesBefore.
	void TakeBack(uint32_t namesBefore, int32_t unclosedBefore);
};
