/*
 * Gathers numbered definition blocks from the text files of one folder. LoadDefinitions lists the
 * files and runs ParseDefinitions on each one in a scratch manager, then appends what that
 * collected to its own map and problem list. ParseDefinitions can also be called alone on an
 * opened lexer, and then it fills the manager it is called on directly.
 */
#include "core/zoxIndexedDefManager.h"

#include "core/zoxDefManager.h"
#include "core/zoxLexer.h"
#include "core/zoxPakFile.h"
#include "core/zoxParser.h"
#include "platform/zoxPlatformApp.h"

void zoxIndexedDefManager::LoadDefinitions(const char* kind, const char* folder) {
	if (!kind || !folder || !zox::cPakFiles) {
		return;
	}
	zoxArray<zoxStr> files;
	zox::cPakFiles->GetFilesInDirectory(files, folder);
	for (const zoxStr& file : files) {
		if (!file.Contains(".txt")) {
			continue;
		}
		// Each copy is read apart and kept only once read whole: a mod's
		// copy refused half-way leaves no block, and the pack's is read.
		zoxIndexedDefManager read;
		const bool accepted = zoxParser::ReadFirstAcceptedCopy(file.c_str(), nullptr, [&](zoxLexer& lexer) {
			// The callback can run again for the next copy of the same file, so whatever a refused
			// copy left behind is dropped first.
			read.definitions.Empty();
			read.problems.Empty();
			read.ParseDefinitions(&lexer, kind, file.c_str());
		});
		if (!accepted) {
			continue;
		}
		for (const zoxStr& problem : read.problems) {
			zoxPlatform::Warn("%s\n", problem.c_str());
			problems.Add(problem);
		}
		for (const auto& node : read.definitions) {
			zoxArray<indexedDefEntry_s>& blocks = definitions.FindAdd(node.m_key);
			for (const indexedDefEntry_s& entry : node.m_value) {
				blocks.Add(entry);
			}
		}
	}
}

void zoxIndexedDefManager::ParseDefinitions(zoxLexer* lexer, const char* kind, const char* file) {
	if (!lexer || !kind) {
		return;
	}
	bool skipping = false;
	while (lexer->Find()) {
		if (skipping) {
			// A block of another kind, up to and including its first "}".
			skipping = lexer->tokenType != TK_RBRACE;
			continue;
		}
		if (lexer->tokenType != TK_IDENTIFIER) {
			continue;
		}
		if (!lexer->Matches(kind)) {
			// Looking for "Pickup", the text "Enemy 3 { ... }" sets this at Enemy; the 3, the
			// brace and the pairs are then passed over.
			skipping = true;
			continue;
		}
		const int32_t number = lexer->GetNumber();
		zoxArray<indexedDefEntry_s>& blocks = definitions.FindAdd(number);
		indexedDefEntry_s entry;
		entry.dict = zoxSharedPtr<zoxDict>(new zoxDict());
		entry.file = file ? file : "";
		zoxDefManager::ParseBlock(lexer, *entry.dict, &problems);
		blocks.Add(entry);
	}
}
