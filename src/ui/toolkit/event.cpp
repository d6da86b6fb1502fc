/*
 * Stores named handlers in a singly linked list on each object and calls them synchronously when
 * an event is posted. Setting or adding a handler appends a record holding the receiver and its
 * bound arguments. A post parses its own arguments once, then gives each matching handler a
 * private record with the bound arguments first and the posted ones after. The delivery depth ties
 * these paths together: while it is above zero, list nodes may lose their handler but are not
 * purged, so a running walk can still follow its links. The typed accessors check index and type
 * before reading the union.
 */
#include "ui/toolkit/event.h"

#include <cstring>

namespace {

const char* TypeName(ag_arg_type type) {
	switch (type) {
	case AG_ARG_NONE: return "nothing";
	case AG_ARG_INT: return "int";
	case AG_ARG_UINT: return "unsigned int";
	case AG_ARG_FLOAT: return "float";
	case AG_ARG_DOUBLE: return "double";
	case AG_ARG_STRING: return "string";
	case AG_ARG_POINTER: return "pointer";
	case AG_ARG_LONG: return "long";
	case AG_ARG_ULONG: return "unsigned long";
	case AG_ARG_CONST_POINTER: return "const pointer";
	case AG_ARG_CONST_STRING: return "const string";
	}
	// Reached only by a value outside the enum, which the switch does not catch with a default.
	return "?";
}

// Returns the type of the code at `*fmt` (just past the '%') and advances.
ag_arg_type ParseCode(const char*& fmt, const char* whole) {
	// Two-letter codes read fmt[1] only after fmt[0] matched, so the read goes no further than the
	// terminator. On a bad code fmt is not advanced, and the error message therefore shows the
	// text from the offending letter on.
	switch (fmt[0]) {
	case 'i': ++fmt; return AG_ARG_INT;
	case 'u': ++fmt; return AG_ARG_UINT;
	case 'f': ++fmt; return AG_ARG_FLOAT;
	case 'd': ++fmt; return AG_ARG_DOUBLE;
	case 's': ++fmt; return AG_ARG_STRING;
	case 'p': ++fmt; return AG_ARG_POINTER;
	case 'l':
		if (fmt[1] == 'i') { fmt += 2; return AG_ARG_LONG; }
		if (fmt[1] == 'u') { fmt += 2; return AG_ARG_ULONG; }
		break;
	case 'C':
		if (fmt[1] == 'p') { fmt += 2; return AG_ARG_CONST_POINTER; }
		if (fmt[1] == 's') { fmt += 2; return AG_ARG_CONST_STRING; }
		break;
	default: break;
	}
	AG_FatalError("Bad event argument format \"%s\" at \"%s\"", whole, fmt);
}

// Clearing the owned flag matters because AG_SetEvent goes on using the record after this call; a
// second pass then finds nothing to free. argc is left for the caller to reset.
void FreeArgs(ag_event* event) {
	for (int i = 0; i < event->argc; ++i) {
		if (event->argv[i].owned) {
			AG_Free(event->argv[i].s);
			event->argv[i].owned = false;
		}
	}
}

// Frees the entries that lost their handler; only outside any delivery,
// since a delivery in progress may be walking the list.
void PurgeNullEntries(ag_object* obj) {
	// The depth is not tied to one object, so a delivery to some other object postpones the purge
	// as well.
	if (AG_ObjectDeliveryDepth() > 0) {
		return;
	}
	// Walking the address of each link lets the head and a middle entry be unlinked the same way.
	// After a removal the link stays put, since it already points at the following entry, so
	// neighbouring dead entries are all caught.
	ag_event** link = &obj->events;
	while (*link) {
		if (!(*link)->fn) {
			ag_event* dead = *link;
			*link = dead->next;
			AG_EventFree(dead);
		} else {
			link = &(*link)->next;
		}
	}
}

// Appending at the tail is what makes handlers run in the order they were set, and what places a
// new one behind the end point that a running AG_PostEvent has noted.
ag_event* AppendHandler(ag_object* obj, const char* name, AG_EventFn fn) {
	PurgeNullEntries(obj);
	ag_event* event = AG_EventNew(name, fn);
	ag_event** link = &obj->events;
	while (*link) {
		link = &(*link)->next;
	}
	*link = event;
	return event;
}

// Slot 0 is filled by hand so that AG_SELF() works with any format, even a null one. With "%p %i"
// the record ends with argc 3: receiver, pointer, int. Strings are copied because the record
// outlives the caller's arguments.
void BindArgs(ag_object* obj, ag_event* event, const char* fmt, va_list* args) {
	event->argv[0].type = AG_ARG_POINTER;
	event->argv[0].p = obj;
	event->argc = 1;
	AG_EventPushArgs(event, fmt, args, true);
	event->argcBound = event->argc;
}

// Indexes count the receiver, so the first bound or posted argument is 1.
const ag_event_arg& Arg(const AG_Event* event, int index) {
	if (index < 0 || index >= event->argc) {
		AG_FatalError("Event \"%s\": no argument %d (it has %d)", event->name ? event->name : "", index, event->argc);
	}
	return event->argv[index];
}

[[noreturn]] void WrongType(const AG_Event* event, int index, const char* wanted) {
	AG_FatalError("Event \"%s\": argument %d holds %s, not %s", event->name ? event->name : "", index,
		TypeName(event->argv[index].type), wanted);
}

}

