/*
 * Stores named, typed values on an object as a linked list, either held in the variable itself,
 * bound to memory elsewhere, or computed by a function. Numeric reads and writes pass through
 * number_t, so a getter of one kind can read a variable of another, and a setter writes through a
 * binding instead of replacing it. Clear releases what a variable holds before it changes kind or
 * is freed. Redraw ties are built on the same list: a private variable owns a timer that polls
 * another variable and calls the context's redraw hook when its snapshot differs.
 */
#include "ui/toolkit/variable.h"

#include "ui/toolkit/context.h"
#include <cmath>
#include <cstring>

namespace {


// The common form of the numeric kinds; isFloat tells which of the two members holds the value.
// The 64-bit integer takes the full range of both int and uint32_t without loss.
struct number_t {
	bool isFloat;
	int64_t i;
	double d;
};

// Casting an out-of-range double to an integer is undefined, so NaN becomes 0 and values from
// 9.2e18 outward are pinned to the limits, a little inside the real bound of about 9.22e18. Other
// values lose their fraction: -2.9 gives -2.
int64_t ToInt64(double value) {
	if (std::isnan(value)) {
		return 0;
	}
	if (value >= 9.2e18) {
		return INT64_MAX;
	}
	if (value <= -9.2e18) {
		return INT64_MIN;
	}
	return static_cast<int64_t>(value);
}

int64_t AsInt(const number_t& n) {
	return n.isFloat ? ToInt64(n.d) : n.i;
}
double AsDouble(const number_t& n) {
	return n.isFloat ? n.d : static_cast<double>(n.i);
}

bool IsFlag(ag_variable_type type) {
	return type == AG_VARIABLE_P_FLAG || type == AG_VARIABLE_P_FLAG8 || type == AG_VARIABLE_P_FLAG16 ||
		type == AG_VARIABLE_P_FLAG32;
}

// The kinds that SetNumber writes in place. AG_VARIABLE_INT_FN is not among them although Read can
// evaluate it, so setting a number on such a variable replaces the function.
bool IsNumeric(ag_variable_type type) {
	switch (type) {
	case AG_VARIABLE_INT:
	case AG_VARIABLE_UINT32:
	case AG_VARIABLE_FLOAT:
	case AG_VARIABLE_P_INT:
	case AG_VARIABLE_P_UINT8:
	case AG_VARIABLE_P_UINT16:
	case AG_VARIABLE_P_UINT32:
	case AG_VARIABLE_P_FLOAT: return true;
	default: return IsFlag(type);
	}
}

// Runs the function on a shallow copy of the bound event, so changes it makes to the event's own
// fields do not carry over to the next read.
int CallIntFn(ag_object* obj, ag_variable* var) {
	ag_event call;
	std::memcpy(&call, var->fnArgs, sizeof(call));
	call.sender = nullptr;
	call.next = nullptr;
	// The strings still belong to var->fnArgs, which Clear releases; dropping the mark in the copy
	// keeps a single owner.
	for (int i = 0; i < call.argc; ++i) {
		call.argv[i].owned = false;
	}
	AG_ObjectDeliveryBegin();
	const int value = var->fn(&call);
	AG_ObjectDeliveryEnd();
	(void)obj;
	return value;
}

// The result is zeroed first, so getters that ignore the return value yield 0 for a missing or
// non-numeric variable. A flag reads as 1 when at least one bit of its mask is set, otherwise 0.
bool Read(ag_object* obj, ag_variable* var, number_t& out) {
	out = number_t{false, 0, 0.0};
	if (!var) {
		return false;
	}
	switch (var->type) {
	case AG_VARIABLE_INT: out.i = var->data.i; return true;
	case AG_VARIABLE_UINT32: out.i = var->data.u32; return true;
	case AG_VARIABLE_FLOAT: out.isFloat = true; out.d = var->data.f; return true;
	case AG_VARIABLE_INT_FN: out.i = CallIntFn(obj, var); return true;
	case AG_VARIABLE_P_INT: out.i = *static_cast<int*>(var->target); return true;
	case AG_VARIABLE_P_UINT8: out.i = *static_cast<uint8_t*>(var->target); return true;
	case AG_VARIABLE_P_UINT16: out.i = *static_cast<uint16_t*>(var->target); return true;
	case AG_VARIABLE_P_UINT32: out.i = *static_cast<uint32_t*>(var->target); return true;
	case AG_VARIABLE_P_FLOAT: out.isFloat = true; out.d = *static_cast<float*>(var->target); return true;
	case AG_VARIABLE_P_FLAG: out.i = (*static_cast<unsigned*>(var->target) & var->mask) != 0; return true;
	case AG_VARIABLE_P_FLAG8: out.i = (*static_cast<uint8_t*>(var->target) & var->mask) != 0; return true;
	case AG_VARIABLE_P_FLAG16: out.i = (*static_cast<uint16_t*>(var->target) & var->mask) != 0; return true;
	case AG_VARIABLE_P_FLAG32: out.i = (*static_cast<uint32_t*>(var->target) & var->mask) != 0; return true;
	default: return false;
	}
}

// Changes only the masked bits and keeps their neighbours: 0x05 with mask 0x04 switched off
// becomes 0x01. T must match the width of the bound field, or bytes beside it would be
// overwritten.
template <typename T>
void WriteFlag(void* target, uint32_t mask, bool on) {
	T* bits = static_cast<T*>(target);
	*bits = static_cast<T>(on ? (*bits | mask) : (*bits & ~mask));
}

// Stores the value in the variable's own kind, not the caller's. Narrow targets keep the low bits,
// so 300 written to a uint8_t becomes 44.
void Write(ag_variable* var, const number_t& value) {
	const int64_t i = AsInt(value);
	switch (var->type) {
	case AG_VARIABLE_INT: var->data.i = static_cast<int>(i); break;
	case AG_VARIABLE_UINT32: var->data.u32 = static_cast<uint32_t>(i); break;
	case AG_VARIABLE_FLOAT: var->data.f = static_cast<float>(AsDouble(value)); break;
	case AG_VARIABLE_P_INT: *static_cast<int*>(var->target) = static_cast<int>(i); break;
	case AG_VARIABLE_P_UINT8: *static_cast<uint8_t*>(var->target) = static_cast<uint8_t>(i); break;
	case AG_VARIABLE_P_UINT16: *static_cast<uint16_t*>(var->target) = static_cast<uint16_t>(i); break;
	case AG_VARIABLE_P_UINT32: *static_cast<uint32_t*>(var->target) = static_cast<uint32_t>(i); break;
	case AG_VARIABLE_P_FLOAT: *static_cast<float*>(var->target) = static_cast<float>(AsDouble(value)); break;
	// The second test catches fractions: 0.5 truncates to integer 0 but still switches the flag
	// on.
	case AG_VARIABLE_P_FLAG: WriteFlag<unsigned>(var->target, var->mask, i != 0 || AsDouble(value) != 0.0); break;
	case AG_VARIABLE_P_FLAG8: WriteFlag<uint8_t>(var->target, var->mask, i != 0 || AsDouble(value) != 0.0); break;
	case AG_VARIABLE_P_FLAG16: WriteFlag<uint16_t>(var->target, var->mask, i != 0 || AsDouble(value) != 0.0); break;
	case AG_VARIABLE_P_FLAG32: WriteFlag<uint32_t>(var->target, var->mask, i != 0 || AsDouble(value) != 0.0); break;
	default: break;
	}
}

// Back to an empty variable of no kind, its old resources released.
void Clear(ag_variable* var) {
	if (var->type == AG_VARIABLE_STRING) {
		AG_Free(var->data.s);
	}
	if (var->type == AG_VARIABLE_PRIVATE && var->freePrivate) {
		var->freePrivate(var->data.p);
	}
	if (var->fnArgs) {
		AG_EventFree(var->fnArgs);
	}
	// The name and the list link are left alone, so the variable keeps its place and can be given
	// a new kind at once.
	var->type = AG_VARIABLE_NULL;
	std::memset(&var->data, 0, sizeof(var->data));
	var->target = nullptr;
	var->mask = 0;
	var->fn = nullptr;
	var->fnArgs = nullptr;
	var->freePrivate = nullptr;
}

ag_variable* Find(ag_object* obj, const char* name) {
	for (ag_variable* var = obj->variables; var; var = var->next) {
		if (std::strcmp(var->name, name) == 0) {
			return var;
		}
	}
	return nullptr;
}

// New variables go to the tail, so the list stays in order of creation. The caller has to set the
// type of a variable that was just added.
ag_variable* FindOrAdd(ag_object* obj, const char* name) {
	if (ag_variable* var = Find(obj, name)) {
		return var;
	}
	if (std::strlen(name) >= AG_VARIABLE_NAME_MAX) {
		AG_FatalError("Variable name \"%s\" is longer than %d bytes", name, AG_VARIABLE_NAME_MAX - 1);
	}
	ag_variable* var = static_cast<ag_variable*>(AG_Malloc(sizeof(ag_variable)));
	std::memset(var, 0, sizeof(*var));
	AG_Strlcpy(var->name, name, sizeof(var->name));
	ag_variable** link = &obj->variables;
	while (*link) {
		link = &(*link)->next;
	}
	*link = var;
	return var;
}

// A variable that is already numeric keeps its kind, and `kind` applies only to new or non-numeric
// ones. Setting 2.7 on an int variable stores 2, and setting a bound variable changes the bound
// memory.
ag_variable* SetNumber(void* instance, const char* name, ag_variable_type kind, const number_t& value) {
	ag_object* obj = static_cast<ag_object*>(instance);
	ag_variable* var = FindOrAdd(obj, name);
	if (!IsNumeric(var->type)) {
		Clear(var);
		var->type = kind;
	}
	Write(var, value);
	return var;
}

// The target is borrowed and must stay valid as long as the variable can be read or written.
// Binding does not touch the target's value; whatever the variable held before is released.
ag_variable* Bind(void* instance, const char* name, ag_variable_type kind, void* target, uint32_t mask) {
	ag_object* obj = static_cast<ag_object*>(instance);
	ag_variable* var = FindOrAdd(obj, name);
	Clear(var);
	var->type = kind;
	var->target = target;
	var->mask = mask;
	return var;
}

// A value that changes whenever the variable's value does.
uint64_t Snapshot(ag_object* obj, const char* name) {
	ag_variable* var = Find(obj, name);
	if (!var) {
		return 0;
	}
	// Pointers compare by address alone, so a change in the memory behind one goes unnoticed.
	if (var->type == AG_VARIABLE_POINTER) {
		return reinterpret_cast<uintptr_t>(var->data.p);
	}
	if (var->type == AG_VARIABLE_STRING) {
		// Hashing the characters lets a poll compare strings without keeping a copy of the last
		// one.
		uint64_t hash = 1469598103934665603ull;
		for (const char* c = var->data.s; c && *c; ++c) {
			hash = (hash ^ static_cast<uint8_t>(*c)) * 1099511628211ull;
		}
		return hash;
	}
	number_t value;
	if (!Read(obj, var, value)) {
		return 0;
	}
	// The raw bits are compared, not the number, so a value that only turns from 0.0 to -0.0
	// counts as changed.
	if (value.isFloat) {
		uint64_t bits;
		std::memcpy(&bits, &value.d, sizeof(bits));
		return bits;
	}
	return static_cast<uint64_t>(value.i);
}

// The timer must stay the first member, because PollTie casts the timer pointer back to the tie.
struct redraw_tie_t {
	ag_timer timer;
	char name[AG_VARIABLE_NAME_MAX];
	uint64_t last;
};

// The timer is stopped before its memory goes, since it is embedded in the tie and would otherwise
// stay in the active list and its object's list.
void FreeTie(void* p) {
	redraw_tie_t* tie = static_cast<redraw_tie_t*>(p);
	AG_DelTimer(tie->timer.obj, &tie->timer);
	AG_Free(tie);
}

uint32_t PollTie(ag_timer* timer, AG_Event* event) {
	redraw_tie_t* tie = reinterpret_cast<redraw_tie_t*>(timer);
	ag_object* obj = static_cast<ag_object*>(AG_SELF());
	const uint64_t now = Snapshot(obj, tie->name);
	if (now != tie->last) {
		tie->last = now;
		if (agContext->redraw) {
			agContext->redraw(obj);
		}
	}
	// Returning the current interval keeps the poll going, whether or not a change was found.
	return timer->ival;
}

}

