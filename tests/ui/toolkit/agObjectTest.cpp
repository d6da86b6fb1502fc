/*
 * These tests drive the toolkit's class registry, object tree and event delivery with a small
 * hierarchy of three widget classes. The fixture registers them root first for each test, and the
 * objects made from them report their Init and Destroy calls into one shared log. A test then
 * compares that log, or the parent, child and sibling links, with the expected order. The log has
 * to be cleared between the creation and destruction phases, or the entries of both would run
 * together.
 */
#include "agToolkitFixture.h"

#include <string>
#include <vector>

namespace {

using agtest::ToolkitTest;

// Shared by the callbacks and the tests, because the operations are plain function pointers with
// no place for a test's own state. SetUp clears it, and tests clear it again before the phase they
// measure.
std::vector<std::string> g_log;

void WidgetInit(void* obj) { g_log.push_back("init widget " + std::string(static_cast<ag_object*>(obj)->name)); }
void WidgetDestroy(void* obj) { g_log.push_back("destroy widget " + std::string(static_cast<ag_object*>(obj)->name)); }
void BoxInit(void*) { g_log.push_back("init box"); }
void BoxDestroy(void* obj) { g_log.push_back("destroy box " + std::string(static_cast<ag_object*>(obj)->name)); }
void WidgetDraw(void*) {}

// The ag_object comes first, so a pointer to the box is also a pointer to its object and the
// callbacks can cast the void* they receive. The extra int makes the instance larger than the
// superclass's, which registration accepts.
struct test_box {
	ag_object obj;
	int padding;
};

// The inner braces fill the object-class part and the values after them the widget operations, the
// first being Draw. These records can't be const: registration writes the expanded name, the
// superclass pointer and inherited operations into them.
ag_widget_class g_widgetClass = {{"Agar(Widget)", sizeof(ag_object), {0, 0}, WidgetInit, nullptr, WidgetDestroy,
	nullptr, nullptr, nullptr, {}}, WidgetDraw, nullptr, nullptr};
ag_widget_class g_boxClass = {{"Agar(Widget:Box)", sizeof(test_box), {0, 0}, BoxInit, nullptr, BoxDestroy, nullptr,
	nullptr, nullptr, {}}, nullptr, nullptr, nullptr};
// Inherits every operation: they must run once, as the box's.
ag_widget_class g_menuBoxClass = {{"Agar(Widget:Box:ZoxMenuBox)", sizeof(test_box), {0, 0}, nullptr, nullptr, nullptr,
	nullptr, nullptr, nullptr, {}}, nullptr, nullptr, nullptr};
// AG_Missing is never registered here, so looking up the superclass has to fail.
ag_object_class g_orphanClass = {"Agar(Missing:Orphan)", sizeof(ag_object), {0, 0}, nullptr, nullptr, nullptr, nullptr,
	nullptr, nullptr, {}};
// Eight bytes short of what AG_Widget declares, so the superclass's part would not fit in an
// instance.
ag_object_class g_tooSmallClass = {"Agar(Widget:Tiny)", sizeof(ag_object) - 8, {0, 0}, nullptr, nullptr, nullptr,
	nullptr, nullptr, nullptr, {}};

class ObjectTest : public ToolkitTest {
protected:
	void SetUp() override {
		ToolkitTest::SetUp();
		g_log.clear();
		// Superclasses go first, since registration refuses a class whose superclass is not known
		// yet.
		ASSERT_EQ(AG_RegisterClass(&g_widgetClass), 0) << AG_GetError();
		ASSERT_EQ(AG_RegisterClass(&g_boxClass), 0) << AG_GetError();
		ASSERT_EQ(AG_RegisterClass(&g_menuBoxClass), 0) << AG_GetError();
	}
};

TEST_F(ObjectTest, ClassNamesExpandToTheirHierarchy) {
	struct row_t {
		const char* name;
		const char* hier; // null: refused
	};
	const row_t rows[] = {
		{"Agar(Widget:ZoxLabel)", "AG_Widget:AG_ZoxLabel"},
		{"Agar(Widget:Checkbox:ZoxCheckbox)", "AG_Widget:AG_Checkbox:AG_ZoxCheckbox"},
		{"Agar(Window)", "AG_Window"},
		{"AG_Driver:AG_DriverSw:AG_DriverZoxRHI", "AG_Driver:AG_DriverSw:AG_DriverZoxRHI"},
		{"Agar(Widget:)", nullptr},
		{"Agar(Widget", nullptr},
		{"Agar(Wid get)", nullptr},
		{"AG_Widget::AG_Box", nullptr},
		{"", nullptr},
	};
	for (const row_t& row : rows) {
		char hier[AG_OBJECT_HIER_MAX];
		// The short form gets an AG_ prefix on each part, so "Agar(Widget:ZoxLabel)" becomes
		// "AG_Widget:AG_ZoxLabel". A name already in the long form comes back unchanged.
		const int result = AG_ExpandClassName(row.name, hier, sizeof(hier));
		if (row.hier) {
			ASSERT_EQ(result, 0) << row.name << ": " << AG_GetError();
			EXPECT_STREQ(hier, row.hier) << row.name;
		} else {
			EXPECT_EQ(result, -1) << row.name << " should be refused, gave " << hier;
		}
	}
	// Both values were filled in by the registration in SetUp, not by the initializer.
	EXPECT_STREQ(g_menuBoxClass.pvt.hier, "AG_Widget:AG_Box:AG_ZoxMenuBox");
	EXPECT_EQ(g_menuBoxClass.pvt.super, &g_boxClass);
}

TEST_F(ObjectTest, PatternsMatchExactDescendantsAndLastNames) {
	struct row_t {
		const char* hier;
		const char* pattern;
		bool matches;
	};
	const row_t rows[] = {
		{"AG_Widget:AG_Box", "AG_Widget:AG_Box", true},
		{"AG_Widget:AG_Box", "AG_Widget:AG_Label", false},
		{"AG_Widget:AG_Box", "AG_Widget:AG_Box:*", true},
		{"AG_Widget:AG_Box:AG_ZoxMenuBox", "AG_Widget:AG_Box:*", true},
		{"AG_Widget:AG_Boxes", "AG_Widget:AG_Box:*", false},
		{"AG_Widget:AG_ZoxMenuBox", "AG_Widget:AG_Box:*", false},
		{"AG_Widget:AG_Box", "AG_Box", true},
		{"AG_Widget:AG_Box", "AG_Widget", false},
		{"AG_Window", "AG_Window", true},
		{"AG_Widget:AG_Box", "AG_Object:*", true},
		{"AG_Widget:AG_Box", "*", true},
		{"AG_Widget:AG_Box", "AG_Widget:AG_Box:AG_ZoxMenuBox", false},
	};
	for (const row_t& row : rows) {
		// A pattern without ":*" matches the full hierarchy or its last name alone: "AG_Box"
		// matches "AG_Widget:AG_Box" but "AG_Widget" does not. With ":*" it matches the class
		// itself and its descendants, comparing whole names, so AG_Boxes is not under AG_Box.
		EXPECT_EQ(AG_PatternMatches(row.hier, row.pattern), row.matches) << row.hier << " against " << row.pattern;
	}
	ag_object* menuBox = static_cast<ag_object*>(AG_ObjectNew(nullptr, "menu", &g_menuBoxClass));
	EXPECT_TRUE(AG_OfClass(menuBox, "AG_Widget:AG_Box:*"));
	// Leaving out the AG_Box level in the middle must not match.
	EXPECT_TRUE(AG_ClassIsNamed(&g_menuBoxClass, "AG_Widget:AG_ZoxMenuBox") == false);
	AG_ObjectDestroy(menuBox);
}

TEST_F(ObjectTest, RegistrationRefusesMissingSuperclassesAndInheritsOperations) {
	EXPECT_EQ(AG_RegisterClass(&g_orphanClass), -1);
	EXPECT_NE(std::string(AG_GetError()).find("AG_Missing is not registered"), std::string::npos) << AG_GetError();
	EXPECT_EQ(AG_RegisterClass(&g_tooSmallClass), -1) << "an instance smaller than its superclass's";
	ag_widget_class duplicate = g_boxClass;
	// The copy carries the private part filled in when g_boxClass was registered. Clearing it
	// makes the record look new, so the name is what gets it refused.
	duplicate.pvt = {};
	EXPECT_EQ(AG_RegisterClass(&duplicate), -1) << "a second record under a registered name";
	EXPECT_EQ(g_menuBoxClass.Init, &BoxInit);
	EXPECT_EQ(g_menuBoxClass.Destroy, &BoxDestroy);
	// The box has no Draw either, so the function comes from AG_Widget, two levels up.
	EXPECT_EQ(g_menuBoxClass.Draw, &WidgetDraw) << "widget operations are inherited too";
	EXPECT_EQ(AG_LookupClass("AG_ZoxMenuBox"), &g_menuBoxClass);
	EXPECT_EQ(AG_LookupClass("AG_Widget:AG_Box"), &g_boxClass);
}

TEST_F(ObjectTest, InitRunsRootFirstAndDestroyLeafFirstAfterTheChildren) {
	test_box* parent = static_cast<test_box*>(AG_ObjectNew(nullptr, "parent", &g_menuBoxClass));
	ag_object* child = static_cast<ag_object*>(AG_ObjectNew(parent, "child", &g_widgetClass));
	EXPECT_EQ(child->parent, &parent->obj);
	// The names are empty because Init runs before the object is given its name. By the time
	// Destroy runs the name is there, as the second table shows.
	const std::vector<std::string> created = {"init widget ", "init box", "init widget "};
	EXPECT_EQ(g_log, created) << "Init runs root class first, inherited operations once";
	g_log.clear();
	AG_ObjectDestroy(parent);
	const std::vector<std::string> destroyed = {"destroy widget child", "destroy box parent", "destroy widget parent"};
	EXPECT_EQ(g_log, destroyed);
}

TEST_F(ObjectTest, AttachKeepsOrderMovesBetweenParentsAndRefusesCycles) {
	ag_object* a = static_cast<ag_object*>(AG_ObjectNew(nullptr, "a", &g_widgetClass));
	ag_object* b = static_cast<ag_object*>(AG_ObjectNew(nullptr, "b", &g_widgetClass));
	ag_object* c1 = static_cast<ag_object*>(AG_ObjectNew(a, "c1", &g_widgetClass));
	ag_object* c2 = static_cast<ag_object*>(AG_ObjectNew(a, "c2", &g_widgetClass));
	EXPECT_EQ(a->firstChild, c1);
	EXPECT_EQ(c1->next, c2);
	// Attaching an object that already has a parent moves it, so a's list must close up: c2
	// becomes the first child with no predecessor.
	AG_ObjectAttach(b, c1);
	EXPECT_EQ(a->firstChild, c2);
	EXPECT_EQ(c2->prev, nullptr);
	EXPECT_EQ(c1->parent, b);
	AG_ObjectAttach(c1, b); // b is c1's parent: refused
	EXPECT_EQ(b->parent, nullptr);
	EXPECT_EQ(AG_ObjectFindChild(b, "c1"), c1);
	// Once detached, c1 belongs to no parent and has to be destroyed by itself. c2 is still under
	// a and goes with it.
	AG_ObjectDetach(c1);
	EXPECT_EQ(b->firstChild, nullptr);
	AG_ObjectDestroy(c1);
	AG_ObjectDestroy(a);
	AG_ObjectDestroy(b);
}

constexpr ag_event_def<> kClick{"click"};

void DestroySelfAndParent(AG_Event* event) {
	ag_object* self = static_cast<ag_object*>(AG_SELF());
	g_log.push_back("first");
	// Read before self is destroyed, so the second call does not depend on which links destruction
	// leaves in place.
	ag_object* parent = self->parent;
	AG_ObjectDestroy(self);
	AG_ObjectDestroy(parent);
	// Still readable until the delivery ends.
	g_log.push_back(std::string("still ") + self->name);
}
void Second(AG_Event*) { g_log.push_back("second"); }

TEST_F(ObjectTest, DestroyDuringDeliveryFreesAfterTheDelivery) {
	ag_object* window = static_cast<ag_object*>(AG_ObjectNew(nullptr, "window", &g_widgetClass));
	ag_object* button = static_cast<ag_object*>(AG_ObjectNew(window, "button", &g_widgetClass));
	AG_SetEvent(button, kClick, DestroySelfAndParent, nullptr);
	AG_AddEvent(button, kClick, Second, nullptr);
	// Taken with both objects and both handlers in place, so a lower count afterwards can come
	// only from the delivery.
	const long before = agtest::Counters().live;
	g_log.clear();
	// Two handlers are attached but the result counts the one that ran.
	EXPECT_EQ(AG_PostEvent(nullptr, button, kClick), 1) << "a receiver being destroyed gets no more handlers";
	// "still button" comes before both destroy lines: the Destroy operations wait until the
	// handler has returned.
	const std::vector<std::string> expected = {"first", "still button", "destroy widget button", "destroy widget window"};
	EXPECT_EQ(g_log, expected);
	EXPECT_LT(agtest::Counters().live, before) << "both objects are freed once the delivery returns";
}

}
