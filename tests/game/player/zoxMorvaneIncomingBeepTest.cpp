// The incoming-missile warning against a recording sound player: on which
// ticks it beeps for the missiles reported, what it plays, and how a tick
// without a report or the game's "OnStopSounds" start it over.
#include "game/player/zoxMorvaneIncomingBeepLocal.h"

#include "core/zoxCvar.h"
#include "framework/zoxDelegate.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneSFX.h"
#include "game/framework/zoxMorvaneSoundRefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Keeps what the beep asks to be played, in order. Only the overload taking a sound number
// records; the one taking a name returns 0 and leaves no trace, so a beep played by name would
// look like silence.
class RecordingSFX final : public zoxMorvaneSFX {
public:
	struct play_s {
		int type;
		float volume;
		zoxGameObject* object;
		zoxVec3 origin;
		unsigned flags;
		float pitch;
	};

	zoxVec3 GetRelativePosition(zoxVec3 position, bool) override { return position; }
	int GetTypeIDForSfxFile(const char*) override { return -1; }
	int PlaySound(const zoxStr&, float, zoxGameObject*, const zoxVec3&, unsigned, float) override { return 0; }
	int PlaySound(int type, float volume, zoxGameObject* object, const zoxVec3& origin, unsigned flags,
		float pitch) override {
		plays.push_back({type, volume, object, origin, flags, pitch});
		return 1;
	}
	bool Playing(unsigned) override { return false; }
	void SetPitch(unsigned, float) override {}
	void StopSound(zoxGameObject*) override {}
	void StopSound(zoxGameObject*, unsigned) override {}
	void StopSound(unsigned) override {}
	void StopLoopingSounds(zoxGameObject*) override {}
	bool IsLoopingShader(const zoxStr&) override { return false; }
	bool IsLoopingShader(int) override { return false; }
	void KillAllSounds() override {}
	soundShaderBlock_s* Load(const zoxStr&) override { return nullptr; }

	std::vector<play_s> plays;
};

// What each tick reports: the distances of the missiles, none for a tick
// without; -1 raises "OnStopSounds" before the tick's reports.
struct beepCase_s {
	const char* label;
	const char* delay;
	std::vector<std::vector<float>> ticks;
	// Ticks are counted from 1 here, so beep 1 belongs to the reports in ticks[0].
	std::vector<int> beeps;
};

std::vector<std::vector<float>> Repeat(std::vector<float> reports, int ticks) {
	return std::vector<std::vector<float>>(static_cast<size_t>(ticks), reports);
}

// Counts ticks from 1 like the expected beeps, so tick must lie between 1 and the list's length.
// The tick's reports are replaced, not added to, and the list is a copy, which lets calls nest.
std::vector<std::vector<float>> With(std::vector<std::vector<float>> ticks, size_t tick, std::vector<float> reports) {
	ticks[tick - 1] = reports;
	return ticks;
}

// While reports go on unbroken, beeps after the first fall on the first whole tick at or past a
// multiple of the interval: for 3.59 the multiples 3.59, 7.18 and 10.77 give ticks 4, 8 and 11.
// The missile at 900 alone would need 18.6 ticks, so a second beep within 12 shows that the nearer
// one counts. At 100 units the interval is 0.69, below one tick.
const beepCase_s beepCases[] = {
	// (512 / 128) ^ 1.5 = 8 ticks between beeps.
	{"512 units", "1.5", Repeat({512.0f}, 26), {1, 8, 16, 24}},
	{"1280 units with a delay of 1", "1", Repeat({1280.0f}, 32), {1, 10, 20, 30}},
	{"closer than 128 every tick", "1.5", Repeat({100.0f}, 4), {1, 2, 3, 4}},
	// (300 / 128) ^ 1.5 = 3.59: the countdown carries the fraction.
	{"the nearer of two missiles", "1.5", Repeat({900.0f, 300.0f}, 12), {1, 4, 8, 11}},
	{"a tick without a report starts over", "1.5", With(Repeat({512.0f}, 6), 4, {}), {1, 5}},
	{"stopped sounds start over", "1.5", With(Repeat({512.0f}, 6), 3, {-1.0f, 512.0f}), {1, 3}},
	{"stopped sounds stay silent without a report", "1.5", With(With(Repeat({512.0f}, 3), 2, {-1.0f}), 3, {}), {1}},
};

class IncomingBeep : public ::testing::TestWithParam<beepCase_s> {
protected:
	// The settings are globals that outlive the test, and each case gets its own fixture, so they
	// go back to their defaults after every case.
	~IncomingBeep() override {
		g_incomingBeepDelay.Set("1.5");
		g_incomingBeepVolume.Set("0.5");
	}
	RecordingSFX sfx;
};

