#pragma once
/*
  Events: named handlers on objects, with typed arguments.

  A handler receives an ag_event whose argument 0 is the receiver
  (AG_SELF()), then the arguments bound when the handler was set, then the
  ones given when the event was posted. Both lists are described by a
  format: "%" and a letter code per argument, separated by spaces or commas
  ("%p %i", "%p,%i"). Codes: i int, u unsigned, f float (passed as double),
  d double, s string, p pointer, li long, lu unsigned long, Cp const pointer,
  Cs const string. An unknown code is a fatal error, and so is reading an
  argument as another type or past the end: both are bugs in the caller.
  At most AG_EVENT_ARGS_MAX arguments besides the receiver.

  Bound strings are copied; posted ones are only borrowed for the call.

  AG_PostEvent is synchronous: every handler of that name on the receiver,
  in the order they were set, each with its own copy of the arguments.
  Handlers set during the delivery wait for the next post; an entry whose
  handler is null (unset during a delivery) is skipped. Objects destroyed by
  a handler are freed when the outermost delivery returns, and a receiver
  being destroyed gets no further handler.

  The accessors (AG_SELF(), AG_INT(n) ...) read the handler's parameter,
  which must be named `event`.
*/
#include "ui/toolkit/object.h"

enum { AG_EVENT_ARGS_MAX = 16 };

enum ag_arg_type {
	AG_ARG_NONE = 0,
	AG_ARG_INT,
	AG_ARG_UINT,
	AG_ARG_FLOAT,
	AG_ARG_DOUBLE,
	AG_ARG_STRING,
	AG_ARG_POINTER,
	AG_ARG_LONG,
	AG_ARG_ULONG,
	AG_ARG_CONST_POINTER,
	AG_ARG_CONST_STRING,
};

struct ag_event_arg {
	ag_arg_type type;
	bool owned; // a copied string, freed with the event
	union {
		int i;
		unsigned u;
		float f;
		double d;
		char* s;
		void* p;
		long li;
		unsigned long lu;
		const void* cp;
		const char* cs;
	};
};

struct ag_event;
using AG_Event = ag_event;
using AG_EventFn = void (*)(AG_Event* event);

struct ag_event {
	char* name; // null for a handler that is never posted by name
	AG_EventFn fn;
	ag_object* sender;
	int argc;      // arguments including the receiver
	int argcBound; // receiver and bound arguments
	ag_event_arg argv[AG_EVENT_ARGS_MAX + 1];
	ag_event* next;
};

// Replaces the first handler of that name, or adds one.
ag_event* AG_SetEvent(void* obj, const char* name, AG_EventFn fn, const char* fmt, ...);
// Always adds a handler.
ag_event* AG_AddEvent(void* obj, const char* name, AG_EventFn fn, const char* fmt, ...);
// Removes every handler of that name. During a delivery the entries are
// only nulled; entries left null (here or by hand) are freed by the next
// set, add or unset made outside a delivery.
void AG_UnsetEvent(void* obj, const char* name);
ag_event* AG_FindEventHandler(void* obj, const char* name);
// Returns the number of handlers called.
int AG_PostEvent(void* sender, void* receiver, const char* name, const char* fmt, ...);

// Parses `fmt` and appends the arguments from `args` to the event; strings
// are copied when `copyStrings`. Shared with function variables and timers.
void AG_EventPushArgs(ag_event* event, const char* fmt, va_list* args, bool copyStrings);
// A standalone event record (AG_Malloc) and its release.
ag_event* AG_EventNew(const char* name, AG_EventFn fn);
void AG_EventFree(ag_event* event);
// Frees every handler of the object (object destruction).
void AG_FreeObjectEvents(ag_object* obj);

// Typed access; a mismatch is fatal.
void* AG_EventPtr(const AG_Event* event, int index);
const void* AG_EventConstPtr(const AG_Event* event, int index);
int AG_EventInt(const AG_Event* event, int index);
unsigned AG_EventUint(const AG_Event* event, int index);
long AG_EventLong(const AG_Event* event, int index);
unsigned long AG_EventUlong(const AG_Event* event, int index);
float AG_EventFloat(const AG_Event* event, int index);
double AG_EventDouble(const AG_Event* event, int index);
char* AG_EventString(const AG_Event* event, int index);
const char* AG_EventConstString(const AG_Event* event, int index);

#define AG_SELF() AG_EventPtr(event, 0)
#define AG_SENDER() (event->sender)
#define AG_PTR(n) AG_EventPtr(event, (n))
#define AG_CONST_PTR(n) AG_EventConstPtr(event, (n))
#define AG_INT(n) AG_EventInt(event, (n))
#define AG_UINT(n) AG_EventUint(event, (n))
#define AG_LONG(n) AG_EventLong(event, (n))
#define AG_ULONG(n) AG_EventUlong(event, (n))
#define AG_FLOAT(n) AG_EventFloat(event, (n))
#define AG_DOUBLE(n) AG_EventDouble(event, (n))
#define AG_STRING(n) AG_EventString(event, (n))
#define AG_CONST_STRING(n) AG_EventConstString(event, (n))
