// Texture animations stepped tick by tick over command streams of the
// test's own making: frames, delays, counters and loops, the end with its
// trigger mod, stop and start, the tick whose timer lands on 0, streams the
// data got wrong, and the frame hand-over to the drawing side.
#include "game/level/zoxMorvanePolyAnim.h"

#include "framework/zoxDelegate.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "support/ConsolePrintRecorder.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

// A level whose logic has one variable "done" and mod 0 setting it to 1.
class levelWithMod {
public:
	// The animation holds no pointer to a level; the slot behind GetLevel() is the one link
	// between the two, so a level has to sit there before the first tick that can fire a mod.
	levelWithMod() {
		zoxMorvaneGame::GetLevel().Reset(new zoxMorvaneLevel());
		const uint8_t file[] = {'Q', 'M', 'L', 'D', 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0,
			0, 0,
			// variable "done" = 0, no triggers
			'd', 'o', 'n', 'e', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
			0, 0, 0, 0, 0, 0,
			// mod: op 0, variable 0, value 1, delay 0, no next
			0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
		zoxStr warning;
		EXPECT_TRUE(Triggers().Read(file, sizeof(file), "levels/anim/anim.trg", warning)) << warning.c_str();
	}
	// Empties the global slot again, so that the next case or test starts without this level and
	// its changed variable.
	~levelWithMod() { zoxMorvaneGame::GetLevel().Reset(); }
	zoxMorvaneTriggerMgr& Triggers() { return zoxMorvaneGame::GetLevel()->m_cTriggerMgr; }
	int32_t Done() { return Triggers().m_triggerVars[0].value; }
};

// Keeps a one-sequence table and an animation pointing into it. The table is declared first and so
// destroyed last, which keeps the pointer good for the animation's whole life. A copy of this
// object would still point at the original's table.
class animation {
public:
	explicit animation(std::initializer_list<uint16_t> words) {
		table.Init(1);
		for (uint16_t word : words) {
			table[0].Add(word);
		}
		anim.m_pAnimSequences = &table;
		// State 1 is running and 0 is stopped. The frame words in these streams stay below the 8
		// frames set here.
		anim.m_dwState = 1;
		anim.m_dwNumFrames = 8;
	}
	zoxStaticArray<zoxArray<uint16_t>> table;
	zoxMorvanePolyAnim anim;
};

// The frame shown after each tick, from tick 1.
std::vector<uint32_t> Frames(zoxMorvanePolyAnim& anim, int ticks) {
	// Position and timer live in the animation, so a second call carries on where the first one
	// stopped.
	std::vector<uint32_t> frames;
	for (int tick = 0; tick < ticks; ++tick) {
		anim.OnTick();
		frames.push_back(anim.m_dwFrame);
	}
	return frames;
}

// Each pair is a frame and the number of ticks it stands: {{5, 2}, {6, 1}} gives 5, 5, 6.
std::vector<uint32_t> Repeat(std::initializer_list<std::pair<uint32_t, int>> runs) {
	std::vector<uint32_t> frames;
	for (const auto& run : runs) {
		frames.insert(frames.end(), static_cast<size_t>(run.second), run.first);
	}
	return frames;
}

// The argument 100 becomes 6 ticks. Tick 1 shows frame 0 and leaves the timer at 6, ticks 2 to 7
// count it down to 0, and tick 8 takes it to -1 and steps. Adding the delay then gives 5, so frame
// 1 lasts for ticks 8 to 13, six in all.
TEST(zoxMorvanePolyAnim, AnEndlessLoopShowsFramesZeroAndOneInTurnForSixTicksEach) {
	// 0x8001 100, 0x8003 0 65535, 0, 1, 0x8004 0 5 (word 5 is the frame word 0).
	animation a({0x8001, 100, 0x8003, 0, 65535, 0, 1, 0x8004, 0, 5});
	// The first step sets the timer to 6 itself, so frame 0 stands one tick longer.
	EXPECT_EQ(Frames(a.anim, 31), Repeat({{0, 7}, {1, 6}, {0, 6}, {1, 6}, {0, 6}}));
	EXPECT_FLOAT_EQ(a.anim.m_fDelay, 6.0f);
	EXPECT_EQ(a.anim.m_counters[0], 65535) << "a counter of 0xFFFF is never decremented";
	// One pass takes 12 ticks, so 600 more make 50 passes. A counter that was decremented would by
	// then be clearly below 65535.
	Frames(a.anim, 600);
	EXPECT_EQ(a.anim.m_dwState, 1u) << "for ever";
	EXPECT_EQ(a.anim.m_counters[0], 65535);
}

// A count of 3 shows the frame three times with two jumps back, as the third 0x8004 brings the
// counter to 0 and falls through. With the delay, frame 5 stands for 7 + 6 + 6 = 19 ticks and
// frame 6 for ticks 20 to 25, so the end word is reached in tick 26.
TEST(zoxMorvanePolyAnim, ACountedLoopShowsFrameFiveThriceThenSixThenEndsAndFiresItsMod) {
	struct case_s {
		const char* name;
		std::initializer_list<uint16_t> words;
		std::vector<uint32_t> frames;
		int endTick;
	};
	const case_s cases[] = {
		// 0x8001 100, 0x8003 0 3, 5, 0x8004 0 5, 6, 0xFFFF (word 5 is the frame word 5).
		{"delay 100", {0x8001, 100, 0x8003, 0, 3, 5, 0x8004, 0, 5, 6, 0xFFFF},
			Repeat({{5, 7}, {5, 6}, {5, 6}, {6, 6}, {6, 1}}), 26},
		// Without 0x8001 every step happens in the first tick.
		{"no delay", {0x8003, 0, 3, 5, 0x8004, 0, 3, 6, 0xFFFF}, Repeat({{6, 3}}), 1},
	};
	for (const case_s& c : cases) {
		levelWithMod level;
		animation a(c.words);
		a.anim.m_iTriggerMod = 0;
		std::vector<uint32_t> frames;
		int endTick = 0;
		// Ticks count from 1, which leaves endTick 0 free to mean "not ended yet".
		for (int tick = 1; tick <= static_cast<int>(c.frames.size()); ++tick) {
			a.anim.OnTick();
			frames.push_back(a.anim.m_dwFrame);
			if (a.anim.m_dwState == 0 && endTick == 0) {
				endTick = tick;
				EXPECT_EQ(level.Done(), 1) << c.name << ": the mod fires with the end";
			} else if (endTick == 0) {
				EXPECT_EQ(level.Done(), 0) << c.name << " tick " << tick;
			}
		}
		EXPECT_EQ(frames, c.frames) << c.name;
		EXPECT_EQ(endTick, c.endTick) << c.name;
		EXPECT_EQ(a.anim.m_iPosition, -1) << c.name;
		// Both the variable and the state are put back, so a second firing would show as 1. The
		// position of -1 alone has to hold the animation at its end.
		level.Triggers().m_triggerVars[0].value = 0;
		a.anim.m_dwState = 1;
		Frames(a.anim, 20);
		EXPECT_EQ(level.Done(), 0) << c.name << ": an ended animation stays ended";
	}
}

TEST(zoxMorvanePolyAnim, AStopFreezesTheAnimationAndAStartResumesWhereItStood) {
	animation played({0x8001, 100, 0x8003, 0, 65535, 0, 1, 0x8004, 0, 5});
	animation stopped({0x8001, 100, 0x8003, 0, 65535, 0, 1, 0x8004, 0, 5});
	// Ten ticks end in the middle of frame 1, with the timer at 3. A stop that lost or restarted
	// the timer would shift every later frame change.
	Frames(played.anim, 10);
	Frames(stopped.anim, 10);
	stopped.anim.m_dwState = 0;
	const float timer = stopped.anim.m_fTimer;
	EXPECT_EQ(Frames(stopped.anim, 50), Repeat({{1, 50}})) << "frozen on its frame";
	EXPECT_EQ(stopped.anim.m_fTimer, timer);
	stopped.anim.m_dwState = 1;
	EXPECT_EQ(Frames(stopped.anim, 40), Frames(played.anim, 40)) << "resumed from the same position and timer";
}

// A tick takes 1 off the timer and steps only when the result is below 0: 1.0 becomes 0 and waits,
// while 0.5 becomes -0.5 and steps. A step reads all three words, hence position 3.
TEST(zoxMorvanePolyAnim, ATimerLandingExactlyOnZeroStepsNothingThatTick) {
	struct case_s {
		float timer;
		bool steps;
		float after;
	};
	const case_s cases[] = {{1.0f, false, 0.0f}, {2.0f, false, 1.0f}, {0.5f, true, 6.0f - 0.5f}, {0.0f, true, 5.0f}};
	for (const case_s& c : cases) {
		animation a({0x8001, 100, 3});
		a.anim.m_fTimer = c.timer;
		a.anim.OnTick();
		EXPECT_EQ(a.anim.m_dwFrame, c.steps ? 3u : 0u) << "timer " << c.timer;
		EXPECT_EQ(a.anim.m_iPosition, c.steps ? 3 : 0) << "timer " << c.timer;
		// 0x8001 sets the timer itself; the loop then ends as it is above 0.
		EXPECT_FLOAT_EQ(a.anim.m_fTimer, c.steps ? 6.0f : c.after) << "timer " << c.timer;
	}
}

// The cases are a missing argument, a counter outside 0 to 7, a jump to word 40 of 7, a 0x8004
// that jumps to itself, a loop of frames without delay, and frames with no end word. Without these
// checks a stream would be read past its end or hold the tick for ever.
TEST(zoxMorvanePolyAnim, AStreamTheDataGotWrongStopsTheAnimationWithAWarning) {
	struct case_s {
		std::initializer_list<uint16_t> words;
		const char* warning;
	};
	const case_s cases[] = {
		{{0x8001}, "zoxMorvanePolyAnim: texture animation sequence 0 runs past its last word; the animation stops\n"},
		{{0x8003, 8, 1, 0}, "zoxMorvanePolyAnim: texture animation sequence 0 names a counter of 8 or more; the animation stops\n"},
		{{0x8003, 0, 2, 0x8004, 0, 40, 1},
			"zoxMorvanePolyAnim: texture animation sequence 0 jumps past its last word; the animation stops\n"},
		{{0x8003, 0, 0xFFFF, 0x8004, 0, 3},
			"zoxMorvanePolyAnim: texture animation sequence 0 loops without a frame word; the animation stops\n"},
		// Delay 0 and an endless loop of frames: the timer never rises above 0.
		{{0x8003, 0, 0xFFFF, 2, 0x8004, 0, 3},
			"zoxMorvanePolyAnim: texture animation sequence 0 loops without a frame word; the animation stops\n"},
		{{4, 5}, "zoxMorvanePolyAnim: texture animation sequence 0 runs past its last word; the animation stops\n"},
	};
	ScopedFakePlatformApp app;
	for (const case_s& c : cases) {
		levelWithMod level;
		animation a(c.words);
		a.anim.m_iTriggerMod = 0;
		ConsolePrintRecorder printed;
		// Three ticks but one expected line: the first tick stops the animation, and the later
		// ones must not warn again.
		Frames(a.anim, 3);
		EXPECT_EQ(a.anim.m_dwState, 0u) << c.warning;
		EXPECT_EQ(a.anim.m_iPosition, -1) << c.warning;
		ASSERT_EQ(printed.lines().size(), 1u) << c.warning;
		EXPECT_EQ(printed.lines()[0].text, c.warning);
		EXPECT_EQ(level.Done(), 0) << "no mod for a broken stream: " << c.warning;
	}
}

// The timer is checked along with the frame, since such an animation must not even count down.
TEST(zoxMorvanePolyAnim, AnAnimationWithoutStreamsOrStoppedOrEndedNeverSteps) {
	animation unassigned({0x8001, 100, 3});
	unassigned.anim.m_pAnimSequences = nullptr;
	animation ended({0x8001, 100, 3});
	ended.anim.m_iPosition = -1;
	for (zoxMorvanePolyAnim* anim : {&unassigned.anim, &ended.anim}) {
		Frames(*anim, 5);
		EXPECT_EQ(anim->m_dwFrame, 0u);
		EXPECT_EQ(anim->m_fTimer, 0.0f);
	}
}

TEST(zoxMorvanePolyAnim, TheGameTickStepsEveryLivingAnimationAndADestroyedOneIsUnhooked) {
	animation a({0x8001, 100, 3});
	{
		// Destroyed before the delegate runs. If it stayed hooked, the call below would reach a
		// dead object.
		animation gone({0x8001, 100, 4});
	}
	zoxGameLocal::Delegate().Exec(zoxGameEvents::OnTick);
	EXPECT_EQ(a.anim.m_dwFrame, 3u);
}

// Asking is what takes the frame over, so the answer is true once per change. Frame 5 stands for
// ticks 1 to 7, and the calls below add up to 1 + 3 + 4 = 8 ticks, just enough to reach frame 6.
TEST(zoxMorvanePolyAnim, AFrameChangeIsTakenOverExactlyOnce) {
	animation a({0x8001, 100, 5, 6, 0xFFFF});
	EXPECT_FALSE(a.anim.NeedsUpdating()) << "frame 0 is what the vertices hold";
	a.anim.OnTick();
	EXPECT_EQ(a.anim.m_dwFrame, 5u);
	EXPECT_TRUE(a.anim.NeedsUpdating());
	EXPECT_FALSE(a.anim.NeedsUpdating());
	Frames(a.anim, 3);
	EXPECT_FALSE(a.anim.NeedsUpdating()) << "the same frame";
	Frames(a.anim, 4);
	EXPECT_EQ(a.anim.m_dwFrame, 6u);
	EXPECT_TRUE(a.anim.NeedsUpdating());
	EXPECT_FALSE(a.anim.NeedsUpdating());
}

// The arguments are the word to go on from, the start of the stream and its end. 0x8002 takes 50
// as its argument and sets the timer to 3, 0x8123 is passed over as a single word, and 7 at index
// 3 is the frame, so the answer points at index 4.
TEST(zoxMorvanePolyAnim, ProcessCommandsRunsToTheNextFrameWordAndAnswersNullAtTheEnd) {
	animation a({0x8002, 50, 0x8123, 7, 0xFFFF});
	const uint16_t* stream = a.table[0].begin();
	const uint16_t* end = a.table[0].end();
	const uint16_t* next = a.anim.ProcessCommands(stream, stream, end);
	EXPECT_EQ(next, stream + 4) << "other words with bit 15 set are skipped";
	EXPECT_EQ(a.anim.m_dwFrame, 7u);
	EXPECT_FLOAT_EQ(a.anim.m_fTimer, 3.0f);
	EXPECT_EQ(a.anim.ProcessCommands(next, stream, end), nullptr);
	EXPECT_EQ(a.anim.m_dwState, 0u);
	EXPECT_EQ(a.anim.m_iPosition, 0) << "the position is the tick's to set";
}

}
