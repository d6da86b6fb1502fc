/*
 * Turns a level's sidecar text into a levelSidecar_s, one line at a time. ParseSidecar splits a
 * line into words, parts those with a key from those without, and hands them to the parser for the
 * line's keyword; logic lines and keywords not handled here go to ParseSidecarEntity. A parser
 * reports what is wrong and returns, so reading goes on and one run can show the errors of many
 * lines. Checks that need the whole file, such as a missing level name or an incomplete language
 * copy, run after the last line.
 */
#include "zoxLevelSidecar.h"

#include "zoxSidecarWords.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <set>
#include <sstream>

namespace levelbuild {

namespace {

using token_s = sidecarWord_s;

// Writes out only once exactly three numbers have been read, so a refused text leaves the target
// as it was.
bool Vector(const std::string& text, vec3d_t& out) {
	std::vector<double> values;
	if (!SidecarNumbers(text, values) || values.size() != 3) {
		return false;
	}
	out = {values[0], values[1], values[2]};
	return true;
}

bool Colour(const std::string& text, rgba8_t& out) {
	std::vector<double> values;
	if (!SidecarNumbers(text, values) || (values.size() != 3 && values.size() != 4)) {
		return false;
	}
	for (size_t i = 0; i < values.size(); ++i) {
		// The floor test refuses fractions, and NaN as well, since NaN differs from everything.
		// Components are stored as they pass, so 10,20,300 fails with the first two already
		// written; callers go by the result, not by the colour.
		if (values[i] < 0 || values[i] > 255 || values[i] != std::floor(values[i])) {
			return false;
		}
		out[i] = static_cast<uint8_t>(values[i]);
	}
	// Three components mean an opaque colour.
	if (values.size() == 3) {
		out[3] = 255;
	}
	return true;
}

// Accepts a single path component of letters, digits, '_', '.' and '-'. The leading dot is
// refused, which also rules out "." and "..".
bool FileName(const std::string& text) {
	if (text.empty() || text.find('/') != std::string::npos || text.find('\\') != std::string::npos ||
		text[0] == '.') {
		return false;
	}
	for (char c : text) {
		// isalnum is undefined for negative values, which a plain char above 127 may have, hence
		// the cast.
		if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-')) {
			return false;
		}
	}
	return true;
}

}

const std::vector<std::string>& SidecarLanguages() {
	// These codes are also the keys of titles, descriptions and message translations. The error
	// text in ParseTextLine spells them out, so a new language has to be added there too.
	static const std::vector<std::string> languages = {"fr", "de", "it", "es"};
	return languages;
}

namespace {

// One line of the sidecar past its keyword: its words without a key and
// its keys, and what it says about itself.
struct sidecarLine_s {
	// The two references are borrowed from ParseSidecar, and the object lasts for one pass of its
	// loop. The words and keys are its own, so a parser may change them.
	const std::string& fileName;
	diagnostics_s& diagnostics;
	int number;
	std::string keyword;
	std::vector<token_s> positional;
	std::map<std::string, std::string> keys;

