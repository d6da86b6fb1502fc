// Feeds arbitrary bytes to the console's command line (zoxCommand::Execute):
// splitting at ";" and line breaks, arguments at spaces, double quotes, the
// bytes it drops, the 64-argument and 1023-character limits, and a handler
// that executes one of its own arguments as further text (as "exec" runs a
// script), nested a few levels.
//
// A registry of its own holds two commands: "r" records its arguments and
// "run" records them and executes its second argument. A plain reading of
// the rules (Expected, below) says which commands must run with which
// arguments; anything else, or a read outside the text, is a fault. Other
// names reach the console variables as they do in the game.
//
// The first byte chooses how: bit 0 hands the text over with its length
// and without a terminating zero byte (AddressSanitizer then sees any read
// past it); bits 1-3 are the owner (local player) the text runs for.
#include "core/zoxCommand.h"
#include "platform/zoxPlatformApp.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace CommandFuzz {

namespace {

constexpr int MAX_NESTING = 3;

struct ran_s {
	std::vector<std::string> arguments;
	int32_t owner;
	bool operator==(const ran_s&) const = default;
};

class FuzzApp : public zoxPlatformApp {
public:
	void LowLevelPrint(const char*) override {}
};

FuzzApp g_app;
zoxCommand* g_commands = nullptr;
std::vector<ran_s> g_ran;
int g_nesting = 0;

void Record() {
	ran_s ran;
	for (int32_t i = 0; i < g_commands->GetArgc(); ++i) {
		ran.arguments.emplace_back(g_commands->GetArgv(i));
	}
	ran.owner = g_commands->GetOwner();
	// Slots beyond the count, and indices outside the table, read empty.
	if (g_commands->GetArgv(g_commands->GetArgc())[0] != '\0' || g_commands->GetArgv(-1)[0] != '\0' ||
		g_commands->GetArgv(zoxCommand::MAX_ARGS)[0] != '\0') {
		__builtin_trap();
	}
	g_ran.push_back(ran);
}

void Run() {
	Record();
	if (g_nesting >= MAX_NESTING) {
		return;
	}
	++g_nesting;
	// Straight from the argument slot, which Execute must copy before it
	// clears the slots. The outer text's owner comes back for its later
	// commands, which Expected checks.
	g_commands->Execute(g_commands->GetArgv(1), g_commands->GetOwner() + 1);
	--g_nesting;
}

bool IsName(const std::string& argument, const char* name) {
	if (argument.size() != std::strlen(name)) {
		return false;
	}
	for (size_t i = 0; i < argument.size(); ++i) {
		char c = argument[i];
		if (c >= 'A' && c <= 'Z') {
			c = static_cast<char>(c - 'A' + 'a');
		}
		if (c != name[i]) {
			return false;
		}
	}
	return true;
}

void Expected(const char* text, size_t length, int32_t owner, int nesting, std::vector<ran_s>& out);

// A command that is complete: what the registry would run.
void Complete(std::vector<std::string>& arguments, int32_t owner, int nesting, std::vector<ran_s>& out) {
	if (arguments.empty()) {
		return;
	}
	const std::vector<std::string> taken = arguments;
	arguments.clear();
	if (IsName(taken[0], "r")) {
		out.push_back({taken, owner});
	} else if (IsName(taken[0], "run")) {
		out.push_back({taken, owner});
		if (nesting < MAX_NESTING) {
			const std::string inner = taken.size() > 1 ? taken[1] : std::string();
			Expected(inner.c_str(), inner.size(), owner + 1, nesting + 1, out);
		}
	}
}

// The rules read plainly, one byte at a time.
void Expected(const char* text, size_t length, int32_t owner, int nesting, std::vector<ran_s>& out) {
	std::vector<std::string> arguments;
	bool quote = false;
	bool open = false;
	bool dropping = false;
	size_t stored = 0;
	for (size_t i = 0;; ++i) {
		if (i >= length || text[i] == '\0') {
			if (!quote) {
				Complete(arguments, owner, nesting, out);
			}
			return;
		}
		const unsigned char c = static_cast<unsigned char>(text[i]);
		if (quote) {
			// An unclosed quote costs its line only.
			if (c == '\n') {
				arguments.clear();
				quote = false;
				open = false;
				dropping = false;
				stored = 0;
				continue;
			}
			if (c == '"') {
				quote = false;
				continue;
			}
		} else if (c == '\n' || c == ';') {
			Complete(arguments, owner, nesting, out);
			open = false;
			dropping = false;
			stored = 0;
			continue;
		} else if (c == ' ') {
			open = false;
			continue;
		} else if (c == '"') {
			quote = true;
			continue;
		}
		if (c < 32 || c >= 128) {
			continue;
		}
		if (!open) {
			open = true;
			dropping = arguments.size() >= static_cast<size_t>(zoxCommand::MAX_ARGS);
			if (!dropping) {
				arguments.emplace_back();
			}
		}
		if (dropping) {
			continue;
		}
		if (stored >= static_cast<size_t>(zoxCommand::MAX_COMMAND_CHARS)) {
			// So does an overlong command, with the rest of its line.
			arguments.clear();
			while (i < length && text[i] != '\0' && text[i] != '\n') {
				++i;
			}
			if (i >= length || text[i] == '\0') {
				return;
			}
			quote = false;
			open = false;
			dropping = false;
			stored = 0;
			continue;
		}
		arguments.back() += static_cast<char>(c);
		++stored;
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0) {
		return 0;
	}
	static zoxCommand* commands = [] {
		zoxCommand* made = new zoxCommand();
		made->Add("r", &Record);
		made->Add("run", &Run);
		return made;
	}();
	g_commands = commands;
	zoxPlatform::cApp = &g_app;

	const uint8_t control = data[0];
	const bool withLength = (control & 1) != 0;
	const int32_t owner = (control >> 1) & 7;
	const size_t length = size - 1;
	// Longer texts only repeat what these show and cost time.
	if (length > 200000) {
		return 0;
	}

	char* text = static_cast<char*>(std::malloc(withLength ? (length > 0 ? length : 1) : length + 1));
	std::memcpy(text, data + 1, length);
	if (!withLength) {
		text[length] = '\0';
	}

	std::vector<ran_s> expected;
	Expected(text, length, owner, 0, expected);
	g_ran.clear();
	g_nesting = 0;
	if (withLength) {
		if (length > 0) {
			commands->Execute(text, owner, static_cast<int32_t>(length));
		}
	} else {
		commands->Execute(text, owner);
	}
	std::free(text);
	if (g_ran != expected) {
		__builtin_trap();
	}
	return 0;
}

} // namespace CommandFuzz
