#pragma once
/*
  Objects and classes.

  A class is a static record: its name, the instance size, a version and its
  operations. Names are written in the namespace form "Agar(Widget:Box)",
  which registration expands to the hierarchy "AG_Widget:AG_Box" (each name
  prefixed "AG_"); names already in hierarchy form are kept. The superclass
  (the hierarchy less its last name; the root object class for a single
  name) must be registered first. A null operation inherits the
  superclass's.

  Class patterns: "X:*" matches X and its descendants, a name without ":"
  matches a class whose last name it is, anything else matches the whole
  hierarchy exactly; "*" matches every class.

  An object begins with the ag_object header. AG_ObjectInit zeroes the whole
  instance and runs Init from the root class down; AG_ObjectDestroy detaches
  the object, destroys its children, runs Destroy from the leaf class up,
  cancels its timers, frees its events and variables and, unless the object
  is flagged AG_OBJECT_STATIC, frees its memory (objects are made with
  AG_Malloc by their constructors).

  Destroying an object while an event is being delivered (a handler closing
  its own window) unlinks it at once; the rest is done when the outermost
  delivery returns, so no handler still running sees freed memory.

  Children are an intrusive doubly linked list in attach order.
*/
#include "ui/toolkit/core.h"

struct ag_object;
struct ag_object_class;
struct ag_event;
struct ag_variable;
struct ag_timer;
struct ag_size_req;
struct ag_size_alloc;

enum { AG_OBJECT_NAME_MAX = 64, AG_OBJECT_HIER_MAX = 256 };

struct AG_Version {
	unsigned major, minor;
};

// Filled by AG_RegisterClass; callers leave it zeroed.
struct ag_class_private {
	char hier[AG_OBJECT_HIER_MAX];
	ag_object_class* super;
	ag_object_class* nextRegistered;
	bool registered;
	bool isWidget;
};

struct ag_object_class {
	const char* name;
	size_t size;
	AG_Version version;
	void (*Init)(void* obj);
	void (*Reset)(void* obj);
	void (*Destroy)(void* obj);
	int (*Load)(void* obj, AG_DataSource* ds, const AG_Version* version);
	int (*Save)(void* obj, AG_DataSource* ds);
	void* (*Edit)(void* obj);
	ag_class_private pvt;
};
using AG_ObjectClass = ag_object_class;

// Widget classes add drawing and layout. The toolkit recognises a widget
// class by its hierarchy ("AG_Widget" first) and inherits these too.
struct ag_widget_class : ag_object_class {
	void (*Draw)(void* widget);
	void (*SizeRequest)(void* widget, ag_size_req* request);
	int (*SizeAllocate)(void* widget, const ag_size_alloc* allocation);
};
using AG_WidgetClass = ag_widget_class;

enum {
	AG_OBJECT_STATIC = 0x1,          // memory not from AG_Malloc: never freed
	AG_OBJECT_DESTROY_PENDING = 0x2, // unlinked, destroyed after the delivery
	AG_OBJECT_DESTROYING = 0x4,
};

struct ag_object {
	char name[AG_OBJECT_NAME_MAX];
	ag_object_class* cls;
	unsigned flags;
	ag_object* parent;
	ag_object* firstChild;
	ag_object* lastChild;
	ag_object* prev;
	ag_object* next;
	ag_event* events;
	ag_variable* variables;
	ag_timer* timers;
	ag_object* nextPending;
};
using AG_Object = ag_object;

extern ag_object_class agObjectClass;

// Sets up and tears down the registry (AG_InitCore and AG_Destroy).
void AG_InitObjectSystem();
void AG_DestroyObjectSystem();

// Expands a namespace-form name into `hier`; -1 with the error set when the
// name is malformed or too long.
int AG_ExpandClassName(const char* name, char* hier, size_t size);

// Returns 0, or -1 with the error set (bad name, missing superclass,
// registered twice under another record).
int AG_RegisterClass(void* cls);
void AG_UnregisterClass(void* cls);
// The registered class of that hierarchy or last name, or null.
ag_object_class* AG_LookupClass(const char* hierOrName);

bool AG_ClassIsNamed(const void* cls, const char* pattern);
bool AG_OfClass(const void* obj, const char* pattern);
bool AG_PatternMatches(const char* hier, const char* pattern);

void AG_ObjectInit(void* obj, void* cls);
// Allocates, initialises, names and attaches (parent may be null).
void* AG_ObjectNew(void* parent, const char* name, void* cls);
void AG_ObjectSetNameS(void* obj, const char* name);
void AG_ObjectAttach(void* parent, void* obj);
void AG_ObjectDetach(void* obj);
void AG_ObjectDestroy(void* obj);

// First child of that name, or null.
ag_object* AG_ObjectFindChild(void* parent, const char* name);
ag_object* AG_ObjectRoot(void* obj);
bool AG_ObjectIsDestroyed(const void* obj);

// Called with an object about to leave its parent (detach, destroy), while
// it is still linked, so upper layers can drop their references to it.
extern void (*&agObjectUnlinkHook)(ag_object* obj);

// Delivery brackets (event module): destruction inside them is deferred.
void AG_ObjectDeliveryBegin();
void AG_ObjectDeliveryEnd();
int AG_ObjectDeliveryDepth();