	void Error(const std::string& message) {
		diagnostics.Error(fileName, number, "E-SIDECAR", keyword + ": " + message);
	}
	// Keys the keyword takes; every other key is an error.
	bool Allow(std::initializer_list<const char*> allowed) {
		const std::set<std::string> names(allowed.begin(), allowed.end());
		bool ok = true;
		// Goes through all the keys instead of stopping at the first bad one, so each unknown key
		// gets its own diagnostic.
		for (const auto& entry : keys) {
			if (!names.count(entry.first)) {
				Error("unknown key '" + entry.first + "'");
				ok = false;
			}
		}
		return ok;
	}
	// what finishes the sentence of the message: for a start line it reads "start: wants only
	// pos=, fwd= and up=".
	bool PositionalCount(size_t count, const char* what) {
		if (positional.size() != count) {
			Error(std::string("wants ") + what);
			return false;
		}
		return true;
	}
};

// level NAME
void ParseLevelLine(sidecarLine_s& line, levelSidecar_s& out) {
	std::vector<token_s>& positional = line.positional;
	if (line.Allow({}) && line.PositionalCount(1, "one name") && !SidecarName(positional[0].value)) {
		line.Error("'" + positional[0].value + "' is not a name");
	} else if (positional.size() == 1) {
		// The name is kept even when an unknown key was reported, so that the check at the end of
		// the file does not also call the level missing.
		out.level = positional[0].value;
	}
}

// title and desc, in English or (a language first) a copy's.
void ParseTextLine(sidecarLine_s& line, levelSidecar_s& out, bool& titled) {
	std::vector<token_s>& positional = line.positional;
	const std::string& keyword = line.keyword;
	// A language copy names its language first.
	std::string language;
	// The quotes tell the two forms apart: in title fr "Tour" the first word is bare and must be a
	// language, while in title "Tower" it is already the text.
	if (!positional.empty() && !positional[0].quoted) {
		const std::vector<std::string>& languages = SidecarLanguages();
		language = positional[0].value;
		if (std::find(languages.begin(), languages.end(), language) == languages.end()) {
			line.Error("'" + language + "' is not a language: fr, de, it or es");
			return;
		}
		// With the language gone, the checks below see only texts, whichever form the line had.
		positional.erase(positional.begin());
	}
	if (!line.Allow({}) || positional.empty() || (keyword == "title" && positional.size() != 1)) {
		line.Error(keyword == "title" ? "wants one quoted text" : "wants quoted texts, one a line");
		return;
	}
	bool ok = true;
	// All texts are checked before one is stored, so a line with a single bad text adds nothing.
	for (const token_s& token : positional) {
		if (!token.quoted) {
			line.Error("'" + token.value + "': texts are quoted");
			ok = false;
		} else if (token.value.find('~') != std::string::npos) {
			line.diagnostics.Error(line.fileName, line.number, "E-TEXT", keyword + ": '~' is the file's own line break");
			ok = false;
		}
	}
	if (!ok) {
		return;
	}
	if (!language.empty()) {
		// emplace keeps the first title given for a language; the second is only reported.
		if (keyword == "title" && !out.titles.emplace(language, positional[0].value).second) {
			line.Error("given twice");
		}
		// The keyword test in the loop's condition makes it run for desc alone. Texts are
		// appended, so several desc lines of one language add up in file order.
		for (size_t i = 0; keyword == "desc" && i < positional.size(); ++i) {
			out.descriptions[language].push_back(positional[i].value);
		}
	} else if (keyword == "title") {
		// The flag lives in ParseSidecar across lines, because an empty out.title could not tell a
		// title given as an empty text from one not given.
		if (titled) {
			line.Error("given twice");
		}
		titled = true;
		out.title = positional[0].value;
	} else {
		for (const token_s& token : positional) {
			out.description.push_back(token.value);
		}
	}
}

// start pos= fwd= up=
void ParseStartLine(sidecarLine_s& line, levelSidecar_s& out) {
	std::map<std::string, std::string>& keys = line.keys;
	const int number = line.number;
	if (!line.Allow({"pos", "fwd", "up"}) || !line.PositionalCount(0, "only pos=, fwd= and up=")) {
		return;
	}
	sidecarStart_s start;
	start.line = number;
	bool ok = true;
	// Pairs each key with the field it fills. The loop goes on after a failure, so one pass
	// reports every missing or malformed vector, and the start is stored only if all three were
	// read.
	for (const auto& [key, target] : {std::pair<const char*, vec3d_t*>{"pos", &start.pos},
			 {"fwd", &start.forward}, {"up", &start.up}}) {
		const auto found = keys.find(key);
		if (found == keys.end()) {
			line.Error(std::string("missing key '") + key + "'");
			ok = false;
		} else if (!Vector(found->second, *target)) {
			line.Error(std::string("key '") + key + "': '" + found->second + "' is not x,y,z");
			ok = false;
		}
	}
	if (ok) {
		out.starts.push_back(start);
	}
}

// group NAME ambient= up= color=
void ParseGroupLine(sidecarLine_s& line, levelSidecar_s& out) {
	std::vector<token_s>& positional = line.positional;
	std::map<std::string, std::string>& keys = line.keys;
	const int number = line.number;
	if (!line.Allow({"ambient", "up", "color"}) || !line.PositionalCount(1, "one group name")) {
		return;
	}
	sidecarGroup_s group;
	group.line = number;
	// The flag takes the parse result inside the condition: absent or malformed keys both leave it
	// false, but only a malformed one is reported. The count test comes first, so the lookup with
	// [] does not add an empty key.
	if (keys.count("ambient") && !(group.hasAmbient = Colour(keys["ambient"], group.ambient))) {
		line.Error("key 'ambient': '" + keys["ambient"] + "' is not r,g,b[,a]");
	}
	if (keys.count("color") && !(group.hasColor = Colour(keys["color"], group.color))) {
		line.Error("key 'color': '" + keys["color"] + "' is not r,g,b[,a]");
	}
	if (keys.count("up") && !(group.hasUp = Vector(keys["up"], group.up))) {
		line.Error("key 'up': '" + keys["up"] + "' is not x,y,z");
	}
	// The group is stored even if one of its keys was refused; the diagnostic already makes
	// ParseSidecar return false. Of two groups with one name the first stays.
	if (!out.groups.emplace(positional[0].value, group).second) {
		line.Error("group " + positional[0].value + " is given twice");
	}
}

// material NAME alpha=A, or detail, or clip
void ParseMaterialLine(sidecarLine_s& line, levelSidecar_s& out) {
	std::vector<token_s>& positional = line.positional;
	std::map<std::string, std::string>& keys = line.keys;
	const int number = line.number;
	// The empty test must come before positional[0] is read.
	if (!line.Allow({"alpha"}) || positional.empty() || positional.size() > 2 || !SidecarName(positional[0].value)) {
		line.Error("wants a material name, then alpha=A, detail or clip");
		return;
	}
	sidecarMaterial_s material;
	material.line = number;
	if (positional.size() == 2) {
		material.detail = positional[1].value == "detail";
		material.clip = positional[1].value == "clip";
		if (!material.detail && !material.clip) {
			line.Error("'" + positional[1].value + "' is neither detail nor clip");
			return;
		}
	}
	// alpha may stand beside detail or clip, and is required only when neither is given. In that
	// case the material keeps the default alpha of its type.
	if (keys.count("alpha")) {
		double alpha;
		// The whole-number and range tests come before the cast below, so 127.5 and 256 are
		// refused instead of being cut down to fit.
		if (!SidecarNumber(keys["alpha"], alpha) || alpha < 0 || alpha > 255 || alpha != std::floor(alpha)) {
			line.Error("key 'alpha': '" + keys["alpha"] + "' is not 0-255");
			return;
		}
		material.alpha = static_cast<int>(alpha);
	} else if (positional.size() == 1) {
		line.Error("missing key 'alpha' (or detail, or clip)");
		return;
	}
	if (!out.materials.emplace(positional[0].value, material).second) {
		line.Error("material " + positional[0].value + " is given twice");
	}
}

// texture FILE KIND keys...: a picture the build draws
void ParseTextureLine(sidecarLine_s& line, levelSidecar_s& out) {
	std::vector<token_s>& positional = line.positional;
	std::map<std::string, std::string>& keys = line.keys;
	const int number = line.number;
	if (positional.size() != 2 || !FileName(positional[0].value)) {
		line.Error("wants a file name and a kind");
		return;
	}
	sidecarTexture_s texture;
	texture.line = number;
	texture.kind = positional[1].value;
	// The keys are kept as written, without a call to Allow: which of them make sense depends on
	// the kind, and neither is judged here.
	texture.keys = keys;
	if (!out.textures.emplace(positional[0].value, texture).second) {
		line.Error("texture " + positional[0].value + " is given twice");
	}
}

// node NAME pos= mask= flags= value= group=, camera NAME pos= dir= up= group=
void ParseNodeOrCameraLine(sidecarLine_s& line, levelSidecar_s& out) {
	std::vector<token_s>& positional = line.positional;
	std::map<std::string, std::string>& keys = line.keys;
	const std::string& keyword = line.keyword;
	const int number = line.number;
	const bool isNode = keyword == "node";
	// Both keywords share one path, but each has its own set of keys: dir= on a node is as unknown
	// as mask= on a camera.
	if (!(isNode ? line.Allow({"pos", "mask", "flags", "value", "group"}) : line.Allow({"pos", "dir", "up", "group"})) ||
		!line.PositionalCount(1, "one name")) {
		return;
	}
	if (!SidecarName(positional[0].value)) {
		line.Error("'" + positional[0].value + "' is not a name");
		return;
	}
	// Names are unique within their own kind only, so a node and a camera may share one. A second
	// use is refused here, before a record is made.
	const bool taken = isNode ? std::any_of(out.nodes.begin(), out.nodes.end(),
									[&](const sidecarNode_s& n) { return n.name == positional[0].value; })
							  : std::any_of(out.cameras.begin(), out.cameras.end(),
									[&](const sidecarCamera_s& c) { return c.name == positional[0].value; });
	if (taken) {
		line.Error(keyword + " " + positional[0].value + " is given twice");
		return;
	}
	vec3d_t vectors[3] = {};
	const char* vectorKeys[3] = {"pos", "dir", "up"};
	bool ok = true;
	// A node reads only the first vector, pos; a camera needs all three.
	for (int k = 0; k < (isNode ? 1 : 3); ++k) {
		const auto found = keys.find(vectorKeys[k]);
		if (found == keys.end()) {
			line.Error(std::string("missing key '") + vectorKeys[k] + "'");
			ok = false;
		} else if (!Vector(found->second, vectors[k])) {
			line.Error(std::string("key '") + vectorKeys[k] + "': '" + found->second + "' is not x,y,z");
			ok = false;
		}
	}
	if (keys.count("group") && !SidecarName(keys["group"])) {
		line.Error("key 'group': '" + keys["group"] + "' is not a name");
		ok = false;
	}
	// Defaults for keys left out, in the order of numberKeys: mask 1, flags 0, value 0. Unlike the
	// vectors, these keys are optional.
	uint32_t numbers[3] = {1, 0, 0};
	const char* numberKeys[3] = {"mask", "flags", "value"};
	for (int k = 0; isNode && k < 3; ++k) {
		double value;
		if (!keys.count(numberKeys[k])) {
			continue;
		}
		// k == 1 is flags, which must fit 16 bits; mask and value may use all 32. So flags=65536
		// is an error while mask=65536 is taken. The range test also keeps the cast to uint32_t
		// defined.
		if (!SidecarNumber(keys[numberKeys[k]], value) || value < 0 || value != std::floor(value) ||
			value > (k == 1 ? 65535.0 : 4294967295.0)) {
			line.Error(std::string("key '") + numberKeys[k] + "': '" + keys[numberKeys[k]] +
				"' is not a whole number in range");
			ok = false;
		} else {
			numbers[k] = static_cast<uint32_t>(value);
		}
	}
	// Errors have been gathered up to here, so one line can report a bad vector, group and number
	// together; a faulty node or camera is not stored.
	if (!ok) {
		return;
	}
	if (isNode) {
		sidecarNode_s node;
		node.line = number;
		node.name = positional[0].value;
		node.pos = vectors[0];
		node.mask = numbers[0];
		node.flags = numbers[1];
		node.value = numbers[2];
		node.group = keys.count("group") ? keys["group"] : "";
		out.nodes.push_back(node);
	} else {
		sidecarCamera_s camera;
		camera.line = number;
		camera.name = positional[0].value;
		camera.pos = vectors[0];
		camera.dir = vectors[1];
		camera.up = vectors[2];
		camera.group = keys.count("group") ? keys["group"] : "";
		out.cameras.push_back(camera);
	}
}

// link NODE NODE...: path links both ways
void ParseLinkLine(sidecarLine_s& line, levelSidecar_s& out) {
	std::vector<token_s>& positional = line.positional;
	const int number = line.number;
	if (!line.Allow({}) || positional.size() < 2) {
		line.Error("wants two node names or more");
		return;
	}
	sidecarLink_s link;
	link.line = number;
	bool ok = true;
	for (const token_s& token : positional) {
		// Only the form of a name is checked, not whether such a node exists, so a link may stand
		// above the nodes it names.
		if (!SidecarName(token.value)) {
			line.Error("'" + token.value + "' is not a name");
			ok = false;
		}
		link.names.push_back(token.value);
	}
	if (ok) {
		out.links.push_back(link);
	}
}

}

