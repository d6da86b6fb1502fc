/*
 * Runs the binding steps in dependency order and stops the program at a refused one; zStr goes
 * first because zApp's declarations use it.
 */
#include "script/zoxScriptObjects.h"

#include "platform/zoxPlatformApp.h"

#include <angelscript.h>

int zoxScriptBind::Check(int result, const char* what) {
	// AngelScript reports failure as a negative code; zero and positive results pass through
	// unchanged.
	if (result < 0) {
		zoxPlatform::cApp->Error("Unable to register %s with the script engine (%d)\n", what, result);
	}
	return result;
}

void InitCommonScriptObjects(AngelScript::asIScriptEngine* engine) {
	zoxScriptObjString::Init(engine);
	zoxScriptObjSystem::Init(engine);
	zoxScriptObjMath::Init(engine);
	zoxScriptObjDict::Init(engine);
	zoxScriptObjDefManager::Init(engine);
	zoxScriptObjSelectionList::Init(engine);
}
