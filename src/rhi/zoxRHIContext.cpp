/*
 * Classifies vendor texts, walks space-separated extension lists and picks the graphics-quality
 * script for a first start. The static helpers work only on their arguments;
 * DetermineAppropriateConfigs feeds the context's own vendor answers to ConfigForVendor and has
 * the platform read the chosen script.
 */
#include "rhi/zoxRHIContext.h"

#include "platform/zoxPlatformApp.h"

#include <cstring>
#include <strings.h>

namespace {

bool Equals(const char* vendor, const char* name) {
	return vendor && strcasecmp(vendor, name) == 0;
}

bool Contains(const char* vendor, const char* part) {
	return vendor && std::strstr(vendor, part) != nullptr;
}

}

bool zoxRHIContext::VendorIsAMD(const char* vendor) {
	return Contains(vendor, "ATI Technologies");
}

bool zoxRHIContext::VendorIsNVidia(const char* vendor) {
	return Equals(vendor, "NVIDIA Corporation");
}

bool zoxRHIContext::VendorIsIntel(const char* vendor) {
	// Equals ignores case but Contains does not: "intel" passes as a whole text and "Intel Corp"
	// by its part, while "INTEL Corp" fails both.
	return Equals(vendor, "INTEL") || Equals(vendor, "Parallels and Intel Inc.") ||
		Equals(vendor, "Intel Open Source Technology Center") || Equals(vendor, "Intel Inc.") ||
		Equals(vendor, "Intel Corporation") || Contains(vendor, "Intel");
}

bool zoxRHIContext::VendorIsMesa(const char* vendor) {
	return Equals(vendor, "Mesa project: www.mesa3d.org") || Equals(vendor, "Mesa Project") ||
		Contains(vendor, "Mesa");
}

bool zoxRHIContext::VendorIsNouveau(const char* vendor) {
	return Equals(vendor, "nouveau") || Equals(vendor, "VMware, Inc.");
}

bool zoxRHIContext::ExtensionListed(const char* list, const char* name) {
	if (!list || !name || !*name) {
		return false;
	}
	const size_t nameLength = std::strlen(name);
	const char* cursor = list;
	size_t length = 0;
	while (const char* entry = NextExtension(cursor, length)) {
		// An entry is not null-terminated; comparing lengths first keeps "ab" from matching the
		// entry "abc".
		if (length == nameLength && std::strncmp(entry, name, nameLength) == 0) {
			return true;
		}
	}
	return false;
}

// From " ab c" the first call answers "ab" with length 2 and leaves the cursor on the next space;
// the second answers "c", the third null with length unchanged.
const char* zoxRHIContext::NextExtension(const char*& cursor, size_t& length) {
	while (*cursor == ' ') {
		cursor += 1;
	}
	if (!*cursor) {
		return nullptr;
	}
	const char* entry = cursor;
	while (*cursor && *cursor != ' ') {
		cursor += 1;
	}
	length = static_cast<size_t>(cursor - entry);
	return entry;
}

const char* zoxRHIContext::ConfigForVendor(bool nvidia, bool amd, bool intel) {
	// NVIDIA or AMD wins even when intel is also true.
	if (nvidia || amd) {
		return "gpu_high.cfg";
	}
	return intel ? "gpu_low.cfg" : "gpu_safemode.cfg";
}

void zoxRHIContext::DetermineAppropriateConfigs() {
	if (zoxPlatform::cApp->UserConfigExists(zoxPlatformApp::USER_CONFIG)) {
		return;
	}
	zoxPlatform::cApp->ReadConfigFile(ConfigForVendor(IsNVidia(), IsAMD(), IsIntel()));
}
