/*
 * Checks how event arguments are bound, posted and read, and in what order handlers run, on a bare
 * object with no window. A test registers handlers with AG_SetEvent or AG_AddEvent and fires them
 * through AG_PostEvent; a handler sees the bound arguments first, from index 1, then the posted
 * ones. Each recording handler pushes a line to the shared g_calls, and the tests compare that
 * log, because expectations inside a handler that never ran could not fail. SetUp empties the log,
 * so a test that posts in several stages has to clear it between them.
 */
#include "agToolkitFixture.h"

#include <string>
#include <vector>

namespace {

using agtest::ToolkitTest;

std::vector<std::string> g_calls;
// Only the addresses of the two markers matter: they give the pointer and const pointer arguments
// something to be compared with.
int g_marker;
const int g_constMarker = 0;

class EventTest : public ToolkitTest {
protected:
	void SetUp() override {
		ToolkitTest::SetUp();
		g_calls.clear();
		obj = static_cast<ag_object*>(AG_ObjectNew(nullptr, "receiver", &agObjectClass));
	}
	void TearDown() override {
		AG_ObjectDestroy(obj);
		ToolkitTest::TearDown();
	}
	ag_object* obj = nullptr;
};

// Ten bound arguments fill indexes 1 to 10, so the first posted one is read at 11.
void EveryLetter(AG_Event* event) {
	// Bound: every letter once.
	EXPECT_EQ(AG_INT(1), -7);
	// Above the 32-bit signed maximum of 2147483647, so a detour through int would show.
	EXPECT_EQ(AG_UINT(2), 4000000000u);
	EXPECT_FLOAT_EQ(AG_FLOAT(3), 1.5f);
	EXPECT_DOUBLE_EQ(AG_DOUBLE(4), 2.25);
	EXPECT_STREQ(AG_STRING(5), "bound");
	EXPECT_EQ(AG_PTR(6), &g_marker);
	// Does not fit in 32 bits; the test relies on a 64-bit long.
	EXPECT_EQ(AG_LONG(7), -5000000000L);
	EXPECT_EQ(AG_ULONG(8), 9000000000UL);
	EXPECT_EQ(AG_CONST_PTR(9), &g_constMarker);
	EXPECT_STREQ(AG_CONST_STRING(10), "const bound");
	// Posted, after the bound ones.
	EXPECT_EQ(AG_INT(11), 42);
	EXPECT_STREQ(AG_CONST_STRING(12), "posted");
	EXPECT_EQ(AG_SENDER(), nullptr);
	g_calls.push_back("every letter");
}

TEST_F(EventTest, EveryFormatLetterRoundTripsBoundThenPosted) {
	char bound[] = "bound";
	// Unlike printf, %d is a double here and %i the int; a C before p or s marks the const
	// variant.
	AG_SetEvent(obj, "check", EveryLetter, "%i %u %f %d %s %p %li %lu %Cp %Cs", -7, 4000000000u, 1.5, 2.25, bound,
		&g_marker, -5000000000L, 9000000000UL, &g_constMarker, "const bound");
	// Overwritten between binding and posting: a kept pointer would make the handler read "Xound".
	bound[0] = 'X'; // bound strings are copies
	// The comma separates letters as well as the spaces used for binding do.
	EXPECT_EQ(AG_PostEvent(nullptr, obj, "check", "%i,%Cs", 42, "posted"), 1);
	EXPECT_EQ(g_calls.size(), 1u);
}

// A declared event posts every kind of argument with the format its types
// describe, after the bound ones.
void EveryDeclaredType(AG_Event* event) {
	// The bound pointer takes index 1, so the ten declared types follow at 2 to 11, in the order
	// of kEveryType's parameters.
	EXPECT_EQ(AG_PTR(1), &g_marker) << "bound";
	EXPECT_EQ(AG_INT(2), -7);
	EXPECT_EQ(AG_UINT(3), 4000000000u);
	EXPECT_FLOAT_EQ(AG_FLOAT(4), 1.5f);
	EXPECT_DOUBLE_EQ(AG_DOUBLE(5), 2.25);
	EXPECT_EQ(AG_LONG(6), -5000000000L);
	EXPECT_EQ(AG_ULONG(7), 9000000000UL);
	EXPECT_STREQ(AG_STRING(8), "text");
	EXPECT_STREQ(AG_CONST_STRING(9), "const text");
	EXPECT_EQ(AG_PTR(10), &g_marker);
	EXPECT_EQ(AG_CONST_PTR(11), &g_constMarker);
	g_calls.push_back("declared");
}

constexpr ag_event_def<int, unsigned, float, double, long, unsigned long, char*, const char*, int*, const int*>
	kEveryType{"every-type"};

TEST_F(EventTest, ADeclaredEventPostsItsArgumentsWithTheFormatOfItsTypes) {
	// The extra parentheses keep the macro from splitting its argument at the template's commas.
	EXPECT_STREQ((agEventFormat::kFormat<int, const char*, void*>.data()), "%i %Cs %p");
	AG_SetEvent(obj, kEveryType, EveryDeclaredType, "%p", &g_marker);
	char text[] = "text";
	EXPECT_EQ(AG_PostEvent(nullptr, obj, kEveryType, -7, 4000000000u, 1.5f, 2.25, -5000000000L, 9000000000UL, text,
				  static_cast<const char*>("const text"), &g_marker, &g_constMarker),
		1);
	EXPECT_EQ(g_calls, std::vector<std::string>{"declared"});
	EXPECT_NE(AG_FindEventHandler(obj, kEveryType), nullptr);
	AG_UnsetEvent(obj, kEveryType);
	EXPECT_EQ(AG_PostEvent(nullptr, obj, kEveryType, 0, 0u, 0.0f, 0.0, 0L, 0UL, text,
				  static_cast<const char*>(""), &g_marker, &g_constMarker),
		0);
}

// Needs a string as argument 1 and ints after it, since reading another type is fatal. argc also
// counts slot 0: for "b 1 9" it is 4 and the loop reads indexes 2 and 3.
void Record(AG_Event* event) {
	std::string call = AG_STRING(1);
	for (int i = 2; i < event->argc; ++i) {
		call += " " + std::to_string(AG_INT(i));
	}
	g_calls.push_back(call);
}

TEST_F(EventTest, HandlersRunInOrderAndSetReplacesAdd) {
	struct row_t {
		const char* what;
		void (*install)(ag_object* obj);
		std::vector<std::string> expected;
	};
	const row_t rows[] = {
		{"set twice replaces",
			[](ag_object* o) {
				AG_SetEvent(o, "e", Record, "%s", "a");
				AG_SetEvent(o, "e", Record, "%s %i", "b", 1);
			},
			{"b 1 9"}},
		{"add twice keeps both in order",
			[](ag_object* o) {
				AG_AddEvent(o, "e", Record, "%s", "a");
				AG_AddEvent(o, "e", Record, "%s", "b");
			},
			{"a 9", "b 9"}},
		{"unset leaves nothing",
			[](ag_object* o) {
				AG_AddEvent(o, "e", Record, "%s", "a");
				AG_UnsetEvent(o, "e");
			},
			{}},
		{"other names are not called",
			[](ag_object* o) {
				AG_SetEvent(o, "other", Record, "%s", "x");
				AG_SetEvent(o, "e", Record, "%s", "a");
			},
			{"a 9"}},
	};
	for (const row_t& row : rows) {
		// A new target for each row, so handlers installed by one row cannot answer the next row's
		// post.
		ag_object* target = static_cast<ag_object*>(AG_ObjectNew(nullptr, "t", &agObjectClass));
		row.install(target);
		g_calls.clear();
		AG_PostEvent(nullptr, target, "e", "%i", 9);
		EXPECT_EQ(g_calls, row.expected) << row.what;
		AG_ObjectDestroy(target);
	}
}

// Unsets "e" while "e" is being delivered, which hits its own entry and the ones behind it, then
// adds a handler under the same name that must wait for the next post.
void UnsetSelf(AG_Event* event) {
	g_calls.push_back("unset self");
	AG_UnsetEvent(AG_SELF(), "e");
	AG_AddEvent(AG_SELF(), "e", Record, "%s", "added during delivery");
}

TEST_F(EventTest, NullEntriesAreSkippedAndHandlersAddedDuringDeliveryWait) {
	AG_AddEvent(obj, "e", UnsetSelf, nullptr);
	AG_AddEvent(obj, "e", Record, "%s", "after");
	AG_PostEvent(nullptr, obj, "e", nullptr);
	EXPECT_EQ(g_calls, std::vector<std::string>{"unset self"}) << "the unset entry after it is skipped";
	// Entries nulled by hand, as the engine's safe unset does.
	g_calls.clear();
	AG_PostEvent(nullptr, obj, "e", nullptr);
	EXPECT_EQ(g_calls, std::vector<std::string>{"added during delivery"});
	// The entries stay linked and only lose their function, so the post has to walk over them and
	// count none.
	for (ag_event* entry = obj->events; entry; entry = entry->next) {
		entry->fn = nullptr;
	}
	g_calls.clear();
	EXPECT_EQ(AG_PostEvent(nullptr, obj, "e", nullptr), 0);
	AG_UnsetEvent(obj, "e");
	EXPECT_EQ(obj->events, nullptr) << "null entries are freed outside a delivery, so set and unset never pile up";
}

void ReadsIntAsPointer(AG_Event* event) {
	(void)AG_PTR(1);
}
void ReadsPastTheEnd(AG_Event* event) {
	(void)AG_INT(3);
}

using EventDeathTest = EventTest;

TEST_F(EventDeathTest, BadLettersAndWrongReadsAreFatal) {
	// The threadsafe style runs the test binary again for the child process instead of continuing
	// from a bare fork.
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH(AG_SetEvent(obj, "e", Record, "%q", 1), "Bad event argument format \"%q\"");
	EXPECT_DEATH(AG_SetEvent(obj, "e", Record, "%i x", 1), "Bad event argument format");
	EXPECT_DEATH(AG_SetEvent(obj, "e", Record, "%l", 1L), "Bad event argument format");
	// Binding is legal and happens in the parent; only the post, where the handler reads the int
	// as a pointer, dies in the child.
	AG_SetEvent(obj, "ptr", ReadsIntAsPointer, "%i", 5);
	EXPECT_DEATH(AG_PostEvent(nullptr, obj, "ptr", nullptr), "argument 1 holds int, not pointer");
	AG_SetEvent(obj, "end", ReadsPastTheEnd, "%i", 5);
	// One bound and one posted argument fill indexes 1 and 2, so index 3 is the first one missing.
	EXPECT_DEATH(AG_PostEvent(nullptr, obj, "end", "%i", 6), "no argument 3");
}

}
