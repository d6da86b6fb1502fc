/*
 * Checks the input base class from three sides: the answers it gives from key codes and initial
 * fields, the event queue between PostEvent and FetchEvent, and the settings query reached through
 * the installed platform imports. Each queue test builds its own input object, so no event carries
 * over from one test to the next. The threaded test posts from several threads while the test's
 * own thread is the single consumer. The hook test counts calls in a global log, which it clears
 * before installing its query.
 */
#include "platform/zoxPlatformInput.h"

#include "support/ScopedPlatformImports.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// The base answers modifier questions from the key code it is handed.
TEST(PlatformInputBase, ModifierTestsNameLeftAndRightKeys) {
	struct case_s {
		int32_t key;
		bool shift;
		bool ctrl;
		bool alt;
	};
	// The modifier codes form two runs of three in the order ctrl, shift, alt: 299 to 301 and 302
	// to 304, so 299 and 302 both answer ctrl. The rows for 97, 305 and 0 require that a code
	// outside the runs answers no to all three questions.
	const case_s cases[] = {
		{299, false, true, false},
		{300, true, false, false},
		{301, false, false, true},
		{302, false, true, false},
		{303, true, false, false},
		{304, false, false, true},
		{97, false, false, false},
		{305, false, false, false},
		{0, false, false, false},
	};
	zoxPlatformInput input;
	for (const case_s& c : cases) {
		EXPECT_EQ(input.IsShiftDown(c.key), c.shift) << "key " << c.key;
		EXPECT_EQ(input.IsCtrlDown(c.key), c.ctrl) << "key " << c.key;
		EXPECT_EQ(input.IsAltDown(c.key), c.alt) << "key " << c.key;
	}
}

TEST(PlatformInputBase, PublicFieldsStartAsTheServiceExpects) {
	zoxPlatformInput input;
	EXPECT_TRUE(input.m_bConstructed);
	EXPECT_FALSE(input.m_bJoystickReady);
	EXPECT_FALSE(input.m_bTrackUnfocusedMotion);
	EXPECT_TRUE(input.m_bStickMovesCursor);
	EXPECT_FALSE(input.NativeTextInput());
	EXPECT_FALSE(input.GamepadsRequired());
}

TEST(PlatformInputQueue, EventsComeOutInOrderWithEveryField) {
	zoxPlatformInput input;
	inputEvent_s out;
	EXPECT_FALSE(input.FetchEvent(out)) << "a new queue is empty";

	std::vector<inputEvent_s> sent;
	// The fields get different multiples of i, so a swapped or dropped field shows up: i = 10
	// gives type 1, data 10, -10, 30, 70 and slot 1. All 500 events are posted before the first
	// fetch, so the queue has to hold them at once.
	for (int32_t i = 0; i < 500; ++i) {
		inputEvent_s event;
		event.type = i % 9;
		event.data1 = i;
		event.data2 = -i;
		event.data3 = i * 3;
		event.data4 = i * 7;
		event.slot = i % 8 - 1;
		sent.push_back(event);
		input.PostEvent(event);
	}
	for (const inputEvent_s& expected : sent) {
		ASSERT_TRUE(input.FetchEvent(out)) << "event " << expected.data1 << " missing";
		EXPECT_EQ(out.type, expected.type);
		EXPECT_EQ(out.data1, expected.data1);
		EXPECT_EQ(out.data2, expected.data2);
		EXPECT_EQ(out.data3, expected.data3);
		EXPECT_EQ(out.data4, expected.data4);
		EXPECT_EQ(out.slot, expected.slot);
	}
	EXPECT_FALSE(input.FetchEvent(out)) << "more events than were posted";
}

TEST(PlatformInputQueue, DefaultEventIsFromNoController) {
	const inputEvent_s event;
	EXPECT_EQ(event.slot, -1);
	// The OR is 0 only if all four fields are 0, so one check covers them.
	EXPECT_EQ(event.data1 | event.data2 | event.data3 | event.data4, 0);
}

