// The sidecar's entity and logic lines (see zoxLevelSidecar.h): each line
// checked alone into its record; names are resolved when the level is
// built, once every line is known.
#include "zoxLevelSidecar.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <set>

namespace levelbuild {

namespace {

// A verb's place in this list is the event type stored in sidecarEvent_s, so the order is part of
// the data the logic reads: "pickup" is 0, "message" 18, "undefend" 30. Inserting or moving an
// entry renumbers those after it, and ParseWhen also tests 27, 28 and 30 directly to learn how
// many operands to expect.
const char* const kEventVerbs[31] = {"pickup", "enemy", "opendoor", "closedoor", "lockdoor", "unlockdoor",
	"startanim", "stopanim", "starttexanim", "stoptexanim", "startforce", "stopforce", "teleporton", "teleportoff",
	"waterfill", "waterdrain", "startfx", "stopfx", "message", "lighton", "lightoff", "areaon", "areaoff", "cameraon",
	"cameraoff", "nodeon", "nodeoff", "enemyanim", "levelend", "defend", "undefend"};

// The index is the operation number that ParseMod stores, so "=" is 0, "+=" is 2 and "/=" is 8.
// Entries may not be reordered without changing what built levels mean.
const char* const kOperations[12] = {"=", "=/", "+=", "-=", "|=", "&=", "^=", "*=", "/=", "r=", "f=", "f=/"};
// Indexed the same way for the tests of a "when" line: ">=" is stored as 5 and "|==" as 6.
const char* const kComparisons[8] = {"==", "!=", "<", ">", "<=", ">=", "|==", "&=="};

// The number goes through a double, which holds each 32-bit integer exactly, so the range can be
// checked before a caller narrows it. Both bounds are included. out may already be overwritten
// when the result is false, so callers use it only after success.
bool WholeNumber(const std::string& text, double least, double most, double& out) {
	return SidecarNumber(text, out) && out == std::floor(out) && out >= least && out <= most;
}

// One line's reading: positional words and keys, with the checks every
// entity line shares.
struct lineReader_s {
	// These references are borrowed from the caller, so a reader must not outlive the parsing of
	// its line. ParseSidecarEntity fills the struct by position, which makes the order of the
	// members matter.
	const std::string& keyword;
	int line;
	const std::string& fileName;
	diagnostics_s& diagnostics;
	std::vector<sidecarWord_s> positional;
	std::map<std::string, std::string> keys;
	// Once false it stays false for the line. The key readers carry on after an error, so one pass
	// can report several faults, and the parsers look at this flag before they append their
	// record.
	bool ok = true;

