#include "framework/zoxDelegate.h"

#include "support/FakeFoundation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr zoxEvent<> kTick{"OnTick"};
constexpr zoxEvent<> kDraw{"OnDraw"};
constexpr zoxEvent<> kNothing{"OnNothing"};
constexpr zoxEvent<void*> kSave{"OnSave"};
constexpr zoxEvent<int> kCount{"OnCount"};
constexpr zoxEvent<uint64_t, zoxStr> kUser{"OnUser"};

// Appends its letter to a shared log whenever one of its callbacks runs.
struct Listener {
	char id = '?';
	std::string* log = nullptr;
	void OnTick() { *log += id; }
	void OnInt(int& value) {
		*log += id;
		value = value * 10 + (id - 'A' + 1);
	}
	void OnBool(bool& value) {
		*log += id;
		value = !value;
	}
	void OnUser(uint64_t& user, zoxStr& name) {
		*log += id;
		name += zoxStr::Format("%llu", static_cast<unsigned long long>(user));
		++user;
	}
	void OnPointer(void* pointer) { *log += static_cast<const char*>(pointer); }
};

// Every test runs with a fake application that answers "Continue", so that an
// assertion is recorded instead of ending the run, and checks none was raised.
class DelegateTest : public ::testing::Test {
protected:
	void SetUp() override {
		fake.nextAnswer = 1;
		for (int i = 0; i < 5; ++i) {
			listeners[i].id = static_cast<char>('A' + i);
			listeners[i].log = &log;
		}
	}
	void TearDown() override {
		for (const auto& box : fake.boxes) {
			ADD_FAILURE() << "unexpected assertion: " << box.message;
		}
	}
	Listener& L(char id) { return listeners[id - 'A']; }
	std::string Run(const zoxEvent<>& event = kTick) {
		log.clear();
		registry.Exec(event);
		return log;
	}

	ScopedFakeFoundation fake;
	std::string log;
	Listener listeners[5];
	zoxDelegate registry;
};

struct delegateOrderCase_s {
	const char* name;
	// "+X" registers listener X for "OnTick", "-X" unregisters it.
	std::vector<const char*> operations;
	std::string expected;
};

const delegateOrderCase_s kOrderCases[] = {
	{"registration order", {"+A", "+B", "+C"}, "ABC"},
	{"first unregistered", {"+A", "+B", "+C", "-A"}, "BC"},
	{"first unregistered, then one more", {"+A", "+B", "+C", "-A", "+D"}, "BCD"},
	{"last unregistered", {"+A", "+B", "+C", "-C"}, "AB"},
	{"last unregistered, then one more", {"+A", "+B", "+C", "-C", "+D"}, "ABD"},
	{"middle unregistered, then one more", {"+A", "+B", "+C", "-B", "+D"}, "ACD"},
	{"last of two unregistered, then one more", {"+A", "+B", "-B", "+C"}, "AC"},
	{"first of two unregistered, then one more", {"+A", "+B", "-A", "+C"}, "BC"},
	{"second of three unregistered after the first", {"+A", "+B", "+C", "-A", "-B", "+D"}, "CD"},
	{"only callback unregistered, then another", {"+A", "-A", "+B"}, "B"},
	{"everything unregistered", {"+A", "+B", "-B", "-A"}, ""},
	{"an object registered twice needs two calls", {"+A", "+B", "+A", "-A"}, "BA"},
	{"second call removes the other registration", {"+A", "+B", "+A", "-A", "-A"}, "B"},
	{"unknown object changes nothing", {"+A", "+B", "-C"}, "AB"},
	{"unregistering twice removes nothing more", {"+A", "+B", "-B", "-B", "+C"}, "AC"},
	{"first removed repeatedly keeps the last known", {"+A", "+B", "+C", "-A", "-B", "+D", "-C", "+E"}, "DE"},
	{"each object's oldest goes first", {"+A", "+B", "+A", "+B", "-B", "-A"}, "AB"},
	{"an object's later registration outlives its earlier", {"+A", "+B", "+A", "-A", "+A", "-A"}, "BA"},
	{"an object registered again after all its callbacks went", {"+A", "+B", "-A", "+A", "+C", "-B"}, "AC"},
	{"an object's oldest that is also the last", {"+B", "+A", "-B", "+C", "+A", "-A", "+D"}, "CAD"},
	{"everything unregistered, then the same objects again", {"+A", "+B", "+A", "-A", "-B", "-A", "+B", "+A"}, "BA"},
};