ag_variable* AG_GetVariable(void* obj, const char* name) {
	return Find(static_cast<ag_object*>(obj), name);
}

bool AG_Defined(void* obj, const char* name) {
	return Find(static_cast<ag_object*>(obj), name) != nullptr;
}

void AG_Unset(void* instance, const char* name) {
	ag_object* obj = static_cast<ag_object*>(instance);
	for (ag_variable** link = &obj->variables; *link; link = &(*link)->next) {
		if (std::strcmp((*link)->name, name) == 0) {
			ag_variable* var = *link;
			*link = var->next;
			Clear(var);
			AG_Free(var);
			return;
		}
	}
}

void AG_FreeObjectVariables(ag_object* obj) {
	// The list is detached first, so a lookup made while the variables are being released finds an
	// empty object instead of a half-freed chain.
	ag_variable* var = obj->variables;
	obj->variables = nullptr;
	while (var) {
		ag_variable* next = var->next;
		Clear(var);
		AG_Free(var);
		var = next;
	}
}

ag_variable* AG_SetInt(void* obj, const char* name, int value) {
	return SetNumber(obj, name, AG_VARIABLE_INT, number_t{false, value, 0.0});
}

// Converts from whichever numeric kind is stored. A uint32_t of 0xFFFFFFFF comes back as -1, and a
// float of 2.9 as 2.
int AG_GetInt(void* obj, const char* name) {
	number_t value;
	Read(static_cast<ag_object*>(obj), Find(static_cast<ag_object*>(obj), name), value);
	return static_cast<int>(AsInt(value));
}