ag_event* AG_EventNew(const char* name, AG_EventFn fn) {
	ag_event* event = static_cast<ag_event*>(AG_Malloc(sizeof(ag_event)));
	// Zeroing gives argc 0, a null next and unowned arguments, which AG_EventPushArgs, the list
	// code and FreeArgs rely on.
	std::memset(event, 0, sizeof(*event));
	event->name = name ? AG_Strdup(name) : nullptr;
	event->fn = fn;
	return event;
}

// Does not touch any list, so a linked record must be unlinked first, as PurgeNullEntries does.
// Null is accepted.
void AG_EventFree(ag_event* event) {
	if (!event) {
		return;
	}
	FreeArgs(event);
	AG_Free(event->name);
	AG_Free(event);
}

void AG_EventPushArgs(ag_event* event, const char* fmt, va_list* args, bool copyStrings) {
	if (!fmt) {
		return;
	}
	const char* at = fmt;
	for (;;) {
		// Separators are optional and may repeat: "%p%i", "%p %i" and "%p, %i" all give the same
		// two arguments.
		while (*at == ' ' || *at == ',') {
			++at;
		}
		if (!*at) {
			return;
		}
		if (*at != '%') {
			AG_FatalError("Bad event argument format \"%s\" at \"%s\"", fmt, at);
		}
		++at;
		const ag_arg_type type = ParseCode(at, fmt);
		// argc includes the receiver in a handler's record, where argv has 17 slots. At argc 16
		// the last slot, index 16, is still free; at 17 the call is fatal before anything is
		// written.
		if (event->argc > AG_EVENT_ARGS_MAX) {
			AG_FatalError("Event \"%s\": more than %d arguments", event->name ? event->name : "", AG_EVENT_ARGS_MAX);
		}
		ag_event_arg& arg = event->argv[event->argc++];
		arg.type = type;
		arg.owned = false;
		switch (type) {
		case AG_ARG_INT: arg.i = va_arg(*args, int); break;
		case AG_ARG_UINT: arg.u = va_arg(*args, unsigned); break;
		// A float passed through a variadic call arrives as a double, so it must be fetched as one
		// and narrowed.
		case AG_ARG_FLOAT: arg.f = static_cast<float>(va_arg(*args, double)); break;
		case AG_ARG_DOUBLE: arg.d = va_arg(*args, double); break;
		case AG_ARG_LONG: arg.li = va_arg(*args, long); break;
		case AG_ARG_ULONG: arg.lu = va_arg(*args, unsigned long); break;
		case AG_ARG_POINTER: arg.p = va_arg(*args, void*); break;
		case AG_ARG_CONST_POINTER: arg.cp = va_arg(*args, const void*); break;
		case AG_ARG_STRING:
		case AG_ARG_CONST_STRING: {
			const char* text = va_arg(*args, const char*);
			// A null string is stored as null and stays unowned, so there is nothing to copy or
			// free later.
			if (copyStrings && text) {
				arg.s = AG_Strdup(text);
				arg.owned = true;
			} else {
				arg.cs = text;
			}
			break;
		}
		case AG_ARG_NONE: break;
		}
	}
}

