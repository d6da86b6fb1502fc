#include "core/engine/zoxEngineRegister.h"

void zoxEngineRegister() {
	zoxEngineRegisterHooks();
	zoxEngineRegisterPlatformImports();
}
