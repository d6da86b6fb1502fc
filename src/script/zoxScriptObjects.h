#pragma once
/*
  zoxScriptObjects: the script vocabulary, registered once with the script
  manager's engine inside its Init, before the core module builds.

  Script names take z in place of the engine's zox prefix (zStr, zVec3).
  Order matters, because declarations name earlier types: the manager
  registers the script array and `ref` (zoxScriptObjHandle.h), then
  InitCommonScriptObjects registers zStr, zApp and the global App, the
  maths (zVec3, Math, zQuat, zAngle, zPlane, EnumPlaneSide), the
  dictionaries, zDefManager and the selection lists.

  Every registration is checked: a refused declaration ends the program
  naming it, so a binding can never go missing silently.

  Threads: registration on the main thread; the bound operations run on
  whichever thread runs the script and take no locks of their own.
*/
namespace AngelScript {
class asIScriptEngine;
}

namespace zoxScriptBind {
// Answers result; a negative one ends the program naming what was registered.
int Check(int result, const char* what);
}

void InitCommonScriptObjects(AngelScript::asIScriptEngine* engine);

class zoxScriptObjString {
public:
	static void Init(AngelScript::asIScriptEngine* engine);
};

// The script global "zApp App": printing and simple queries of the platform,
// read at the time of each call.
class zoxStr;

class zoxScriptObjSystem {
public:
	static void Init(AngelScript::asIScriptEngine* engine);

	// Texts are printed as they are, never used as formats.
	void Print(const zoxStr& text);
	void Warning(const zoxStr& text);
	int VideoWidth();
	int VideoHeight();
	int MouseX();
	int MouseY();
	// False when no console variable has the name; out is left alone then.
	bool GetCvarValue(const zoxStr& name, zoxStr& out);
};

extern zoxScriptObjSystem g_cSystemObjLocal;

class zoxScriptObjMath {
public:
	static void Init(AngelScript::asIScriptEngine* engine);
};

class zoxScriptObjDict {
public:
	static void Init(AngelScript::asIScriptEngine* engine);
};

class zoxScriptObjDefManager {
public:
	static void Init(AngelScript::asIScriptEngine* engine);
};

class zoxScriptObjSelectionList {
public:
	static void Init(AngelScript::asIScriptEngine* engine);
};