TEST_F(DelegateTest, CallbacksRunInRegistrationOrderAfterUnregistering) {
	for (const delegateOrderCase_s& c : kOrderCases) {
		SCOPED_TRACE(c.name);
		zoxDelegate local;
		for (const char* op : c.operations) {
			Listener& listener = L(op[1]);
			if (op[0] == '+') {
				local.Register(kTick, &listener, &Listener::OnTick);
			} else {
				local.UnregisterDelegate(kTick, &listener);
			}
		}
		log.clear();
		local.Exec(kTick);
		EXPECT_EQ(log, c.expected);
	}
}

// Many objects on two events, registered and unregistered in a scrambled
// order, against a plain list of who is registered where: every chain must
// run exactly the callbacks the list holds, in its order, whatever the
// registry keeps to find an object's callbacks.
TEST_F(DelegateTest, ManyObjectsOnTwoEventsMatchAPlainList) {
	struct Numbered {
		int number = 0;
		std::vector<int>* ran = nullptr;
		void OnTick() { ran->push_back(number); }
	};
	constexpr int OBJECT_COUNT = 300;
	std::vector<int> ran;
	std::vector<Numbered> objects(OBJECT_COUNT);
	for (int i = 0; i < OBJECT_COUNT; ++i) {
		objects[static_cast<size_t>(i)] = Numbered{i, &ran};
	}
	zoxDelegate local;
	std::vector<int> expected[2];
	const zoxEvent<>* events[2] = {&kTick, &kDraw};
	uint32_t state = 12345;
	const auto next = [&state](uint32_t below) {
		state = state * 1103515245u + 12345u;
		return (state >> 16) % below;
	};
	for (int step = 0; step < 6000; ++step) {
		const int which = static_cast<int>(next(2));
		const int number = static_cast<int>(next(OBJECT_COUNT));
		std::vector<int>& list = expected[which];
		// Registering wins while the lists are short, so that they grow first.
		if (next(3) != 0 || list.size() < 50) {
			local.Register(*events[which], &objects[static_cast<size_t>(number)], &Numbered::OnTick);
			list.push_back(number);
		} else {
			local.UnregisterDelegate(*events[which], &objects[static_cast<size_t>(number)]);
			for (auto at = list.begin(); at != list.end(); ++at) {
				if (*at == number) {
					list.erase(at);
					break;
				}
			}
		}
		if (step % 500 == 499) {
			for (int e = 0; e < 2; ++e) {
				ran.clear();
				local.Exec(*events[e]);
				ASSERT_EQ(ran, expected[e]) << "event " << e << " after step " << step;
			}
		}
	}
	// Every remaining callback taken off, one call each.
	for (int e = 0; e < 2; ++e) {
		for (int number : std::vector<int>(expected[e])) {
			local.UnregisterDelegate(*events[e], &objects[static_cast<size_t>(number)]);
		}
		ran.clear();
		local.Exec(*events[e]);
		EXPECT_TRUE(ran.empty()) << "event " << e;
	}
}

TEST_F(DelegateTest, EventsAreSeparateByName) {
	registry.Register(kTick, &L('A'), &Listener::OnTick);
	registry.Register(kDraw, &L('B'), &Listener::OnTick);
	registry.Register(kTick, &L('C'), &Listener::OnTick);
	EXPECT_EQ(Run(kTick), "AC");
	EXPECT_EQ(Run(kDraw), "B");
	EXPECT_EQ(Run(kNothing), "") << "an event nobody registered ran something";
	registry.UnregisterDelegate(kNothing, &L('A'));
	registry.UnregisterDelegate(kDraw, &L('A'));
	EXPECT_EQ(Run(kTick), "AC") << "unregistering from another event removed a callback";
}

TEST_F(DelegateTest, ArgumentsTravelByReferenceThroughTheChain) {
	registry.Register(kCount, &L('B'), &Listener::OnInt);
	registry.Register(kCount, &L('D'), &Listener::OnInt);
	log.clear();
	int number = 0;
	registry.Exec(kCount, number);
	EXPECT_EQ(log, "BD");
	EXPECT_EQ(number, 24) << "later callbacks and the caller see the changes, in order";

	registry.Register(kUser, &L('E'), &Listener::OnUser);
	log.clear();
	uint64_t user = 41;
	zoxStr name("id");
	registry.Exec(kUser, user, name);
	EXPECT_EQ(log, "E");
	EXPECT_EQ(user, 42u);
	EXPECT_STREQ(name.c_str(), "id41");
	EXPECT_EQ(fake.printed, "") << "registrations through the event's constant never warn";
}

