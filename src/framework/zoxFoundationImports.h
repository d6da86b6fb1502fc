#pragma once
/*
  zoxFoundationImports: everything the foundation library asks of the
  platform layer above it, so that the foundation links, and is tested,
  without the platform library: reports, the assertion box and the file
  service. The platform installs its record with one call in its
  registration call (zoxPlatform::Register, platform/zoxPlatformFoundation.cpp); tests install records of their own
  and put the previous one back.

  Until a record is installed, and for a field left empty: reports go to
  standard error, no assertion box can be shown (the failed check aborts),
  no file opens or exists.

  Threads: installed before the threads that read it start; read from any
  thread. An installed record is never changed and outlives its installation.
*/

class zoxFileHandle;

struct zoxFoundationImports {
	// A report for the user, already formatted.
	void (*print)(const char* text);
	// The assertion box over the report, with the buttons "Exit" (0) and
	// "Continue" (1): the chosen id, -1 when closed without a choice, -2 when
	// no box could be shown.
	int (*assertionBox)(const char* report);

	// Binary read; null when the file cannot be opened. The caller deletes
	// the handle.
	zoxFileHandle* (*openRead)(const char* path);
	// Binary write of a file that replaces path whole once the handle's
	// Finish succeeds (deleted unfinished, the old file stays); null when no
	// file can be made there. The caller deletes the handle.
	zoxFileHandle* (*openReplace)(const char* path);
	// The file opens for reading (a folder is no file) / the folder exists.
	bool (*fileExists)(const char* path);
	bool (*directoryExists)(const char* path);
};

namespace zoxFoundation {

// Installs the record (null: none) and answers the one it replaces.
const zoxFoundationImports* SetImports(const zoxFoundationImports* imports);
// The installed record; every field empty while none is.
const zoxFoundationImports& Imports();

// The reports of the foundation: through the imports' print, else stderr.
void Print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

}
