// zoxdatalint: checks a data pack the way the engine will read it, so that a
// content mistake is a build error with a file and line instead of a fatal
// error (or a silently ignored line) at run time.
//
// The pack is mounted through the engine's own virtual file system and every
// entry is read back whole (CRC-32 included). Then, by kind:
// - every name: an extension (the listing takes a name without "." as a
//   folder), no leading ".", no name differing from another only in case
//   (opening ignores case, so one would hide the other), nothing that could
//   leave the data root; folder entries ("sounds/") are skipped, as the game
//   skips them; a pack none of whose files lies at the root or under a data
//   folder (zipped inside a folder of its own) is warned about;
// - text (.cfg, .txt): UTF-8 without zero bytes;
// - console scripts (.cfg): not empty (an empty script reads as a missing
//   one); only printable bytes, since the command executor drops the rest
//   without a word; no comment syntax ("//" or "#" lines would run as
//   commands); every line through the engine's command tokeniser (with every
//   command's handler disarmed), whose reports of an open quote or an
//   over-long command are errors;
//   "autoexec.cfg" holds no command, since it runs after the "+" settings;
// - "gameControllerDB.txt": SDL mapping lines (GUID of 32 hexadecimal digits,
//   a name, "key:value" fields with a platform);
// - images (.tga, .bmp, .png, .jpg): decoded by the engine's own readers, which the
//   texture loader uses; a damaged or unsupported picture would draw as the
//   checkerboard or end the program;
// - sprite-sheet descriptions ("*_sprite.txt"): read by the sprite manager's
//   own reader; every texture they name is in the pack (a missing one would
//   draw as the checkerboard and drop the sheet's rectangles);
// - sound samples (.wav): read by the sound device's own reader, which finds
//   chunks only at four-byte offsets and takes 1-2 channels of 8 or 16 bits;
//   a refused sample would never play;
// - "achievements.txt" and "presence.txt": read by the online services' own
//   readers; every achievement the game unlocks has a block with a key of
//   its own, every presence entry takes a key the game's presence holds;
// - definition files ("defs/*.txt"): read as the game reads them, named and
//   numbered blocks alike, preprocessed; a syntax error is reported with its
//   line instead of ending the game at start; a number run into letters
//   ("12abc", which the game leaves out) is an error, and a key a named
//   file does not know a warning naming the nearest known key, as in the game;
// - localisation ("localization/loc_*.txt"): once the English file is in the
//   pack, all five language files must be there and parse, and each must
//   hold every English key under the same number ("$str_<n>" looks strings
//   up by number);
// - cross-references: every weapon, ammunition pool, enemy gun, fire-position
//   set, animation set, handling model and splash demo a definition names is
//   defined; every file one names (sound shader, skin picture, level, demo,
//   announcer sample) is in the pack, found whatever its letter case as the
//   game finds it, or on the one arriving-later list; no
//   numbered block is defined twice;
// - text keys: every "$key" value of a definition file, and with
//   --source-keys every string literal "$key" in the C++ sources under that
//   folder, must have an English text; otherwise the player would see the key;
// - sound shaders (.zsnd): UTF-8, preprocessed and read by the game's own
//   shader reader; a file with entries has a type of 0 or more; every entry
//   names a wave file the pack holds. With --require-sound-refs, the pack
//   holds a shader of every type the game plays by number.
// - demo recordings (.demo): walked whole by the demo reader; a damaged one
//   would end its playback early.
// - componented models (.cob): read by the game's own reader; a refused one
//   would leave its scenery or enemy without a model.
// - models (.mx, .mxa): read by the game's own reader; a refused one would
//   draw nothing. Every model a pickup, a rider or an enemy names is in the
//   pack.
// - level scenery (.bgo): read by the game's own reader (a refused file gives
//   its level no scenery); every record's model is in the pack.
// - level enemies (.nme): read by the game's own reader, which leaves out a
//   placement it cannot use (each such warning is an error here); every
//   placement's enemy type is a defined "Enemy" block (an undefined one
//   removes itself at spawn).
// - GUI files: BMP pictures are also read by the GUI toolkit's own reader,
//   through which the menus load them as surfaces (a refused one gives no
//   surface); stylesheets (.css) by the toolkit's parser, whose errors name
//   their line (a sheet that fails is ignored with a warning). With
//   --require-gui-files the pack holds what the GUI asks for by name: the
//   cursor picture "gfx/cursor.png", the widgets' font "fonts/Vera.ttf", the
//   checkbox's check mark "gfx/check.png" and the colour picker's program.
// - particle files ("particles/*"): read by the particle manager's own reader
//   (preprocessed); an unknown key, an unknown mode name and a missing
//   typeID are errors here, though the game only warns; a typeID claimed by
//   two files names both; every sprite, model and particle a file names, and
//   every particle a definition names, is in the pack.
// - trail files ("trails/*"): read by the trail manager's own reader
//   (preprocessed); a parser error names its line; a trail without edges
//   draws nothing and is an error; the texture a file names and the trail
//   file a particle file names are in the pack.
// - lens flares ("lensflares/*.zlf"): read by the lens-flare reader
//   (preprocessed); a parser error names its line; a flare without elements
//   is an error; its sprite sheet and the flare a particle file names are in
//   the pack.
// - music: with --music FOLDER, every level's "musictrack" has its track in
//   that folder (the loose files beside the program), found as the game
//   finds it by its two-digit number.
//
// usage: zoxdatalint PACK [--base BASEPACK] [--source-root FOLDER] [--source-keys FOLDER]
//                     [--require-sound-refs] [--require-gui-files] [--strict] [--music FOLDER]
//   With --base, PACK is a mod of BASEPACK (the game's Morvaneth.zpf): the
//   two are mounted as the game mounts them and every name is checked once,
//   in the mod's copy where it has one, so what the mod names in the base
//   resolves.
//   With --strict, a file a definition names that is on the arriving-later
//   list is an error too: the pack is then complete.
//   With a source root, messages name the source file (FOLDER/entry) when it exists.
// usage: zoxdatalint --movie FILE.ogv
//   A movie, read as loose file beside the program: decoded whole by the
//   movie player's own stream decoder; a movie it refuses, or one without
//   pictures, would only be reported and skipped at run time.
#include "framework/zoxRegisterLinked.h"
#include "audio/zoxAudioWave.h"
#include "audio/zoxSoundShaderFile.h"
#include "core/zoxCommand.h"
#include "core/zoxDefManager.h"
#include "core/zoxIndexedDefManager.h"
#include "core/zoxParser.h"
#include "core/zoxPakFileLocal.h"
#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "core/zoxZipFile.h"
#include "framework/zoxArray.h"
#include "framework/zoxException.h"
#include "game/level/zoxMorvaneBGOFile.h"
#include "game/framework/zoxDefinitionRanges.h"
#include "game/framework/zoxMorvaneEnemyFile.h"
#include "game/model/zoxMorvaneCOBFile.h"
#include "game/model/zoxMorvaneMXFile.h"
#include "game/effects/particles/zoxParticleFile.h"
#include "game/effects/trails/zoxTrailFile.h"
#include "game/effects/zoxMorvaneLensFlare.h"
#include "renderer/zoxSpriteManager.h"
#include "game/framework/zoxMorvaneDemoFile.h"
#include "social/zoxGalaxyRichPresence.h"
#include "social/zoxSocialAchievementsGalaxy.h"
#include "framework/zoxDict.h"
#include "game/player/zoxMorvaneBikeCompLocal.h"
#include "game/player/zoxMorvaneBikerVoice.h"
#include "game/enemy/zoxMorvaneAIBrain.h"
#include "framework/zoxUniquePtr.h"
#include "game/framework/zoxTranslation.h"
#include "game/framework/zoxMorvaneSoundRefs.h"
#include "movie/theora/zoxTheoraDecoder.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxImageReader.h"
#include "ui/toolkit/style.h"
#include "ui/toolkit/surface.h"
#include "renderer/zoxSpriteSheetText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Keeps the engine's warnings for the checks instead of printing them.
class lintApp_t : public zoxPlatformApp {
public:
	std::vector<std::string> warnings;

	void LowLevelPrint(const char* text) override {}
	void WarningVA(const char* fmt, va_list args) override {
		char text[4096];
		std::vsnprintf(text, sizeof(text), fmt, args);
		warnings.emplace_back(text);
	}
	[[noreturn]] void Error(const char* fmt, ...) override {
		va_list args;
		va_start(args, fmt);
		std::fprintf(stderr, "zoxdatalint: error: ");
		std::vfprintf(stderr, fmt, args);
		std::fprintf(stderr, "\n");
		va_end(args);
		std::exit(1);
	}
};

lintApp_t g_app;

// Scripts are tokenised, never run: every registered command's handler is
// replaced by this one, so a "quit" or "exec" in a script cannot act inside
// the lint. (Variables named by a script are still set, in this process only.)
void IgnoreCommand() {}

void DisarmCommands() {
	for (zoxCommandItem* item = zox::cCommands->GetFunctions(); item; item = item->m_pNext) {
		item->m_pfnHandler = &IgnoreCommand;
	}
}
int g_errors = 0;
std::string g_pack;
// With --base, the pack the linted one is a mod of: mounted beneath it.
std::string g_base;
std::string g_sourceRoot;
std::string g_sourceKeys;
// With --strict what is otherwise only noted (a file arriving later) is an error.
bool g_strict = false;
// With --music, the folder of the loose music tracks each level names.
std::string g_musicFolder;

std::string Where(const std::string& entry) {
	if (!g_sourceRoot.empty()) {
		const fs::path source = fs::path(g_sourceRoot) / entry;
		if (fs::exists(source)) {
			return source.string();
		}
	}
	return g_pack + ":" + entry;
}

