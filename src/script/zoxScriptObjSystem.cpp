// zApp and its global App: printing and simple queries, read from the
// platform services at each call.
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "framework/zoxStr.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformInput.h"
#include "script/zoxScriptObjects.h"

#include <angelscript.h>

using namespace AngelScript;
using zoxScriptBind::Check;

// Has no data members; it exists so that the script global has an address to refer to.
zoxScriptObjSystem g_cSystemObjLocal;

// Print adds the line break itself and Warning does not. Since the text is only an argument to
// "%s", a script printing "100%" gets exactly that.
void zoxScriptObjSystem::Print(const zoxStr& text) { zoxPlatform::cApp->Printf("%s\n", text.c_str()); }
void zoxScriptObjSystem::Warning(const zoxStr& text) { zoxPlatform::cApp->Warning("%s", text.c_str()); }
int zoxScriptObjSystem::VideoWidth() { return zoxPlatform::cApp->m_iWidth; }
int zoxScriptObjSystem::VideoHeight() { return zoxPlatform::cApp->m_iHeight; }
// Without an input service the answer is 0, which a script cannot tell from a real position of 0.
// X and Y are loaded separately, so a pair read by two calls may mix two mouse positions.
int zoxScriptObjSystem::MouseX() { return zoxPlatform::cInput ? zoxPlatform::cInput->m_iMouseX.load() : 0; }
int zoxScriptObjSystem::MouseY() { return zoxPlatform::cInput ? zoxPlatform::cInput->m_iMouseY.load() : 0; }

bool zoxScriptObjSystem::GetCvarValue(const zoxStr& name, zoxStr& out) {
	// The lookup is repeated at each call, and the result lets a script tell a missing variable
	// from one whose text is empty.
	zoxCvar* variable = zox::cCvars->Get(name.c_str());
	if (!variable) {
		return false;
	}
	out = variable->GetString();
	return true;
}

void zoxScriptObjSystem::Init(asIScriptEngine* engine) {
	// Registered as plain data, so the engine needs no constructor or destructor behaviour for it;
	// a member that needs either would make asOBJ_POD wrong.
	Check(engine->RegisterObjectType("zApp", sizeof(zoxScriptObjSystem), asOBJ_VALUE | asOBJ_POD | asOBJ_APP_CLASS),
		"zApp");
	struct method_s {
		const char* declaration;
		asSFuncPtr function;
	};
	// These declarations name zStr, so that type must already be registered.
	const method_s methods[] = {
		{"void Print(const zStr &in)", asMETHOD(zoxScriptObjSystem, Print)},
		{"void Warning(const zStr &in)", asMETHOD(zoxScriptObjSystem, Warning)},
		{"int VideoWidth(void)", asMETHOD(zoxScriptObjSystem, VideoWidth)},
		{"int VideoHeight(void)", asMETHOD(zoxScriptObjSystem, VideoHeight)},
		{"int Mouse_X(void)", asMETHOD(zoxScriptObjSystem, MouseX)},
		{"int Mouse_Y(void)", asMETHOD(zoxScriptObjSystem, MouseY)},
		{"const bool GetCvarValue(const zStr &in, zStr &out)", asMETHOD(zoxScriptObjSystem, GetCvarValue)},
	};
	for (const method_s& method : methods) {
		Check(engine->RegisterObjectMethod("zApp", method.declaration, method.function, asCALL_THISCALL),
			method.declaration);
	}
	// Comes after the type it names. The engine stores the address, and asCALL_THISCALL methods
	// called through App receive this object as their this pointer.
	Check(engine->RegisterGlobalProperty("zApp App", &g_cSystemObjLocal), "zApp App");
}
