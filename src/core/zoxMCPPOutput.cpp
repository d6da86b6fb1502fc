#include "core/zoxMCPPOutput.h"

#include "core/zoxMCPPMemory.h"
#include "core/zoxMCPPStream.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"

#include <cstring>
#include <string>
#include <string_view>

extern "C" {
#include <mcpp_lib.h>

// The end of the library's list of source names (cmake/MakeMcppCopy.cmake).
extern void* g_mcppSourceNamesEnd;
}

namespace {

// text without the virtual root's "/.zoxvfs/" before each name, in one pass:
// a string grows in small steps, so replacing piece by piece is quadratic,
// and a report can run to megabytes (a warning at every level of a deep
// include prints the whole include stack).
zoxStr WithoutVirtualRoot(const zoxStr& text) {
	const std::string prefix = std::string(zoxMCPPHook::virtualRoot) + "/";
	// A view, not strstr: that measures the whole rest of the text every time.
	const std::string_view all(text.c_str(), static_cast<size_t>(text.Length()));
	std::string out;
	out.reserve(all.size());
	size_t from = 0;
	for (size_t at = all.find(prefix); at != std::string_view::npos; at = all.find(prefix, from)) {
		out.append(all.substr(from, at - from));
		from = at + prefix.size();
	}
	out.append(all.substr(from));
	return zoxStr(out.c_str());
}
}

void zoxMCPPOutput::BuildArguments(zoxArray<zoxStr>& out, const char* file, const char* definitionText) {
	out.Add("mcpp.exe");
	out.Add("-P");
	out.Add(file ? file : "");
	out.Add("-e");
	// Not "utf8": the library looks at the name's sixth byte before it knows
	// the name is that long, and a '.' left there on the stack made the
	// encoding unknown and the run fail.
	out.Add("UTF-8");
	// The C99 standard's limits: line numbers up to 2147483647 instead of
	// 32767, so long definition files (a mod's generated tables) read whole.
	out.Add("-V199901L");
	zoxArray<zoxStr> pieces;
	zoxStr(definitionText ? definitionText : "").Split(pieces, " ", true);
	for (const zoxStr& piece : pieces) {
		if (!piece.IsEmpty()) {
			out.Add(zoxStr("-D ") + piece);
		}
	}
}

zoxMCPPOutput::zoxMCPPOutput(const char* file, const char* definitionText, uint32_t copy)
	: argv(nullptr), argc(0), output(nullptr), errors(nullptr), debug(nullptr), inputMissing(false) {
	zoxArray<zoxStr> arguments;
	BuildArguments(arguments, file, definitionText);
	argc = static_cast<int32_t>(arguments.Length());
	// mcpp's main may look one past the last argument, as a C main can.
	argv = static_cast<char**>(zoxCalloc(sizeof(char*) * (arguments.Length() + 1), hb_static));
	for (uint32_t i = 0; i < arguments.Length(); ++i) {
		const size_t bytes = static_cast<size_t>(arguments[i].Length()) + 1;
		argv[i] = static_cast<char*>(zoxMalloc(bytes, hb_static));
		std::memcpy(argv[i], arguments[i].c_str(), bytes);
	}

	// A fresh set of buffers for every run; the old texts are freed here.
	mcpp_use_mem_buffers(1);
	// The library's run start empties its list of source names but leaves the
	// list's end behind: a run given up before its input opens (too many
	// definitions, an unreadable file) would free names from nothing up to
	// the last run's end.
	g_mcppSourceNamesEnd = nullptr;
	zoxMCPPHook::BeginRun(copy);
	mcpp_lib_main(argc, argv);
	const zoxMCPPHook::runReport_s report = zoxMCPPHook::EndRun();

	inputMissing = report.inputMissing;
	output = mcpp_get_mem_buffer(OUT);
	debug = mcpp_get_mem_buffer(DBG);
	const char* mcppErrors = mcpp_get_mem_buffer(ERR);
	zoxStr errorText = report.diagnostics;
	if (mcppErrors) {
		errorText += mcppErrors;
	}
	if (!errorText.IsEmpty()) {
		// The preprocessor names files by their path under the virtual root.
		m_errorText = WithoutVirtualRoot(errorText);
		errors = m_errorText.c_str();
	}
}

zoxMCPPOutput::~zoxMCPPOutput() {
	// The run's texts go with it: kept until the next run they would be
	// memory each run leaves behind, which makes a fuzzer check every input
	// for leaks (ten times slower). So does what the library forgot.
	mcpp_use_mem_buffers(1);
	zoxMCPPMemory::FreeLeftovers();
	if (argv) {
		for (int32_t i = 0; i < argc; ++i) {
			zoxFree(argv[i]);
		}
		zoxFree(argv);
	}
}
