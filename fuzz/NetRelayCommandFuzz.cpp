// Feeds arbitrary text to the loopback relay's readers of outside text: its
// input lines (ParseRelayCommand, with the impairment settings inside "set")
// and its command line (ParseRelayArguments, the text split at spaces and
// line ends).
// Whatever they accept must be usable as it stands: probabilities from 0 to
// 1 (never NaN), times from 0 to 1000000000, a direction, an upstream port;
// whatever they refuse must say why. "quit" and "stats" alone are commands.
#include "zoxNetRelay.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace NetRelayCommandFuzz {

namespace {

void Check(bool condition) {
	if (!condition) {
		std::abort();
	}
}

void CheckSpec(const netImpairmentSpec_s& spec) {
	for (const double p : {spec.drop, spec.dup, spec.reorder}) {
		Check(p >= 0.0 && p <= 1.0);
	}
	for (const int64_t t : {spec.gap, spec.delay, spec.jitter}) {
		Check(t >= 0 && t <= 1000000000);
	}
}

void CheckLine(std::string_view line) {
	const relayCommand_s command = ParseRelayCommand(line);
	std::string_view bare = line;
	while (!bare.empty() && (bare.back() == '\r' || bare.back() == ' ' || bare.back() == '\t')) {
		bare.remove_suffix(1);
	}
	switch (command.kind) {
	case relayCommand_s::NONE:
		Check(bare.empty());
		break;
	case relayCommand_s::QUIT:
		Check(bare == "quit");
		break;
	case relayCommand_s::STATS:
		Check(bare == "stats");
		break;
	case relayCommand_s::BLACKHOLE:
		Check(bare == (command.on ? "blackhole on" : "blackhole off"));
		break;
	case relayCommand_s::SET:
		Check(bare.substr(0, 4) == "set ");
		Check(command.directions >= RELAY_C2S && command.directions <= RELAY_BOTH);
		CheckSpec(command.spec);
		break;
	case relayCommand_s::ERROR:
		Check(!command.error.empty());
		break;
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	const std::string_view text(reinterpret_cast<const char*>(data), size);
	for (size_t start = 0; start <= text.size();) {
		const size_t end = text.find('\n', start);
		CheckLine(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
		if (end == std::string_view::npos) {
			break;
		}
		start = end + 1;
	}

	std::vector<std::string> pieces = {"zoxnetrelay"};
	for (size_t start = 0; start <= text.size();) {
		const size_t end = text.find_first_of(" \n", start);
		pieces.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
		if (end == std::string_view::npos) {
			break;
		}
		start = end + 1;
	}
	std::vector<const char*> arguments;
	for (const std::string& piece : pieces) {
		arguments.push_back(piece.c_str());
	}
	netRelayOptions_s options;
	std::string error;
	if (ParseRelayArguments(static_cast<int>(arguments.size()), arguments.data(), &options, &error)) {
		Check(options.upstreamPort != 0);
		CheckSpec(options.c2s);
		CheckSpec(options.s2c);
	} else {
		Check(!error.empty());
	}
	return 0;
}

} // namespace NetRelayCommandFuzz
