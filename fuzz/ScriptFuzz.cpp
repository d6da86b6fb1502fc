// Feeds arbitrary bytes to the script reader as a script source of a mod:
// through the preprocessor, then token by token into the compiler's text
// with the "$script <n>" and "$restart;" directives rewritten (what the
// script manager hands AngelScript). Errors are the parser's, thrown in
// exception mode; nothing may crash, hang or read out of bounds.
#include "FuzzApp.h"
#include "FuzzFiles.h"
#include "framework/zoxException.h"
#include "core/zoxParser.h"
#include "script/zoxScriptManagerLocal.h"

#include <cstddef>
#include <cstdint>

namespace ScriptFuzz {

namespace {

FuzzApp g_app;
FuzzFiles g_files{"scripts/fuzz.txt", "scripts/inc.txt"};
zoxScriptManagerLocal g_scripts;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxPlatform::cApp = &g_app;
	zox::cPakFiles = &g_files;
	g_files.text.assign(reinterpret_cast<const char*>(data), size);
	zoxParser parser;
	parser.SetExceptionMode(true);
	try {
		zoxLexer* lexer = parser.Open("scripts/fuzz.txt", nullptr);
		if (!lexer) {
			__builtin_trap();
		}
		zoxStr text;
		const bool content = g_scripts.ProcessTokens(lexer, &parser, text);
		if (content && text.IsEmpty()) {
			__builtin_trap();  // content always reaches the compiler's text
		}
		parser.Close();
	} catch (const zoxException&) {
	} catch (const fuzzError_s&) {
	}
	return 0;
}

} // namespace ScriptFuzz
