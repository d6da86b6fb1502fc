#pragma once
/*
  zoxMCPPOutput: one run of the C preprocessor (mcpp) over a file of the
  virtual file system, entirely in memory. Built by zoxParser::Open only,
  under the parser's mutex: the preprocessor and its memory buffers are
  process-wide and not reentrant.

  Arguments, in order: "mcpp.exe", "-P" (no line markers), the file, "-e"
  "utf8" (the input's multi-byte encoding), then "-D <name>" for every
  space-separated piece of the definition text. Debian's library rejects
  "-Y", so it is not passed; empty pieces (a leading or doubled space) give
  no argument, since an empty "-D " is rejected too.

  The texts stay valid while the object lives: output (null when the run
  wrote nothing), errors (every diagnostic, warnings included, ours first;
  null when there were none) and debug. The destructor frees them, under the
  same lock as the run. Names in the diagnostics are names of the
  virtual file system, without the virtual root the preprocessor saw.
*/
#include "framework/zoxArrayFwd.h"
#include "framework/zoxStr.h"

#include <cstdint>

class zoxMCPPOutput {
public:
	// copy: which copy of the file to read (zoxPakFile::OpenFileCopy).
	zoxMCPPOutput(const char* file, const char* definitionText, uint32_t copy = 0);
	~zoxMCPPOutput();
	zoxMCPPOutput(const zoxMCPPOutput&) = delete;
	zoxMCPPOutput& operator=(const zoxMCPPOutput&) = delete;

	// The argument list a run passes, for the run and its tests.
	static void BuildArguments(zoxArray<zoxStr>& out, const char* file, const char* definitionText);

	// Each text, and the array, from the tagged heap "static".
	char** argv;
	int32_t argc;
	const char* output;
	const char* errors;
	const char* debug;
	// The file could not be opened: nothing was preprocessed.
	bool inputMissing;

private:
	zoxStr m_errorText;
};
