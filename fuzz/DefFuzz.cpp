// Feeds arbitrary bytes to the definition-file readers as the text of a
// definition file from a mod.
//
// The first byte chooses how:
// - bit 0: numbered blocks (zoxIndexedDefManager, kind "Enemy") instead of
//   named blocks (zoxDefManager); numbered blocks are then read into the
//   enemy table as the game reads them, and their gun and animation names
//   checked against a gun "gunA" and an animation set "seqA";
// - bit 1: the text goes through the preprocessor first (zoxParser::Open over
//   a one-file virtual file system, which also serves "inc.txt" for
//   includes); otherwise it is opened as a buffer;
// - bit 2: the parser's Error throws (as it does on the game thread) rather
//   than returning, which leaves the lexer at the end.
// The rest is the text. A diagnostic of the preprocessor is fatal in the
// engine; here the application's Error throws so the run goes on.
#include "core/zoxDefManager.h"
#include "core/zoxIndexedDefManager.h"
#include "core/zoxPakFile.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxEnemyInfoDefinition.h"
#include "framework/zoxArray.h"
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "platform/zoxPlatformApp.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace DefFuzz {

namespace {

class FuzzParser : public zoxParser {
public:
	bool throws = false;
	void Error(const char* format, ...) const override {
		char text[1024];
		va_list args;
		va_start(args, format);
		std::vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		if (throws) {
			throw fuzzError_s{};
		}
	}
};

FuzzApp g_app;
FuzzFiles g_files{"defs/fuzz.txt", "defs/inc.txt"};

void Read(zoxLexer* lexer, bool numbered) {
	if (numbered) {
		zoxIndexedDefManager manager;
		manager.ParseDefinitions(lexer, "Enemy", "defs/fuzz.txt");
		for (const auto& node : manager.definitions) {
			for (const indexedDefEntry_s& entry : node.m_value) {
				if (!entry.dict.IsValid()) {
					__builtin_trap();
				}
			}
		}
		// Every value of every block through the enemy reader's conversions.
		g_cEnemyInfos.Clear();
		g_cEnemyInfos.Load(manager);
		for (const auto& node : manager.definitions) {
			if (!g_cEnemyInfos.Find(node.m_key)) {
				__builtin_trap();
			}
		}
		// The names' check against one gun and one animation set: what stays
		// names one of them, and a second look finds nothing.
		static zoxTMap<enemyGunInfo_s, zoxStr, const char*> s_guns;
		static zoxTMap<animSeqSet_t, zoxStr, const char*> s_sequences;
		s_guns.FindAdd("gunA");
		s_sequences.FindAdd("seqA");
		for (auto& node : g_cEnemyInfos.m_enemies) {
			enemyInfo_s& info = node.m_value;
			zoxEnemyInfoDefinition::RefuseUnknownNames(node.m_key, info, s_guns, s_sequences);
			for (uint32_t i = 0; i < info.gun.Length(); ++i) {
				if (!info.gun[i].IsEmpty() && std::strcmp(info.gun[i].c_str(), "gunA") != 0) {
					__builtin_trap();
				}
			}
			if (!info.animSeqDefinition.IsEmpty() && std::strcmp(info.animSeqDefinition.c_str(), "seqA") != 0) {
				__builtin_trap();
			}
			if (zoxEnemyInfoDefinition::RefuseUnknownNames(node.m_key, info, s_guns, s_sequences) != 0) {
				__builtin_trap();
			}
		}
		g_cEnemyInfos.Clear();
	} else {
		zoxDefManager manager;
		manager.Parse(lexer);
		if (manager.EntryCount() > 0 && !manager.GetEntry(manager.names.Last())) {
			__builtin_trap();
		}
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0) {
		return 0;
	}
	const uint8_t control = data[0];
	const bool numbered = (control & 1) != 0;
	const bool preprocessed = (control & 2) != 0;
	const bool throws = (control & 4) != 0;
	const char* text = reinterpret_cast<const char*>(data + 1);
	const size_t length = size - 1;

	zoxPlatform::cApp = &g_app;
	zox::cPakFiles = &g_files;
	FuzzParser parser;
	parser.throws = throws;
	try {
		zoxLexer* lexer = nullptr;
		if (preprocessed) {
			g_files.text.assign(text, length);
			lexer = parser.Open("defs/fuzz.txt", "FUZZ=1");
		} else {
			uint8_t* buffer = static_cast<uint8_t*>(zoxMalloc(length + 1, hb_static));
			std::memcpy(buffer, text, length);
			buffer[length] = 0;
			lexer = parser.OpenBuffer("defs/fuzz.txt", buffer, length);
		}
		if (lexer) {
			Read(lexer, numbered);
		}
	} catch (const fuzzError_s&) {
		// The game thread would stop here; the parser still closes what it holds.
	}
	return 0;
}

} // namespace DefFuzz
