/*
 * Keeps the class registry and the object tree, and takes objects from initialisation to release.
 * Registering a class expands its name, finds its superclass in the registry and copies inherited
 * operations into the record, so later code can call an operation without searching upwards.
 * Initialising and destroying walk the superclass chain in opposite directions. The registry, the
 * queue of objects awaiting destruction and the delivery depth live in agContext, which must exist
 * before a call that reads them. Classes register after the root class is set up and before their
 * instances are initialised.
 */
#include "ui/toolkit/object.h"

#include "ui/toolkit/context.h"
#include "ui/toolkit/event.h"
#include "ui/toolkit/timer.h"
#include "ui/toolkit/variable.h"

#include <cstring>

ag_object_class agObjectClass = {"AG_Object", sizeof(ag_object), {1, 0}, nullptr, nullptr, nullptr, nullptr, nullptr,
	nullptr, {}};


namespace {

enum { MAX_CLASS_DEPTH = 32 };

ag_context::object_s& Objects() {
	return agContext->object;
}

bool IsNameChar(char c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

const char* LastName(const char* hier) {
	const char* colon = std::strrchr(hier, ':');
	return colon ? colon + 1 : hier;
}

void ClearPrivate(ag_object_class* cls) {
	std::memset(&cls->pvt, 0, sizeof(cls->pvt));
}

// Leaf first; returns the count.
int ClassChain(ag_object_class* cls, ag_object_class** chain) {
	int count = 0;
	// The depth test keeps the walk inside the callers' arrays, which have MAX_CLASS_DEPTH slots.
	for (ag_object_class* c = cls; c && count < MAX_CLASS_DEPTH; c = c->pvt.super) {
		chain[count++] = c;
	}
	return count;
}

void Unlink(ag_object* obj) {
	ag_object* parent = obj->parent;
	if (!parent) {
		return;
	}
	if (agObjectUnlinkHook) {
		agObjectUnlinkHook(obj);
	}
	if (obj->prev) {
		obj->prev->next = obj->next;
	} else {
		parent->firstChild = obj->next;
	}
	if (obj->next) {
		obj->next->prev = obj->prev;
	} else {
		parent->lastChild = obj->prev;
	}
	obj->parent = obj->prev = obj->next = nullptr;
}

// Destroys depth first: children go before the object's own Destroy operations run. Events and
// variables are freed after those operations, which can thus still use them.
void DestroyNow(ag_object* obj) {
	obj->flags |= AG_OBJECT_DESTROYING;
	while (ag_object* child = obj->firstChild) {
		Unlink(child);
		DestroyNow(child);
	}
	ag_object_class* chain[MAX_CLASS_DEPTH];
	const int count = ClassChain(obj->cls, chain);
	// If AG_Widget:AG_Box brings no Destroy of its own, registration copied AG_Widget's pointer
	// there; the loop skips AG_Box and runs the operation at AG_Widget.
	for (int i = 0; i < count; ++i) {
		ag_object_class* super = chain[i]->pvt.super;
		// An inherited operation belongs to the superclass: run it once, there.
		if (chain[i]->Destroy && !(super && super->Destroy == chain[i]->Destroy)) {
			chain[i]->Destroy(obj);
		}
	}
	AG_CancelObjectTimers(obj);
	AG_FreeObjectEvents(obj);
	AG_FreeObjectVariables(obj);
	if (!(obj->flags & AG_OBJECT_STATIC)) {
		AG_Free(obj);
	}
}

void FlushPending() {
	while (ag_object* obj = Objects().pending) {
		// The object leaves the queue before it is destroyed, so a Destroy operation that queues
		// or flushes further objects finds the list consistent. The head is read again on each
		// pass and picks up such additions.
		Objects().pending = obj->nextPending;
		if (!Objects().pending) {
			Objects().pendingTail = nullptr;
		}
		obj->nextPending = nullptr;
		DestroyNow(obj);
	}
}

}

void AG_InitObjectSystem() {
	// The root has no superclass to look up, so it is entered by hand. Its null super ends walks
	// up the chain, and as list head it gives later registrations a tail to append to.
	ClearPrivate(&agObjectClass);
	AG_Strlcpy(agObjectClass.pvt.hier, "AG_Object", sizeof(agObjectClass.pvt.hier));
	agObjectClass.pvt.registered = true;
	Objects().classes = &agObjectClass;
}

void AG_DestroyObjectSystem() {
	// Pending objects go first: destroying them needs the superclass links that the loop below
	// clears.
	FlushPending();
	ag_object_class* cls = Objects().classes;
	while (cls) {
		ag_object_class* next = cls->pvt.nextRegistered;
		ClearPrivate(cls);
		cls = next;
	}
	Objects().classes = nullptr;
}

int AG_ExpandClassName(const char* name, char* hier, size_t size) {
	if (!name || !*name) {
		AG_SetError("Empty class name");
		return -1;
	}
	const size_t length = std::strlen(name);
	const bool nameSpaced = length > 6 && std::strncmp(name, "Agar(", 5) == 0;
	const char* begin = name;
	const char* end = name + length;
	if (nameSpaced) {
		if (name[length - 1] != ')') {
			AG_SetError("Class name \"%s\": missing \")\"", name);
			return -1;
		}
		begin += 5;
		end -= 1;
	}
	size_t out = 0;
	const char* segment = begin;
	// The test is <= so that a trailing colon, which leaves segment at end, is met as an empty
	// name and refused.
	while (segment <= end) {
		const char* stop = segment;
		while (stop < end && *stop != ':') {
			++stop;
		}
		if (stop == segment) {
			AG_SetError("Class name \"%s\": empty name", name);
			return -1;
		}
		for (const char* c = segment; c < stop; ++c) {
			if (!IsNameChar(*c)) {
				AG_SetError("Class name \"%s\": bad character '%c'", name, *c);
				return -1;
			}
		}
		const size_t segmentLength = static_cast<size_t>(stop - segment);
		// For "Agar(Widget:Box)" the first pass needs 3 + 6 = 9 characters and the second 1 + 3 +
		// 3 = 7, giving the 16 of "AG_Widget:AG_Box". The test below adds 1 for the terminator.
		const size_t need = (out ? 1 : 0) + (nameSpaced ? 3 : 0) + segmentLength;
		if (out + need + 1 > size) {
			AG_SetError("Class name \"%s\" is too long", name);
			return -1;
		}
		if (out) {
			hier[out++] = ':';
		}
		if (nameSpaced) {
			std::memcpy(hier + out, "AG_", 3);
			out += 3;
		}
		std::memcpy(hier + out, segment, segmentLength);
		out += segmentLength;
		segment = stop + 1;
	}
	hier[out] = '\0';
	return 0;
}

int AG_RegisterClass(void* record) {
	ag_object_class* cls = static_cast<ag_object_class*>(record);
	if (!Objects().classes) {
		AG_SetError("The core is not started");
		return -1;
	}
	if (cls->pvt.registered) {
		return 0;
	}
	char hier[AG_OBJECT_HIER_MAX];
	if (AG_ExpandClassName(cls->name, hier, sizeof(hier)) == -1) {
		return -1;
	}
	for (ag_object_class* other = Objects().classes; other; other = other->pvt.nextRegistered) {
		if (std::strcmp(other->pvt.hier, hier) == 0) {
			AG_SetError("Class %s is already registered", hier);
			return -1;
		}
	}
	ag_object_class* super = &agObjectClass;
	const char* colon = std::strrchr(hier, ':');
	if (colon) {
		char superHier[AG_OBJECT_HIER_MAX];
		const size_t length = static_cast<size_t>(colon - hier);
		std::memcpy(superHier, hier, length);
		superHier[length] = '\0';
		super = nullptr;
		for (ag_object_class* other = Objects().classes; other; other = other->pvt.nextRegistered) {
			if (std::strcmp(other->pvt.hier, superHier) == 0) {
				super = other;
				break;
			}
		}
		if (!super) {
			AG_SetError("Class %s: superclass %s is not registered", hier, superHier);
			return -1;
		}
	}
	// The superclass's operations treat the instance as their own type, so it must be at least
	// that large.
	if (cls->size < super->size) {
		AG_SetError("Class %s: instance size %zu is below its superclass's %zu", hier, cls->size, super->size);
		return -1;
	}
	const bool isWidget = std::strcmp(hier, "AG_Widget") == 0 || std::strncmp(hier, "AG_Widget:", 10) == 0;
	// One level of copying is enough, since the superclass's own gaps were filled when it
	// registered. The record is first modified here, after the last check that can fail.
	if (!cls->Init) cls->Init = super->Init;
	if (!cls->Reset) cls->Reset = super->Reset;
	if (!cls->Destroy) cls->Destroy = super->Destroy;
	if (!cls->Load) cls->Load = super->Load;
	if (!cls->Save) cls->Save = super->Save;
	if (!cls->Edit) cls->Edit = super->Edit;
	// Both must be widget classes. AG_Widget itself descends from the root, whose record has no
	// Draw, SizeRequest or SizeAllocate to read.
	if (isWidget && super->pvt.isWidget) {
		ag_widget_class* widget = static_cast<ag_widget_class*>(cls);
		const ag_widget_class* superWidget = static_cast<const ag_widget_class*>(super);
		if (!widget->Draw) widget->Draw = superWidget->Draw;
		if (!widget->SizeRequest) widget->SizeRequest = superWidget->SizeRequest;
		if (!widget->SizeAllocate) widget->SizeAllocate = superWidget->SizeAllocate;
	}
	AG_Strlcpy(cls->pvt.hier, hier, sizeof(cls->pvt.hier));
	cls->pvt.super = super;
	cls->pvt.isWidget = isWidget;
	cls->pvt.registered = true;
	cls->pvt.nextRegistered = nullptr;
	// Appending keeps registration order, which decides the winner when AG_LookupClass gets a last
	// name shared by two classes.
	ag_object_class* tail = Objects().classes;
	while (tail->pvt.nextRegistered) {
		tail = tail->pvt.nextRegistered;
	}
	tail->pvt.nextRegistered = cls;
	return 0;
}

void AG_UnregisterClass(void* record) {
	ag_object_class* cls = static_cast<ag_object_class*>(record);
	if (!cls->pvt.registered || cls == &agObjectClass) {
		return;
	}
	for (ag_object_class* other = Objects().classes; other; other = other->pvt.nextRegistered) {
		if (other->pvt.nextRegistered == cls) {
			other->pvt.nextRegistered = cls->pvt.nextRegistered;
			break;
		}
	}
	ClearPrivate(cls);
}

ag_object_class* AG_LookupClass(const char* name) {
	const bool isHier = std::strchr(name, ':') != nullptr;
	for (ag_object_class* cls = Objects().classes; cls; cls = cls->pvt.nextRegistered) {
		if (std::strcmp(isHier ? cls->pvt.hier : LastName(cls->pvt.hier), name) == 0) {
			return cls;
		}
	}
	return nullptr;
}

bool AG_PatternMatches(const char* hier, const char* pattern) {
	if (std::strcmp(pattern, "*") == 0) {
		return true;
	}
	const size_t length = std::strlen(pattern);
	if (length >= 2 && std::strcmp(pattern + length - 2, ":*") == 0) {
		const size_t prefix = length - 2;
		// Hierarchies need not start with the root's name, so the prefix test below would miss its
		// descendants.
		if (prefix == 9 && std::strncmp(pattern, "AG_Object", 9) == 0) {
			return true; // every class descends from the root
		}
		// "AG_Widget:*" has prefix 9: "AG_Widget" ends there and "AG_Widget:AG_Box" has a colon
		// there, so both match, while "AG_Widgets" does not.
		return std::strncmp(hier, pattern, prefix) == 0 && (hier[prefix] == '\0' || hier[prefix] == ':');
	}
	if (!std::strchr(pattern, ':')) {
		return std::strcmp(LastName(hier), pattern) == 0;
	}
	return std::strcmp(hier, pattern) == 0;
}

bool AG_ClassIsNamed(const void* record, const char* pattern) {
	const ag_object_class* cls = static_cast<const ag_object_class*>(record);
	return cls && AG_PatternMatches(cls->pvt.hier, pattern);
}

bool AG_OfClass(const void* obj, const char* pattern) {
	return obj && AG_ClassIsNamed(static_cast<const ag_object*>(obj)->cls, pattern);
}

void AG_ObjectInit(void* instance, void* record) {
	ag_object_class* cls = static_cast<ag_object_class*>(record);
	if (!cls->pvt.registered) {
		AG_FatalError("AG_ObjectInit: class \"%s\" is not registered", cls->name ? cls->name : "");
	}
	// Wipes the flags too, so AG_OBJECT_STATIC has to be set after this point.
	std::memset(instance, 0, cls->size);
	ag_object* obj = static_cast<ag_object*>(instance);
	obj->cls = cls;
	ag_object_class* chain[MAX_CLASS_DEPTH];
	const int count = ClassChain(cls, chain);
	// Root first, so each Init finds its superclass's part ready. An operation inherited by
	// copying is run once, at the class that supplied it.
	for (int i = count - 1; i >= 0; --i) {
		ag_object_class* super = chain[i]->pvt.super;
		if (chain[i]->Init && !(super && super->Init == chain[i]->Init)) {
			chain[i]->Init(obj);
		}
	}
}

void* AG_ObjectNew(void* parent, const char* name, void* record) {
	ag_object_class* cls = static_cast<ag_object_class*>(record);
	void* obj = AG_Malloc(cls->size);
	AG_ObjectInit(obj, cls);
	if (name) {
		AG_ObjectSetNameS(obj, name);
	}
	if (parent) {
		AG_ObjectAttach(parent, obj);
	}
	return obj;
}

void AG_ObjectSetNameS(void* instance, const char* name) {
	ag_object* obj = static_cast<ag_object*>(instance);
	AG_Strlcpy(obj->name, name ? name : "", sizeof(obj->name));
}

void AG_ObjectAttach(void* parentInstance, void* instance) {
	ag_object* parent = static_cast<ag_object*>(parentInstance);
	ag_object* obj = static_cast<ag_object*>(instance);
	if (!parent || !obj) {
		return;
	}
	// The walk starts at parent itself, so attaching an object to itself is refused as well. A
	// refused object stays where it was.
	for (ag_object* up = parent; up; up = up->parent) {
		if (up == obj) {
			AG_SetError("AG_ObjectAttach: \"%s\" would become its own descendant", obj->name);
			return;
		}
	}
	// Must come before lastChild is read: an object already last under this parent would otherwise
	// be linked to itself. Attaching again to the same parent moves it to the end.
	Unlink(obj);
	obj->parent = parent;
	obj->prev = parent->lastChild;
	obj->next = nullptr;
	if (parent->lastChild) {
		parent->lastChild->next = obj;
	} else {
		parent->firstChild = obj;
	}
	parent->lastChild = obj;
}

void AG_ObjectDetach(void* instance) {
	Unlink(static_cast<ag_object*>(instance));
}

void AG_ObjectDestroy(void* instance) {
	ag_object* obj = static_cast<ag_object*>(instance);
	// Either flag means destruction is already under way, so repeated calls, even from the
	// object's own Destroy, do nothing.
	if (!obj || (obj->flags & (AG_OBJECT_DESTROYING | AG_OBJECT_DESTROY_PENDING))) {
		return;
	}
	Unlink(obj);
	if (Objects().deliveryDepth > 0) {
		obj->flags |= AG_OBJECT_DESTROY_PENDING;
		// Nothing may fire on it any more, even before it is freed.
		AG_CancelObjectTimers(obj);
		obj->nextPending = nullptr;
		if (Objects().pendingTail) {
			Objects().pendingTail->nextPending = obj;
		} else {
			Objects().pending = obj;
		}
		Objects().pendingTail = obj;
		return;
	}
	DestroyNow(obj);
}

ag_object* AG_ObjectFindChild(void* parentInstance, const char* name) {
	ag_object* parent = static_cast<ag_object*>(parentInstance);
	for (ag_object* child = parent->firstChild; child; child = child->next) {
		if (std::strcmp(child->name, name) == 0) {
			return child;
		}
	}
	return nullptr;
}

ag_object* AG_ObjectRoot(void* instance) {
	ag_object* obj = static_cast<ag_object*>(instance);
	while (obj->parent) {
		obj = obj->parent;
	}
	return obj;
}

bool AG_ObjectIsDestroyed(const void* instance) {
	const ag_object* obj = static_cast<const ag_object*>(instance);
	return (obj->flags & (AG_OBJECT_DESTROYING | AG_OBJECT_DESTROY_PENDING)) != 0;
}

void AG_ObjectDeliveryBegin() {
	++Objects().deliveryDepth;
}

void AG_ObjectDeliveryEnd() {
	// With nested deliveries the depth goes 2, 1, 0 and the queue is flushed at 0. Each begin
	// needs one matching end.
	if (--Objects().deliveryDepth == 0) {
		FlushPending();
	}
}

int AG_ObjectDeliveryDepth() {
	return Objects().deliveryDepth;
}
