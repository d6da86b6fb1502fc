#include "core/zoxDefManager.h"

#include "core/zoxLexer.h"
#include "core/zoxPakFile.h"
#include "core/zoxParser.h"
#include "framework/zoxBaseFolder.h"
#include "platform/zoxPlatformFile.h"

void zoxDefManager::Parse(zoxLexer* lexer) {
	if (!lexer) {
		return;
	}
	while (lexer->CheckState() && lexer->Find()) {
		if (lexer->tokenType != TK_STRING && lexer->tokenType != TK_IDENTIFIER) {
			continue;
		}
		const zoxStr name(lexer->token);
		zoxSharedPtr<zoxDict> dict(new zoxDict());
		entries.Add(name, dict);
		names.Add(name);
		if (!ParseBlock(lexer, *dict)) {
			unclosedBlocks += 1;
		}
	}
}

bool zoxDefManager::ParseBlock(zoxLexer* lexer, zoxDict& dict) {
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
		if (!lexer->Find()) {
			return false;
		}
		if (lexer->tokenType == TK_RBRACE) {
			return true;
		}
		if (!lexer->CheckNumberRange(key.c_str())) {
			return false;
		}
		dict.Add(key.c_str(), lexer->token);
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
	Parse(lexer);
	parser->Close();
	return true;
}

bool zoxDefManager::LoadAcceptedCopy(const char* path) {
	// A copy refused half-way (a mod's file cut short, or holding a zero
	// byte) takes back the blocks it added before the next copy is read.
	const uint32_t namesBefore = names.Length();
	const int32_t unclosedBefore = unclosedBlocks;
	const bool read = zoxParser::ReadFirstAcceptedCopy(path, nullptr, [&](zoxLexer& lexer) {
		TakeBack(namesBefore, unclosedBefore);
		Parse(&lexer);
	});
	if (!read) {
		TakeBack(namesBefore, unclosedBefore);
	}
	return read;
}

void zoxDefManager::TakeBack(uint32_t namesBefore, int32_t unclosedBefore) {
	// A name's latest block is the first of its chain, so the blocks go in
	// the reverse of their reading order.
	while (names.Length() > namesBefore) {
		const uint32_t last = names.Length() - 1;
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
	const char* wanted = extension ? extension : ".txt";
	for (const zoxStr& file : files) {
		if (file.Contains(wanted)) {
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
	Parse(lexer);
	parser->Close();
}

zoxDict* zoxDefManager::GetEntry(const char* name) {
	if (!name) {
		return nullptr;
	}
	zoxSharedPtr<zoxDict>* dict = entries.Find(zoxStr(name));
	return dict ? dict->Get() : nullptr;
}

zoxDict* zoxDefManager::GetEntry(const zoxStr& name) {
	zoxSharedPtr<zoxDict>* dict = entries.Find(name);
	return dict ? dict->Get() : nullptr;
}
