// zSelectionListInt and zSelectionListFloat: weighted random choices. Their
// item storage is released with the script value.
#include "framework/zoxSelectionList.h"
#include "framework/zoxStr.h"
#include "script/zoxScriptObjects.h"

#include <angelscript.h>

#include <new>

using namespace AngelScript;
using zoxScriptBind::Check;

namespace {

// The engine reserves sizeof(list_t) raw bytes for a script value and passes their address, so the
// list is built in place and nothing is allocated here for the object itself.
template <typename T>
void Construct(zoxSelectionList<T>* self) {
	new (self) zoxSelectionList<T>();
}

template <typename T>
void Destruct(zoxSelectionList<T>* self) {
	// Runs the destructor without a delete, because the memory under the list belongs to the
	// script engine.
	self->~zoxSelectionList<T>();
}

// Scripts hand the item by value; the list takes it by reference.
template <typename T>
void AddItem(T item, const int weight, zoxSelectionList<T>* self) {
	// The list arrives as the last parameter because AddItem is registered with
	// asCALL_CDECL_OBJLAST; moving self would misplace every argument.
	self->AddItem(item, weight);
}

template <typename T>
void Register(asIScriptEngine* engine, const char* type, const char* item) {
	using list_t = zoxSelectionList<T>;
	const zoxStr name(type);
	// The type has to be registered first, since every later call looks it up by name.
	// asGetTypeTraits derives the constructor, destructor, assignment and copy flags from the C++
	// class, so they follow changes to zoxSelectionList.
	Check(engine->RegisterObjectType(type, sizeof(list_t), asOBJ_VALUE | asGetTypeTraits<list_t>()), type);
	Check(engine->RegisterObjectBehaviour(type, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(Construct<T>),
		asCALL_CDECL_OBJLAST), (name + ": void f()").c_str());
	Check(engine->RegisterObjectBehaviour(type, asBEHAVE_DESTRUCT, "void f()", asFUNCTION(Destruct<T>),
		asCALL_CDECL_OBJLAST), (name + ": destructor").c_str());
	// For item "int" this yields "void AddItem(int, const int)", which has to agree with the
	// parameters of AddItem<T>.
	const zoxStr addItem(zoxStr::Format("void AddItem(%s, const int)", item));
	Check(engine->RegisterObjectMethod(type, addItem.c_str(), asFUNCTION(AddItem<T>), asCALL_CDECL_OBJLAST),
		addItem.c_str());
	// Select answers a reference, so the script type before the ampersand must have the size and
	// kind of T.
	const zoxStr select(zoxStr::Format("%s& Select(const bool)", item));
	Check(engine->RegisterObjectMethod(type, select.c_str(), asMETHODPR(list_t, Select, (bool), T&), asCALL_THISCALL),
		select.c_str());
	Check(engine->RegisterObjectMethod(type, "void Reset(void)", asMETHODPR(list_t, Reset, (), void), asCALL_THISCALL),
		"void Reset(void)");
	Check(engine->RegisterObjectMethod(type, "const uint GetNumEntries(void) const",
		asMETHODPR(list_t, GetNumEntries, () const, uint32_t), asCALL_THISCALL), "const uint GetNumEntries(void) const");
	const zoxStr assign(zoxStr::Format("%s &opAssign(const %s &in)", type, type));
	Check(engine->RegisterObjectMethod(type, assign.c_str(), asMETHODPR(list_t, operator=, (const list_t&), list_t&),
		asCALL_THISCALL), assign.c_str());
}

}  // namespace

void zoxScriptObjSelectionList::Init(asIScriptEngine* engine) {
	// The engine cannot compare the item text with the template argument, so the two must be kept
	// in step by hand.
	Register<int>(engine, "zSelectionListInt", "int");
	Register<float>(engine, "zSelectionListFloat", "float");
}