void Report(const std::string& entry, int line, const std::string& message) {
	if (line > 0) {
		std::fprintf(stderr, "%s:%d: error: %s\n", Where(entry).c_str(), line, message.c_str());
	} else {
		std::fprintf(stderr, "%s: error: %s\n", Where(entry).c_str(), message.c_str());
	}
	++g_errors;
}

bool EndsWith(const std::string& text, const char* suffix) {
	const size_t length = std::strlen(suffix);
	return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

std::string Lower(std::string text) {
	for (char& c : text) {
		if (c >= 'A' && c <= 'Z') {
			c = static_cast<char>(c - 'A' + 'a');
		}
	}
	return text;
}

// The pack's names as the game finds them: whatever their letter case
// ("levels/Twin/" for a levels.txt naming "twin").
struct caselessLess_s {
	bool operator()(const std::string& a, const std::string& b) const { return Lower(a) < Lower(b); }
};
using packedNames_t = std::set<std::string, caselessLess_s>;

std::vector<std::string> Lines(const std::string& text) {
	std::vector<std::string> lines;
	size_t start = 0;
	while (start < text.size()) {
		size_t end = text.find('\n', start);
		if (end == std::string::npos) {
			end = text.size();
		}
		std::string line = text.substr(start, end - start);
		if (!line.empty() && line.back() == '\r') {
			line.pop_back();
		}
		lines.push_back(line);
		start = end + 1;
	}
	return lines;
}

// ---------------------------------------------------------------------------
// Checks

void CheckName(const std::string& name, std::map<std::string, std::string>& byLowerName) {
	// A folder entry ("sounds/"), as zip tools write them: the game skips it.
	if (!name.empty() && name.back() == '/') {
		return;
	}
	const std::string fileName = name.substr(name.find_last_of('/') + 1);
	if (!zoxPakFileLocal::IsSafeName(name.c_str())) {
		Report(name, 0, "the name leaves the data root");
	}
	if (name[0] == '.' || fileName[0] == '.') {
		Report(name, 0, "names beginning with \".\" are hidden from every listing");
	}
	if (fileName.find('.') == std::string::npos) {
		Report(name, 0, "the name has no extension: the file system lists such a name as a folder");
	}
	const auto [existing, added] = byLowerName.emplace(Lower(name), name);
	if (!added) {
		Report(name, 0,
			"differs only in case from \"" + existing->second + "\": opening ignores case, so one hides the other");
	}
}

// A pack zipped inside a folder of its own ("mymod/defs/...") mounts and
// changes nothing: said as a warning, as the game's mounting says it.
void CheckDataFolders(const zoxArray<zoxZipFile::entry_s>& entries) {
	std::string folder;
	for (const zoxZipFile::entry_s& entry : entries) {
		const std::string name = entry.name.c_str();
		if (zoxPakFileLocal::IsUnderDataFolder(name.c_str())) {
			return;
		}
		if (folder.empty() && name.find('/') != std::string::npos) {
			folder = name.substr(0, name.find('/'));
		}
	}
	if (!folder.empty()) {
		std::fprintf(stderr,
			"%s: warning: no file is under a folder the game reads data from (defs/, levels/, sounds/ ...), so the "
			"pack changes nothing: is it zipped inside a folder of its own (\"%s/\")?\n",
			g_pack.c_str(), folder.c_str());
	}
}

void CheckUtf8(const std::string& name, const std::string& text) {
	int line = 1;
	for (size_t i = 0; i < text.size();) {
		const unsigned char c = static_cast<unsigned char>(text[i]);
		if (c == '\n') {
			++line;
		}
		if (c == 0) {
			Report(name, line, "zero byte in a text file");
			return;
		}
		int extra = 0;
		if (c >= 0xF0 && c <= 0xF4) {
			extra = 3;
		} else if (c >= 0xE0) {
			extra = 2;
		} else if (c >= 0xC2 && c < 0xE0) {
			extra = 1;
		} else if (c >= 0x80) {
			Report(name, line, "not UTF-8 text");
			return;
		}
		if (extra > 0 && i + extra >= text.size()) {
			Report(name, line, "not UTF-8 text (cut sequence)");
			return;
		}
		for (int k = 1; k <= extra; ++k) {
			if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) {
				Report(name, line, "not UTF-8 text");
				return;
			}
		}
		i += 1 + extra;
	}
}

void CheckConsoleScript(const std::string& name, const std::string& text) {
	if (text.empty()) {
		Report(name, 0, "empty script: an empty configuration file reads as a missing one (one empty line is enough)");
		return;
	}
	const bool autoexec = Lower(name.substr(name.find_last_of('/') + 1)) == "autoexec.cfg";
	const std::vector<std::string> lines = Lines(text);
	for (size_t i = 0; i < lines.size(); ++i) {
		const std::string& line = lines[i];
		const int number = static_cast<int>(i) + 1;
		bool printable = true;
		for (char c : line) {
			const unsigned char byte = static_cast<unsigned char>(c);
			if (byte < 32 || byte >= 127) {
				printable = false;
			}
		}
		if (!printable) {
			Report(name, number, "tabs, control bytes and non-ASCII bytes are dropped by the command executor");
			continue;
		}
		const size_t first = line.find_first_not_of(' ');
		if (first == std::string::npos) {
			continue;
		}
		if (line.compare(first, 2, "//") == 0 || line[first] == '#') {
			Report(name, number, "console scripts have no comment syntax; document the script elsewhere");
			continue;
		}
		if (autoexec) {
			Report(name, number,
				"autoexec.cfg runs after the \"+\" command-line settings and must not override them: it holds no "
				"command");
			continue;
		}
		// The engine's own tokeniser reads the line; an open quote or an
		// over-long command is reported by it and abandons the rest.
		g_app.warnings.clear();
		zox::cCommands->Execute(line.c_str());
		for (const std::string& warning : g_app.warnings) {
			if (warning.find("incomplete quote") != std::string::npos ||
				warning.find("too long") != std::string::npos) {
				std::string message = warning;
				while (!message.empty() && message.back() == '\n') {
					message.pop_back();
				}
				Report(name, number, message);
			}
		}
	}
}

bool IsHex(const std::string& text) {
	for (char c : text) {
		if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) {
			return false;
		}
	}
	return true;
}

void CheckSpriteSheet(const std::string& name, const std::string& text) {
	zoxArray<spriteSheetStatement_s> statements;
	spriteSheetParseError_s error;
	if (!zoxSpriteSheetText::Parse(name.c_str(), text.data(), text.size(), statements, error)) {
		Report(name, error.line, error.message.c_str());
		return;
	}
	for (const spriteSheetStatement_s& statement : statements) {
		if (statement.kind == spriteSheetStatement_s::TEXTURE && !zox::cPakFiles->FileExists(statement.texture.c_str())) {
			Report(name, 0, std::string("its texture \"") + statement.texture.c_str() + "\" is not in the pack");
		}
	}
}

void CheckControllerDatabase(const std::string& name, const std::string& text) {
	const std::vector<std::string> lines = Lines(text);
	for (size_t i = 0; i < lines.size(); ++i) {
		const std::string& line = lines[i];
		const int number = static_cast<int>(i) + 1;
		if (line.empty() || line[0] == '#') {
			continue;
		}
		std::vector<std::string> fields;
		size_t start = 0;
		while (start <= line.size()) {
			const size_t end = std::min(line.find(',', start), line.size());
			fields.push_back(line.substr(start, end - start));
			start = end + 1;
		}
		if (fields.size() < 3 || fields[0].size() != 32 || !IsHex(fields[0])) {
			Report(name, number, "a mapping begins with a GUID of 32 hexadecimal digits and a name");
			continue;
		}
		if (fields[1].empty()) {
			Report(name, number, "the mapping has no controller name");
		}
		bool platform = false;
		for (size_t f = 2; f < fields.size(); ++f) {
			if (fields[f].empty()) {
				continue;
			}
			const size_t colon = fields[f].find(':');
			if (colon == std::string::npos || colon == 0 || colon + 1 == fields[f].size()) {
				Report(name, number, "field \"" + fields[f] + "\" is not key:value");
			}
			platform = platform || fields[f].compare(0, 9, "platform:") == 0;
		}
		if (!platform) {
			Report(name, number, "the mapping names no platform (platform:Linux, ...)");
		}
	}
}


// ---------------------------------------------------------------------------
// Definitions and text

// A parser error's line, from the engine's "(line = %i, pos = %i)" ending.
int ErrorLine(const std::string& message) {
	const size_t at = message.rfind("(line = ");
	return at == std::string::npos ? 0 : std::atoi(message.c_str() + at + 8);
}

std::string FirstLine(const std::string& message) {
	return message.substr(0, message.find('\n'));
}

// A value that is a whole text key: "$", then a name.
bool IsTextKey(const std::string& text) {
	if (text.size() < 2 || text[0] != '$' || !(std::isalpha(static_cast<unsigned char>(text[1])) || text[1] == '_')) {
		return false;
	}
	for (size_t i = 2; i < text.size(); ++i) {
		const unsigned char c = static_cast<unsigned char>(text[i]);
		if (!std::isalnum(c) && c != '_') {
			return false;
		}
	}
	// "$str_<n>" is looked up by number, not by name.
	return text.compare(0, 5, "$str_") != 0;
}

// A text key and where it was written.
struct keyUse_s {
	std::string key;
	std::string where;
	int line;
	bool sourceFile;
};

std::vector<keyUse_s> g_keyUses;