bool ParseSidecar(const std::string& text, const std::string& fileName, levelSidecar_s& out,
	diagnostics_s& diagnostics) {
	// The caller's list may already hold items, so success is measured by whether this call adds
	// to it.
	const size_t before = diagnostics.items.size();
	std::istringstream lines(text);
	std::string line;
	int number = 0;
	bool titled = false;
	while (std::getline(lines, line)) {
		++number;
		// getline removes only the line feed, so the carriage return of a CRLF file would
		// otherwise stay on the line's end.
		if (!line.empty() && line.back() == '\r') {
			line.pop_back();
		}
		std::vector<token_s> tokens;
		if (!SplitSidecarLine(line, tokens)) {
			diagnostics.Error(fileName, number, "E-SIDECAR", "a quoted string is not closed");
			continue;
		}
		if (tokens.empty()) {
			continue;
		}
		const std::string keyword = tokens[0].value;
		// The first word must be plain: neither key=value nor a quoted text can serve as a
		// keyword.
		if (!tokens[0].key.empty() || tokens[0].quoted) {
			diagnostics.Error(fileName, number, "E-SIDECAR", "a line begins with its keyword");
			continue;
		}
		// The logic's lines hold operators with '=' in them: their own words.
		if (keyword == "mod" || keyword == "when") {
			ParseSidecarEntity(keyword, tokens, RawSidecarWords(line), number, fileName, out, diagnostics);
			continue;
		}
		std::vector<token_s> positional;
		std::map<std::string, std::string> keys;
		bool damaged = false;
		for (size_t i = 1; i < tokens.size(); ++i) {
			// Words without a key keep their order, which the parsers rely on; keyed words may
			// stand anywhere on the line.
			if (tokens[i].key.empty()) {
				positional.push_back(tokens[i]);
			} else if (!keys.emplace(tokens[i].key, tokens[i].value).second) {
				// A repeated key makes the line ambiguous, so it is dropped before a parser sees
				// it, after all its repeats have been reported.
				diagnostics.Error(fileName, number, "E-SIDECAR", keyword + ": key '" + tokens[i].key + "' is given twice");
				damaged = true;
			}
		}
		if (damaged) {
			continue;
		}
		// positional and keys are moved from here on, but they were copies: tokens is still whole
		// for ParseSidecarEntity at the end of the chain.
		sidecarLine_s said{fileName, diagnostics, number, keyword, std::move(positional), std::move(keys)};
		if (keyword == "level") {
			ParseLevelLine(said, out);
		} else if (keyword == "title" || keyword == "desc") {
			ParseTextLine(said, out, titled);
		} else if (keyword == "start") {
			ParseStartLine(said, out);
		} else if (keyword == "group") {
			ParseGroupLine(said, out);
		} else if (keyword == "material") {
			ParseMaterialLine(said, out);
		} else if (keyword == "texture") {
			ParseTextureLine(said, out);
		} else if (keyword == "node" || keyword == "camera") {
			ParseNodeOrCameraLine(said, out);
		} else if (keyword == "link") {
			// Asked last, and its false result is taken to mean that the keyword is not one of its
			// own either.
			ParseLinkLine(said, out);
		} else if (!ParseSidecarEntity(keyword, tokens, RawSidecarWords(line), number, fileName, out, diagnostics)) {
			diagnostics.Error(fileName, number, "E-SIDECAR", "unknown keyword '" + keyword + "'");
		}
	}
	// Lines may come in any order, so what is missing can only be told after the last one. Line
	// number 0 is used because no single line is at fault.
	if (out.level.empty()) {
		diagnostics.Error(fileName, 0, "E-SIDECAR", "missing 'level NAME'");
	}
	if (out.starts.empty()) {
		diagnostics.Error(fileName, 0, "E-SIDECAR", "at least one 'start' is needed");
	}
	// A language copy stands in for the English text whole: the game shows
	// it instead, and a message it lacks would show another's line.
	for (const std::string& language : SidecarLanguages()) {
		// One text is enough to count as a copy: a single message with a fr translation makes the
		// fr title, the fr description and a fr text for every other message required.
		const bool used = out.titles.count(language) || out.descriptions.count(language) ||
			std::any_of(out.messages.begin(), out.messages.end(),
				[&language](const sidecarMessage_s& message) { return message.translations.count(language) != 0; });
		if (!used) {
			continue;
		}
		if (!out.titles.count(language) || !out.descriptions.count(language)) {
			diagnostics.Error(fileName, 0, "E-TEXT", "the " + language + " copy lacks its title or description");
		}
		for (const sidecarMessage_s& message : out.messages) {
			if (!message.translations.count(language)) {
				diagnostics.Error(fileName, message.line, "E-TEXT",
					"message " + message.name + " has no " + language + " text, as the " + language + " copy needs");
			}
		}
	}
	// A diagnostic of any kind added during this call makes the result false, while out keeps
	// whatever was read.
	return diagnostics.items.size() == before;
}

}
