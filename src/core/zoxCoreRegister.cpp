#include "core/zoxCoreRegister.h"

void zoxCoreRegister() {
	zoxCoreRegisterConsole();
	zoxCoreRegisterEngineCvars();
	zoxCoreRegisterParser();
	zoxCoreRegisterActionQuery();
	zoxCoreRegisterStatGroups();
}