// The files of named blocks, each read whole by its table; every other file
// of "defs/" holds numbered blocks only.
const char* const namedDefinitionFiles[] = {
	"defs/animSeq.txt",
	"defs/bikeComputerVoices.txt",
	"defs/bikeMods.txt",
	"defs/enemyGuns.txt",
	"defs/firePos.txt",
	"defs/playerSkins.txt",
	"defs/primaryAmmoInfo.txt",
	"defs/primaryWeaponInfo.txt",
	"defs/secondaryWeaponInfo.txt",
	"defs/splashInfo.txt",
};

// The keywords of numbered blocks; the game scans every file for each.
const char* const numberedKeywords[] = {"Enemy", "Pickup", "DoorSfx", "SpotFX", "SP_Level", "MP_Level"};

// Opens the file preprocessed and hands the lexer to parse; a parser error
// is reported with its line. False when the file could not be read whole.
template <typename F>
bool ReadDefinitionText(const std::string& name, F&& parse) {
	zoxParserAutoRelease parser;
	parser->SetExceptionMode(true);
	try {
		zoxLexer* lexer = parser->Open(name.c_str(), nullptr);
		if (!lexer) {
			Report(name, 0, "cannot be opened through the parser");
			return false;
		}
		parse(lexer);
		parser->Close();
	} catch (const zoxException& error) {
		const std::string message = error.GetMessage();
		Report(name, ErrorLine(message), FirstLine(message));
		return false;
	}
	return true;
}

void GatherKeys(const std::string& name, const zoxDict& block) {
	for (const zoxHashKey& entry : block) {
		const std::string value = entry.Value().c_str();
		if (IsTextKey(value)) {
			g_keyUses.push_back({value, name, 0, false});
		}
	}
}

// A block of a definition file kept for the cross-reference checks.
struct definitionBlock_s {
	std::string file;
	std::string name;   // named blocks
	int32_t number;     // numbered blocks
	zoxSharedPtr<zoxDict> dict;
};

// Named blocks by file, numbered blocks by keyword, in reading order.
std::map<std::string, std::vector<definitionBlock_s>> g_namedBlocks;
std::map<std::string, std::vector<definitionBlock_s>> g_numberedBlocks;

// A value the reader left out, "<file>:<line>: <what>", at its line.
void ReportProblem(const std::string& name, const zoxStr& problem) {
	const std::string text = problem.c_str();
	const std::string head = name + ":";
	if (text.compare(0, head.size(), head) == 0) {
		char* end = nullptr;
		const long line = std::strtol(text.c_str() + head.size(), &end, 10);
		if (end != nullptr && end[0] == ':' && end[1] == ' ') {
			const std::string message = end + 2;
			// The game warns and reads on: so does the lint.
			if (message.compare(0, 9, "warning: ") == 0) {
				std::fprintf(stderr, "%s:%ld: %s\n", Where(name).c_str(), line, message.c_str());
				return;
			}
			Report(name, static_cast<int>(line), message);
			return;
		}
	}
	Report(name, 0, text);
}

// Reads one definition file the way the game does and gathers its "$" values.
void CheckDefinitionFile(const std::string& name) {
	for (const char* named : namedDefinitionFiles) {
		if (name == named) {
			const bool read = ReadDefinitionText(name, [&](zoxLexer* lexer) {
				zoxDefManager manager;
				manager.keyCheck = [&name](const char* key) { return zoxDefinitions::UnknownKey(name.c_str(), key); };
				manager.Parse(lexer);
				for (const zoxStr& problem : manager.problems) {
					ReportProblem(name, problem);
				}
				for (const zoxStr& block : manager.names) {
					g_namedBlocks[name].push_back({name, block.c_str(), 0, *manager.entries.Find(block)});
				}
				for (const auto& node : manager.entries) {
					GatherKeys(name, *node.m_value);
				}
			});
			if (!read) {
				return;
			}
		}
	}
	for (const char* keyword : numberedKeywords) {
		const bool read = ReadDefinitionText(name, [&](zoxLexer* lexer) {
			zoxIndexedDefManager manager;
			manager.ParseDefinitions(lexer, keyword, name.c_str());
			// Named files are read whole above, with their problems said.
			const bool named = std::find(std::begin(namedDefinitionFiles), std::end(namedDefinitionFiles), name) !=
				std::end(namedDefinitionFiles);
			for (const zoxStr& problem : manager.problems) {
				if (!named) {
					ReportProblem(name, problem);
				}
			}
			for (const auto& node : manager.definitions) {
				for (const indexedDefEntry_s& entry : node.m_value) {
					GatherKeys(name, *entry.dict);
					g_numberedBlocks[keyword].push_back({name, "", node.m_key, entry.dict});
				}
			}
		});
		if (!read) {
			return;
		}
	}
}

// "achievements.txt" through the achievements service's reader: every
// achievement the game unlocks has a block with a key of its own, and no
// block is for a name the game never unlocks.
void CheckAchievementsFile(const std::string& name) {
	ReadDefinitionText(name, [&](zoxLexer* lexer) {
		zoxDefManager manager;
		manager.Parse(lexer);
		zoxArray<zoxSocialAchievementsGalaxy::definition_s> definitions;
		zoxArray<zoxStr> problems;
		zoxSocialAchievementsGalaxy::ReadDefinitions(manager, definitions, &problems);
		for (const zoxStr& problem : problems) {
			Report(name, 0, problem.c_str());
		}
		for (const char* achievement : zoxSocialAchievementsGalaxy::GAME_ACHIEVEMENTS) {
			if (!manager.GetEntry(achievement)) {
				Report(name, 0, std::string("no block for \"") + achievement + "\", which the game unlocks");
			}
		}
	});
}

// "presence.txt" through the rich presence's reader: its block is there and
// every entry takes a key the game's presence dictionary holds.
void CheckPresenceFile(const std::string& name) {
	ReadDefinitionText(name, [&](zoxLexer* lexer) {
		zoxDefManager manager;
		manager.Parse(lexer);
		zoxArray<zoxGalaxyRichPresence::entry_s> entries;
		zoxArray<zoxStr> problems;
		zoxGalaxyRichPresence::ReadEntries(manager, entries, &problems);
		for (const zoxStr& problem : problems) {
			Report(name, 0, problem.c_str());
		}
	});
}

// Reads one language file with the game's reader; false when it is missing.
bool ReadLanguage(const std::string& name, localizationTable_s& table) {
	zoxParserAutoRelease parser;
	parser->SetExceptionMode(true);
	try {
		zoxLexer* lexer = parser->Open(name.c_str(), nullptr);
		if (!lexer) {
			return false;
		}
		zoxTranslation::ParseEntries(lexer, table);
		parser->Close();
	} catch (const zoxException& error) {
		const std::string message = error.GetMessage();
		Report(name, ErrorLine(message), FirstLine(message));
	}
	return true;
}

// The string literals of C++ sources that are whole text keys.
void GatherSourceKeys(const std::string& folder) {
	std::error_code failed;
	for (fs::recursive_directory_iterator it(folder, failed), end; !failed && it != end; it.increment(failed)) {
		const std::string path = it->path().string();
		if (!it->is_regular_file() || !(EndsWith(path, ".cpp") || EndsWith(path, ".h"))) {
			continue;
		}
		std::ifstream in(path, std::ios::binary);
		const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		int line = 1;
		for (size_t i = 0; i < text.size(); ++i) {
			const char c = text[i];
			if (c == '\n') {
				++line;
			} else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
				while (i + 1 < text.size() && text[i + 1] != '\n') {
					++i;
				}
			} else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
				i += 2;
				while (i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/')) {
					line += text[i] == '\n';
					++i;
				}
				++i;
			} else if (c == '\'') {
				// A character literal, so that '"' opens no string.
				++i;
				while (i < text.size() && text[i] != '\'' && text[i] != '\n') {
					i += text[i] == '\\' ? 2 : 1;
				}
			} else if (c == '"') {
				std::string literal;
				++i;
				while (i < text.size() && text[i] != '"' && text[i] != '\n') {
					if (text[i] == '\\' && i + 1 < text.size()) {
						literal += text[i];
						++i;
					}
					literal += text[i];
					++i;
				}
				if (IsTextKey(literal)) {
					g_keyUses.push_back({literal, path, line, true});
				}
			}
		}
	}
	if (failed) {
		std::fprintf(stderr, "%s: error: cannot list the sources (%s)\n", folder.c_str(), failed.message().c_str());
		++g_errors;
	}
}

void CheckLocalization(bool englishInPack) {
	if (!englishInPack) {
		if (!g_sourceKeys.empty() || !g_keyUses.empty()) {
			Report(std::string("localization/") + g_pLocalizationFiles[LANGUAGE_ENGLISH], 0,
				"text keys are used but the English text file is missing");
		}
		return;
	}
	localizationTable_s tables[LANGUAGE_COUNT];
	std::string names[LANGUAGE_COUNT];
	bool present[LANGUAGE_COUNT] = {};
	for (int32_t language = 0; language < LANGUAGE_COUNT; ++language) {
		names[language] = std::string("localization/") + g_pLocalizationFiles[language];
		present[language] = ReadLanguage(names[language], tables[language]);
		if (!present[language]) {
			Report(names[language], 0, "the language file is missing: every key of that language would show as written");
		}
	}
	const localizationTable_s& english = tables[LANGUAGE_ENGLISH];
	for (int32_t language = 1; language < LANGUAGE_COUNT; ++language) {
		if (!present[language]) {
			continue;
		}
		std::set<std::string> reported;
		for (uint32_t entry = 0; entry < english.names.Count(); ++entry) {
			uint32_t length = 0;
			const char* name = english.names.NameAt(entry, length);
			const std::string key(name, length);
			const localizedName_s* found = tables[language].names.Find(key.c_str());
			if (!reported.insert(key).second) {
				continue;
			}
			if (!found) {
				Report(names[language], 0, "the key \"" + key + "\" of the English file has no text here");
			} else if (found->number != english.names.Find(key.c_str())->number) {
				Report(names[language], 0, "the key \"" + key + "\" has another number than in the English file (\"$str_\" looks strings up by number)");
			}
		}
	}
	for (const keyUse_s& use : g_keyUses) {
		if (english.Named(use.key.c_str() + 1)) {
			continue;
		}
		const std::string message = "the text key \"" + use.key + "\" has no entry in " + names[LANGUAGE_ENGLISH];
		if (use.sourceFile) {
			std::fprintf(stderr, "%s:%d: error: %s\n", use.where.c_str(), use.line, message.c_str());
			++g_errors;
		} else {
			Report(use.where, use.line, message);
		}
	}
}


