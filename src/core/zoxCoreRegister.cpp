/*
 * Runs the core library's five registration steps in fixed order.
 */
#include "core/zoxCoreRegister.h"

void zoxCore::Register() {
	zoxCore::RegisterConsole();
	zoxCore::RegisterEngineCvars();
	zoxCore::RegisterParser();
	zoxCore::RegisterActionQuery();
	zoxCore::RegisterStatGroups();
}
