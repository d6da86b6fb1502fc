/*
 * Keeps one process-wide pointer to the installed record, swapped and read atomically, with an
 * all-null record standing in while the pointer is null. Separately, a table with one row per
 * function field lets a record passed as an argument be searched for gaps, whether or not it is
 * installed.
 */
#include "platform/zoxPlatformImports.h"

#include <atomic>
#include <iterator>

namespace {

// Constant-initialised, so Imports can already answer with it during other files' static
// constructors.
constinit const zoxPlatformImports s_none = {};
std::atomic<const zoxPlatformImports*> s_imports{nullptr};

struct field_s {
	const char* name;
	bool (*set)(const zoxPlatformImports& imports);
};

// For (display, suspend) the literals join into "display.suspend"; the captureless lambda converts
// to the plain pointer in field_s.
#define ZOX_IMPORT_FIELD(group, field) \
	{#group "." #field, [](const zoxPlatformImports& imports) { return imports.group.field != nullptr; }}

// Row order decides which gap is reported: with print and quit both null, "console.print" is the
// answer.
constexpr field_s kFields[] = {
	ZOX_IMPORT_FIELD(console, print),
	ZOX_IMPORT_FIELD(console, developer),
	ZOX_IMPORT_FIELD(video, readSettings),
	ZOX_IMPORT_FIELD(video, storeSettings),
	ZOX_IMPORT_FIELD(video, releaseGraphics),
	ZOX_IMPORT_FIELD(video, restartGraphics),
	ZOX_IMPORT_FIELD(configuration, executeScript),
	ZOX_IMPORT_FIELD(configuration, openDataFile),
	ZOX_IMPORT_FIELD(configuration, releaseDataFile),
	ZOX_IMPORT_FIELD(configuration, writeConfiguration),
	ZOX_IMPORT_FIELD(input, settings),
	ZOX_IMPORT_FIELD(input, gamepad),
	ZOX_IMPORT_FIELD(input, storeGamepad),
	ZOX_IMPORT_FIELD(input, openFile),
	ZOX_IMPORT_FIELD(input, releaseFile),
	ZOX_IMPORT_FIELD(engine, quit),
	ZOX_IMPORT_FIELD(engine, cursorShown),
	ZOX_IMPORT_FIELD(engine, initSubSystems),
	ZOX_IMPORT_FIELD(engine, runGame),
	ZOX_IMPORT_FIELD(engine, shutdownSubSystems),
	ZOX_IMPORT_FIELD(engine, shutdown),
	ZOX_IMPORT_FIELD(display, setWindowed),
	ZOX_IMPORT_FIELD(display, suspend),
	ZOX_IMPORT_FIELD(display, resume),
};

#undef ZOX_IMPORT_FIELD

// A field added to the record without a line above would never be reported.
static_assert(sizeof(zoxPlatformImports) == std::size(kFields) * sizeof(void (*)()),
	"every field of zoxPlatformImports is listed in kFields");

}

const zoxPlatformImports* zoxPlatform::SetImports(const zoxPlatformImports* imports) {
	return s_imports.exchange(imports);
}

const zoxPlatformImports& zoxPlatform::Imports() {
	// Loaded once, so the null test and the dereference use the same pointer even if SetImports
	// runs between them.
	const zoxPlatformImports* imports = s_imports.load();
	return imports ? *imports : s_none;
}

const char* zoxPlatform::FirstMissingImport(const zoxPlatformImports& imports) {
	for (const field_s& field : kFields) {
		if (!field.set(imports)) {
			return field.name;
		}
	}
	return nullptr;
}