ag_variable* AG_SetUint32(void* obj, const char* name, uint32_t value) {
	return SetNumber(obj, name, AG_VARIABLE_UINT32, number_t{false, value, 0.0});
}

uint32_t AG_GetUint32(void* obj, const char* name) {
	number_t value;
	Read(static_cast<ag_object*>(obj), Find(static_cast<ag_object*>(obj), name), value);
	return static_cast<uint32_t>(AsInt(value));
}

ag_variable* AG_SetFloat(void* obj, const char* name, float value) {
	return SetNumber(obj, name, AG_VARIABLE_FLOAT, number_t{true, 0, value});
}

float AG_GetFloat(void* obj, const char* name) {
	number_t value;
	Read(static_cast<ag_object*>(obj), Find(static_cast<ag_object*>(obj), name), value);
	return static_cast<float>(AsDouble(value));
}

// Only the address is kept; Clear never frees it, so the caller remains responsible for the
// memory.
ag_variable* AG_SetPointer(void* obj, const char* name, void* value) {
	ag_variable* var = FindOrAdd(static_cast<ag_object*>(obj), name);
	Clear(var);
	var->type = AG_VARIABLE_POINTER;
	var->data.p = value;
	return var;
}

void* AG_GetPointer(void* obj, const char* name) {
	ag_variable* var = Find(static_cast<ag_object*>(obj), name);
	return var && var->type == AG_VARIABLE_POINTER ? var->data.p : nullptr;
}

