#pragma once
/*
  Variables: named values on objects.

  A variable holds its value, or is bound to the caller's storage (a
  binding), or is computed by a function (a function variable). Reads and
  writes convert between the numeric kinds; a write through a binding is
  truncated to the bound width. A flag binding reads as 1 when any bit of
  its mask is set; a non-zero write sets every bit of the mask, zero clears
  them. Setting a name that does not exist creates a plain variable of the
  setter's kind; setting a function variable makes it plain again. A
  missing variable reads 0 (or null), and so does a number read as a
  pointer or string.

  A function variable (AG_SetIntFn) calls its function with an event whose
  argument 0 is the object, followed by the bound arguments.

  AG_RedrawOnChange polls a variable every `ms` milliseconds (a timer on the
  object) and calls the redraw hook when its value changed; ms <= 0 stops
  the polling. The widget layer installs the hook that marks the window
  dirty.
*/
#include "ui/toolkit/timer.h"

enum ag_variable_type {
	AG_VARIABLE_NULL = 0,
	AG_VARIABLE_INT,
	AG_VARIABLE_UINT32,
	AG_VARIABLE_FLOAT,
	AG_VARIABLE_POINTER,
	AG_VARIABLE_STRING,
	AG_VARIABLE_INT_FN,
	AG_VARIABLE_P_INT,
	AG_VARIABLE_P_UINT8,
	AG_VARIABLE_P_UINT16,
	AG_VARIABLE_P_UINT32,
	AG_VARIABLE_P_FLOAT,
	AG_VARIABLE_P_FLAG,
	AG_VARIABLE_P_FLAG8,
	AG_VARIABLE_P_FLAG16,
	AG_VARIABLE_P_FLAG32,
	AG_VARIABLE_PRIVATE, // toolkit bookkeeping kept with the object
};

enum { AG_VARIABLE_NAME_MAX = 64 };

using AG_IntFn = int (*)(AG_Event* event);

struct ag_variable {
	char name[AG_VARIABLE_NAME_MAX];
	ag_variable_type type;
	union {
		int i;
		uint32_t u32;
		float f;
		void* p;
		char* s;
	} data;
	void* target;  // bindings
	uint32_t mask; // flag bindings
	AG_IntFn fn;
	ag_event* fnArgs;
	void (*freePrivate)(void* p);
	ag_variable* next;
};
using AG_Variable = ag_variable;

ag_variable* AG_GetVariable(void* obj, const char* name);
bool AG_Defined(void* obj, const char* name);
void AG_Unset(void* obj, const char* name);
void AG_FreeObjectVariables(ag_object* obj);

ag_variable* AG_SetInt(void* obj, const char* name, int value);
int AG_GetInt(void* obj, const char* name);
ag_variable* AG_SetUint32(void* obj, const char* name, uint32_t value);
uint32_t AG_GetUint32(void* obj, const char* name);
ag_variable* AG_SetFloat(void* obj, const char* name, float value);
float AG_GetFloat(void* obj, const char* name);
ag_variable* AG_SetPointer(void* obj, const char* name, void* value);
void* AG_GetPointer(void* obj, const char* name);
// The string is copied.
ag_variable* AG_SetString(void* obj, const char* name, const char* value);
// The stored string, or null; valid until the variable changes.
const char* AG_GetStringP(void* obj, const char* name);

ag_variable* AG_BindInt(void* obj, const char* name, int* target);
ag_variable* AG_BindUint8(void* obj, const char* name, uint8_t* target);
ag_variable* AG_BindUint16(void* obj, const char* name, uint16_t* target);
ag_variable* AG_BindUint32(void* obj, const char* name, uint32_t* target);
ag_variable* AG_BindFloat(void* obj, const char* name, float* target);
ag_variable* AG_BindFlag(void* obj, const char* name, unsigned* target, unsigned mask);
ag_variable* AG_BindFlag8(void* obj, const char* name, uint8_t* target, uint8_t mask);
ag_variable* AG_BindFlag16(void* obj, const char* name, uint16_t* target, uint16_t mask);
ag_variable* AG_BindFlag32(void* obj, const char* name, uint32_t* target, uint32_t mask);

ag_variable* AG_SetIntFn(void* obj, const char* name, AG_IntFn fn, const char* fmt, ...);

using AG_RedrawFn = void (*)(ag_object* obj);
void AG_SetRedrawFunc(AG_RedrawFn fn);
void AG_RedrawOnChange(void* obj, int ms, const char* name);