// ---------------------------------------------------------------------------
// Cross-references of the definitions

// Files the definitions name that later work brings into the pack: the
// attract-mode demos (demos) and the announcer's preview samples
// (announcer). A name listed here that the pack holds is reported, so the
// list shrinks as the files arrive.
// Empty now that every file has arrived; kept for the next one.
const std::vector<std::string> arrivingLater = {};

// The names of one named-block file's blocks.
std::set<std::string> NamesIn(const char* file) {
	std::set<std::string> names;
	for (const definitionBlock_s& block : g_namedBlocks[file]) {
		names.insert(block.name);
	}
	return names;
}

std::string Value(const definitionBlock_s& block, const char* key) {
	zoxStr value;
	block.dict->GetString(key, value);
	return value.c_str();
}

std::string Where(const definitionBlock_s& block) {
	return block.name.empty() ? std::to_string(block.number) : "\"" + block.name + "\"";
}

// The key's value, when given, must be one of names.
void CheckName(const definitionBlock_s& block, const char* key, const std::set<std::string>& names, const char* what) {
	const std::string value = Value(block, key);
	if (!value.empty() && names.count(value) == 0) {
		Report(block.file, 0, "block " + Where(block) + ": " + key + " \"" + value + "\" names no " + what);
	}
}

// Every element of a numbered list must be one of names.
void CheckNameList(const definitionBlock_s& block, const char* base, const std::set<std::string>& names,
	const char* what) {
	zoxArray<zoxStr> values;
	block.dict->GetStringList(base, values);
	for (const zoxStr& value : values) {
		if (names.count(value.c_str()) == 0) {
			Report(block.file, 0,
				"block " + Where(block) + ": " + base + " \"" + value.c_str() + "\" names no " + what);
		}
	}
}

// A file the block names must be in the pack or listed as arriving later.
void CheckFile(const definitionBlock_s& block, const std::string& path, const packedNames_t& packed,
	std::set<std::string>& laterUsed) {
	if (packed.count(path)) {
		return;
	}
	for (const std::string& later : arrivingLater) {
		if (path == later) {
			laterUsed.insert(path);
			if (g_strict) {
				Report(block.file, 0, "block " + Where(block) + " names \"" + path + "\", which is not in the pack yet");
				return;
			}
			// Not an error, but said: whoever runs the game meets its absence
			// ("demos/attract_mines.demo not found").
			std::printf("zoxdatalint: note: %s: block %s names \"%s\", which is not in the pack yet (arriving later)\n",
				block.file.c_str(), Where(block).c_str(), path.c_str());
			return;
		}
	}
	Report(block.file, 0, "block " + Where(block) + " names \"" + path +
		"\", which is neither in the pack nor listed as arriving later in zoxdatalint");
}

// A spoken line the game may ask for: the file itself or its first numbered take.
bool HasLine(const packedNames_t& packed, const std::string& stem) {
	return packed.count(stem + ".wav") != 0 || packed.count(stem + "01.wav") != 0;
}

// Every line code of the announcer, in each language the voice says it was
// recorded in: a missing line is silently skipped in the game.
void CheckAnnouncerLines(const definitionBlock_s& block, const packedNames_t& packed) {
	const std::string prefix = Value(block, "prefix");
	if (prefix.empty()) {
		return;
	}
	const struct {
		const char* flag;
		const char* folder;
	} languages[] = {{"bEnglish", ""}, {"bFrench", "localized/fr/"}, {"bGerman", "localized/de/"}};
	for (const auto& language : languages) {
		if (Value(block, language.flag) != "1") {
			continue;
		}
		for (const char* code : zoxMorvaneBikeCompLocal::speechCodes) {
			const std::string stem = std::string(language.folder) + "sounds/bikecomp/" + prefix + "_" + code;
			if (!HasLine(packed, stem)) {
				Report(block.file, 0, "block " + Where(block) + ": announcer line \"" + stem + ".wav\" is not in the pack");
			}
		}
	}
}

// The nine speech lines of a rider's voice, unlocalised (the localised ones fall back to them).
void CheckRiderLines(const definitionBlock_s& block, const std::string& voice, const packedNames_t& packed) {
	if (voice.empty()) {
		return;
	}
	for (const char* code : zoxMorvaneBikerVoice::speechCodes) {
		const std::string stem = "sounds/biker/" + voice + "_" + code;
		if (!HasLine(packed, stem)) {
			Report(block.file, 0, "block " + Where(block) + ": rider line \"" + stem + ".wav\" is not in the pack");
		}
	}
}

// The level's music track, found as the game finds it: the first file of
// the music folder whose name starts with the number in two digits and "_"
// (a level without one plays in silence).
void CheckMusicTrack(const definitionBlock_s& block) {
	const std::string text = Value(block, "musictrack");
	if (g_musicFolder.empty() || text.empty()) {
		return;
	}
	char prefix[16];
	std::snprintf(prefix, sizeof(prefix), "%02lu_", std::strtoul(text.c_str(), nullptr, 10));
	std::error_code error;
	for (const fs::directory_entry& entry : fs::directory_iterator(g_musicFolder, error)) {
		const std::string name = entry.path().filename().string();
		const std::string lower = Lower(name);
		if (name.compare(0, std::strlen(prefix), prefix) == 0 && (EndsWith(lower, ".ogg") || EndsWith(lower, ".flac"))) {
			return;
		}
	}
	Report(block.file, 0, "block " + Where(block) + ": musictrack " + text + " has no track " + prefix +
		"*.ogg in " + g_musicFolder);
}

// An enemy's dampings within their ranges, and a fire rate for its primary weapon.
void CheckEnemyRanges(const definitionBlock_s& block) {
	// Dampings outside their ranges make the brains' rates grow without
	// end; a primary weapon with no fire rate fires every tick.
	struct range_s {
		const char* key;
		float low;
		float high;
		bool highIncluded;
	};
	for (const range_s& range : {range_s{"deacceleration.turn", 0.0f, 0.5f, true},
			 range_s{"deacceleration.move", 0.0f, 1.0f, false}}) {
		const std::string text = Value(block, range.key);
		if (text.empty()) {
			continue;
		}
		const float value = std::strtof(text.c_str(), nullptr);
		if (!(value >= range.low) || !(range.highIncluded ? value <= range.high : value < range.high)) {
			Report(block.file, 0, "block " + Where(block) + ": " + range.key + " " + text + " is outside " +
				(range.highIncluded ? "0..0.5" : "0 up to below 1"));
		}
	}
	if (!Value(block, "primaryWeaponDef").empty() &&
		!(std::strtof(Value(block, "primaryFireRate").c_str(), nullptr) > 0.0f)) {
		Report(block.file, 0, "block " + Where(block) + ": a primary weapon needs a primaryFireRate above 0");
	}
}

// An enemy's brain class and initial mode, and the animation sequences the
// brain plays.
void CheckEnemyBrain(const definitionBlock_s& block) {
	// An enemy whose brain cannot be made, or starts in a mode its class
	// lacks, stands in the level doing nothing.
	const std::string brain = Value(block, "brainClass");
	const std::string mode = Value(block, "initialMode");
	if (brain.empty() && mode.empty()) {
		return;
	}
	zoxUniquePtr<zoxMorvaneAIBrain> made(zoxMorvaneAIBrain::CreateOfClass(brain.c_str()));
	if (!made.Get()) {
		Report(block.file, 0, "block " + Where(block) + ": brainClass \"" + brain + "\" is not a registered AI brain class");
	} else if (!made->m_modes.First(mode.c_str()).IsValid()) {
		Report(block.file, 0, "block " + Where(block) + ": initialMode \"" + mode + "\" is not a mode of " + brain);
	}
	// A brain that waits on a sequence its set lacks never gets past it
	// (the pop-up boss stays hidden for good without its fifth).
	const int32_t used = made.Get() ? made->AnimSequencesUsed() : 0;
	if (used > 0) {
		const std::string setName = Value(block, "animSeqDefinition");
		const definitionBlock_s* set = nullptr;
		for (const definitionBlock_s& candidate : g_namedBlocks["defs/animSeq.txt"]) {
			set = candidate.name == setName ? &candidate : set;
		}
		int32_t count = 0;
		if (set) {
			// Counted as the game reads them: pairs of start and end times.
			zoxArray<float> starts;
			zoxArray<float> ends;
			set->dict->GetFloatList("startTime", starts);
			set->dict->GetFloatList("endTime", ends);
			count = static_cast<int32_t>(std::min(starts.Length(), ends.Length()));
		}
		if (setName.empty()) {
			Report(block.file, 0, "block " + Where(block) + ": " + brain + " plays " + std::to_string(used) +
				" animation sequences, but no animSeqDefinition is given");
		} else if (set && count < used) {
			Report(block.file, 0, "block " + Where(block) + ": animSeqDefinition \"" + setName + "\" has " +
				std::to_string(count) + " sequences, but " + brain + " plays " + std::to_string(used));
		}
	}
}

