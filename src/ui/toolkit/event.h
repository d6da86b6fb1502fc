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

  Events are declared once as constants of ag_event_def: the name and the
  types of the arguments a post hands the handlers. The toolkit's own are in
  agEvents below (a widget's own beside the widget). Posting through the
  constant writes the format from the types, so a misspelt event or a post
  of other types does not compile; setting, adding and unsetting handlers
  take the constant too. The registries stay keyed by the name.
*/
#include "ui/toolkit/object.h"

#include <array>
#include <cstddef>
#include <type_traits>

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

// ---------------------------------------------------------------------------
// Events declared with their argument types

template <typename... Args>
struct ag_event_def {
	const char* name;
};

namespace agEventFormat {

// The format code of one posted argument type.
template <typename T>
constexpr const char* Code() {
	if constexpr (std::is_same_v<T, int>) {
		return "%i";
	} else if constexpr (std::is_same_v<T, unsigned>) {
		return "%u";
	} else if constexpr (std::is_same_v<T, float>) {
		return "%f";
	} else if constexpr (std::is_same_v<T, double>) {
		return "%d";
	} else if constexpr (std::is_same_v<T, long>) {
		return "%li";
	} else if constexpr (std::is_same_v<T, unsigned long>) {
		return "%lu";
	} else if constexpr (std::is_same_v<T, char*>) {
		return "%s";
	} else if constexpr (std::is_same_v<T, const char*>) {
		return "%Cs";
	} else if constexpr (std::is_pointer_v<T> && std::is_const_v<std::remove_pointer_t<T>>) {
		return "%Cp";
	} else {
		static_assert(std::is_pointer_v<T>, "an event argument is a number, a string or a pointer");
		return "%p";
	}
}

template <typename... Args>
constexpr std::array<char, 4 * sizeof...(Args) + 1> Make() {
	std::array<char, 4 * sizeof...(Args) + 1> text{};
	const char* const codes[] = {Code<Args>()..., nullptr};
	size_t length = 0;
	for (size_t i = 0; i < sizeof...(Args); ++i) {
		if (i > 0) {
			text[length++] = ' ';
		}
		for (const char* c = codes[i]; *c; ++c) {
			text[length++] = *c;
		}
	}
	return text;
}

// The format a post of these types is described by.
template <typename... Args>
inline constexpr std::array<char, 4 * sizeof...(Args) + 1> kFormat = Make<Args...>();

}

template <typename... Args, typename... Given>
int AG_PostEvent(void* sender, void* receiver, const ag_event_def<Args...>& event, Given... args) {
	static_assert(std::is_same_v<ag_event_def<Given...>, ag_event_def<Args...>>,
		"the posted arguments are not the event's types");
	if constexpr (sizeof...(Args) == 0) {
		return AG_PostEvent(sender, receiver, event.name, nullptr);
	} else {
		return AG_PostEvent(sender, receiver, event.name, agEventFormat::kFormat<Args...>.data(), args...);
	}
}
// The bound arguments keep their format ("%p", ...), written by the caller.
template <typename... Args, typename... Bound>
ag_event* AG_SetEvent(void* obj, const ag_event_def<Args...>& event, AG_EventFn fn, const char* fmt, Bound... bound) {
	return AG_SetEvent(obj, event.name, fn, fmt, bound...);
}
template <typename... Args, typename... Bound>
ag_event* AG_AddEvent(void* obj, const ag_event_def<Args...>& event, AG_EventFn fn, const char* fmt, Bound... bound) {
	return AG_AddEvent(obj, event.name, fn, fmt, bound...);
}
template <typename... Args>
void AG_UnsetEvent(void* obj, const ag_event_def<Args...>& event) {
	AG_UnsetEvent(obj, event.name);
}
template <typename... Args>
ag_event* AG_FindEventHandler(void* obj, const ag_event_def<Args...>& event) {
	return AG_FindEventHandler(obj, event.name);
}

// The toolkit's events and what a post hands their handlers.
namespace agEvents {
// Pointer motion over a widget: x, y in the widget, the relative motion and the buttons held.
inline constexpr ag_event_def<int, int, int, int, int> MouseMotion{"mouse-motion"};
// button, x, y in the widget.
inline constexpr ag_event_def<int, int, int> MouseButtonDown{"mouse-button-down"};
inline constexpr ag_event_def<int, int, int> MouseButtonUp{"mouse-button-up"};
// key, modifiers, character.
inline constexpr ag_event_def<int, int, int> KeyDown{"key-down"};
inline constexpr ag_event_def<int, int, int> KeyUp{"key-up"};
inline constexpr ag_event_def<> WindowShown{"window-shown"};
inline constexpr ag_event_def<> WindowHidden{"window-hidden"};
inline constexpr ag_event_def<> WindowGainFocus{"window-gainfocus"};
inline constexpr ag_event_def<> WindowLostFocus{"window-lostfocus"};
inline constexpr ag_event_def<> WindowClose{"window-close"};
inline constexpr ag_event_def<> WidgetShown{"widget-shown"};
inline constexpr ag_event_def<> WidgetHidden{"widget-hidden"};
inline constexpr ag_event_def<> WidgetGainFocus{"widget-gainfocus"};
inline constexpr ag_event_def<> WidgetLostFocus{"widget-lostfocus"};
inline constexpr ag_event_def<> FontChanged{"font-changed"};
}
