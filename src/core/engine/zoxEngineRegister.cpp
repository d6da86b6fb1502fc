/*
 * Registers the engine through its two parts, hooks before platform imports.
 */
#include "core/engine/zoxEngineRegister.h"

void zoxEngineLoop::Register() {
	zoxEngineLoop::RegisterHooks();
	zoxEngineLoop::RegisterPlatformImports();
}
