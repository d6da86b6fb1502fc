#include "audio/zoxAudio.h"

#include "audio/zoxMusic.h"
#include "core/zoxCvar.h"
#include "core/zoxCvarManager.h"
#include "support/FakePlatformApp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(zoxAudio, SoundHeapIsTheFirstHeap) {
	std::vector<std::string> names;
	for (zoxTaggedMemBlock* heap = zoxTaggedMemory::FirstHeap(); heap; heap = (*heap)[heap->Id() + 1]) {
		names.emplace_back(heap->Name());
	}
	EXPECT_EQ(names, (std::vector<std::string>{"sound", "static", "auto", "file", "object"}));
	EXPECT_EQ(zoxAudio::hb_sound.Id(), 0);
}

TEST(zoxAudio, WithoutADeviceTheAudioPointerStaysNull) {
	zoxAudio::InitAPI();
	EXPECT_EQ(zox::cAudio, nullptr);
}

TEST(zoxAudio, MusicVolumeFollowsTheSettingWithinItsRange) {
	ScopedFakePlatformApp scope;
	ASSERT_EQ(zox::cCvars->Get("SND_MUSICVOLUME"), &snd_musicvolume);
	EXPECT_EQ(snd_musicvolume.GetFlags(), static_cast<uint32_t>(CVF_FLOAT | CVF_CONFIG));
	EXPECT_STREQ(snd_musicvolume.GetDefault(), "1.0");
	EXPECT_STREQ(snd_musicvolume.GetDescription(), "Music volume");

	struct {
		const char* text;
		float volume;
	} const cases[] = {{"0.5", 0.5f}, {"2", 1.0f}, {"-1", 0.0f}};
	ASSERT_NE(zox::cMusic, nullptr);
	for (const auto& c : cases) {
		zox::cCvars->Set("snd_musicvolume", c.text);
		// The game thread's per-frame rule: set the player's volume when it differs.
		for (int frame = 0; frame < 2; ++frame) {
			if (zox::cMusic->m_fVolume != snd_musicvolume.GetFloat()) {
				zox::cMusic->SetVolume(snd_musicvolume.GetFloat());
			}
		}
		EXPECT_EQ(zox::cMusic->m_fVolume, c.volume) << c.text;
	}
}

}
