#pragma once
/*
  zoxScriptManager: the one script engine of the process, reached through
  zoxGame::cScriptManager (which points at the static zoxScriptManagerLocal
  from program start).

  - Init (game Start, main thread, before the game thread runs) creates the
    engine over the tagged heap "script", registers the bindings, compiles
    "scripts/main.txt" as the module "core" and runs its "void main(void)".
  - Shutdown (game Stop, after the game thread ended) releases the engine and
    empties the heap.
  - PrepareFunction and Execute run core functions on the main context; they
    come in pairs. PushState/PopState let a call nest inside a running script.
  - The level-script calls run numbered map scripts of a second module on
    pooled contexts; UpdateLevelScripts advances them one game tick.
  - Delegate() raises "OnScriptObjectInit" during Init, before the core build:
    the place where other subsystems register their script types.

  Threads: one thread at a time uses the script engine; Init and Shutdown run
  on the main thread while the game thread does not run.
*/
#include "framework/zoxEvent.h"

#include <cstdint>

namespace AngelScript {
class asIScriptFunction;
struct asSFuncPtr;
}

class zoxActor;
class zoxDelegate;

// The script manager's event on zoxScriptManager::Delegate().
namespace zoxScriptEvents {
inline constexpr zoxEvent<> OnScriptObjectInit{"OnScriptObjectInit"};
}

class zoxScriptManager {
public:
	virtual void Init() = 0;
	virtual void Shutdown() = 0;
	virtual void CallExternalScript(const char* file, const char* declaration) = 0;
	virtual void CallCommand(const char* declaration) = 0;
	virtual void DrawGCStats() = 0;
	virtual void PushState() = 0;
	virtual void PopState() = 0;
	virtual bool PrepareFunction(const char* declaration) = 0;
	virtual bool PrepareFunction(AngelScript::asIScriptFunction* function) = 0;
	virtual bool Execute() = 0;
	virtual int RegisterMethod(const char* objectName, const char* declaration,
		const AngelScript::asSFuncPtr& function) = 0;
	virtual bool LoadLevelScript(const char* file) = 0;
	virtual void CallMapScript(int number, zoxActor* instigator) = 0;
	virtual void CallDelayedMapScript(const char* name, zoxActor* instigator, float delay) = 0;
	virtual void CallDelayedMapScript(int number, zoxActor* instigator, float delay) = 0;
	virtual void HaltMapScript(int number) = 0;
	virtual void UpdateLevelScripts() = 0;
	virtual void DestroyLevelScripts() = 0;

	// The registry raised with "OnScriptObjectInit" during Init.
	static zoxDelegate& Delegate();
};

namespace zoxGame {
extern zoxScriptManager* const cScriptManager;
}