ag_event* AG_SetEvent(void* instance, const char* name, AG_EventFn fn, const char* fmt, ...) {
	ag_object* obj = static_cast<ag_object*>(instance);
	ag_event* event = name ? AG_FindEventHandler(obj, name) : nullptr;
	if (event && AG_ObjectDeliveryDepth() > 0) {
		// A running handler may still read the old entry's strings: keep it,
		// handler-less, and add the replacement.
		event->fn = nullptr;
		event = AppendHandler(obj, name, fn);
	} else if (event) {
		// Outside a delivery the record is reused in place, so the handler keeps its position
		// among the others. The old strings must go before argc is reset, because FreeArgs only
		// looks at the first argc entries.
		FreeArgs(event);
		event->fn = fn;
		event->argc = 0;
	} else {
		event = AppendHandler(obj, name, fn);
	}
	va_list args;
	va_start(args, fmt);
	BindArgs(obj, event, fmt, &args);
	va_end(args);
	return event;
}

ag_event* AG_AddEvent(void* instance, const char* name, AG_EventFn fn, const char* fmt, ...) {
	ag_object* obj = static_cast<ag_object*>(instance);
	ag_event* event = AppendHandler(obj, name, fn);
	va_list args;
	va_start(args, fmt);
	BindArgs(obj, event, fmt, &args);
	va_end(args);
	return event;
}

ag_event* AG_FindEventHandler(void* instance, const char* name) {
	ag_object* obj = static_cast<ag_object*>(instance);
	for (ag_event* event = obj->events; event; event = event->next) {
		// Entries without a handler are skipped, so after a replacement made during a delivery a
		// search finds the new entry and not the emptied one.
		if (event->fn && event->name && std::strcmp(event->name, name) == 0) {
			return event;
		}
	}
	return nullptr;
}

void AG_UnsetEvent(void* instance, const char* name) {
	ag_object* obj = static_cast<ag_object*>(instance);
	// A handler being delivered may still walk this list, so entries first
	// only lose their handler; they are freed once no delivery runs.
	for (ag_event* event = obj->events; event; event = event->next) {
		if (event->name && std::strcmp(event->name, name) == 0) {
			event->fn = nullptr;
		}
	}
	PurgeNullEntries(obj);
}

// Frees without looking at the delivery depth, so no walk of this list may be in progress. The
// list is detached first, and each next pointer is read before its record goes.
void AG_FreeObjectEvents(ag_object* obj) {
	ag_event* event = obj->events;
	obj->events = nullptr;
	while (event) {
		ag_event* next = event->next;
		AG_EventFree(event);
		event = next;
	}
}

int AG_PostEvent(void* senderInstance, void* receiverInstance, const char* name, const char* fmt, ...) {
	ag_object* receiver = static_cast<ag_object*>(receiverInstance);
	if (!receiver || !name || AG_ObjectIsDestroyed(receiver)) {
		return 0;
	}
	ag_event posted;
	posted.name = const_cast<char*>(name);
	// Posted arguments start at slot 0, with no receiver, because they are appended behind each
	// handler's bound ones. Their strings stay borrowed, so this record needs no FreeArgs.
	posted.argc = 0;
	va_list args;
	va_start(args, fmt);
	AG_EventPushArgs(&posted, fmt, &args, false);
	va_end(args);

	// Raising the depth keeps every entry allocated while handlers set or unset events, so
	// entry->next and the noted last entry stay valid below.
	AG_ObjectDeliveryBegin();
	int called = 0;
	ag_event* last = receiver->events;
	while (last && last->next) {
		last = last->next;
	}
	for (ag_event* entry = receiver->events; entry; entry = entry->next) {
		if (entry->fn && entry->name && std::strcmp(entry->name, name) == 0) {
			ag_event call;
			call.name = entry->name;
			call.fn = entry->fn;
			call.sender = static_cast<ag_object*>(senderInstance);
			call.argcBound = entry->argcBound;
			call.argc = entry->argc;
			call.next = nullptr;
			std::memcpy(call.argv, entry->argv, sizeof(ag_event_arg) * static_cast<size_t>(entry->argc));
			// Both counts together must fit the 17 slots: 3 bound, receiver included, plus 14
			// posted fills them, and a 15th posted argument is fatal.
			if (call.argc + posted.argc > AG_EVENT_ARGS_MAX + 1) {
				AG_FatalError("Event \"%s\": more than %d arguments", name, AG_EVENT_ARGS_MAX);
			}
			std::memcpy(call.argv + call.argc, posted.argv, sizeof(ag_event_arg) * static_cast<size_t>(posted.argc));
			call.argc += posted.argc;
			// The strings still belong to the entry or to the poster, so the copy must not claim
			// them.
			for (int i = 0; i < call.argc; ++i) {
				call.argv[i].owned = false;
			}
			// The copy survives the handler replacing or unsetting itself.
			call.fn(&call);
			++called;
			if (AG_ObjectIsDestroyed(receiver)) {
				break;
			}
		}
		// Stops at the entry that was last when the post began; handlers appended since then lie
		// beyond it.
		if (entry == last) {
			break;
		}
	}
	AG_ObjectDeliveryEnd();
	return called;
}