// Producers on several threads, the consumer draining meanwhile: every event
// arrives once, each producer's in the order it posted them.
TEST(PlatformInputQueue, ManyProducersOneConsumerLoseNothing) {
	constexpr int32_t kProducers = 4;
	constexpr int32_t kPerProducer = 20000;
	zoxPlatformInput input;
	// Counts the producers still posting. Each lowers it after its last PostEvent, so zero means
	// that every event has been posted.
	std::atomic<int32_t> running{kProducers};
	std::vector<std::thread> producers;
	for (int32_t p = 0; p < kProducers; ++p) {
		producers.emplace_back([&input, &running, p] {
			for (int32_t i = 0; i < kPerProducer; ++i) {
				inputEvent_s event;
				event.type = inputEvent_s::KEY_DOWN;
				event.data1 = p;
				event.data2 = i;
				input.PostEvent(event);
			}
			running.fetch_sub(1);
		});
	}
	// Holds the number expected next from each producer. After event 6 of producer 2 its entry is
	// 7; an 8 arriving then turns ordered false for good.
	std::vector<int32_t> next(kProducers, 0);
	int32_t received = 0;
	bool ordered = true;
	inputEvent_s out;
	while (running.load() > 0) {
		while (input.FetchEvent(out)) {
			ordered = ordered && out.data2 == next[out.data1];
			next[out.data1] = out.data2 + 1;
			++received;
		}
	}
	for (std::thread& producer : producers) {
		producer.join();
	}
	// The last producer may post and lower the count just after the inner loop found the queue
	// empty, so events can remain here. The joined producers add nothing more, so one drain gets
	// the rest.
	while (input.FetchEvent(out)) {
		ordered = ordered && out.data2 == next[out.data1];
		next[out.data1] = out.data2 + 1;
		++received;
	}
	EXPECT_TRUE(ordered) << "a producer's events were reordered";
	EXPECT_EQ(received, kProducers * kPerProducer);
}

// Hooks the services above install; the test installs its own and removes them.
struct hookLog_s {
	int32_t settingsAsked = 0;
};
hookLog_s g_hookLog;

// Writes three fields and leaves the others as they were handed in, which shows whether
// ReadSettings filled in the defaults before it asked the query.
void FillSettings(zoxPlatformInput::settings_s& settings) {
	++g_hookLog.settingsAsked;
	settings.yInvert = 0;
	settings.leftDeadZone = 0.5f;
	settings.noJoystick = true;
}

TEST(PlatformInputHooks, SettingsComeFromTheInstalledQueryElseTheDefaults) {
	ScopedPlatformImports imports;
	imports.imports.input.settings = nullptr;
	imports.Install();
	const zoxPlatformInput::settings_s defaults = zoxPlatformInput::ReadSettings();
	EXPECT_EQ(defaults.xAxis, 2);
	EXPECT_EQ(defaults.xInvert, 0);
	EXPECT_EQ(defaults.yAxis, 1);
	EXPECT_EQ(defaults.yInvert, 1);
	EXPECT_EQ(defaults.strafeAxis, 0);
	EXPECT_EQ(defaults.strafeInvert, 0);
	EXPECT_EQ(defaults.lookAxis, 3);
	EXPECT_EQ(defaults.lookInvert, 0);
	EXPECT_FLOAT_EQ(defaults.leftDeadZone, 0.24f);
	EXPECT_FLOAT_EQ(defaults.rightDeadZone, 0.265f);
	EXPECT_FALSE(defaults.noJoystick);

	// Starts the count at zero, so the 1 expected below means one query per ReadSettings call.
	g_hookLog = {};
	imports.imports.input.settings = &FillSettings;
	imports.Install();
	const zoxPlatformInput::settings_s settings = zoxPlatformInput::ReadSettings();
	EXPECT_EQ(g_hookLog.settingsAsked, 1);
	EXPECT_EQ(settings.yInvert, 0);
	EXPECT_FLOAT_EQ(settings.leftDeadZone, 0.5f);
	EXPECT_TRUE(settings.noJoystick);
	EXPECT_EQ(settings.lookAxis, 3) << "fields the query leaves alone keep their defaults";
}

}
