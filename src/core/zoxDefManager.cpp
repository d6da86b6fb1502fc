/*
 * Reads text into blocks of key and value pairs, one dictionary per block, and answers lookups by
 * block name. The loads all reach Parse, which finds the block names and leaves the inside of each
 * block to ParseBlock. Preprocessed files go through LoadAcceptedCopy, which may run Parse on
 * several copies and undoes the blocks of a refused one. The problems array grows over all loads,
 * so each load notes its length first and then warns just the lines it added.
 */
#include "core/zoxDefManager.h"

#include "core/zoxLexer.h"
#include "core/zoxPakFile.h"
#include "core/zoxParser.h"
#include "framework/zoxBaseFolder.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformFile.h"

void zoxDefManager::Parse(zoxLexer* lexer) {
	if (!lexer) {
		return;
	}
	while (lexer->CheckState() && lexer->Find()) {
		if (lexer->tokenType != TK_STRING && lexer->tokenType != TK_IDENTIFIER) {
			continue;
		}
		// Copied, because ParseBlock moves the lexer on and its token changes.
		const zoxStr name(lexer->token);
		zoxSharedPtr<zoxDict> dict(new zoxDict());
		// Stored before the block is read, so a block cut short keeps the pairs it got. Both
		// containers must grow together: TakeBack removes one entry for each name.
		entries.Add(name, dict);
		names.Add(name);
		if (!ParseBlock(lexer, *dict, &problems, &keyCheck)) {
			unclosedBlocks += 1;
		}
	}
}

bool zoxDefManager::ParseBlock(zoxLexer* lexer, zoxDict& dict, zoxArray<zoxStr>* problems, const keyCheck_t* keyCheck) {
	lexer->ExpectNextToken(TK_LBRACE);
	if (lexer->tokenType != TK_LBRACE) {
		// Reported; a parser whose Error returns leaves the lexer at the end.
		return false;
	}
	for (;;) {
		if (!lexer->Find()) {
			return false;
		}
		if (lexer->tokenType == TK_RBRACE) {
			return true;
		}
		const zoxStr key(lexer->token);
		// The value may stand on a later line; the key warning has to point at the key.
		const int32_t keyLine = lexer->line;
		if (!lexer->Find()) {
			return false;
		}
		// In "{ a 1 b }" the brace arrives where b's value should be: a is kept, b is dropped and
		// the block counts as closed.
		if (lexer->tokenType == TK_RBRACE) {
			return true;
		}
		if (lexer->NumberRunsOn()) {
			// "12abc": a mistyped value, neither 12 nor a name. The key keeps
			// its default and the pairs after it are read as they are.
			const int32_t line = lexer->line;
			zoxStr text(lexer->token);
			// For "size 12abc speed 3" the token is 12 and this reads abc. Without it abc would
			// become the next key and speed its value, shifting every later pair.
			if (!lexer->Find()) {
				return false;
			}
			text += lexer->token;
			if (problems != nullptr) {
				problems->Add(zoxStr::Format("%s:%i: %s %s: a number runs into letters, so it is not read; %s keeps "
											 "its default",
					lexer->name ? lexer->name : "", line, key.c_str(), text.c_str(), key.c_str()));
			}
			continue;
		}
		if (!lexer->CheckNumberRange(key.c_str())) {
			return false;
		}
		// Parse passes the address of its member even when no check was set, so the function
		// itself is tested too; calling an empty std::function throws.
		if (keyCheck != nullptr && *keyCheck && problems != nullptr) {
			const zoxStr unknown = (*keyCheck)(key.c_str());
			if (!unknown.IsEmpty()) {
				problems->Add(zoxStr::Format("%s:%i: warning: %s", lexer->name ? lexer->name : "", keyLine, unknown.c_str()));
			}
		}
		dict.Add(key.c_str(), lexer->token);
	}
}

void zoxDefManager::WarnProblems(uint32_t from) const {
	for (uint32_t i = from; i < problems.Length(); ++i) {
		zoxPlatform::Warn("%s\n", problems[i].c_str());
	}
}