// Registrations made at run time (scripts, data) name the event; one whose
// types are not the event's is never called, and the first of each event
// warns, whichever came first, the registration or the event's constant.
TEST_F(DelegateTest, RunTimeRegistrationsWithOtherTypesWarnOnceAndAreNeverCalled) {
	const std::string warning = "Warning: zoxDelegate: a callback of \"OnCount\" takes other argument types than the "
								"event; it is never called\n";
	struct {
		const char* name;
		bool constantFirst;
	} const cases[] = {{"the event's constant first", true}, {"the registrations first", false}};
	for (const auto& c : cases) {
		SCOPED_TRACE(c.name);
		zoxDelegate local;
		fake.printed.clear();
		if (c.constantFirst) {
			local.Register(kCount, &L('B'), &Listener::OnInt);
		}
		local.RegisterByName("OnCount", &L('D'), &Listener::OnInt);
		local.RegisterByName("OnCount", &L('A'), &Listener::OnTick);
		local.RegisterByName("OnCount", &L('C'), &Listener::OnBool);
		if (!c.constantFirst) {
			local.Register(kCount, &L('B'), &Listener::OnInt);
		}
		log.clear();
		int number = 0;
		local.Exec(kCount, number);
		local.Exec(kCount, number);
		EXPECT_EQ(log, c.constantFirst ? "BDBD" : "DBDB") << "only the callbacks of the event's types run";
		EXPECT_EQ(fake.printed, warning);
	}

	// Matching types at run time are quiet.
	zoxDelegate quiet;
	fake.printed.clear();
	quiet.RegisterByName("OnCount", &L('A'), &Listener::OnInt);
	quiet.Register(kCount, &L('B'), &Listener::OnInt);
	EXPECT_EQ(fake.printed, "");
}

TEST_F(DelegateTest, PointerArgumentsReachTheirCallbacks) {
	registry.Register(kSave, &L('A'), &Listener::OnPointer);
	char text[] = "saved";
	void* pointer = text;
	log.clear();
	registry.Exec(kSave, pointer);
	registry.Exec(kSave, static_cast<void*>(text));
	EXPECT_EQ(log, "savedsaved");
}

// A listener that, when called, unregisters callbacks of the event (itself or
// others) and may delete the objects behind them, as a dying game object does.
struct Unhooker {
	zoxDelegate* registry = nullptr;
	std::string* log = nullptr;
	char id = '?';
	std::vector<const void*> removeOnCall;
	std::vector<std::unique_ptr<Listener>>* owned = nullptr;
	void OnTick() {
		*log += id;
		for (const void* object : removeOnCall) {
			registry->UnregisterDelegate(kTick, object);
		}
		if (owned) {
			owned->clear();  // the objects whose callbacks were removed die now
		}
		removeOnCall.clear();
	}
};

struct unhookCase_s {
	const char* name;
	// Letters A-D registered in this order; X is the unhooker, registered at
	// position given by the letter it replaces.
	const char* chain;
	// What the unhooker removes when called: 'X' itself, or letters.
	const char* removes;
	std::string firstRun;
	std::string secondRun;
};

const unhookCase_s kUnhookCases[] = {
	{"first removes itself", "XBC", "X", "XBC", "BC"},
	{"middle removes itself", "AXC", "X", "AXC", "AC"},
	{"last removes itself", "ABX", "X", "ABX", "AB"},
	{"only callback removes itself", "X", "X", "X", ""},
	{"first removes the next one", "XBC", "B", "XC", "XC"},
	{"middle removes itself and the next one", "AXCD", "XC", "AXD", "AD"},
	{"middle removes itself and the rest", "AXCD", "XCD", "AX", "A"},
	{"first removes itself and the next one", "XBC", "XB", "XC", "C"},
	{"middle removes the first", "AXC", "A", "AXC", "XC"},
};

