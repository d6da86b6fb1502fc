#include "core/zoxMCPPOutput.h"

#include "core/zoxMCPPStream.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"

#include <cstring>

extern "C" {
#include <mcpp_lib.h>
}

// Debian's library keeps a few bytes of names from every run (its xmalloc
// and xrealloc, now local to the preprocessor's copy), and a fatal
// diagnostic abandons its include stack's records; that memory is the
// library's own and the leak checker of sanitizer builds is told so.
#if defined(__SANITIZE_ADDRESS__)
#define ZOX_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZOX_LEAK_CHECKED 1
#endif
#endif
#ifdef ZOX_LEAK_CHECKED
extern "C" const char* __lsan_default_suppressions() {
	return "leak:xmalloc\nleak:xrealloc\n";
}
#endif

void zoxMCPPOutput::BuildArguments(zoxArray<zoxStr>& out, const char* file, const char* definitionText) {
	out.Add("mcpp.exe");
	out.Add("-P");
	out.Add(file ? file : "");
	out.Add("-e");
	out.Add("utf8");
	zoxArray<zoxStr> pieces;
	zoxStr(definitionText ? definitionText : "").Split(pieces, " ", true);
	for (const zoxStr& piece : pieces) {
		if (!piece.IsEmpty()) {
			out.Add(zoxStr("-D ") + piece);
		}
	}
}

zoxMCPPOutput::zoxMCPPOutput(const char* file, const char* definitionText)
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
	zoxMCPPHook::BeginRun();
	mcpp_lib_main(argc, argv);
	const zoxMCPPHook::runReport_s report = zoxMCPPHook::EndRun();

	inputMissing = report.inputMissing;
	output = mcpp_get_mem_buffer(OUT);
	debug = mcpp_get_mem_buffer(DBG);
	const char* mcppErrors = mcpp_get_mem_buffer(ERR);
	m_errorText = report.diagnostics;
	if (mcppErrors) {
		m_errorText += mcppErrors;
	}
	if (!m_errorText.IsEmpty()) {
		// The preprocessor names files by their path under the virtual root.
		m_errorText = m_errorText.ReplaceSubstr(zoxStr(zoxMCPPHook::virtualRoot) + "/", "");
		errors = m_errorText.c_str();
	}
}

zoxMCPPOutput::~zoxMCPPOutput() {
	if (argv) {
		for (int32_t i = 0; i < argc; ++i) {
			zoxFree(argv[i]);
		}
		zoxFree(argv);
	}
}
