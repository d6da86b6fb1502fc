/*
 * Fills a fresh settings struct through the imports' query, which overwrites the struct's own
 * defaults.
 */
#include "platform/zoxPlatformInput.h"

#include "platform/zoxPlatformImports.h"

zoxPlatformInput::settings_s zoxPlatformInput::ReadSettings() {
	settings_s settings;
	const settingsQuery_t query = zoxPlatform::Imports().input.settings;
	if (query) {
		query(settings);
	}
	return settings;
}