// A null value is stored as an empty string, so AG_GetStringP can tell a string set to null from a
// variable that is not there.
ag_variable* AG_SetString(void* obj, const char* name, const char* value) {
	ag_variable* var = FindOrAdd(static_cast<ag_object*>(obj), name);
	// Copied before the old one goes: the new value may be the old one.
	char* copy = AG_Strdup(value ? value : "");
	Clear(var);
	var->type = AG_VARIABLE_STRING;
	var->data.s = copy;
	return var;
}

// The result points into the variable and lasts only until it is set again, rebound or unset.
// Numbers are not converted to text; they give null.
const char* AG_GetStringP(void* obj, const char* name) {
	ag_variable* var = Find(static_cast<ag_object*>(obj), name);
	return var && var->type == AG_VARIABLE_STRING ? var->data.s : nullptr;
}

ag_variable* AG_BindInt(void* obj, const char* name, int* target) {
	return Bind(obj, name, AG_VARIABLE_P_INT, target, 0);
}
ag_variable* AG_BindUint8(void* obj, const char* name, uint8_t* target) {
	return Bind(obj, name, AG_VARIABLE_P_UINT8, target, 0);
}
ag_variable* AG_BindUint16(void* obj, const char* name, uint16_t* target) {
	return Bind(obj, name, AG_VARIABLE_P_UINT16, target, 0);
}
ag_variable* AG_BindUint32(void* obj, const char* name, uint32_t* target) {
	return Bind(obj, name, AG_VARIABLE_P_UINT32, target, 0);
}
ag_variable* AG_BindFloat(void* obj, const char* name, float* target) {
	return Bind(obj, name, AG_VARIABLE_P_FLOAT, target, 0);
}
// The four flag forms differ only in the width of the word they read and write, so choose the one
// that matches the field's type.
ag_variable* AG_BindFlag(void* obj, const char* name, unsigned* target, unsigned mask) {
	return Bind(obj, name, AG_VARIABLE_P_FLAG, target, mask);
}
ag_variable* AG_BindFlag8(void* obj, const char* name, uint8_t* target, uint8_t mask) {
	return Bind(obj, name, AG_VARIABLE_P_FLAG8, target, mask);
}
ag_variable* AG_BindFlag16(void* obj, const char* name, uint16_t* target, uint16_t mask) {
	return Bind(obj, name, AG_VARIABLE_P_FLAG16, target, mask);
}
ag_variable* AG_BindFlag32(void* obj, const char* name, uint32_t* target, uint32_t mask) {
	return Bind(obj, name, AG_VARIABLE_P_FLAG32, target, mask);
}