// The models and door sounds the definitions name, packed (or on the
// arriving-later list).
void CheckModelsAndSounds(const packedNames_t& packed, std::set<std::string>& laterUsed) {
	// The models the game loads by name.
	const std::pair<const char*, std::vector<const char*>> modelKeys[] = {
		{"Pickup", {"model"}}, {"Enemy", {"model"}}};
	for (const auto& [keyword, keys] : modelKeys) {
		for (const definitionBlock_s& block : g_numberedBlocks[keyword]) {
			for (const char* key : keys) {
				const std::string model = Value(block, key);
				if (!model.empty()) {
					CheckFile(block, model, packed, laterUsed);
				}
			}
		}
	}
	for (const definitionBlock_s& block : g_namedBlocks["defs/playerSkins.txt"]) {
		for (const char* key : {"model", "altModel"}) {
			const std::string model = Value(block, key);
			if (!model.empty()) {
				CheckFile(block, model, packed, laterUsed);
			}
		}
	}
	for (const definitionBlock_s& block : g_numberedBlocks["DoorSfx"]) {
		for (const char* phase : {"startOpening", "opening", "startOpen", "open", "startClosing", "closing",
				 "startClosed", "closed"}) {
			const std::string shader = Value(block, phase);
			if (!shader.empty()) {
				CheckFile(block, "sounds/shaders/" + shader + ".zsnd", packed, laterUsed);
			}
		}
	}
}

// A number given twice merges its blocks, which the game allows for mods;
// in one pack it is a mistake.
void CheckNumbersGivenOnce() {
	for (const auto& [keyword, blocks] : g_numberedBlocks) {
		std::map<int32_t, std::string> seen;
		for (const definitionBlock_s& block : blocks) {
			const auto [first, added] = seen.emplace(block.number, block.file);
			if (!added) {
				Report(block.file, 0, keyword + " " + std::to_string(block.number) + " is defined again (first in " +
					first->second + ")");
			}
		}
	}
}

// Every number of a named-block file within the range its table's reader
// takes; the reader would refuse it and keep the default.
void CheckDefinitionRanges() {
	for (const definitionFileRanges_s& table : zoxDefinitions::NamedFileRanges()) {
		for (const definitionBlock_s& block : g_namedBlocks[table.file]) {
			for (const zoxHashKey& entry : *block.dict) {
				const definitionRange_s* range = zoxDefinitions::FindRange(table.file, entry.m_key.c_str());
				if (range != nullptr && !zoxDefinitions::IsWithin(*range, entry.m_value.c_str())) {
					char limits[96];
					std::snprintf(limits, sizeof(limits), " is not within %g to %g", range->lowest, range->highest);
					Report(block.file, 0, "block " + Where(block) + ": " + entry.m_key.c_str() + " " +
						entry.m_value.c_str() + limits);
				}
			}
		}
	}
}

void CheckReferences(const packedNames_t& packed) {
	const std::set<std::string> primary = NamesIn("defs/primaryWeaponInfo.txt");
	const std::set<std::string> ammo = NamesIn("defs/primaryAmmoInfo.txt");
	const std::set<std::string> secondary = NamesIn("defs/secondaryWeaponInfo.txt");
	const std::set<std::string> guns = NamesIn("defs/enemyGuns.txt");
	const std::set<std::string> firePositions = NamesIn("defs/firePos.txt");
	const std::set<std::string> sequences = NamesIn("defs/animSeq.txt");
	const std::set<std::string> handling = NamesIn("defs/bikeMods.txt");
	const std::set<std::string> splashes = NamesIn("defs/splashInfo.txt");
	std::set<std::string> laterUsed;

	for (const definitionBlock_s& block : g_namedBlocks["defs/primaryWeaponInfo.txt"]) {
		CheckName(block, "ammoDefinition", ammo, "ammunition pool");
		CheckName(block, "cheatWeapon1", primary, "primary weapon");
		CheckName(block, "cheatWeapon2", primary, "primary weapon");
	}
	for (const definitionBlock_s& block : g_namedBlocks["defs/secondaryWeaponInfo.txt"]) {
		CheckName(block, "cheatWeapon1", secondary, "secondary weapon");
		CheckName(block, "cheatWeapon2", secondary, "secondary weapon");
	}
	for (const definitionBlock_s& block : g_namedBlocks["defs/enemyGuns.txt"]) {
		CheckName(block, "primaryWeaponDef", primary, "primary weapon");
		CheckName(block, "secondaryWeaponDef", secondary, "secondary weapon");
	}
	for (const definitionBlock_s& block : g_namedBlocks["defs/playerSkins.txt"]) {
		CheckName(block, "bikeMod", handling, "bike handling model");
		CheckName(block, "bikeModInWater", handling, "bike handling model");
		const std::string picture = Value(block, "picture");
		if (!picture.empty()) {
			CheckFile(block, picture, packed, laterUsed);
		}
	}
	for (const definitionBlock_s& block : g_namedBlocks["defs/splashInfo.txt"]) {
		CheckName(block, "nextSplashDemo", splashes, "splash demo");
		const std::string demo = Value(block, "demoFile");
		if (!demo.empty()) {
			CheckFile(block, demo, packed, laterUsed);
		}
	}
	for (const definitionBlock_s& block : g_namedBlocks["defs/bikeComputerVoices.txt"]) {
		for (const char* key : {"previewEn", "previewFr", "previewDe"}) {
			const std::string preview = Value(block, key);
			if (!preview.empty()) {
				CheckFile(block, "sounds/bikecomp/" + preview + ".wav", packed, laterUsed);
			}
		}
		CheckAnnouncerLines(block, packed);
	}
	for (const definitionBlock_s& block : g_namedBlocks["defs/playerSkins.txt"]) {
		CheckRiderLines(block, Value(block, "voicePrefix"), packed);
	}
	for (const definitionBlock_s& block : g_numberedBlocks["Enemy"]) {
		CheckRiderLines(block, Value(block, "voicePrefix"), packed);
	}
	for (const definitionBlock_s& block : g_numberedBlocks["Enemy"]) {
		CheckNameList(block, "gun", guns, "enemy gun");
		CheckNameList(block, "gunPositionDef", firePositions, "fire-position set");
		CheckName(block, "firePositionDef", firePositions, "fire-position set");
		CheckName(block, "altFirePositionDefLeft", firePositions, "fire-position set");
		CheckName(block, "altFirePositionDefRight", firePositions, "fire-position set");
		CheckName(block, "animSeqDefinition", sequences, "animation-sequence set");
		CheckName(block, "primaryWeaponDef", primary, "primary weapon");
		CheckName(block, "secondaryWeaponDef", secondary, "secondary weapon");
		CheckName(block, "altSecondaryWeaponDef", secondary, "secondary weapon");
		CheckEnemyRanges(block);
		CheckEnemyBrain(block);
	}
	for (const definitionBlock_s& block : g_numberedBlocks["Pickup"]) {
		const std::string kind = Value(block, "class");
		if (kind == "zoxMorvanePrimaryWeaponPickup") {
			CheckName(block, "weaponDef", primary, "primary weapon");
		} else if (kind == "zoxMorvaneSecondaryWeaponPickup") {
			CheckName(block, "weaponDef", secondary, "secondary weapon");
		}
		CheckName(block, "ammoDef", ammo, "ammunition pool");
	}
	CheckModelsAndSounds(packed, laterUsed);
	for (const char* keyword : {"SP_Level", "MP_Level"}) {
		for (const definitionBlock_s& block : g_numberedBlocks[keyword]) {
			const std::string level = Value(block, "filename");
			if (!level.empty()) {
				CheckFile(block, "levels/" + level + "/" + level + ".mxv", packed, laterUsed);
				// Without one the level select draws a placeholder: worth a word, not a failure.
				const std::string picture = "levels/" + level + "/" + level + ".png";
				if (packed.count("levels/" + level + "/" + level + ".mxv") && !packed.count(picture)) {
					if (g_strict) {
						Report(block.file, 0, "block " + Where(block) + ": the level has no picture " + picture);
					} else {
						std::fprintf(stderr,
							"%s: warning: block %s: the level has no picture %s, so the level select shows a "
							"placeholder; pack a 16:9 picture there (levelpicgen draws one)\n",
							Where(block.file).c_str(), Where(block).c_str(), picture.c_str());
					}
				}
			}
			CheckName(block, "endSplashDemo", splashes, "splash demo");
			CheckMusicTrack(block);
		}
	}
	CheckNumbersGivenOnce();
	for (const std::string& later : arrivingLater) {
		if (packed.count(later)) {
			std::fprintf(stderr, "zoxdatalint: error: \"%s\" is in the pack now: take it off the arriving-later list\n",
				later.c_str());
			++g_errors;
		}
	}
}

// Types of every shader read, for the check of the numbers the game plays.
std::set<int32_t> g_shaderTypes;

void CheckSoundShader(const std::string& name) {
	soundShaderBlock_s block;
	zoxParser parser;
	parser.SetExceptionMode(true);
	try {
		zoxLexer* lexer = parser.Open(name.c_str(), nullptr);
		if (!lexer) {
			Report(name, 0, "cannot be opened through the parser");
			return;
		}
		zoxSoundShaderFile::ParseShader(lexer, block);
		parser.Close();
	} catch (const zoxException& error) {
		std::string message = error.GetMessage();
		const int line = ErrorLine(message);
		const size_t cut = message.find("\n(line = ");
		if (cut != std::string::npos) {
			message.erase(cut);
		}
		Report(name, line, message);
		return;
	}
	if (block.entries.Length() == 0) {
		return;
	}
	g_shaderTypes.insert(block.type);
	for (uint64_t i = 0; i < block.entries.Length(); ++i) {
		const zoxStr& wave = block.entries[i].wavefile;
		if (wave.Length() == 0) {
			Report(name, 0, "entry " + std::to_string(i + 1) + " names no wavefile");
		} else if (!zox::cPakFiles->FileExists(wave.c_str())) {
			Report(name, 0, "entry " + std::to_string(i + 1) + ": wave file \"" + wave.c_str() + "\" is not in the pack");
		}
	}
}

}

