// zDefManager: a definition manager a script builds and loads. It owns
// shared dictionaries and cannot be copied, so the script type is built and
// destroyed with the script value and has no assignment.
#include "core/zoxDefManager.h"
#include "script/zoxScriptObjects.h"

#include <angelscript.h>

#include <new>

using namespace AngelScript;
using zoxScriptBind::Check;

namespace {

void DefManagerConstruct(zoxDefManager* self) { new (self) zoxDefManager(); }
void DefManagerDestruct(zoxDefManager* self) { self->~zoxDefManager(); }

}  // namespace

void zoxScriptObjDefManager::Init(asIScriptEngine* engine) {
	Check(engine->RegisterObjectType("zDefManager", sizeof(zoxDefManager), asOBJ_VALUE | asOBJ_APP_CLASS_CD),
		"zDefManager");
	Check(engine->RegisterObjectBehaviour("zDefManager", asBEHAVE_CONSTRUCT, "void f()",
		asFUNCTION(DefManagerConstruct), asCALL_CDECL_OBJLAST), "zDefManager: void f()");
	Check(engine->RegisterObjectBehaviour("zDefManager", asBEHAVE_DESTRUCT, "void f()",
		asFUNCTION(DefManagerDestruct), asCALL_CDECL_OBJLAST), "zDefManager: destructor");
	struct method_s {
		const char* declaration;
		asSFuncPtr function;
	};
	const method_s methods[] = {
		{"void LoadFilesInDirectory(const zStr &in, const zStr &in, bool = false)",
			asMETHODPR(zoxDefManager, LoadFilesInDirectory, (const zoxStr&, const zoxStr&, bool), void)},
		{"void LoadFile(const zStr &in, bool = false)", asMETHODPR(zoxDefManager, LoadFile, (const zoxStr&, bool), bool)},
		{"zDictMem @GetEntry(const zStr &in)", asMETHODPR(zoxDefManager, GetEntry, (const zoxStr&), zoxDict*)},
		{"const uint EntryCount(void) const", asMETHODPR(zoxDefManager, EntryCount, () const, uint32_t)},
	};
	for (const method_s& method : methods) {
		Check(engine->RegisterObjectMethod("zDefManager", method.declaration, method.function, asCALL_THISCALL),
			method.declaration);
	}
}
