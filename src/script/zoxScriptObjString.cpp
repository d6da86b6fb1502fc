// zStr: the engine's text type for scripts, bound through the generic calling
// convention; only the equality test is a native call.
#include "framework/zoxStr.h"
#include "script/zoxScriptObjects.h"

#include <angelscript.h>
#include <angelscript/aswrappedcall.h>

#include <cstring>

using namespace AngelScript;
using zoxScriptBind::Check;

namespace {

// String constants of scripts; each one the compiler asks for is released once.
class zoxScriptStringFactory final : public asIStringFactory {
public:
	// Equal literals are not shared: two requests for "abc" make two objects, and each needs its
	// own release.
	const void* GetStringConstant(const char* data, asUINT) override {
		// The constant's text up to its terminating zero.
		return new zoxStr(data);
	}
	int ReleaseStringConstant(const void* str) override {
		if (!str) {
			return asERROR;
		}
		delete static_cast<const zoxStr*>(str);
		return asSUCCESS;
	}
	// Either output may be null, so a caller can ask for the length first, reserve that much and
	// call again for the bytes.
	int GetRawStringData(const void* str, char* data, asUINT* length) const override {
		if (!str) {
			return asERROR;
		}
		const zoxStr* text = static_cast<const zoxStr*>(str);
		if (length) {
			*length = static_cast<asUINT>(text->Length());
		}
		if (data) {
			// Copies exactly Length() bytes without a terminator; the buffer must hold at least
			// that many.
			std::memcpy(data, text->c_str(), static_cast<size_t>(text->Length()));
		}
		return asSUCCESS;
	}
};

// The engine keeps this address rather than a copy, so the factory has static storage and stays
// valid while scripts are compiled and released.
zoxScriptStringFactory s_stringFactory;

// The byte at the index, by value. An index past the text is a script
// exception rather than a read outside the buffer.
void StrIndex(asIScriptGeneric* call) {
	const zoxStr* self = static_cast<const zoxStr*>(call->GetObject());
	// The argument is fetched as an unsigned 32-bit value; the cast brings -1 back as a negative
	// number for the range test. With the text "abc", indices 0 to 2 pass, while 3 and -1 raise
	// the exception.
	const int index = static_cast<int>(call->GetArgDWord(0));
	if (index < 0 || index >= self->Length()) {
		if (asIScriptContext* context = asGetActiveContext()) {
			context->SetException("Index out of range");
		}
		// SetException only marks the context and does not leave this function, so a return value
		// is still set and the read below is skipped.
		call->SetReturnByte(0);
		return;
	}
	// The script sees this byte as int8, so a byte of 200 reads as -56.
	call->SetReturnByte(static_cast<asBYTE>((*self)[index]));
}

bool StrEquals(const zoxStr& self, const zoxStr& other) {
	// Lengths are compared first, so memcmp never runs past the shorter text: "abc" and "abcd"
	// already differ at 3 against 4. The comparison is by byte and therefore case-sensitive.
	return self.Length() == other.Length() && std::memcmp(self.c_str(), other.c_str(), self.Length()) == 0;
}

}  // namespace

void zoxScriptObjString::Init(asIScriptEngine* engine) {
	// zStr must exist before the factory and the behaviours that name it. The CDAK flags tell the
	// engine that the class has its own constructor, destructor, assignment and copy constructor.
	Check(engine->RegisterObjectType("zStr", sizeof(zoxStr), asOBJ_VALUE | asOBJ_APP_CLASS_CDAK), "zStr");
	Check(engine->RegisterStringFactory("zStr", &s_stringFactory), "zStr: string factory");
	Check(engine->RegisterObjectBehaviour("zStr", asBEHAVE_CONSTRUCT, "void f()", WRAP_CON(zoxStr, ()),
		asCALL_GENERIC), "zStr: void f()");
	Check(engine->RegisterObjectBehaviour("zStr", asBEHAVE_CONSTRUCT, "void f(const zStr &in)",
		WRAP_CON(zoxStr, (const zoxStr&)), asCALL_GENERIC), "zStr: void f(const zStr &in)");
	Check(engine->RegisterObjectBehaviour("zStr", asBEHAVE_DESTRUCT, "void f()", WRAP_DES(zoxStr), asCALL_GENERIC),
		"zStr: destructor");

	struct method_s {
		const char* declaration;
		asSFuncPtr function;
	};
	// Each entry pairs a script declaration with a wrapper for one exact C++ overload, and both
	// halves must agree. The loop registers them all as asCALL_GENERIC, so a plain native function
	// cannot be added here; StrIndex fits because it already takes an asIScriptGeneric.
	const method_s methods[] = {
		{"uint Hash(void) const", WRAP_MFN_PR(zoxStr, Hash, () const, uint32_t)},
		{"int Atoi(void) const", WRAP_MFN_PR(zoxStr, Atoi, () const, int)},
		{"float Atof(void) const", WRAP_MFN_PR(zoxStr, Atof, () const, float)},
		{"zStr &ToUpper(void)", WRAP_MFN_PR(zoxStr, ToUpper, (), zoxStr&)},
		{"zStr &ToLower(void)", WRAP_MFN_PR(zoxStr, ToLower, (), zoxStr&)},
		{"zStr &opAssign(const zStr &in)", WRAP_MFN_PR(zoxStr, operator=, (const zoxStr&), zoxStr&)},
		{"zStr opAdd(const zStr &in)", WRAP_MFN_PR(zoxStr, operator+, (const zoxStr&) const, zoxStr)},
		{"int8 opIndex(const int)", asFUNCTION(StrIndex)},
		{"zStr opAdd(bool)", WRAP_MFN_PR(zoxStr, operator+, (bool) const, zoxStr)},
		{"zStr opAdd(int)", WRAP_MFN_PR(zoxStr, operator+, (int) const, zoxStr)},
		{"zStr opAdd(float)", WRAP_MFN_PR(zoxStr, operator+, (float) const, zoxStr)},
		{"zStr &opAddAssign(const zStr &in)", WRAP_MFN_PR(zoxStr, operator+=, (const zoxStr&), zoxStr&)},
		{"zStr &opAddAssign(bool)", WRAP_MFN_PR(zoxStr, operator+=, (bool), zoxStr&)},
	};
	for (const method_s& method : methods) {
		Check(engine->RegisterObjectMethod("zStr", method.declaration, method.function, asCALL_GENERIC),
			method.declaration);
	}
	// Registered apart from the table because StrEquals is called natively, with the object as its
	// first parameter.
	Check(engine->RegisterObjectMethod("zStr", "bool opEquals(const zStr& in)", asFUNCTION(StrEquals),
		asCALL_CDECL_OBJFIRST), "zStr: bool opEquals(const zStr& in)");
}