namespace {

// ---------------------------------------------------------------------------
// Sound numbers the data plays

// A sound shader type the data plays by number (a particle's spawn or impact
// sound, a pickup's, a spot effect's, a weapon's charge): the game plays
// nothing for a type no shader has, without a word.
struct shaderNumber_s {
	std::string file;
	std::string where;
	int32_t number;
};
std::vector<shaderNumber_s> g_shaderNumbers;

// A number key of a block; false when the block leaves it out or gives -1 (none).
bool SoundNumber(const definitionBlock_s& block, const char* key, int32_t& number) {
	const std::string value = Value(block, key);
	if (value.empty()) {
		return false;
	}
	number = static_cast<int32_t>(std::strtol(value.c_str(), nullptr, 10));
	return number != -1;
}

// The words the definitions hand the announcer ("sounds/bikecomp/<voice>_<word>.wav"),
// with the block and key that name each.
struct announcerWord_s {
	const definitionBlock_s* block;
	const char* key;
	std::string word;
};

// Every sound the definitions and particle files play by number or by
// announcer word must be there: a shader of the type, an announcer line in
// each announcer voice and language, a rider's answer the announcer hands on.
void CheckSoundNumbers(const packedNames_t& packed) {
	for (const definitionBlock_s& block : g_numberedBlocks["Pickup"]) {
		int32_t number = 0;
		if (SoundNumber(block, "generalSfx", number)) {
			g_shaderNumbers.push_back({block.file, "block " + Where(block) + ": generalSfx", number});
		}
		// The announcer speaks the lines 98-148; any other number is a shader type.
		for (const char* key : {"messageSfx", "rejectSfx"}) {
			if (SoundNumber(block, key, number) &&
				(number < zoxMorvaneBikeComp::FIRST_LINE_SFX || number > zoxMorvaneBikeComp::LAST_LINE_SFX)) {
				g_shaderNumbers.push_back({block.file, "block " + Where(block) + ": " + key, number});
			}
		}
		if (SoundNumber(block, "triggerSfx", number) &&
			(number < zoxMorvaneBikeComp::FIRST_RIDER_SFX || number > zoxMorvaneBikeComp::LAST_RIDER_SFX)) {
			Report(block.file, 0,
				"block " + Where(block) + ": triggerSfx " + std::to_string(number) + " is no rider's answer (" +
					std::to_string(zoxMorvaneBikeComp::FIRST_RIDER_SFX) + " to " +
					std::to_string(zoxMorvaneBikeComp::LAST_RIDER_SFX) + "): the announcer never hands it on");
		}
	}
	for (const definitionBlock_s& block : g_numberedBlocks["SpotFX"]) {
		int32_t number = 0;
		if (SoundNumber(block, "loopingSfx", number)) {
			g_shaderNumbers.push_back({block.file, "block " + Where(block) + ": loopingSfx", number});
			// Each run of the effect starts its loop afresh.
			if (Value(block, "bDoneOnce") != "1") {
				Report(block.file, 0,
					"block " + Where(block) + ": loopingSfx without bDoneOnce starts its loop over on every tick the "
										   "effect runs (bDoneOnce 1 bDoneOnceSFXOnly 1 keeps the particles going)");
			}
		}
	}
	for (const definitionBlock_s& block : g_namedBlocks["defs/primaryWeaponInfo.txt"]) {
		int32_t number = 0;
		if (SoundNumber(block, "charge_sfx", number)) {
			g_shaderNumbers.push_back({block.file, "block " + Where(block) + ": charge_sfx", number});
		}
	}
	for (const shaderNumber_s& use : g_shaderNumbers) {
		if (g_shaderTypes.count(use.number) == 0) {
			Report(use.file, 0,
				use.where + " plays sound " + std::to_string(use.number) + ", which no sound shader has as its type");
		}
	}

	std::vector<announcerWord_s> words;
	for (const definitionBlock_s& block : g_numberedBlocks["Pickup"]) {
		for (const char* key : {"messageCompPrefix", "rejectCompPrefix"}) {
			const std::string word = Value(block, key);
			if (!word.empty()) {
				words.push_back({&block, key, word});
			}
		}
	}
	for (const char* file : {"defs/primaryWeaponInfo.txt", "defs/secondaryWeaponInfo.txt"}) {
		for (const definitionBlock_s& block : g_namedBlocks[file]) {
			const std::string word = Value(block, "bikeCompPrefix");
			if (!word.empty()) {
				words.push_back({&block, "bikeCompPrefix", word});
			}
		}
	}
	const struct {
		const char* flag;
		const char* folder;
	} languages[] = {{"bEnglish", ""}, {"bFrench", "localized/fr/"}, {"bGerman", "localized/de/"}};
	for (const definitionBlock_s& voice : g_namedBlocks["defs/bikeComputerVoices.txt"]) {
		const std::string prefix = Value(voice, "prefix");
		for (const auto& language : languages) {
			if (prefix.empty() || Value(voice, language.flag) != "1") {
				continue;
			}
			for (const announcerWord_s& use : words) {
				const std::string stem = std::string(language.folder) + "sounds/bikecomp/" + prefix + "_" + use.word;
				if (!HasLine(packed, stem)) {
					Report(use.block->file, 0,
						"block " + Where(*use.block) + ": " + use.key + " \"" + use.word +
							"\" has no announcer line \"" + stem + ".wav\" (voice \"" + voice.name + "\")");
				}
			}
		}
	}
}

// ---------------------------------------------------------------------------
// GUI files

// Files the GUI opens by name.
const char* const guiFiles[] = {
	"gfx/cursor.png",           // the mouse cursor
	"fonts/Vera.ttf",           // the engine widgets' default face
	"gfx/check.png",            // the checkbox's check mark
	"progs/colorPicker.shader", // the colour picker's field
};

void CheckGuiPicture(const std::string& name, const std::string& bytes) {
	AG_Surface* surface = AG_ReadBMPFromMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
	if (surface == nullptr) {
		Report(name, 0, std::string("the GUI's picture reader refuses it: ") + AG_GetError());
		return;
	}
	AG_SurfaceFree(surface);
}

void CheckStyleSheet(const std::string& name, const std::string& text) {
	ag_style_sheet sheet;
	AG_InitStyleSheet(&sheet, "lint");
	if (AG_ParseStyleSheet(text.data(), text.size(), &sheet) == -1) {
		// The parser's errors read "line N: ...".
		const std::string error = AG_GetError();
		int line = 0;
		std::string message = error;
		if (std::sscanf(error.c_str(), "line %d:", &line) == 1) {
			message = error.substr(error.find(':') + 1);
			while (!message.empty() && message.front() == ' ') {
				message.erase(0, 1);
			}
		}
		Report(name, line, "stylesheet: " + message);
	}
	AG_DestroyStyleSheet(&sheet);
}

int LintMovie(const char* path) {
	std::ifstream in(path, std::ios::binary);
	const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (!in.good() && !in.eof()) {
		std::fprintf(stderr, "zoxdatalint: error: cannot read %s\n", path);
		return 1;
	}
	const movieSummary_s summary = decoder_s::DecodeAll(bytes.data(), bytes.size());
	if (!summary.error.empty()) {
		std::fprintf(stderr, "%s: error: the movie player refuses it: %s\n", path, summary.error.c_str());
		return 1;
	}
	if (summary.pictures == 0) {
		std::fprintf(stderr, "%s: error: the movie has no picture\n", path);
		return 1;
	}
	return 0;
}

}

constexpr const char* USAGE =
	"usage: zoxdatalint PACK [--base BASEPACK] [--source-root FOLDER] [--source-keys FOLDER]\n"
	"                        [--require-sound-refs] [--require-gui-files] [--strict] [--music FOLDER]\n"
	"       zoxdatalint --movie FILE.ogv\n";

// ---------------------------------------------------------------------------
// Particle files

struct particleClaim_s {
	std::string file;
	int line;
};
// typeID -> the files that claimed it, in reading order.
std::map<int32_t, std::vector<particleClaim_s>> g_particleClaims;
// A name a particle file or a definition refers to, with where.
struct particleName_s {
	prtFileListener::nameKind_e kind;
	std::string name;
	std::string file;
	int line;
};
std::vector<particleName_s> g_particleNames;

// Collects what the reader hands out; warnings are errors in the pack.
class LintParticleListener final : public prtFileListener {
public:
	explicit LintParticleListener(const std::string& file) : m_file(file) {}
	void Warning(int32_t line, const char* text) override {
		std::string message = text;
		while (!message.empty() && message.back() == '\n') {
			message.pop_back();
		}
		Report(m_file, line, message);
	}
	void ClaimTypeID(int32_t typeID, int32_t line) override { g_particleClaims[typeID].push_back({m_file, line}); }
	void Named(nameKind_e kind, const char* name, int32_t line, particleFx_s*) override {
		g_particleNames.push_back({kind, name, m_file, line});
	}

private:
	std::string m_file;
};

