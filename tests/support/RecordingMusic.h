#pragma once
// A music player that plays nothing and keeps what it was asked: the names
// played (and whether the last one loops) and the stops; playing says what
// Playing answers.
#include "audio/zoxMusic.h"

#include <cstdint>
#include <string>
#include <vector>

class RecordingMusic final : public zoxMusic {
public:
	void Init() override {}
	void Shutdown() override {}
	int Play(const zoxStr& name, bool loop) override {
		played.push_back(name.c_str());
		looped = loop;
		return 1;
	}
	int Play(void*, int, bool) override { return 0; }
	void FadeOut(int) override {}
	bool FadingOut() override { return false; }
	void Stop() override { ++stops; }
	void Pause() override {}
	void Resume() override {}
	bool Playing() override { return playing; }
	void SetVolume(float) override {}
	bool Paused() override { return false; }
	float GetCurrentVolume() override { return 0.0f; }
	void FadingTick(float) override {}

	std::vector<std::string> played;
	bool looped = false;
	int32_t stops = 0;
	bool playing = false;
};