TEST_P(IncomingBeep, BeepsOnTheFirstReportedTickThenAsTheNearestDistanceSays) {
	const beepCase_s& c = GetParam();
	g_incomingBeepDelay.Set(c.delay);
	zoxMorvaneIncomingBeepLocal beep(&sfx);
	std::vector<int> beeps;
	for (size_t tick = 1; tick <= c.ticks.size(); ++tick) {
		for (float distance : c.ticks[tick - 1]) {
			// The table's marker, not a distance, so it must not reach DetermineBestDistance as
			// one.
			if (distance < 0.0f) {
				beep.OnStopSounds();
			} else {
				beep.DetermineBestDistance(distance);
			}
		}
		const size_t before = sfx.plays.size();
		beep.OnTick();
		if (sfx.plays.size() > before) {
			beeps.push_back(static_cast<int>(tick));
		}
		// A distance left over would make the next tick look reported, and a tick without a report
		// could not start the warning over.
		EXPECT_EQ(beep.BestDistance(), zoxMorvaneIncomingBeepLocal::NO_DISTANCE) << "forgotten after every tick";
	}
	EXPECT_EQ(beeps, c.beeps);
}

// Test names may hold only letters, digits and underscores, so "512 units" becomes "512units".
// Labels must still differ once the rest is dropped, because the names have to be unique.
INSTANTIATE_TEST_SUITE_P(Reports, IncomingBeep, ::testing::ValuesIn(beepCases), [](const auto& info) {
	std::string name;
	for (const char* p = info.param.label; *p != '\0'; ++p) {
		if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9')) {
			name += *p;
		}
	}
	return name;
});

TEST(IncomingBeepSound, TheBeepIsSoundThirtyFourAtTheListenerAtTheSettingsVolume) {
	RecordingSFX sfx;
	g_incomingBeepVolume.Set("0.25");
	zoxMorvaneIncomingBeepLocal beep(&sfx);
	beep.DetermineBestDistance(700.0f);
	beep.OnTick();
	ASSERT_EQ(sfx.plays.size(), 1u);
	const RecordingSFX::play_s& play = sfx.plays[0];
	EXPECT_EQ(play.type, zoxMorvaneSoundRefs::SOUND_INCOMING_BEEP);
	// The 700 units reported do not lower the volume: distance decides when to beep, not how
	// loudly. 0.25 is exact in binary, so plain equality holds.
	EXPECT_EQ(play.volume, 0.25f);
	EXPECT_EQ(play.object, nullptr);
	EXPECT_EQ(play.origin, zoxVec3(0, 0, 0));
	EXPECT_EQ(play.flags, 8u);
	EXPECT_EQ(play.pitch, -1.0f);
	g_incomingBeepVolume.Set("0.5");
}

TEST(IncomingBeepSound, TheGameReachesTheServiceAndItsEventsRunIt) {
	RecordingSFX sfx;
	zoxMorvaneIncomingBeepLocal beep(&sfx);
	beep.Subscribe();
	beep.DetermineBestDistance(512.0f);
	zoxGameLocal::Delegate().Exec(zoxGameEvents::OnTick);
	EXPECT_EQ(sfx.plays.size(), 1u) << "on the game's tick event";
	beep.DetermineBestDistance(512.0f);
	zoxGameLocal::Delegate().Exec(zoxGameEvents::OnStopSounds);
	EXPECT_FALSE(beep.Tracking());
	EXPECT_EQ(beep.Countdown(), 0.0f);
	// The accessor returns the game's own object, not the local one above.
	EXPECT_EQ(zoxMorvaneGame::IncomingBeep(), static_cast<zoxMorvaneIncomingBeep*>(&g_cIncomingBeep));
}

struct beepSettingCase_s {
	zoxCvar* setting;
	const char* name;
	const char* defaultValue;
	float lowest;
	float highest;
};

TEST(IncomingBeepSound, TheSettingsAreSavedFloatsWithTheirRanges) {
	// The delay is the exponent on distance over 128, so at 512 units its range runs from 4 ticks
	// between beeps (4 ^ 1) to 256 (4 ^ 4).
	const beepSettingCase_s cases[] = {
		{&g_incomingBeepVolume, "g_incomingBeepVolume", "0.5", 0.0f, 1.0f},
		{&g_incomingBeepDelay, "g_incomingBeepDelay", "1.5", 1.0f, 4.0f},
	};
	for (const beepSettingCase_s& c : cases) {
		SCOPED_TRACE(c.name);
		EXPECT_STREQ(c.setting->GetName(), c.name);
		EXPECT_EQ(c.setting->GetFlags() & (CVF_FLOAT | CVF_CONFIG), static_cast<uint32_t>(CVF_FLOAT | CVF_CONFIG));
		EXPECT_STREQ(c.setting->GetDefault(), c.defaultValue);
		EXPECT_NE(std::string(c.setting->GetDescription()).find("incoming beep"), std::string::npos);
		EXPECT_TRUE(c.setting->Clamps());
		EXPECT_EQ(c.setting->GetMin(), c.lowest);
		EXPECT_EQ(c.setting->GetMax(), c.highest);
	}
}

}
