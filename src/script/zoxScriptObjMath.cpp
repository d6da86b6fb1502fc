// Script maths: zVec3, the Math namespace, zQuat, zAngle, zPlane and the
// plane-side enumeration. The value types are returned by value, so their
// flags come from the native types' own traits (plus all-floats) for the
// engine to return them the way the compiler does.
#include "geometry/zoxPlane.h"
#include "math/zoxAngle.h"
#include "math/zoxMath.h"
#include "math/zoxQuat.h"
#include "math/zoxRand.h"
#include "math/zoxVec3.h"
#include "script/zoxScriptObjects.h"

#include <type_traits>

#include <angelscript.h>
#include <angelscript/aswrappedcall.h>

#include <new>

using namespace AngelScript;
using zoxScriptBind::Check;

namespace {

// The engine is given the address of this constant, not its value, so it must live as long as the
// engine does. A local variable would not do.
const float s_fPi = 3.1415927f;

// One row of a method table. The convention must suit how the pointer was made: asMETHODPR goes
// with asCALL_THISCALL and WRAP_MFN_PR with asCALL_GENERIC. The engine rejects a row where the two
// disagree.
struct mathMethod_s {
	const char* declaration;
	asSFuncPtr function;
	asDWORD convention;
};

// Registers a table on a type that already exists under that name. The array reaches this function
// as a bare pointer, so the caller passes the element count. Each declaration doubles as the label
// given to Check, which tells apart overloads that share a name.
void Methods(asIScriptEngine* engine, const char* type, const mathMethod_s* methods, size_t count) {
	for (size_t i = 0; i < count; ++i) {
		Check(engine->RegisterObjectMethod(type, methods[i].declaration, methods[i].function, methods[i].convention),
			methods[i].declaration);
	}
}

// Flags for a small value type. asOBJ_POD lets the engine copy it byte by byte and drop it without
// a destructor, which is why none of these types registers one. ALLFLOATS is a promise about the
// members that some platforms use to pick the return registers. Giving one of these classes an
// integer member or a resource to own would break one promise or the other, and the flags would
// have to change with it.
template <typename T>
asDWORD MathTypeFlags() {
	return asOBJ_VALUE | asOBJ_POD | asGetTypeTraits<T>() | asOBJ_APP_CLASS_ALLFLOATS;
}

// Constructors: native functions with the object last.
void Vec3Construct(zoxVec3* self) { new (self) zoxVec3(); }
// Script arguments come first, in the order of the declaration, and the engine appends the memory
// to build in. A constructor with another signature needs its own function of this shape, since
// the address of a C++ constructor cannot be taken.
void Vec3ConstructXYZ(float x, float y, float z, zoxVec3* self) { new (self) zoxVec3(x, y, z); }
void Vec3ConstructCopy(const zoxVec3& other, zoxVec3* self) { new (self) zoxVec3(other); }

void QuatConstruct(zoxQuat* self) { new (self) zoxQuat(); }
// Four floats mean an angle followed by an axis, not the x, y, z and w that scripts see as
// properties. zQuat(90, 0, 0, 1) therefore passes 90 as the angle and (0, 0, 1) as the axis.
void QuatConstructAngleAxis(float angle, float x, float y, float z, zoxQuat* self) {
	new (self) zoxQuat(zoxQuat::FromAngleAxis(angle, x, y, z));
}
// The axis is a non-const reference, matching the script's zVec3 &in. The engine hands over a copy
// for such a parameter, so a change made to it natively would not reach the script's vector.
void QuatConstructAngleVector(float angle, zoxVec3& axis, zoxQuat* self) { new (self) zoxQuat(angle, axis); }
void QuatConstructAngles(float a, float b, float c, zoxQuat* self) { new (self) zoxQuat(a, b, c); }
void QuatConstructCopy(const zoxQuat& other, zoxQuat* self) { new (self) zoxQuat(other); }

void AngleConstruct(zoxAngle* self) { new (self) zoxAngle(); }
void AngleConstructValue(float value, zoxAngle* self) { new (self) zoxAngle(value); }
void AngleConstructCopy(const zoxAngle& other, zoxAngle* self) { new (self) zoxAngle(other); }

void PlaneConstruct(zoxPlane* self) { new (self) zoxPlane(); }
void PlaneConstructABCD(float a, float b, float c, float d, zoxPlane* self) { new (self) zoxPlane(a, b, c, d); }
void PlaneConstructPoints(const zoxVec3& p1, const zoxVec3& p2, const zoxVec3& p3, zoxPlane* self) {
	new (self) zoxPlane(p1, p2, p3);
}
// Both parameters are zVec3, so neither compiler can notice them swapped; the normal comes first
// here, in the declaration and in the native constructor.
void PlaneConstructNormalPoint(const zoxVec3& normal, const zoxVec3& point, zoxPlane* self) {
	new (self) zoxPlane(normal, point);
}
void PlaneConstructCopy(const zoxPlane& other, zoxPlane* self) { new (self) zoxPlane(other); }

// Clamps a value between two bounds and answers it (see RegisterMath).
float ClampFloat(float value, const float minimum, const float maximum) {
	// Clamp works on its first argument in place, and value is this function's own copy, so the
	// script's variable stays as it was. Math::Clamp(7, 0, 5) sets the copy from 7 to 5 and
	// returns 5; a script has to assign the result to keep it.
	zoxMath::Clamp(value, minimum, maximum);
	return value;
}

// The type is registered before its constructors and methods, because their declarations name
// zVec3 and the engine resolves names as it reads them. zStr, the result of ToString, must already
// be known for the same reason.
void RegisterVec3(asIScriptEngine* engine) {
	Check(engine->RegisterObjectType("zVec3", sizeof(zoxVec3), MathTypeFlags<zoxVec3>()), "zVec3");
	Check(engine->RegisterObjectBehaviour("zVec3", asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(Vec3Construct),
		asCALL_CDECL_OBJLAST), "zVec3: void f()");
	Check(engine->RegisterObjectBehaviour("zVec3", asBEHAVE_CONSTRUCT, "void f(float, float, float)",
		asFUNCTION(Vec3ConstructXYZ), asCALL_CDECL_OBJLAST), "zVec3: void f(float, float, float)");
	Check(engine->RegisterObjectBehaviour("zVec3", asBEHAVE_CONSTRUCT, "void f(const zVec3 &in)",
		asFUNCTION(Vec3ConstructCopy), asCALL_CDECL_OBJLAST), "zVec3: void f(const zVec3 &in)");
	// Const in the script declaration, not in the native signature, is what the script compiler
	// goes by. Two pairs differ only in it: Lerp and opIndex. On a writable vector the compiler
	// takes the non-const one, so v.Lerp(w, 0.5f) runs LerpInPlace and changes v, while a const
	// vector gets the version that returns a new one. Distance and ToString go through generated
	// wrappers that fetch their arguments from the engine's generic call interface, hence their
	// different convention.
	const mathMethod_s methods[] = {
		{"zVec3 &Normalize(void)", asMETHODPR(zoxVec3, Normalize, (), zoxVec3&), asCALL_THISCALL},
		{"zVec3 Cross(const zVec3 &in) const", asMETHODPR(zoxVec3, Cross, (const zoxVec3&) const, zoxVec3),
			asCALL_THISCALL},
		{"float Dot(const zVec3 &in) const", asMETHODPR(zoxVec3, Dot, (const zoxVec3&) const, float), asCALL_THISCALL},
		{"float Unit(void) const", asMETHODPR(zoxVec3, Unit, () const, float), asCALL_THISCALL},
		{"float UnitSq(void) const", asMETHODPR(zoxVec3, UnitSq, () const, float), asCALL_THISCALL},
		{"float Distance(const zVec3 &in) const", WRAP_MFN_PR(zoxVec3, Distance, (const zoxVec3&) const, float),
			asCALL_GENERIC},
		{"float DistanceSq(const zVec3 &in) const", asMETHODPR(zoxVec3, DistanceSq, (const zoxVec3&) const, float),
			asCALL_THISCALL},
		{"zStr ToString(void)", WRAP_MFN_PR(zoxVec3, ToString, () const, zoxStr), asCALL_GENERIC},
		{"float ToYaw(void)", asMETHODPR(zoxVec3, ToYaw, () const, float), asCALL_THISCALL},
		{"float ToPitch(void)", asMETHODPR(zoxVec3, ToPitch, () const, float), asCALL_THISCALL},
		{"void Clear(void)", asMETHODPR(zoxVec3, Clear, (), void), asCALL_THISCALL},
		{"void Set(const float, const float, const float)", asMETHODPR(zoxVec3, Set, (float, float, float), void),
			asCALL_THISCALL},
		{"zVec3 Lerp(const zVec3 &in, const float) const",
			asMETHODPR(zoxVec3, Lerp, (const zoxVec3&, float) const, zoxVec3), asCALL_THISCALL},
		{"zVec3 &Lerp(const zVec3 &in, const float)",
			asMETHODPR(zoxVec3, LerpInPlace, (const zoxVec3&, float), zoxVec3&), asCALL_THISCALL},
		{"zVec3 &Project(const zVec3 &in, const float)",
			asMETHODPR(zoxVec3, Project, (const zoxVec3&, float), zoxVec3&), asCALL_THISCALL},
		{"zVec3 &Reflect(const zVec3 &in, const float)",
			asMETHODPR(zoxVec3, Reflect, (const zoxVec3&, float), zoxVec3&), asCALL_THISCALL},
		{"zVec3 &Randomize(const float)", asMETHODPR(zoxVec3, Randomize, (float), zoxVec3&), asCALL_THISCALL},
		{"zVec3 &CubicCurve(const zVec3 &in, const float, const zVec3 &in)",
			asMETHODPR(zoxVec3, CubicCurve, (const zoxVec3&, float, const zoxVec3&), zoxVec3&), asCALL_THISCALL},
		{"zVec3 &QuadraticCurve(const zVec3 &in, const float, const zVec3 &in, const zVec3 &in)",
			asMETHODPR(zoxVec3, QuadraticCurve, (const zoxVec3&, float, const zoxVec3&, const zoxVec3&), zoxVec3&),
			asCALL_THISCALL},
		{"zVec3 opAdd(const zVec3 &in)", asMETHODPR(zoxVec3, operator+, (const zoxVec3&) const, zoxVec3),
			asCALL_THISCALL},
		{"zVec3 &opAddAssign(const zVec3 &in)", asMETHODPR(zoxVec3, operator+=, (const zoxVec3&), zoxVec3&),
			asCALL_THISCALL},
		{"zVec3 opNeg(void)", asMETHODPR(zoxVec3, operator-, () const, zoxVec3), asCALL_THISCALL},
		{"zVec3 opSub(const zVec3 &in)", asMETHODPR(zoxVec3, operator-, (const zoxVec3&) const, zoxVec3),
			asCALL_THISCALL},
		{"zVec3 &opSubAssign(const zVec3 &in)", asMETHODPR(zoxVec3, operator-=, (const zoxVec3&), zoxVec3&),
			asCALL_THISCALL},
		{"zVec3 opMul(const zVec3 &in)", asMETHODPR(zoxVec3, operator*, (const zoxVec3&) const, zoxVec3),
			asCALL_THISCALL},
		{"zVec3 opMul(const float val)", asMETHODPR(zoxVec3, operator*, (float) const, zoxVec3), asCALL_THISCALL},
		{"zVec3 &opMulAssign(const zVec3 &in)", asMETHODPR(zoxVec3, operator*=, (const zoxVec3&), zoxVec3&),
			asCALL_THISCALL},
		{"zVec3 &opMulAssign(const float)", asMETHODPR(zoxVec3, operator*=, (float), zoxVec3&), asCALL_THISCALL},
		{"zVec3 opDiv(const zVec3 &in)", asMETHODPR(zoxVec3, operator/, (const zoxVec3&) const, zoxVec3),
			asCALL_THISCALL},
		{"zVec3 opDiv(const float val)", asMETHODPR(zoxVec3, operator/, (float) const, zoxVec3), asCALL_THISCALL},
		{"zVec3 &opDivAssign(const zVec3 &in)", asMETHODPR(zoxVec3, operator/=, (const zoxVec3&), zoxVec3&),
			asCALL_THISCALL},
		{"zVec3 &opAssign(const zVec3 &in)", asMETHODPR(zoxVec3, operator=, (const zoxVec3&), zoxVec3&),
			asCALL_THISCALL},
		{"float opIndex(uint) const", asMETHODPR(zoxVec3, operator[], (int) const, float), asCALL_THISCALL},
		{"float &opIndex(uint)", asMETHODPR(zoxVec3, operator[], (int), float&), asCALL_THISCALL},
	};
	Methods(engine, "zVec3", methods, sizeof(methods) / sizeof(methods[0]));
	// Scripts read and write these fields directly at the given byte offset, with no native call
	// between. asOFFSET takes the offset from the class, so moving a field needs no change here,
	// but its type must stay float to match the declaration.
	Check(engine->RegisterObjectProperty("zVec3", "float x", asOFFSET(zoxVec3, x)), "zVec3: float x");
	Check(engine->RegisterObjectProperty("zVec3", "float y", asOFFSET(zoxVec3, y)), "zVec3: float y");
	Check(engine->RegisterObjectProperty("zVec3", "float z", asOFFSET(zoxVec3, z)), "zVec3: float z");
}

// Everything registered between the two SetDefaultNamespace calls is reached from scripts as
// Math::name. zVec3 was registered globally, and a lookup that fails inside Math goes on to the
// global namespace, so the declaration of vecZero can name it plainly.
void RegisterMath(asIScriptEngine* engine) {
	Check(engine->SetDefaultNamespace("Math"), "namespace Math");
	struct function_s {
		const char* declaration;
		asSFuncPtr function;
	};
	// asFUNCTIONPR spells out parameters and result, so it picks one overload and stops the build
	// if the native signature changes. It cannot check the declaration string beside it: widths
	// there must be matched by hand, as with int for int32_t and uint8 for uint8_t. The rows carry
	// no calling convention, unlike mathMethod_s, because they are all plain functions.
	const function_s functions[] = {
		{"float Sin(float)", asFUNCTIONPR(zoxMath::Sin, (float), float)},
		{"float Cos(float)", asFUNCTIONPR(zoxMath::Cos, (float), float)},
		{"float Tan(float)", asFUNCTIONPR(zoxMath::Tan, (float), float)},
		{"float ATan(float)", asFUNCTIONPR(zoxMath::ATan, (float), float)},
		{"float ATan2(float, float)", asFUNCTIONPR(zoxMath::ATan2, (float, float), float)},
		{"float Fabs(float)", asFUNCTIONPR(zoxMath::Fabs, (float), float)},
		{"float ACos(float)", asFUNCTIONPR(zoxMath::ACos, (float), float)},
		{"float Sqrt(float)", asFUNCTIONPR(zoxMath::Sqrt, (float), float)},
		{"int Abs(int)", asFUNCTIONPR(zoxMath::Abs, (int32_t), int32_t)},
		{"float Ceil(float)", asFUNCTIONPR(zoxMath::Ceil, (float), float)},
		{"float Floor(float)", asFUNCTIONPR(zoxMath::Floor, (float), float)},
		{"float Log(float)", asFUNCTIONPR(zoxMath::Log, (float), float)},
		{"float Pow(float, float)", asFUNCTIONPR(zoxMath::Pow, (float, float), float)},
		{"float Deg2Rad(float)", asFUNCTIONPR(zoxMath::Deg2Rad, (float), float)},
		{"float Rad2Deg(float)", asFUNCTIONPR(zoxMath::Rad2Deg, (float), float)},
		{"float InvSqrt(float)", asFUNCTIONPR(zoxMath::InvSqrt, (float), float)},
		{"float IncMax(const float, const float, const float)",
			asFUNCTIONPR(zoxMath::IncMax, (float, float, float), float)},
		{"int SysRand(void)", asFUNCTIONPR(zoxRand::SysRand, (), int32_t)},
		{"int Rand(void)", asFUNCTIONPR(zoxRand::Int, (), int32_t)},
		{"uint8 RandByte(void)", asFUNCTIONPR(zoxRand::Byte, (), uint8_t)},
		{"int RandMax(const int)", asFUNCTIONPR(zoxRand::Max, (int32_t), int32_t)},
		{"float NLerp(const float, const float, const float)",
			asFUNCTIONPR(zoxMath::NLerp, (float, float, float), float)},
		{"float Accelerate(const float, const float, const float)",
			asFUNCTIONPR(zoxMath::Accelerate, (float, float, float), float)},
		{"float RandFloat(void)", asFUNCTIONPR(zoxRand::Float, (), float)},
		{"float RandCFloat(void)", asFUNCTIONPR(zoxRand::CFloat, (), float)},
		{"float RandRange(const float, const float)", asFUNCTIONPR(zoxRand::Range, (float, float), float)},
		// An out reference would hand the function a fresh value, not the
		// caller's, so the clamped value comes back as the result instead.
		{"float Clamp(const float, const float, const float)", asFUNCTION(ClampFloat)},
		{"float Lerp(float, const float, const float)", asFUNCTIONPR(zoxMath::Lerp, (float, float, float), float)},
		{"float CosTween(const float)", asFUNCTIONPR(zoxMath::CosTween, (float), float)},
		{"float CosArc(const float)", asFUNCTIONPR(zoxMath::CosArc, (float), float)},
		{"float SmoothStep(const float, const float, const float)",
			asFUNCTIONPR(zoxMath::SmoothStep, (float, float, float), float)},
		{"float HermiteBlend(const float, const float, const float)",
			asFUNCTIONPR(zoxMath::HermiteBlend, (float, float, float), float)},
	};
	for (const function_s& function : functions) {
		Check(engine->RegisterGlobalFunction(function.declaration, function.function, asCALL_CDECL),
			function.declaration);
	}
	// The engine takes an untyped writable pointer, so const has to be cast away. The const in the
	// declaration is what keeps scripts from assigning to pi or vecZero. Both are read through the
	// stored address, with no copy made.
	Check(engine->RegisterGlobalProperty("const float pi", const_cast<float*>(&s_fPi)), "Math::pi");
	Check(engine->RegisterGlobalProperty("const zVec3 vecZero", const_cast<zoxVec3*>(&zoxVec3::vecZero)),
		"Math::vecZero");
	// The default namespace is state kept in the engine. Without this reset zQuat, zAngle and
	// zPlane, registered next, would end up inside Math, and so would whatever is registered after
	// them.
	Check(engine->SetDefaultNamespace(""), "global namespace");
}

// Needs zVec3 to be registered already: one constructor takes it, and the second table below adds
// methods to it.
void RegisterQuat(asIScriptEngine* engine) {
	Check(engine->RegisterObjectType("zQuat", sizeof(zoxQuat), MathTypeFlags<zoxQuat>()), "zQuat");
	Check(engine->RegisterObjectBehaviour("zQuat", asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(QuatConstruct),
		asCALL_CDECL_OBJLAST), "zQuat: void f()");
	Check(engine->RegisterObjectBehaviour("zQuat", asBEHAVE_CONSTRUCT, "void f(float, float, float, float)",
		asFUNCTION(QuatConstructAngleAxis), asCALL_CDECL_OBJLAST), "zQuat: void f(float, float, float, float)");
	Check(engine->RegisterObjectBehaviour("zQuat", asBEHAVE_CONSTRUCT, "void f(float, zVec3 &in)",
		asFUNCTION(QuatConstructAngleVector), asCALL_CDECL_OBJLAST), "zQuat: void f(float, zVec3 &in)");
	// The overloads are told apart by their arguments: four floats are an angle and axis, a float
	// with a zVec3 is the same idea in vector form, and three floats go to the constructor taking
	// three angles.
	Check(engine->RegisterObjectBehaviour("zQuat", asBEHAVE_CONSTRUCT, "void f(float, float, float)",
		asFUNCTION(QuatConstructAngles), asCALL_CDECL_OBJLAST), "zQuat: void f(float, float, float)");
	Check(engine->RegisterObjectBehaviour("zQuat", asBEHAVE_CONSTRUCT, "void f(const zQuat &in)",
		asFUNCTION(QuatConstructCopy), asCALL_CDECL_OBJLAST), "zQuat: void f(const zQuat &in)");
	const mathMethod_s quatMethods[] = {
		{"zQuat &Normalize(void)", asMETHODPR(zoxQuat, Normalize, (), zoxQuat&), asCALL_THISCALL},
		{"zQuat opAdd(const zQuat &in)", asMETHODPR(zoxQuat, operator+, (const zoxQuat&) const, zoxQuat),
			asCALL_THISCALL},
		{"zQuat opSub(const zQuat &in)", asMETHODPR(zoxQuat, operator-, (const zoxQuat&) const, zoxQuat),
			asCALL_THISCALL},
		{"zQuat opMul(const zQuat &in)", asMETHODPR(zoxQuat, operator*, (const zoxQuat&) const, zoxQuat),
			asCALL_THISCALL},
		{"zQuat &opAssign(const zQuat &in)", asMETHODPR(zoxQuat, operator=, (const zoxQuat&), zoxQuat&),
			asCALL_THISCALL},
	};
	Methods(engine, "zQuat", quatMethods, sizeof(quatMethods) / sizeof(quatMethods[0]));
	// These belong to zVec3 but name zQuat, so they can be registered only once both types exist.
	// The vector stands on the left: v * q finds this opMul, whereas the opMul given to zQuat
	// above accepts another zQuat only.
	const mathMethod_s vecMethods[] = {
		{"zVec3 opMul(const zQuat &in)", asMETHODPR(zoxVec3, operator*, (const zoxQuat&) const, zoxVec3),
			asCALL_THISCALL},
		{"zVec3 &opMulAssign(const zQuat &in)", asMETHODPR(zoxVec3, operator*=, (const zoxQuat&), zoxVec3&),
			asCALL_THISCALL},
		{"zQuat ToQuaternion(void) const", asMETHODPR(zoxVec3, ToQuat, () const, zoxQuat), asCALL_THISCALL},
	};
	Methods(engine, "zVec3", vecMethods, sizeof(vecMethods) / sizeof(vecMethods[0]));
	Check(engine->RegisterObjectProperty("zQuat", "float x", asOFFSET(zoxQuat, x)), "zQuat: float x");
	Check(engine->RegisterObjectProperty("zQuat", "float y", asOFFSET(zoxQuat, y)), "zQuat: float y");
	Check(engine->RegisterObjectProperty("zQuat", "float z", asOFFSET(zoxQuat, z)), "zQuat: float z");
	Check(engine->RegisterObjectProperty("zQuat", "float w", asOFFSET(zoxQuat, w)), "zQuat: float w");
	// A second script name for the native method already registered as ToQuaternion. Scripts may
	// use either, so a change of binding has to be made in both places.
	Check(engine->RegisterObjectMethod("zVec3", "zQuat ToQuat(void) const", asMETHODPR(zoxVec3, ToQuat, () const, zoxQuat),
		asCALL_THISCALL), "zVec3: zQuat ToQuat(void) const");
}

// Names only zAngle and float in its declarations, so unlike the quaternion and plane steps it
// does not rely on zVec3.
void RegisterAngle(asIScriptEngine* engine) {
	Check(engine->RegisterObjectType("zAngle", sizeof(zoxAngle), MathTypeFlags<zoxAngle>()), "zAngle");
	Check(engine->RegisterObjectBehaviour("zAngle", asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(AngleConstruct),
		asCALL_CDECL_OBJLAST), "zAngle: void f()");
	Check(engine->RegisterObjectBehaviour("zAngle", asBEHAVE_CONSTRUCT, "void f(float)",
		asFUNCTION(AngleConstructValue), asCALL_CDECL_OBJLAST), "zAngle: void f(float)");
	Check(engine->RegisterObjectBehaviour("zAngle", asBEHAVE_CONSTRUCT, "void f(const zAngle &in)",
		asFUNCTION(AngleConstructCopy), asCALL_CDECL_OBJLAST), "zAngle: void f(const zAngle &in)");
	// Arithmetic and Diff come in a float and a zAngle form, so a + 10.0f and a + b each match an
	// overload directly. opImplConv lets an angle stand where a float is wanted, for example
	// Math::Sin(a), without a cast. It passes on whatever the native float conversion gives, with
	// no change of unit here.
	const mathMethod_s methods[] = {
		{"float Diff(const float) const", asMETHODPR(zoxAngle, Diff, (float) const, float), asCALL_THISCALL},
		{"float Diff(const zAngle &in) const", asMETHODPR(zoxAngle, Diff, (const zoxAngle&) const, float),
			asCALL_THISCALL},
		{"float Interpolate(const float, const float) const",
			asMETHODPR(zoxAngle, Interpolate, (float, float) const, float), asCALL_THISCALL},
		{"zAngle opAdd(const float) const", asMETHODPR(zoxAngle, operator+, (float) const, zoxAngle),
			asCALL_THISCALL},
		{"zAngle &opAddAssign(const float)", asMETHODPR(zoxAngle, operator+=, (float), zoxAngle&), asCALL_THISCALL},
		{"zAngle opSub(const float) const", asMETHODPR(zoxAngle, operator-, (float) const, zoxAngle),
			asCALL_THISCALL},
		{"zAngle &opSubAssign(const float)", asMETHODPR(zoxAngle, operator-=, (float), zoxAngle&), asCALL_THISCALL},
		{"zAngle opAdd(const zAngle &in) const", asMETHODPR(zoxAngle, operator+, (const zoxAngle&) const, zoxAngle),
			asCALL_THISCALL},
		{"zAngle &opAddAssign(const zAngle &in)", asMETHODPR(zoxAngle, operator+=, (const zoxAngle&), zoxAngle&),
			asCALL_THISCALL},
		{"zAngle opSub(const zAngle &in) const", asMETHODPR(zoxAngle, operator-, (const zoxAngle&) const, zoxAngle),
			asCALL_THISCALL},
		{"zAngle &opSubAssign(zAngle &in)", asMETHODPR(zoxAngle, operator-=, (const zoxAngle&), zoxAngle&),
			asCALL_THISCALL},
		{"zAngle &opAssign(const float)", asMETHODPR(zoxAngle, operator=, (float), zoxAngle&), asCALL_THISCALL},
		{"zAngle &opAssign(const zAngle &in)", asMETHODPR(zoxAngle, operator=, (const zoxAngle&), zoxAngle&),
			asCALL_THISCALL},
		{"zAngle opNeg(void) const", asMETHODPR(zoxAngle, operator-, () const, zoxAngle), asCALL_THISCALL},
		{"float opImplConv(void)", asMETHODPR(zoxAngle, operator float, () const, float), asCALL_THISCALL},
	};
	Methods(engine, "zAngle", methods, sizeof(methods) / sizeof(methods[0]));
}

// Relies on zVec3, which appears in the constructors and in most of the methods.
void RegisterPlane(asIScriptEngine* engine) {
	Check(engine->RegisterObjectType("zPlane", sizeof(zoxPlane), MathTypeFlags<zoxPlane>()), "zPlane");
	Check(engine->RegisterObjectBehaviour("zPlane", asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(PlaneConstruct),
		asCALL_CDECL_OBJLAST), "zPlane: void f()");
	Check(engine->RegisterObjectBehaviour("zPlane", asBEHAVE_CONSTRUCT,
		"void f(const float, const float, const float, const float)", asFUNCTION(PlaneConstructABCD),
		asCALL_CDECL_OBJLAST), "zPlane: void f(const float, const float, const float, const float)");
	Check(engine->RegisterObjectBehaviour("zPlane", asBEHAVE_CONSTRUCT,
		"void f(const zVec3&in, const zVec3&in, const zVec3&in)", asFUNCTION(PlaneConstructPoints),
		asCALL_CDECL_OBJLAST), "zPlane: void f(const zVec3&in, const zVec3&in, const zVec3&in)");
	Check(engine->RegisterObjectBehaviour("zPlane", asBEHAVE_CONSTRUCT, "void f(const zVec3&in, const zVec3&in)",
		asFUNCTION(PlaneConstructNormalPoint), asCALL_CDECL_OBJLAST), "zPlane: void f(const zVec3&in, const zVec3&in)");
	Check(engine->RegisterObjectBehaviour("zPlane", asBEHAVE_CONSTRUCT, "void f(const zPlane &in)",
		asFUNCTION(PlaneConstructCopy), asCALL_CDECL_OBJLAST), "zPlane: void f(const zPlane &in)");
	// There is no opAssign in this table: for a type flagged asOBJ_POD the engine assigns by
	// copying the bytes. The fields are not registered as properties either, so scripts reach the
	// normal through Normal. Its non-const form returns a writable reference, so p.Normal().x = 1
	// writes through to what the native method refers to, while a const plane gets the read-only
	// form.
	const mathMethod_s methods[] = {
		{"const zVec3 &Normal(void) const", asMETHODPR(zoxPlane, Normal, () const, const zoxVec3&), asCALL_THISCALL},
		{"zVec3 &Normal(void)", asMETHODPR(zoxPlane, Normal, (), zoxVec3&), asCALL_THISCALL},
		{"float Dot(const zVec3&in) const", asMETHODPR(zoxPlane, Dot, (const zoxVec3&) const, float),
			asCALL_THISCALL},
		{"float Dot(const zPlane&in) const", asMETHODPR(zoxPlane, Dot, (const zoxPlane&) const, float),
			asCALL_THISCALL},
		{"float Distance(const zVec3&in) const", asMETHODPR(zoxPlane, Distance, (const zoxVec3&) const, float),
			asCALL_THISCALL},
		{"float ToYaw(void) const", asMETHODPR(zoxPlane, ToYaw, () const, float), asCALL_THISCALL},
		{"bool IsFacing(const float) const", asMETHODPR(zoxPlane, IsFacing, (float) const, bool), asCALL_THISCALL},
		{"const int PointOnSide(const zVec3&in) const", asMETHODPR(zoxPlane, PointOnSide, (const zoxVec3&) const, int),
			asCALL_THISCALL},
	};
	Methods(engine, "zPlane", methods, sizeof(methods) / sizeof(methods[0]));
	// Can come after the methods because PointOnSide is declared to return int. Were it declared
	// to return EnumPlaneSide, the enumeration would have to be registered first.
	Check(engine->RegisterEnum("EnumPlaneSide"), "EnumPlaneSide");
	// The numbers come from the native constants, so a script comparing PointOnSide's result with
	// PSIDE_FRONT uses the same value as native code. A side added natively needs its own line
	// here before scripts can name it.
	Check(engine->RegisterEnumValue("EnumPlaneSide", "PSIDE_FRONT", PSIDE_FRONT), "PSIDE_FRONT");
	Check(engine->RegisterEnumValue("EnumPlaneSide", "PSIDE_BACK", PSIDE_BACK), "PSIDE_BACK");
	Check(engine->RegisterEnumValue("EnumPlaneSide", "PSIDE_ON", PSIDE_ON), "PSIDE_ON");
}

}  // namespace

// The order matters. zVec3 comes first because the Math namespace, zQuat and zPlane all name it in
// their declarations, and the engine resolves a type name at the moment of registration.
// RegisterMath restores the global namespace before returning, which the later steps count on. A
// new type that uses one of these has to be registered after it.
void zoxScriptObjMath::Init(asIScriptEngine* engine) {
	RegisterVec3(engine);
	RegisterMath(engine);
	RegisterQuat(engine);
	RegisterAngle(engine);
	RegisterPlane(engine);
}
