#include "framework/zoxAssert.h"

#include "framework/zoxFoundationImports.h"
#include "framework/zoxStr.h"

#include <cstdio>
#include <cstdlib>

namespace {
constexpr int32_t kButtonContinue = 1;
}

void zoxAssertion::Assert(const char* condition, const char* file, int32_t line) {
	const zoxStr text(zoxStr::Format("Assertion failed.\n\nCondition: %s\nFile: %s\nLine: %d\n",
		condition ? condition : "", file ? file : "", line));

	const auto assertionBox = zoxFoundation::Imports().assertionBox;
	const int answer = assertionBox ? assertionBox(text.c_str()) : -2;
	if (answer == kButtonContinue) {
		return;
	}

	// The orderly shutdown would exit with status 0 and save state that may be
	// corrupt; a failed invariant ends the process as a failure instead.
	std::fputs(text.c_str(), stderr);
	std::fflush(stderr);
	std::abort();
}