bool zoxDefManager::LoadFile(const char* path, bool raw) {
	if (!raw) {
		return LoadAcceptedCopy(path);
	}
	zoxParserAutoRelease parser;
	zoxLexer* lexer = parser->OpenRaw(path);
	if (!lexer) {
		return false;
	}
	const uint32_t problemsBefore = problems.Length();
	Parse(lexer);
	parser->Close();
	WarnProblems(problemsBefore);
	return true;
}

bool zoxDefManager::LoadAcceptedCopy(const char* path) {
	// A copy refused half-way (a mod's file cut short, or holding a zero
	// byte) takes back the blocks it added before the next copy is read.
	const uint32_t namesBefore = names.Length();
	const int32_t unclosedBefore = unclosedBlocks;
	const uint32_t problemsBefore = problems.Length();
	const bool read = zoxParser::ReadFirstAcceptedCopy(path, nullptr, [&](zoxLexer& lexer) {
		TakeBack(namesBefore, unclosedBefore);
		problems.RemoveAt(problemsBefore, problems.Length() - problemsBefore);
		Parse(&lexer);
	});
	// The callback clears up only when another copy follows, so what the last refused copy left is
	// removed here.
	if (!read) {
		TakeBack(namesBefore, unclosedBefore);
		problems.RemoveAt(problemsBefore, problems.Length() - problemsBefore);
	}
	WarnProblems(problemsBefore);
	return read;
}

void zoxDefManager::TakeBack(uint32_t namesBefore, int32_t unclosedBefore) {
	// A name's latest block is the first of its chain, so the blocks go in
	// the reverse of their reading order.
	while (names.Length() > namesBefore) {
		const uint32_t last = names.Length() - 1;
		// With names A, B, A and namesBefore 1, this drops the later A, then B, and the first A's
		// block is found again.
		entries.RemoveValue(names[last]);
		names.RemoveAt(last, 1);
	}
	unclosedBlocks = unclosedBefore;
}

bool zoxDefManager::LoadFile(const zoxStr& path, bool raw) {
	return LoadFile(path.c_str(), raw);
}

void zoxDefManager::LoadFilesInDirectory(const char* folder, const char* extension, bool loose) {
	if (!folder) {
		return;
	}
	zoxArray<zoxStr> files;
	if (loose) {
		if (!zoxPlatform::cFile) {
			return;
		}
		zoxStr base(zoxBaseFolder::Get());
		base += "/";
		zoxPlatform::cFile->GetFilesInDirectory(files, folder, base.c_str());
	} else {
		if (!zox::cPakFiles) {
			return;
		}
		zox::cPakFiles->GetFilesInDirectory(files, folder);
	}
	// Matched anywhere in the name, so ".txt" also takes "a.txt.bak".
	const char* wanted = extension ? extension : ".txt";
	for (const zoxStr& file : files) {
		if (file.Contains(wanted)) {
			// The loose flag changes just the listing; the reading is the same for both. A file
			// that fails does not stop the rest.
			LoadAcceptedCopy(file.c_str());
		}
	}
}

void zoxDefManager::LoadFilesInDirectory(const zoxStr& folder, const zoxStr& extension, bool loose) {
	LoadFilesInDirectory(folder.c_str(), extension.c_str(), loose);
}

void zoxDefManager::LoadBuffer(const char* name, uint8_t* text, size_t size) {
	zoxParserAutoRelease parser;
	zoxLexer* lexer = parser->OpenBuffer(name, text, size);
	if (!lexer) {
		return;
	}
	const uint32_t problemsBefore = problems.Length();
	Parse(lexer);
	parser->Close();
	WarnProblems(problemsBefore);
}

zoxDict* zoxDefManager::GetEntry(const char* name) {
	if (!name) {
		return nullptr;
	}
	zoxSharedPtr<zoxDict>* dict = entries.Find(zoxStr(name));
	// The pointer carries no share of ownership: it is good while entries or another shared
	// pointer holds the dictionary.
	return dict ? dict->Get() : nullptr;
}

zoxDict* zoxDefManager::GetEntry(const zoxStr& name) {
	zoxSharedPtr<zoxDict>* dict = entries.Find(name);
	return dict ? dict->Get() : nullptr;
}