	void Error(const std::string& message) {
		diagnostics.Error(fileName, line, "E-SIDECAR", keyword + ": " + message);
		ok = false;
	}
	// Reports each unknown key separately, then answers with the state of the whole line and not
	// just of the keys. Parsers call it first and join it to OwnName with a short circuit, so a
	// line with a stray key stops there and draws no further complaints.
	bool Allow(std::initializer_list<const char*> allowed) {
		const std::set<std::string> names(allowed.begin(), allowed.end());
		for (const auto& entry : keys) {
			if (!names.count(entry.first)) {
				Error("unknown key '" + entry.first + "'");
			}
		}
		return ok;
	}
	bool Has(const char* key) const { return keys.count(key) != 0; }
	// An absent key and a key with an empty value look the same to the caller; use Has where the
	// difference matters. The test before the lookup also keeps keys[] from inserting an entry for
	// a name that was only asked about.
	std::string Text(const char* key) { return Has(key) ? keys[key] : std::string(); }
	// Required unless the caller says otherwise, as with Number, while Whole, Numbers and Colour
	// are optional by default. An optional key that is absent leaves out alone, so the default set
	// in the record's declaration stands.
	void Vector(const char* key, vec3d_t& out, bool required = true) {
		if (!Has(key)) {
			if (required) {
				Error(std::string("missing key '") + key + "'");
			}
			return;
		}
		if (!SidecarVector(keys[key], out)) {
			Error(std::string("key '") + key + "': '" + keys[key] + "' is not x,y,z");
		}
	}
	// least is inclusive and there is no upper bound. Passing 0 refuses negative values, and
	// passing 1e-6 refuses zero as well, which is how radii are kept positive.
	void Number(const char* key, double& out, bool required = true, double least = -1e30) {
		if (!Has(key)) {
			if (required) {
				Error(std::string("missing key '") + key + "'");
			}
			return;
		}
		if (!SidecarNumber(keys[key], out) || out < least) {
			Error(std::string("key '") + key + "': '" + keys[key] + "' is not a number in range");
		}
	}
	// The caller must choose least and most so that both fit T, because the range check is all
	// that protects the cast. For example drop= goes into an int16_t and is limited to 0..32767.
	// out is written only after the check, so a default survives a bad value.
	template <typename T>
	void Whole(const char* key, T& out, double least, double most, bool required = false) {
		double value = 0;
		if (!Has(key)) {
			if (required) {
				Error(std::string("missing key '") + key + "'");
			}
			return;
		}
		if (!WholeNumber(keys[key], least, most, value)) {
			Error(std::string("key '") + key + "': '" + keys[key] + "' is not a whole number in range");
			return;
		}
		out = static_cast<T>(value);
	}
	// count numbers joined by commas.
	void Numbers(const char* key, double* out, size_t count, bool required = false) {
		std::vector<double> values;
		if (!Has(key)) {
			if (required) {
				Error(std::string("missing key '") + key + "'");
			}
			return;
		}
		if (!SidecarNumbers(keys[key], values) || values.size() != count) {
			Error(std::string("key '") + key + "': '" + keys[key] + "' wants " + std::to_string(count) + " numbers");
			return;
		}
		std::copy(values.begin(), values.end(), out);
	}
	// Each channel must be a whole number from 0 to 255, and the loop stops at the first that is
	// not. With three numbers alpha is set to 255 explicitly, so "64,128,255" becomes
	// 64,128,255,255 whatever alpha out held before.
	void Colour(const char* key, rgba8_t& out, bool required = false) {
		std::vector<double> values;
		if (!Has(key)) {
			if (required) {
				Error(std::string("missing key '") + key + "'");
			}
			return;
		}
		bool good = SidecarNumbers(keys[key], values) && (values.size() == 3 || values.size() == 4);
		for (size_t i = 0; good && i < values.size(); ++i) {
			good = values[i] >= 0 && values[i] <= 255 && values[i] == std::floor(values[i]);
			out[i] = static_cast<uint8_t>(values[i]);
		}
		if (!good) {
			Error(std::string("key '") + key + "': '" + keys[key] + "' is not r,g,b[,a]");
		} else if (values.size() == 3) {
			out[3] = 255;
		}
	}
	// Only the spelling is checked. Whether a mod, group or leader of that name exists can't be
	// known yet, since it may be declared further down.
	void Name(const char* key, std::string& out) {
		if (!Has(key)) {
			return;
		}
		if (!SidecarName(keys[key])) {
			Error(std::string("key '") + key + "': '" + keys[key] + "' is not a name");
			return;
		}
		out = keys[key];
	}
	// on | off | delay:S into a start mode (0 on, 1 after the delay, offMode off).
	void Start(uint16_t& mode, double* delay, uint16_t offMode) {
		if (!Has("start")) {
			return;
		}
		const std::string& text = keys["start"];
		double seconds = 0;
		if (text == "on") {
			mode = 0;
		} else if (text == "off") {
			mode = offMode;
		} else if (delay && text.rfind("delay:", 0) == 0 && SidecarNumber(text.substr(6), seconds) && seconds >= 0) {
			mode = 1;
			*delay = seconds;
		} else {
			Error("key 'start': '" + text + (delay ? "' is not on, off or delay:S" : "' is not on or off"));
		}
	}
	// The entity's own name, first positional word.
	bool OwnName(std::string& out) {
		if (positional.empty() || positional[0].quoted || !SidecarName(positional[0].value)) {
			Error("wants a name first");
			return false;
		}
		out = positional[0].value;
		return true;
	}
	// Flags given as bare words after the name.
	bool Flag(const char* word) const {
		return std::any_of(positional.begin(), positional.end(), [word](const sidecarWord_s& w) {
			return !w.quoted && w.value == word;
		});
	}
	// from is the first word to check, normally 1 to pass over the entity's name. An empty list
	// means that nothing may follow the name.
	void OnlyFlags(size_t from, std::initializer_list<const char*> flags) {
		const std::set<std::string> names(flags.begin(), flags.end());
		for (size_t i = from; i < positional.size(); ++i) {
			if (positional[i].quoted || !names.count(positional[i].value)) {
				Error("unknown word '" + positional[i].value + "'");
			}
		}
	}
	// Reads what placed entities share. With oriented false, forward and up keep the record's
	// defaults (0,1,0 and 0,0,1), and the callers that pass false have not allowed fwd= or up= in
	// the first place. Goals and spot effects read these keys themselves because their orientation
	// is optional.
	void Placed(sidecarPlaced_s& placed, bool oriented) {
		placed.line = line;
		Vector("pos", placed.pos);
		if (oriented) {
			Vector("fwd", placed.forward);
			Vector("up", placed.up);
		}
		Name("group", placed.group);
	}
};


// A name taken by another entity of the same kind.
template <typename T>
bool Taken(const std::vector<T>& list, const std::string& name) {
	return std::any_of(list.begin(), list.end(), [&name](const T& item) { return item.name == name; });
}

// Works on raw words split at white space, because operations such as "+=" contain the "=" that
// elsewhere parts a key from its value. Unlike the lineReader_s parsers it stops at the first
// error, and nothing is added to out unless the whole line passes.
void ParseMod(const std::vector<std::string>& words, int line, const std::string& fileName, levelSidecar_s& out,
	diagnostics_s& diagnostics) {
	const auto error = [&](const std::string& message) {
		diagnostics.Error(fileName, line, "E-SIDECAR", "mod: " + message);
	};
	sidecarMod_s mod;
	mod.line = line;
	std::vector<std::string> positional;
	// Word 0 is the keyword. delay= and then= are picked out wherever they stand and the rest are
	// kept in order, so "mod m v += 5 delay=2" leaves m, v, +=, 5. The operation "=" matches
	// neither prefix and stays positional.
	for (size_t i = 1; i < words.size(); ++i) {
		const std::string& word = words[i];
		if (word.rfind("delay=", 0) == 0) {
			if (!SidecarNumber(word.substr(6), mod.delay) || mod.delay < 0) {
				return error("key 'delay': '" + word.substr(6) + "' is not a number of seconds");
			}
		} else if (word.rfind("then=", 0) == 0) {
			mod.then = word.substr(5);
			if (!SidecarName(mod.then)) {
				return error("key 'then': '" + mod.then + "' is not a name");
			}
		} else {
			positional.push_back(word);
		}
	}
	if (positional.size() != 4) {
		return error("wants NAME VAR OP VALUE");
	}
	if (!SidecarName(positional[0]) || !SidecarName(positional[1])) {
		return error("'" + (SidecarName(positional[0]) ? positional[1] : positional[0]) + "' is not a name");
	}
	const auto op = std::find(std::begin(kOperations), std::end(kOperations), positional[2]);
	if (op == std::end(kOperations)) {
		return error("'" + positional[2] + "' is not an operation (= =/ += -= |= &= ^= *= /= r= f= f=/)");
	}
	double value = 0;
	if (!WholeNumber(positional[3], -2147483648.0, 2147483647.0, value)) {
		return error("'" + positional[3] + "' is not a whole number");
	}
	if (Taken(out.mods, positional[0])) {
		return error("mod " + positional[0] + " is given twice");
	}
	if (positional[2] == "/=" && value == 0) {
		return error("dividing by 0 changes nothing, and the game refuses the mod");
	}
	mod.name = positional[0];
	mod.var = positional[1];
	// The distance from the start of the table is the operation number, so "+=" gives 2. The
	// value's cast is covered by the 32-bit range check above.
	mod.op = static_cast<uint32_t>(op - std::begin(kOperations));
	mod.value = static_cast<int32_t>(value);
	out.mods.push_back(mod);
}

// Turns one line into a list of tests and a list of events. It splits the raw words again at the
// separators, reads tests up to the first ":", then collects words into events up to each ";". The
// record is appended at the very end, so a fault in the last event discards the whole line.
void ParseWhen(const std::vector<std::string>& words, int line, const std::string& fileName, levelSidecar_s& out,
	diagnostics_s& diagnostics) {
	const auto error = [&](const std::string& message) {
		diagnostics.Error(fileName, line, "E-SIDECAR", "when: " + message);
	};
	// The events may be glued to their ';' separators: split again.
	std::vector<std::string> split;
	for (size_t i = 1; i < words.size(); ++i) {
		std::string part;
		// Separators become words of their own whether or not spaces surround them: "1:lighton"
		// gives "1", ":", "lighton". None of the comparisons contains ":" or ";", so they come
		// through whole.
		for (char c : words[i]) {
			if (c == ';' || c == ':') {
				if (!part.empty()) {
					split.push_back(part);
				}
				split.push_back(std::string(1, c));
				part.clear();
			} else {
				part += c;
			}
		}
		if (!part.empty()) {
			split.push_back(part);
		}
	}
	const auto colon = std::find(split.begin(), split.end(), ":");
	if (colon == split.end()) {
		return error("wants VAR CMP VALUE [and ...] : EVENT [; EVENT...]");
	}
	sidecarWhen_s when;
	when.line = line;
	const std::vector<std::string> tests(split.begin(), colon);
	// Each test takes three words and the fourth must be "and", hence the step of 4. For "a == 1
	// and b > 2" there are 7 words: i=0 finds "and" at index 3, i=4 needs indices 4 to 6 and ends
	// exactly at 7. The first condition keeps the reads of tests[i + 1] and tests[i + 2] inside
	// the list.
	for (size_t i = 0; i < tests.size(); i += 4) {
		if (i + 3 > tests.size() || (i + 3 < tests.size() && tests[i + 3] != "and")) {
			return error("wants VAR CMP VALUE, joined by 'and'");
		}
		sidecarTest_s test;
		test.var = tests[i];
		const auto comparison = std::find(std::begin(kComparisons), std::end(kComparisons), tests[i + 1]);
		double value = 0;
		if (!SidecarName(test.var)) {
			return error("'" + test.var + "' is not a name");
		}
		if (comparison == std::end(kComparisons)) {
			return error("'" + tests[i + 1] + "' is not a comparison (== != < > <= >= |== &==)");
		}
		if (!WholeNumber(tests[i + 2], -2147483648.0, 2147483647.0, value)) {
			return error("'" + tests[i + 2] + "' is not a whole number");
		}
		test.comparison = static_cast<uint8_t>(comparison - std::begin(kComparisons));
		test.value = static_cast<int32_t>(value);
		when.tests.push_back(test);
	}
	if (when.tests.empty()) {
		return error("wants at least one test before ':'");
	}
	std::vector<std::string> current;
	// Closes the event gathered in current and empties it for the next. It reports its own error
	// and returns false, so the callers just leave. An empty event is an error, which covers a
	// doubled ";", one at the end of the line and nothing at all after ":".
	const auto finish = [&]() {
		if (current.empty()) {
			error("an event is empty");
			return false;
		}
		const int type = SidecarEventType(current[0]);
		if (type < 0) {
			error("'" + current[0] + "' is not an event");
			return false;
		}
		// Type 27 (enemyanim) takes the enemy, SEQ and S; 28 (levelend) and 30 (undefend) take
		// nothing; the others take one. The count must match exactly, so "lighton a b" is refused.
		const size_t operands = type == 27 ? 3 : (type == 28 || type == 30) ? 0 : 1;
		if (current.size() != operands + 1) {
			error(current[0] + " wants " + std::to_string(operands) + (operands == 1 ? " operand" : " operands"));
			return false;
		}
		sidecarEvent_s event;
		event.type = static_cast<uint8_t>(type);
		event.operands.assign(current.begin() + 1, current.end());
		when.events.push_back(event);
		current.clear();
		return true;
	};
	for (auto word = colon + 1; word != split.end(); ++word) {
		if (*word == ";") {
			if (!finish()) {
				return;
			}
		} else if (*word == ":") {
			return error("one ':' a line");
		} else {
			current.push_back(*word);
		}
	}
	// The last event has no ";" after it, so it is closed here.
	if (!finish()) {
		return;
	}
	out.whens.push_back(when);
}

}

// The match is exact and case matters. The index fits the uint8_t of sidecarEvent_s, but -1 does
// not, so check for it before casting.
int SidecarEventType(const std::string& verb) {
	const auto found = std::find(std::begin(kEventVerbs), std::end(kEventVerbs), verb);
	return found == std::end(kEventVerbs) ? -1 : static_cast<int>(found - std::begin(kEventVerbs));
}

std::vector<std::string> RawSidecarWords(const std::string& line) {
	std::vector<std::string> words;
	std::string word;
	bool quoted = false;
	// Quote marks switch the state and stay in the word, so white space and "#" inside quotes are
	// ordinary characters: message m "a # b" gives three words, the last still with its quotes. If
	// a quote is not closed, the rest of the line becomes one word.
	for (char c : line) {
		if (c == '"') {
			quoted = !quoted;
		}
		if (!quoted && c == '#') {
			break;
		}
		// The cast is needed because std::isspace is undefined for negative values, which a plain
		// char can hold for bytes above 127.
		if (!quoted && std::isspace(static_cast<unsigned char>(c))) {
			if (!word.empty()) {
				words.push_back(word);
			}
			word.clear();
		} else {
			word += c;
		}
	}
	if (!word.empty()) {
		words.push_back(word);
	}
	return words;
}

namespace {

// A restart has no name, so there is no check for duplicates and any positional word is an error.
// The else branch tests ok so that an unknown key, already reported by Allow, does not draw a
// second message.
void ParseRestartLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	sidecarPlaced_s restart;
	if (in.Allow({"pos", "fwd", "up", "group"}) && in.positional.empty()) {
		in.Placed(restart, true);
		if (in.ok) {
			out.restarts.push_back(restart);
		}
	} else if (in.ok) {
		in.Error("takes only pos=, fwd=, up= and group=");
	}
}

void ParseVarLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	double initial = 0;
	if (!in.Allow({}) || in.positional.size() != 2 || !SidecarName(in.positional[0].value) ||
		!WholeNumber(in.positional[1].value, -2147483648.0, 2147483647.0, initial)) {
		in.Error("wants a name and a whole initial value");
	} else if (Taken(out.vars, in.positional[0].value)) {
		in.Error("var " + in.positional[0].value + " is given twice");
	} else {
		// Filled by position, so the order must follow the fields of sidecarVar_s: line, name,
		// initial.
		out.vars.push_back({line, in.positional[0].value, static_cast<int32_t>(initial)});
	}
}

void ParseMessageLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	// A language copy's text of a message given before.
	const std::vector<std::string>& languages = SidecarLanguages();
	// The quoting of the second word tells the two forms apart: in NAME LANG "text" it is bare, in
	// NAME "text" once it is quoted. A bare word that is not a known language falls through to the
	// general check below and is refused there.
	if (in.positional.size() == 3 && !in.positional[1].quoted && in.positional[2].quoted &&
		std::find(languages.begin(), languages.end(), in.positional[1].value) != languages.end()) {
		const auto found = std::find_if(out.messages.begin(), out.messages.end(),
			[&in](const sidecarMessage_s& message) { return message.name == in.positional[0].value; });
		if (!in.Allow({})) {
			return;
		}
		// The translation is stored inside the message it belongs to, so that message must already
		// have been read; this is one of the few places where the order of lines matters. emplace
		// does not replace an existing entry, and its false result is what reveals a second text
		// for the same language.
		if (found == out.messages.end()) {
			in.Error("message " + in.positional[0].value + " is not given before its " + in.positional[1].value +
				" text");
		} else if (!found->translations.emplace(in.positional[1].value, in.positional[2].value).second) {
			in.Error("message " + found->name + " has its " + in.positional[1].value + " text twice");
		} else if (in.positional[2].value.empty() || in.positional[2].value.find_first_of("\r\n") != std::string::npos) {
			in.diagnostics.Error(in.fileName, line, "E-TEXT", "message " + found->name + ": its text is one line, not empty");
		}
		return;
	}
	if (!in.Allow({}) || in.positional.size() < 2 || in.positional.size() > 3 ||
		!SidecarName(in.positional[0].value) || !in.positional[1].quoted ||
		(in.positional.size() == 3 && in.positional[2].value != "once")) {
		in.Error("wants a name, a quoted text and maybe 'once'");
		return;
	}
	// The check above lets a third word through only if it is "once", so the number of words is
	// enough to set the flag.
	sidecarMessage_s message{line, in.positional[0].value, in.positional[1].value, in.positional.size() == 3, {}};
	if (Taken(out.messages, message.name)) {
		in.Error("message " + message.name + " is given twice");
	} else {
		out.messages.push_back(message);
	}
}

void ParsePickupLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	sidecarPickup_s pickup;
	if (!in.Allow({"type", "pos", "gen", "regen", "life", "mod", "group"}) || !in.OwnName(pickup.name)) {
		return;
	}
	in.OnlyFlags(1, {});
	in.Placed(pickup, false);
	in.Whole("type", pickup.type, 0, 32767, true);
	in.Whole("regen", pickup.regen, 0, 2);
	in.Number("life", pickup.life, false, 0);
	in.Name("mod", pickup.mod);
	const std::string gen = in.Text("gen");
	// Leaving gen= out means the same as "load". The delay is read straight into the record, and
	// mode 1 is set only if it is a number of at least 0.
	if (gen.empty() || gen == "load") {
		pickup.gen = 0;
	} else if (gen == "event") {
		pickup.gen = 2;
	} else if (gen.rfind("delay:", 0) == 0 && SidecarNumber(gen.substr(6), pickup.genDelay) && pickup.genDelay >= 0) {
		pickup.gen = 1;
	} else {
		in.Error("key 'gen': '" + gen + "' is not load, delay:S or event");
	}
	if (in.ok && Taken(out.pickups, pickup.name)) {
		in.Error("pickup " + pickup.name + " is given twice");
	}
	if (in.ok) {
		out.pickups.push_back(pickup);
	}
}

void ParseEnemyLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	sidecarEnemy_s enemy;
	if (!in.Allow({"type", "pos", "fwd", "up", "gen", "mask", "drop", "leader", "mod", "group"}) ||
		!in.OwnName(enemy.name)) {
		return;
	}
	in.OnlyFlags(1, {});
	in.Placed(enemy, true);
	double type = 0;
	// A type that is present but wrong gets a message saying where the number comes from. A
	// missing type goes on to Whole, which reports the missing key and otherwise does the
	// narrowing.
	if (in.Has("type") && !WholeNumber(in.keys["type"], 0, 65535, type)) {
		in.Error("key 'type': '" + in.keys["type"] + "' is not a whole number in range: an enemy's type is the number N "
			"of an 'Enemy N' block of defs/enemies.txt");
	} else {
		in.Whole("type", enemy.type, 0, 65535, true);
	}
	// No network and every one are what the game reads as the first.
	in.Whole("mask", enemy.mask, 1, 4294967294.0);
	in.Whole("drop", enemy.drop, 0, 32767);
	in.Name("leader", enemy.leader);
	in.Name("mod", enemy.mod);
	const std::string gen = in.Text("gen");
	if (gen.empty() || gen == "load") {
		enemy.gen = 0;
	} else if (gen == "event") {
		enemy.gen = 2;
	} else if (gen.rfind("delay:", 0) == 0 && SidecarNumber(gen.substr(6), enemy.genDelay) && enemy.genDelay >= 0) {
		enemy.gen = 1;
	} else {
		in.Error("key 'gen': '" + gen + "' is not load, delay:S or event");
	}
	if (in.ok && Taken(out.enemies, enemy.name)) {
		in.Error("enemy " + enemy.name + " is given twice");
	}
	if (in.ok) {
		// Appending keeps file order, which is the numbering that events use when they give an
		// enemy by number.
		out.enemies.push_back(enemy);
	}
}

void ParseAreaLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	sidecarArea_s area;
	if (!in.Allow({"pos", "r", "min", "max", "enter", "inside", "leave", "shoot", "enemy_enter", "enemy_inside",
			"enemy_leave", "enemy_shoot", "filter0", "filter1", "enemy_filter0", "enemy_filter1", "start", "group"}) ||
		!in.OwnName(area.name)) {
		return;
	}
	if (in.positional.size() != 2 || (in.positional[1].value != "sphere" && in.positional[1].value != "box")) {
		in.Error("wants a name, then sphere or box");
		return;
	}
	area.line = line;
	area.box = in.positional[1].value == "box";
	if (area.box) {
		in.Vector("min", area.min);
		in.Vector("max", area.max);
		// Testing ok in the loop skips the comparison when a corner was missing or malformed, and
		// stops after the first bad axis so a box is reported once. A box that is flat along an
		// axis is refused too.
		for (int i = 0; i < 3 && in.ok; ++i) {
			if (area.max[i] <= area.min[i]) {
				in.Error("the box's max is not above its min");
			}
		}
		// A box has no pos= of its own, so its centre becomes the area's position: min 0,0,0 and
		// max 4,2,6 give 2,1,3. Giving pos= as well is an error, because there would be two
		// answers.
		area.pos = {(area.min[0] + area.max[0]) / 2, (area.min[1] + area.max[1]) / 2, (area.min[2] + area.max[2]) / 2};
		if (in.Has("pos") || in.Has("r")) {
			in.Error("a box takes min= and max=");
		}
	} else {
		in.Vector("pos", area.pos);
		in.Number("r", area.radius, true, 1e-6);
		if (in.Has("min") || in.Has("max")) {
			in.Error("a sphere takes pos= and r=");
		}
	}
	in.Name("group", area.group);
	const char* modKeys[8] = {"enter", "inside", "leave", "shoot", "enemy_enter", "enemy_inside", "enemy_leave",
		"enemy_shoot"};
	// The order of the keys is the order of the slots in sidecarArea_s::mods: the player's four,
	// then the enemy's four in the same sequence.
	for (int i = 0; i < 8; ++i) {
		in.Name(modKeys[i], area.mods[i]);
	}
	const char* filterKeys[4] = {"filter0", "filter1", "enemy_filter0", "enemy_filter1"};
	for (int i = 0; i < 4; ++i) {
		in.Whole(filterKeys[i], area.filters[i], -32768, 32767);
	}
	in.Start(area.enableMode, &area.delay, 2);
	if (in.ok && Taken(out.areas, area.name)) {
		in.Error("area " + area.name + " is given twice");
	}
	if (in.ok) {
		out.areas.push_back(area);
	}
}

void ParseSceneryLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	const bool door = keyword == "door";
	sidecarScenery_s scenery;
	if (!(door ? in.Allow({"model", "pos", "fwd", "up", "key", "sound", "opened", "closed", "shotmod", "touched", "group"})
			   : in.Allow({"kind", "model", "pos", "fwd", "up", "start", "shotmod", "touched", "endmod", "steps",
					 "speed", "group"})) ||
		!in.OwnName(scenery.name)) {
		return;
	}
	in.Placed(scenery, true);
	scenery.model = in.Text("model");
	// At least one character must come before ".cob". The length test has to come first: with
	// fewer than 4 characters size() - 4 would wrap around and substr would throw. A "/" is
	// refused because the model is a bare file name and not a path.
	if (scenery.model.size() < 5 || scenery.model.substr(scenery.model.size() - 4) != ".cob" ||
		scenery.model.find('/') != std::string::npos) {
		in.Error("key 'model': wants a file name ending in .cob");
	}
	const char* const activations[4] = {"touch", "shot", "other_touch", "other_shot"};
	// Each word sets the bit of its index: touch 1, shot 2, other_touch 4, other_shot 8. "shot
	// other_shot" gives 2 | 8 = 10, and the order of the words does not matter.
	for (uint16_t bit = 0; bit < 4; ++bit) {
		if (in.Flag(activations[bit])) {
			scenery.activate = static_cast<uint16_t>(scenery.activate | (1u << bit));
		}
	}
	if (door) {
		scenery.kind = 1;
		in.OnlyFlags(1, {"touch", "shot", "other_touch", "other_shot", "locked"});
		scenery.locked = in.Flag("locked");
		in.Whole("key", scenery.key, -1, 2147483647.0);
		// The limit is 65534 because 65535 (0xFFFF) is the field's value when no sound is given.
		in.Whole("sound", scenery.sound, 0, 65534);
		const char* modKeys[4] = {"opened", "closed", "shotmod", "touched"};
		for (int i = 0; i < 4; ++i) {
			in.Name(modKeys[i], scenery.mods[i]);
		}
	} else {
		in.OnlyFlags(1, {"touch", "shot", "other_touch", "other_shot", "explode"});
		const std::string kind = in.Text("kind");
		// The index is the stored kind. Slot 1 belongs to doors, which have their own keyword, so
		// it holds no word and only keeps "loop" at 2 and those after it in step. The test for an
		// empty kind stops a missing key from matching that slot.
		const char* const kinds[6] = {"static", "", "loop", "multistep", "oneoff", "sequence"};
		const auto found = std::find(std::begin(kinds), std::end(kinds), kind);
		if (kind.empty() || found == std::end(kinds)) {
			in.Error("key 'kind': '" + kind + "' is not static, loop, multistep, oneoff or sequence");
		} else {
			scenery.kind = static_cast<uint16_t>(found - std::begin(kinds));
		}
		scenery.explode = in.Flag("explode");
		in.Start(scenery.startMode, &scenery.delay, 2);
		in.Whole("steps", scenery.steps, 1, 65535);
		in.Number("speed", scenery.speed, false, 0);
		const char* modKeys[3] = {"shotmod", "touched", "endmod"};
		for (int i = 0; i < 3; ++i) {
			// Shifted by 2 so that shotmod and touched land in slots 2 and 3, where a door keeps
			// its own, and endmod in slot 4. Slots 0 and 1 (opened, closed) stay empty for these
			// kinds.
			in.Name(modKeys[i], scenery.mods[2 + i]);
		}
	}
	if (in.ok && Taken(out.scenery, scenery.name)) {
		in.Error("scenery " + scenery.name + " is given twice");
	}
	if (in.ok) {
		out.scenery.push_back(scenery);
	}
}

void ParseLightLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	sidecarLight_s light;
	if (!in.Allow({"pos", "radius", "color", "start", "fade", "pulses", "times", "chances", "least", "dir", "axis",
			"cone", "period", "group"}) ||
		!in.OwnName(light.name)) {
		return;
	}
	const char* const kinds[4] = {"fixed", "pulse", "flicker", "spot"};
	// Exactly two words are accepted, the name and the kind. With any other number the search is
	// skipped and end() leads to the same error as an unknown kind.
	const auto kind = in.positional.size() == 2
		? std::find(std::begin(kinds), std::end(kinds), in.positional[1].value)
		: std::end(kinds);
	if (kind == std::end(kinds)) {
		in.Error("wants a name, then fixed, pulse, flicker or spot");
		return;
	}
	light.type = static_cast<uint16_t>(kind - std::begin(kinds));
	in.Placed(light, false);
	in.Number("radius", light.radius, true, 1e-6);
	in.Colour("color", light.color, true);
	in.Start(light.startMode, &light.delay, 2);
	double pulses[2] = {1, 1};
	in.Numbers("pulses", pulses, 2);
	light.pulses[0] = static_cast<uint16_t>(pulses[0]);
	light.pulses[1] = static_cast<uint16_t>(pulses[1]);
	// The type decides which keys are read, and times is shared: a fixed light puts its fade in
	// times[0] and [1], a pulsing one fills all four, a flickering one puts its least on and off
	// times in the first two. Code that reads times has to look at type first.
	if (light.type == 0) {
		in.Numbers("fade", light.times, 2);
	} else if (light.type == 1) {
		in.Numbers("times", light.times, 4);
	} else if (light.type == 2) {
		in.Numbers("chances", light.chances, 2);
		in.Numbers("least", light.times, 2);
	} else {
		in.Vector("dir", light.dir);
		in.Vector("axis", light.axis, false);
		in.Number("cone", light.cone, false, 0);
		in.Number("period", light.period, false, 0);
	}
	if (in.ok && Taken(out.lights, light.name)) {
		in.Error("light " + light.name + " is given twice");
	}
	if (in.ok) {
		out.lights.push_back(light);
	}
}

void ParseTeleporterLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	sidecarTeleporter_s teleporter;
	if (!in.Allow({"pos", "fwd", "up", "half", "to", "start", "group"}) || !in.OwnName(teleporter.name)) {
		return;
	}
	in.OnlyFlags(1, {});
	in.Placed(teleporter, true);
	in.Vector("half", teleporter.half);
	// No delay is passed, so only "on" (0) and "off" (1) are accepted.
	in.Start(teleporter.startState, nullptr, 1);
	std::string to = in.Text("to");
	size_t start = 0;
	// Cuts the list at its commas. For "a,b" the first pass takes 0..1 and moves start to 2, the
	// second finds no comma, takes "b" up to size() and sets start to 4, which ends the loop. The
	// "<=" lets a missing to= or a trailing comma yield an empty name, which fails the name check
	// instead of passing unnoticed.
	while (in.ok && start <= to.size()) {
		const size_t comma = std::min(to.find(',', start), to.size());
		const std::string name = to.substr(start, comma - start);
		if (!SidecarName(name)) {
			in.Error("key 'to': '" + name + "' is not a name");
		}
		teleporter.to.push_back(name);
		start = comma + 1;
	}
	if (in.ok && Taken(out.teleporters, teleporter.name)) {
		in.Error("teleporter " + teleporter.name + " is given twice");
	}
	if (in.ok) {
		out.teleporters.push_back(teleporter);
	}
}

void ParseGoalLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	sidecarGoal_s goal;
	if (!in.Allow({"pos", "fwd", "up", "half", "sparkle", "group"}) || !in.OwnName(goal.name)) {
		return;
	}
	in.OnlyFlags(1, {});
	goal.line = line;
	in.Vector("pos", goal.pos);
	in.Vector("fwd", goal.forward, false);
	in.Vector("up", goal.up, false);
	in.Name("group", goal.group);
	in.Vector("half", goal.half);
	goal.hasSparkle = in.Has("sparkle");
	in.Vector("sparkle", goal.sparkle, false);
	// half must be above 0 on each axis, while sparkle may be 0: sparkle=0,2,2 passes and
	// half=0,2,2 does not. sparkle is looked at only when given, and hasSparkle records that, so
	// zeros in the field alone don't mean it was left out.
	for (int axis = 0; in.ok && axis < 3; ++axis) {
		if (goal.half[axis] <= 0 || (goal.hasSparkle && goal.sparkle[axis] < 0)) {
			in.Error(goal.half[axis] <= 0 ? "key 'half': each half size must be above 0"
									: "key 'sparkle': no size may be below 0");
		}
	}
	if (in.ok && Taken(out.goals, goal.name)) {
		in.Error("goal " + goal.name + " is given twice");
	}
	if (in.ok) {
		out.goals.push_back(goal);
	}
}

void ParseForceLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	sidecarForce_s force;
	if (!in.Allow({"pos", "fwd", "up", "half", "strength", "range", "extra", "start", "group"}) ||
		!in.OwnName(force.name)) {
		return;
	}
	const char* const kinds[3] = {"push", "scalar", "shake"};
	const auto kind = in.positional.size() == 2
		? std::find(std::begin(kinds), std::end(kinds), in.positional[1].value)
		: std::end(kinds);
	if (kind == std::end(kinds)) {
		in.Error("wants a name, then push, scalar or shake");
		return;
	}
	force.type = static_cast<uint16_t>(kind - std::begin(kinds));
	in.Placed(force, true);
	in.Vector("half", force.half);
	// Outer comes first, then inner, and both must be given. extra= is optional and stays 0,0.
	in.Numbers("strength", force.strength, 2, true);
	in.Number("range", force.range, true, 0);
	in.Numbers("extra", force.extra, 2);
	in.Start(force.startState, nullptr, 1);
	if (in.ok && Taken(out.forces, force.name)) {
		in.Error("force " + force.name + " is given twice");
	}
	if (in.ok) {
		out.forces.push_back(force);
	}
}

void ParseWaterLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	sidecarWater_s water;
	if (!in.Allow({"pos", "size", "full", "empty", "speed", "damage", "color", "filled", "drained", "group"}) ||
		!in.OwnName(water.name)) {
		return;
	}
	in.OnlyFlags(1, {});
	in.Placed(water, false);
	in.Numbers("size", water.size, 2, true);
	// Required, with no lower limit that matters in practice, since a height may lie below the
	// origin.
	in.Number("full", water.full);
	in.Number("empty", water.empty);
	in.Numbers("speed", water.speed, 2, true);
	in.Whole("damage", water.damage, -32768, 32767);
	in.Colour("color", water.color);
	in.Name("filled", water.filled);
	in.Name("drained", water.drained);
	if (in.ok && Taken(out.waters, water.name)) {
		in.Error("water " + water.name + " is given twice");
	}
	if (in.ok) {
		out.waters.push_back(water);
	}
}

void ParseSpotFXLine(lineReader_s& in, const std::string& keyword, int line, levelSidecar_s& out) {
	sidecarSpotFX_s effect;
	if (!in.Allow({"type", "pos", "fwd", "up", "color", "on", "off", "start", "primary", "secondary", "sound",
			"volume", "pitch", "group"}) ||
		!in.OwnName(effect.name)) {
		return;
	}
	in.OnlyFlags(1, {});
	effect.line = line;
	in.Vector("pos", effect.pos);
	in.Vector("fwd", effect.forward, false);
	in.Vector("up", effect.up, false);
	in.Name("group", effect.group);
	in.Whole("type", effect.type, 0, 65535, true);
	in.Colour("color", effect.color);
	in.Number("on", effect.on, false);
	in.Number("off", effect.off, false);
	in.Start(effect.start, &effect.delay, 2);
	// -1 is accepted as well as being the default, so a line can state "none" outright. The two
	// slots are primary, then secondary.
	in.Whole("primary", effect.weapons[0], -1, 32767);
	in.Whole("secondary", effect.weapons[1], -1, 32767);
	effect.sound = in.Text("sound");
	in.Number("volume", effect.volume, false, 0);
	in.Number("pitch", effect.pitch, false, 0);
	if (in.ok && Taken(out.spotEffects, effect.name)) {
		in.Error("spotfx " + effect.name + " is given twice");
	}
	if (in.ok) {
		out.spotEffects.push_back(effect);
	}
}

}

// Picks the parser for the keyword. True means only that the keyword belongs here, not that the
// line was good: errors go to diagnostics and a refused line adds no new record to out. A new kind
// of entity needs a branch here, its parser and a list in levelSidecar_s.
bool ParseSidecarEntity(const std::string& keyword, const std::vector<sidecarWord_s>& words,
	const std::vector<std::string>& rawWords, int line, const std::string& fileName, levelSidecar_s& out,
	diagnostics_s& diagnostics) {
	// mod and when must be handled before the words are sorted into keys, as they need the raw
	// words with their operators whole.
	if (keyword == "mod") {
		ParseMod(rawWords, line, fileName, out, diagnostics);
		return true;
	}
	if (keyword == "when") {
		ParseWhen(rawWords, line, fileName, out, diagnostics);
		return true;
	}
	lineReader_s in{keyword, line, fileName, diagnostics, {}, {}};
	// Starts at 1 to pass over the keyword, so positional[0] is the entity's name in the lines
	// that have one.
	for (size_t i = 1; i < words.size(); ++i) {
		if (words[i].key.empty()) {
			in.positional.push_back(words[i]);
		} else {
			in.keys[words[i].key] = words[i].value;
		}
	}
	if (keyword == "restart") {
		ParseRestartLine(in, keyword, line, out);
		return true;
	}
	if (keyword == "var") {
		ParseVarLine(in, keyword, line, out);
		return true;
	}
	if (keyword == "message") {
		ParseMessageLine(in, keyword, line, out);
		return true;
	}
	if (keyword == "pickup") {
		ParsePickupLine(in, keyword, line, out);
		return true;
	}
	if (keyword == "enemy") {
		ParseEnemyLine(in, keyword, line, out);
		return true;
	}
	if (keyword == "area") {
		ParseAreaLine(in, keyword, line, out);
		return true;
	}
	// One parser and one list serve both keywords, which keeps doors and scenery in a single file
	// order for the slots they share.
	if (keyword == "door" || keyword == "scenery") {
		ParseSceneryLine(in, keyword, line, out);
		return true;
	}
	if (keyword == "light") {
		ParseLightLine(in, keyword, line, out);
		return true;
	}
	if (keyword == "teleporter") {
		ParseTeleporterLine(in, keyword, line, out);
		return true;
	}
	if (keyword == "goal") {
		ParseGoalLine(in, keyword, line, out);
		return true;
	}
	if (keyword == "force") {
		ParseForceLine(in, keyword, line, out);
		return true;
	}
	if (keyword == "water") {
		ParseWaterLine(in, keyword, line, out);
		return true;
	}
	if (keyword == "spotfx") {
		ParseSpotFXLine(in, keyword, line, out);
		return true;
	}
	return false;
}

}