ag_variable* AG_SetIntFn(void* instance, const char* name, AG_IntFn fn, const char* fmt, ...) {
	ag_object* obj = static_cast<ag_object*>(instance);
	ag_variable* var = FindOrAdd(obj, name);
	Clear(var);
	var->type = AG_VARIABLE_INT_FN;
	var->fn = fn;
	var->fnArgs = AG_EventNew(name, nullptr);
	// Argument 0 is the object itself and the caller's arguments follow it, the same layout
	// AG_AddTimer builds.
	var->fnArgs->argv[0].type = AG_ARG_POINTER;
	var->fnArgs->argv[0].p = obj;
	var->fnArgs->argc = 1;
	va_list args;
	va_start(args, fmt);
	AG_EventPushArgs(var->fnArgs, fmt, &args, true);
	va_end(args);
	var->fnArgs->argcBound = var->fnArgs->argc;
	return var;
}

void AG_SetRedrawFunc(AG_RedrawFn fn) {
	agContext->redraw = fn;
}

// Polls `name` every `ms` milliseconds. The tie lives in a variable of its own, so "value" is
// watched through "_redraw:value", and a zero or negative interval unsets that variable, which
// stops the timer through FreeTie.
void AG_RedrawOnChange(void* instance, int ms, const char* name) {
	ag_object* obj = static_cast<ag_object*>(instance);
	char tieName[AG_VARIABLE_NAME_MAX];
	AG_Strlcpy(tieName, "_redraw:", sizeof(tieName));
	AG_Strlcat(tieName, name, sizeof(tieName));
	if (ms <= 0) {
		AG_Unset(obj, tieName);
		return;
	}
	ag_variable* var = Find(obj, tieName);
	redraw_tie_t* tie;
	// A second call for the same name reuses the tie and merely re-arms it with the new interval,
	// so one variable is not polled twice.
	if (var && var->type == AG_VARIABLE_PRIVATE) {
		tie = static_cast<redraw_tie_t*>(var->data.p);
	} else {
		var = FindOrAdd(obj, tieName);
		Clear(var);
		tie = static_cast<redraw_tie_t*>(AG_Malloc(sizeof(redraw_tie_t)));
		std::memset(tie, 0, sizeof(*tie));
		AG_InitTimer(&tie->timer, "redraw", 0);
		AG_Strlcpy(tie->name, name, sizeof(tie->name));
		var->type = AG_VARIABLE_PRIVATE;
		var->data.p = tie;
		var->freePrivate = FreeTie;
	}
	// Taking the snapshot before arming makes the present value the baseline, so the first poll
	// redraws only if something changed since this call.
	tie->last = Snapshot(obj, name);
	AG_AddTimer(obj, &tie->timer, static_cast<uint32_t>(ms), PollTie, nullptr);
}
