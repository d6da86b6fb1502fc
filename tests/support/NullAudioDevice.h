#pragma once
// A sound device that plays nothing, for tests that only need zox::cAudio to
// be a device (the engine's start-up and shutdown order); derived fakes
// override what they watch.
#include "audio/zoxAudio.h"

class NullAudioDevice : public zoxAudio {
public:
	zoxAudioWave* AllocateAudioWave() override { return nullptr; }
	void Init() override {}
	void Shutdown() override {}
	void Update() override {}
	void UpdateSource(int, float, const zoxVec3&) override {}
	int Play(const zoxStr&, const zoxVec3&, float, float, float, float, unsigned) override { return -1; }
	int Play(zoxAudioWave*, const zoxVec3&, float, float, float, float, unsigned) override { return -1; }
	void Stop(int) override {}
	bool Playing(int) override { return false; }
	bool Looping(int) override { return false; }
	int NumSources() override { return 0; }
	void SetVolume(int, float) override {}
	float GetVolume(int) override { return 0.0f; }
	void SetPitch(int, float) override {}
	void SetPosition(int, const zoxVec3&) override {}
	unsigned GetIDForHandle(int) override { return 0; }
	void UpdateLowPassFilter() override {}
	void SetGlobalEffect(const reverbEffectInfo_t*) override {}
	void SetEffect(const reverbEffectInfo_t*, int) override {}
};
