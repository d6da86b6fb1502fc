#pragma once
// A record of platform imports for one scope: it starts as a copy of the
// installed record, the test sets the fields it exercises and calls Install;
// the record installed before comes back when the scope ends.
#include "platform/zoxPlatformImports.h"

class ScopedPlatformImports {
public:
	ScopedPlatformImports() : imports(zoxPlatform::Imports()) {}
	~ScopedPlatformImports() {
		if (m_installed) {
			zoxPlatform::SetImports(m_previous);
		}
	}
	ScopedPlatformImports(const ScopedPlatformImports&) = delete;
	ScopedPlatformImports& operator=(const ScopedPlatformImports&) = delete;

	// Fields are changed only while the record is not installed.
	void Install() {
		const zoxPlatformImports* previous = zoxPlatform::SetImports(&imports);
		if (!m_installed) {
			m_previous = previous;
			m_installed = true;
		}
	}

	zoxPlatformImports imports;

private:
	const zoxPlatformImports* m_previous = nullptr;
	bool m_installed = false;
};