TEST_F(DelegateTest, CallbacksMayUnregisterDuringExec) {
	for (const unhookCase_s& c : kUnhookCases) {
		SCOPED_TRACE(c.name);
		auto local = std::make_unique<zoxDelegate>();
		std::vector<std::unique_ptr<Listener>> owned;
		Unhooker unhooker;
		unhooker.registry = local.get();
		unhooker.log = &log;
		unhooker.id = 'X';
		for (const char* letter = c.chain; *letter; ++letter) {
			if (*letter == 'X') {
				local->Register(kTick, &unhooker, &Unhooker::OnTick);
				continue;
			}
			owned.push_back(std::make_unique<Listener>());
			owned.back()->id = *letter;
			owned.back()->log = &log;
			local->Register(kTick, owned.back().get(), &Listener::OnTick);
		}
		std::vector<std::unique_ptr<Listener>> doomed;
		for (const char* letter = c.removes; *letter; ++letter) {
			if (*letter == 'X') {
				unhooker.removeOnCall.push_back(&unhooker);
				continue;
			}
			for (auto& listener : owned) {
				if (listener && listener->id == *letter) {
					unhooker.removeOnCall.push_back(listener.get());
					doomed.push_back(std::move(listener));
				}
			}
		}
		unhooker.owned = &doomed;

		log.clear();
		local->Exec(kTick);
		EXPECT_EQ(log, c.firstRun) << "during the run that unregistered";
		log.clear();
		local->Exec(kTick);
		EXPECT_EQ(log, c.secondRun) << "the run after";
	}
}

// A callback that destroys the registry it was raised on, as an actor does
// when it dies during its own event.
struct RegistryOwner {
	std::unique_ptr<zoxDelegate> registry;
	std::string* log = nullptr;
	void OnTick() {
		*log += 'R';
		registry.reset();
	}
};

TEST_F(DelegateTest, ACallbackMayDestroyItsRegistryDuringExec) {
	RegistryOwner owner;
	owner.registry = std::make_unique<zoxDelegate>();
	owner.log = &log;
	zoxDelegate* raw = owner.registry.get();
	raw->Register(kTick, &owner, &RegistryOwner::OnTick);
	raw->Register(kTick, &L('B'), &Listener::OnTick);
	log.clear();
	raw->Exec(kTick);
	EXPECT_EQ(owner.registry, nullptr);
	EXPECT_EQ(log, "RB") << "the rest of the chain that was running";
}

TEST_F(DelegateTest, TheRegistryOwnsItsEventNames) {
	// Names handed in at run time come from buffers that die right after the call.
	auto name = std::make_unique<std::string>("OnTick");
	registry.RegisterByName(name->c_str(), &L('A'), &Listener::OnTick);
	name = std::make_unique<std::string>("OnTick");
	registry.RegisterByName(name->c_str(), &L('B'), &Listener::OnTick);
	name = std::make_unique<std::string>("OnTick");
	registry.UnregisterDelegate(name->c_str(), &L('A'));  // B becomes first
	name.reset();
	EXPECT_EQ(Run(kTick), "B");

	char buffer[16];
	std::strcpy(buffer, "OnTick");
	registry.RegisterByName(buffer, &L('C'), &Listener::OnTick);
	std::strcpy(buffer, "Garbage");
	EXPECT_EQ(Run(kTick), "BC") << "a later key lookup went through a caller's buffer";
	EXPECT_EQ(Run(zoxEvent<>{"Garbage"}), "");
}

TEST_F(DelegateTest, SelfRegisteringDelegateLivesAsLongAsItsObject) {
	registry.Register(kTick, &L('A'), &Listener::OnTick);
	{
		zoxSelfRegisteringDelegate<Listener> hook(&registry, kTick, &L('B'), &Listener::OnTick);
		EXPECT_EQ(Run(kTick), "AB");
	}
	EXPECT_EQ(Run(kTick), "A") << "destruction did not unregister";
	{
		zoxSelfRegisteringDelegate<Listener> first(&registry, kDraw, &L('C'), &Listener::OnTick);
		zoxSelfRegisteringDelegate<Listener> second(&registry, kDraw, &L('D'), &Listener::OnTick);
		EXPECT_EQ(Run(kDraw), "CD");
	}
	EXPECT_EQ(Run(kDraw), "");
}

TEST_F(DelegateTest, ALongChainIsDestroyedWithoutDeepRecursion) {
	constexpr int kCallbacks = 200000;
	auto local = std::make_unique<zoxDelegate>();
	for (int i = 0; i < kCallbacks; ++i) {
		local->Register(kTick, &L('A'), &Listener::OnTick);
	}
	log.clear();
	local->Exec(kTick);
	EXPECT_EQ(log.size(), static_cast<size_t>(kCallbacks));
	// One nested destructor per callback would overflow the stack here.
	local.reset();
}

}