void* AG_EventPtr(const AG_Event* event, int index) {
	const ag_event_arg& arg = Arg(event, index);
	if (arg.type != AG_ARG_POINTER) {
		WrongType(event, index, "pointer");
	}
	return arg.p;
}

const void* AG_EventConstPtr(const AG_Event* event, int index) {
	const ag_event_arg& arg = Arg(event, index);
	// A plain pointer is accepted too, since adding const is harmless; AG_EventPtr refuses the
	// reverse.
	if (arg.type != AG_ARG_CONST_POINTER && arg.type != AG_ARG_POINTER) {
		WrongType(event, index, "const pointer");
	}
	return arg.cp;
}

// Types must match exactly, with no numeric conversion: an argument pushed with "%u" is fatal here
// even if its value would fit an int.
int AG_EventInt(const AG_Event* event, int index) {
	const ag_event_arg& arg = Arg(event, index);
	if (arg.type != AG_ARG_INT) {
		WrongType(event, index, "int");
	}
	return arg.i;
}

unsigned AG_EventUint(const AG_Event* event, int index) {
	const ag_event_arg& arg = Arg(event, index);
	if (arg.type != AG_ARG_UINT) {
		WrongType(event, index, "unsigned int");
	}
	return arg.u;
}

long AG_EventLong(const AG_Event* event, int index) {
	const ag_event_arg& arg = Arg(event, index);
	if (arg.type != AG_ARG_LONG) {
		WrongType(event, index, "long");
	}
	return arg.li;
}

unsigned long AG_EventUlong(const AG_Event* event, int index) {
	const ag_event_arg& arg = Arg(event, index);
	if (arg.type != AG_ARG_ULONG) {
		WrongType(event, index, "unsigned long");
	}
	return arg.lu;
}

float AG_EventFloat(const AG_Event* event, int index) {
	const ag_event_arg& arg = Arg(event, index);
	if (arg.type != AG_ARG_FLOAT) {
		WrongType(event, index, "float");
	}
	return arg.f;
}

double AG_EventDouble(const AG_Event* event, int index) {
	const ag_event_arg& arg = Arg(event, index);
	if (arg.type != AG_ARG_DOUBLE) {
		WrongType(event, index, "double");
	}
	return arg.d;
}

char* AG_EventString(const AG_Event* event, int index) {
	const ag_event_arg& arg = Arg(event, index);
	if (arg.type != AG_ARG_STRING) {
		WrongType(event, index, "string");
	}
	return arg.s;
}

const char* AG_EventConstString(const AG_Event* event, int index) {
	const ag_event_arg& arg = Arg(event, index);
	// Both string kinds are readable as const, while AG_EventString refuses one pushed with "%Cs"
	// because it hands out a writable pointer.
	if (arg.type != AG_ARG_CONST_STRING && arg.type != AG_ARG_STRING) {
		WrongType(event, index, "const string");
	}
	return arg.cs;
}
