#pragma once
/*
  zoxScriptObjHandle: the native side of the script type `ref`, a handle that
  can hold an object of any reference type. While it holds both an object and
  its type it owns one reference to the object, taken and released through
  the script engine.

  Casting hands the object out only when the requested type is the held one
  (a function must also be compatible with the requested signature) or when
  the held object is a script object the engine can cast to the requested
  type; anything else gives a null handle.

  Threads: whichever thread runs the script; the engine is the script
  manager's, set by Init.
*/
namespace AngelScript {
class asIScriptEngine;
class asITypeInfo;
}

class zoxScriptObjHandle {
public:
	zoxScriptObjHandle();
	zoxScriptObjHandle(const zoxScriptObjHandle& other);
	zoxScriptObjHandle(void* value, int typeId);
	~zoxScriptObjHandle();

	zoxScriptObjHandle& operator=(const zoxScriptObjHandle& other);
	// A value of any type, given with its type id (handles carry the handle flag).
	zoxScriptObjHandle& Assign(void* value, int typeId);
	bool operator==(const zoxScriptObjHandle& other) const;
	bool Equals(void* value, int typeId) const;
	void Cast(void** out, int typeId);
	void Release();

	void* Object() const { return m_pRef; }
	AngelScript::asITypeInfo* Type() const { return m_pType; }

	// Registers `ref` with engine and keeps it for the handles; null forgets it.
	static void Init(AngelScript::asIScriptEngine* engine);

private:
	void Set(void* object, AngelScript::asITypeInfo* type);

	void* m_pRef;
	AngelScript::asITypeInfo* m_pType;

	static AngelScript::asIScriptEngine* s_pEngine;
};