void CheckParticleFile(const std::string& name) {
	LintParticleListener listener(name);
	ReadDefinitionText(name, [&](zoxLexer* lexer) {
		prtFile_s file;
		ParseParticleFile(*lexer, file, listener);
		if (file.typeID < 0 && file.count > 0) {
			Report(name, 0, "the file has no typeID: code and the network cannot name it");
		}
		for (uint32_t i = 0; i < file.count; ++i) {
			const particleFx_s& entry = file.particle[i];
			const std::string where = "entry " + std::to_string(i + 1) + ": ";
			if (entry.spawnSound >= 0) {
				g_shaderNumbers.push_back({name, where + "spawnSound", entry.spawnSound});
			}
			for (int32_t slot = 0; slot < PRT_IMPACT_TYPES; ++slot) {
				if (entry.onImpact[slot].soundSfx >= 0) {
					const std::string slotName = "impact slot " + std::to_string(slot) + " soundSfx";
					g_shaderNumbers.push_back({name, where + slotName, entry.onImpact[slot].soundSfx});
				}
			}
		}
	});
}

// Trail files: the reader's errors with their line, and the textures they
// name, checked once the whole pack is listed.
class LintTrailListener final : public trailFileListener {
public:
	explicit LintTrailListener(const std::string& file) : m_file(file) {}
	void Texture(const char* path, int32_t line, trailInfo_s&) override {
		g_trailTextures.push_back({prtFileListener::NAME_SPRITE, path, m_file, line});
	}
	static std::vector<particleName_s> g_trailTextures;

private:
	std::string m_file;
};
std::vector<particleName_s> LintTrailListener::g_trailTextures;

void CheckTrailFile(const std::string& name) {
	LintTrailListener listener(name);
	ReadDefinitionText(name, [&](zoxLexer* lexer) {
		trailInfo_s info;
		ParseTrailFile(*lexer, info, listener);
		if (info.edges.IsEmpty()) {
			Report(name, 0, "the trail has no edges: nothing of it is drawn");
		}
	});
}

void CheckTrailReferences(const packedNames_t& packed) {
	for (const particleName_s& named : LintTrailListener::g_trailTextures) {
		if (packed.count(named.name) == 0) {
			Report(named.file, named.line, "the texture \"" + named.name + "\" is not in the pack");
		}
	}
}

// Lens-flare files: the reader's errors with their line, and the sprite
// sheets they name, checked once the whole pack is listed.
class LintLensFlareListener final : public lensFlareFileListener {
public:
	explicit LintLensFlareListener(const std::string& file) : m_file(file) {}
	void Sprite(const char* name, int32_t line, zoxMorvaneLensFlare&) override {
		g_flareSprites.push_back({prtFileListener::NAME_SPRITE, name, m_file, line});
	}
	static std::vector<particleName_s> g_flareSprites;

private:
	std::string m_file;
};
std::vector<particleName_s> LintLensFlareListener::g_flareSprites;

void CheckLensFlareFile(const std::string& name) {
	LintLensFlareListener listener(name);
	ReadDefinitionText(name, [&](zoxLexer* lexer) {
		zoxMorvaneLensFlare flare;
		ParseLensFlareFile(*lexer, flare, listener);
		if (flare.elements.IsEmpty()) {
			Report(name, 0, "the lens flare has no elements: nothing of it is drawn");
		}
	});
}

void CheckLensFlareReferences(const packedNames_t& packed) {
	for (const particleName_s& named : LintLensFlareListener::g_flareSprites) {
		const std::string wanted = zoxSpriteManager::FileNameFor(zoxStr(named.name.c_str())).c_str();
		if (packed.count(wanted) == 0) {
			Report(named.file, named.line, "the sprite sheet \"" + wanted + "\" is not in the pack");
		}
	}
}

// Particle names of the definitions: every value that is a particle path.
void GatherDefinitionParticles() {
	auto gather = [](const definitionBlock_s& block) {
		zoxArray<zoxStr> keys;
		block.dict->GetAllKeyNames(keys);
		for (const zoxStr& key : keys) {
			zoxStr value;
			if (block.dict->GetString(key, value) && std::strncmp(value.c_str(), "particles/", 10) == 0) {
				g_particleNames.push_back({prtFileListener::NAME_PARTICLE, value.c_str(),
					block.file + " (block " + Where(block) + ", " + key.c_str() + ")", 0});
			}
		}
	};
	for (const auto& [file, blocks] : g_namedBlocks) {
		for (const definitionBlock_s& block : blocks) {
			gather(block);
		}
	}
	for (const auto& [keyword, blocks] : g_numberedBlocks) {
		for (const definitionBlock_s& block : blocks) {
			gather(block);
		}
	}
}

void CheckParticleReferences(const packedNames_t& packed) {
	for (const auto& [typeID, claims] : g_particleClaims) {
		for (size_t i = 1; i < claims.size(); ++i) {
			Report(claims[i].file, claims[i].line,
				"typeID " + std::to_string(typeID) + " is claimed here and by " + claims[0].file + ":" +
					std::to_string(claims[0].line));
		}
	}
	GatherDefinitionParticles();
	for (const particleName_s& named : g_particleNames) {
		std::string wanted;
		const char* what = nullptr;
		switch (named.kind) {
		case prtFileListener::NAME_SPRITE:
		case prtFileListener::NAME_LASER:
			wanted = zoxSpriteManager::FileNameFor(zoxStr(named.name.c_str())).c_str();
			what = "sprite sheet";
			break;
		case prtFileListener::NAME_MODEL:
			wanted = named.name;
			what = "model";
			break;
		case prtFileListener::NAME_PARTICLE:
			wanted = named.name;
			what = "particle file";
			break;
		case prtFileListener::NAME_TRAIL:
			wanted = named.name;
			what = "trail file";
			break;
		case prtFileListener::NAME_LENSFLARE:
			wanted = named.name;
			what = "lens flare";
			break;
		default:
			continue;
		}
		if (packed.count(wanted) == 0 && packed.count(Lower(wanted)) == 0) {
			if (named.line > 0) {
				Report(named.file, named.line, std::string("the ") + what + " \"" + wanted + "\" is not in the pack");
			} else {
				std::fprintf(stderr, "%s: error: %s names the %s \"%s\", which is not in the pack\n",
					Where(named.file.substr(0, named.file.find(' '))).c_str(), named.file.c_str(), what,
					wanted.c_str());
				++g_errors;
			}
		}
	}
}

namespace {

// What the pack's scenery and enemy files place, checked once the whole
// pack is listed: {scenery file, model it names} and {enemy file, type}.
struct packPlacements_s {
	std::vector<std::pair<std::string, std::string>> sceneryModels;
	std::vector<std::pair<std::string, int32_t>> enemyTypes;
};

// Pictures, GUI pictures and style sheets, sounds and demos.
void CheckMediaFile(const std::string& name, const std::string& lower, const std::string& text) {
	if (zoxImageReader::FormatFromName(lower.c_str()) != IMAGE_FORMAT_UNKNOWN) {
		imageDecoded_s image;
		if (zoxImageReader::ReadByName(reinterpret_cast<const uint8_t*>(text.data()), text.size(), lower.c_str(),
				image) != IMAGE_READ_OK) {
			Report(name, 0, image.message[0] ? image.message : "not a picture the engine can read");
		} else if (zoxImageReader::FormatFromName(name.c_str()) == IMAGE_FORMAT_UNKNOWN) {
			Report(name, 0, "an image extension in mixed case is not recognised by the texture loader");
		}
	}
	if (EndsWith(lower, ".bmp")) {
		CheckGuiPicture(name, text);
	}
	if (EndsWith(lower, ".css")) {
		CheckStyleSheet(name, text);
	}
	if (EndsWith(lower, ".wav")) {
		waveParsed_s wave;
		if (!zoxAudioWave::ParseWave(reinterpret_cast<const uint8_t*>(text.data()), text.size(), name.c_str(), wave)) {
			std::string message = wave.message;
			while (!message.empty() && message.back() == '\n') {
				message.pop_back();
			}
			Report(name, 0, message);
		}
	}
	if (EndsWith(lower, ".demo")) {
		const zoxMorvaneDemoFile::error_e error = zoxMorvaneDemoFile::Validate(
			reinterpret_cast<const uint8_t*>(text.data()), text.size());
		if (error != zoxMorvaneDemoFile::DEMO_OK) {
			Report(name, 0, zoxMorvaneDemoFile::ErrorText(error));
		}
	}
}

// Models, scenery and enemy files, through the game's readers.
void CheckModelOrPlacementFile(const std::string& name, const std::string& lower, const std::string& text,
	packPlacements_s& placed) {
	if (EndsWith(lower, ".cob")) {
		cobFileContents_s model;
		zoxStr error;
		const cobResult_e result = zoxMorvaneCOBFile::Read(reinterpret_cast<const uint8_t*>(text.data()),
			text.size(), name.c_str(), model, error);
		if (result != COB_OK) {
			Report(name, 0, result == COB_INCOMPATIBLE ? "not a COB file of version 2" : error.c_str());
		}
	}
	if (EndsWith(lower, ".mx") || EndsWith(lower, ".mxa")) {
		mxFileContents_s model;
		zoxStr error;
		const mxResult_e result = zoxMorvaneMXFile::Read(reinterpret_cast<const uint8_t*>(text.data()),
			text.size(), name.c_str(), nullptr, model, error);
		if (result != MX_OK) {
			Report(name, 0, result == MX_INCOMPATIBLE ? "not an MX file of version 2" : error.c_str());
		}
	}
	if (EndsWith(lower, ".bgo")) {
		zoxArray<bgObjectInfo_t> records;
		zoxStr error;
		const bgoResult_e result = zoxMorvaneBGOFile::Read(reinterpret_cast<const uint8_t*>(text.data()),
			text.size(), name.c_str(), records, error);
		if (result == BGO_INCOMPATIBLE) {
			Report(name, 0, "not a BGO file of version 3");
		} else if (result != BGO_OK && result != BGO_NO_RECORDS) {
			Report(name, 0, error.c_str());
		} else if (result == BGO_OK) {
			for (uint32_t r = 0; r < records.Length(); ++r) {
				placed.sceneryModels.emplace_back(name, records[r].fileName.c_str());
			}
		}
	}
	if (EndsWith(lower, ".nme")) {
		zoxArray<enemyFileRecord_s> records;
		zoxArray<enemyFileWarning_s> warnings;
		zoxStr error;
		const enemyFileResult_e result = zoxMorvaneEnemyFile::Read(reinterpret_cast<const uint8_t*>(text.data()),
			text.size(), name.c_str(), zoxMorvaneEnemyFile::ANY_ROOM, records, warnings, error);
		if (result == ENEMYFILE_INCOMPATIBLE) {
			Report(name, 0, "not an NME file of version 3");
		} else if (result != ENEMYFILE_OK) {
			Report(name, 0, error.c_str());
		}
		for (const enemyFileWarning_s& warning : warnings) {
			Report(name, 0, warning.text.c_str());
		}
		for (const enemyFileRecord_s& record : records) {
			placed.enemyTypes.emplace_back(name, record.type);
		}
	}
}

// Text files: their encoding, scripts, sheets and the definition files the
// game reads by name or folder.
void CheckTextFile(const std::string& name, const std::string& lower, const std::string& text) {
	if (EndsWith(lower, ".cfg") || EndsWith(lower, ".txt") || EndsWith(lower, ".zsnd")) {
		CheckUtf8(name, text);
	}
	if (EndsWith(lower, ".zsnd")) {
		CheckSoundShader(name);
	}
	if (EndsWith(lower, ".cfg")) {
		CheckConsoleScript(name, text);
	}
	if (EndsWith(lower, "_sprite.txt")) {
		CheckSpriteSheet(name, text);
	}
	if (lower == "gamecontrollerdb.txt") {
		CheckControllerDatabase(name, text);
	}
	if (name.compare(0, 5, "defs/") == 0 && name.find(".txt") != std::string::npos) {
		CheckDefinitionFile(name);
	}
	if (name == zoxSocialAchievementsGalaxy::FILE_NAME) {
		CheckAchievementsFile(name);
	}
	if (name == zoxGalaxyRichPresence::FILE_NAME) {
		CheckPresenceFile(name);
	}
	if (name.compare(0, 10, "particles/") == 0) {
		CheckParticleFile(name);
	}
	if (name.compare(0, 7, "trails/") == 0) {
		CheckTrailFile(name);
	}
	if (name.compare(0, 11, "lensflares/") == 0 && name.find(".zlf") != std::string::npos) {
		CheckLensFlareFile(name);
	}
}

// Every placed enemy type has a definition and every scenery model is packed.
void CheckPlacements(const packPlacements_s& placed, const packedNames_t& packed) {
	std::set<int32_t> enemyNumbers;
	for (const definitionBlock_s& block : g_numberedBlocks["Enemy"]) {
		enemyNumbers.insert(block.number);
	}
	for (const auto& [file, type] : placed.enemyTypes) {
		if (!enemyNumbers.count(type)) {
			Report(file, 0, "places enemy type " + std::to_string(type) + ", which no \"Enemy\" block defines");
		}
	}
	for (const auto& [scenery, model] : placed.sceneryModels) {
		if (!packed.count(model)) {
			Report(scenery, 0, "names the model \"" + model + "\", which is not in the pack");
		}
	}
}

// The sound types the game plays by number and the GUI's files, when asked for.
void CheckRequiredFiles(bool requireSoundRefs, bool requireGuiFiles, const packedNames_t& packed) {
	if (requireSoundRefs) {
		for (const zoxMorvaneSoundRefs::soundRef_s& ref : zoxMorvaneSoundRefs::soundRefs) {
			if (g_shaderTypes.count(ref.type) == 0) {
				Report(zoxSoundShaderFile::FOLDER, 0,
					"no sound shader of type " + std::to_string(ref.type) + " (" + ref.name +
						"), which the game plays by number");
			}
		}
	}
	if (requireGuiFiles) {
		for (const char* name : guiFiles) {
			if (packed.count(name) == 0) {
				Report(name, 0, "missing: the GUI asks for it by name");
			}
		}
	}
}

}

// The entries of an archive's directory; false, said, when it cannot be read.
bool ReadEntries(const std::string& pack, zoxArray<zoxZipFile::entry_s>& entries) {
	std::ifstream in(pack, std::ios::binary);
	const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	if (!in.good() && !in.eof()) {
		std::fprintf(stderr, "zoxdatalint: error: cannot read %s\n", pack.c_str());
		return false;
	}
	const int directory = zoxZipFile::ReadDirectory(bytes.data(), bytes.size(), entries);
	if (directory != UNZ_OK) {
		std::fprintf(stderr, "%s: error: the archive's directory cannot be read (error %d)\n", pack.c_str(), directory);
		return false;
	}
	return true;
}

int main(int argc, char** argv) {
	zox::RegisterLinked();
	if (argc == 3 && std::strcmp(argv[1], "--movie") == 0) {
		return LintMovie(argv[2]);
	}
	if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
		std::printf("%s", USAGE);
		return 0;
	}
	bool requireSoundRefs = false;
	bool requireGuiFiles = false;
	for (int i = 1; i < argc; ++i) {
		if (std::strcmp(argv[i], "--source-root") == 0 && i + 1 < argc) {
			g_sourceRoot = argv[++i];
		} else if (std::strcmp(argv[i], "--source-keys") == 0 && i + 1 < argc) {
			g_sourceKeys = argv[++i];
		} else if (std::strcmp(argv[i], "--require-sound-refs") == 0) {
			requireSoundRefs = true;
		} else if (std::strcmp(argv[i], "--require-gui-files") == 0) {
			requireGuiFiles = true;
		} else if (std::strcmp(argv[i], "--strict") == 0) {
			g_strict = true;
		} else if (std::strcmp(argv[i], "--music") == 0 && i + 1 < argc) {
			g_musicFolder = argv[++i];
		} else if (std::strcmp(argv[i], "--base") == 0 && i + 1 < argc) {
			g_base = argv[++i];
		} else if (g_pack.empty()) {
			g_pack = argv[i];
		} else {
			std::fprintf(stderr, "%s", USAGE);
			return 2;
		}
	}
	if (g_pack.empty()) {
		std::fprintf(stderr, "%s", USAGE);
		return 2;
	}

	zoxArray<zoxZipFile::entry_s> entries;
	if (!ReadEntries(g_pack, entries)) {
		return 1;
	}
	// Where the mod's own files lie, before its base's join them.
	CheckDataFolders(entries);
	// A mod is checked as the game reads it: over its base pack, each name
	// once, the mod's copy where it has one.
	if (!g_base.empty()) {
		zoxArray<zoxZipFile::entry_s> baseEntries;
		if (!ReadEntries(g_base, baseEntries)) {
			return 1;
		}
		std::set<std::string> inMod;
		for (const zoxZipFile::entry_s& entry : entries) {
			inMod.insert(Lower(entry.name.c_str()));
		}
		for (const zoxZipFile::entry_s& entry : baseEntries) {
			if (!inMod.count(Lower(entry.name.c_str()))) {
				entries.Add(entry);
			}
		}
	}

	// Mounted exactly as the game mounts its base archive.
	const fs::path packPath = fs::absolute(g_pack);
	const std::string folder = packPath.parent_path().string();
	const std::string fileName = packPath.filename().string();
	const char* arguments[] = {"zoxdatalint", "-basepath", folder.c_str()};
	g_app.m_iArgc = 3;
	g_app.m_ppArgv = arguments;
	zoxPlatform::cApp = &g_app;
	DisarmCommands();
	zox::cPakFiles->Init();
	if (!g_base.empty()) {
		zox::cPakFiles->LoadZipFile(fs::absolute(g_base).string().c_str(), false);
	}
	zox::cPakFiles->LoadZipFile(fileName.c_str(), true);

	std::map<std::string, std::string> byLowerName;
	packedNames_t packed;
	packPlacements_s placed;
	bool englishInPack = false;
	for (const zoxZipFile::entry_s& entry : entries) {
		const std::string name = entry.name.c_str();
		CheckName(name, byLowerName);
		packed.insert(name);
		uint8_t* buffer = nullptr;
		g_app.warnings.clear();
		const uint64_t size = zox::cPakFiles->OpenFile(name.c_str(), &buffer, hb_static);
		if (size == zoxPakFile::nosize) {
			Report(name, 0, g_app.warnings.empty() ? "cannot be read back through the file system"
												  : g_app.warnings.front());
			continue;
		}
		const std::string text(reinterpret_cast<const char*>(buffer), size);
		zoxFree(buffer);
		const std::string lower = Lower(name);
		CheckMediaFile(name, lower, text);
		CheckModelOrPlacementFile(name, lower, text, placed);
		CheckTextFile(name, lower, text);
		englishInPack = englishInPack || name == std::string("localization/") + g_pLocalizationFiles[LANGUAGE_ENGLISH];
	}
	if (!g_sourceKeys.empty()) {
		GatherSourceKeys(g_sourceKeys);
	}
	CheckLocalization(englishInPack);
	CheckReferences(packed);
	CheckDefinitionRanges();
	CheckParticleReferences(packed);
	CheckSoundNumbers(packed);
	CheckTrailReferences(packed);
	CheckLensFlareReferences(packed);
	CheckPlacements(placed, packed);
	CheckRequiredFiles(requireSoundRefs, requireGuiFiles, packed);
	zox::cPakFiles->Shutdown();
	zoxPlatform::cApp = nullptr;

	if (g_errors > 0) {
		std::fprintf(stderr, "zoxdatalint: %d error(s) in %s\n", g_errors, g_pack.c_str());
		return 1;
	}
	std::printf("zoxdatalint: %s: %u files checked\n", g_pack.c_str(), entries.Length());
	return 0;
}
