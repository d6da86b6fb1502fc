#pragma once
// A sound device that plays nothing but keeps 64 voices the way the real one
// hands them out (first free voice, a fresh unique id per start, never 0)
// and records every start, stop, volume, pitch and position, so a test can
// check what the game asked of it. EndVoice lets a test finish a sample.
#include "support/NullAudioDevice.h"

#include "framework/zoxStr.h"
#include "math/zoxVec3.h"

#include <string>
#include <vector>

class RecordingAudioDevice : public NullAudioDevice {
public:
	static constexpr int VOICES = 64;

	struct play_s {
		std::string path;
		zoxVec3 origin;
		float volume;
		float rollOff;
		float maxDistance;
		float refDistance;
		unsigned flags;
		int handle;
	};
	struct voice_s {
		bool busy = false;
		unsigned id = 0;
		float volume = 0.0f;
		float pitch = 1.0f;
		zoxVec3 position;
		int volumeChanges = 0;
	};

	RecordingAudioDevice() : m_pPrevious(zox::cAudio) { zox::cAudio = this; }
	~RecordingAudioDevice() override { zox::cAudio = m_pPrevious; }
	RecordingAudioDevice(const RecordingAudioDevice&) = delete;
	RecordingAudioDevice& operator=(const RecordingAudioDevice&) = delete;

	int Play(const zoxStr& path, const zoxVec3& origin, float volume, float rollOff, float maxDistance,
		float refDistance, unsigned flags) override {
		int handle = -1;
		for (int i = 0; i < VOICES && !full; ++i) {
			if (!voices[i].busy) {
				handle = i;
				break;
			}
		}
		plays.push_back({path.c_str(), origin, volume, rollOff, maxDistance, refDistance, flags, handle});
		if (handle >= 0) {
			voices[handle] = voice_s{true, ++m_lastId, volume, 1.0f, origin, 0};
		}
		return handle;
	}
	void Stop(int handle) override {
		if (Valid(handle)) {
			voices[handle].busy = false;
			stops.push_back(handle);
		}
	}
	bool Playing(int handle) override { return Valid(handle) && voices[handle].busy; }
	void SetVolume(int handle, float volume) override {
		if (Valid(handle)) {
			voices[handle].volume = volume;
			voices[handle].volumeChanges += 1;
		}
	}
	float GetVolume(int handle) override { return Valid(handle) ? voices[handle].volume : 0.0f; }
	void SetPitch(int handle, float pitch) override {
		if (Valid(handle)) {
			voices[handle].pitch = pitch;
		}
	}
	void SetPosition(int handle, const zoxVec3& origin) override {
		if (Valid(handle)) {
			voices[handle].position = origin;
		}
	}
	unsigned GetIDForHandle(int handle) override { return Valid(handle) ? voices[handle].id : 0; }
	int NumSources() override { return VOICES; }

	// The sample ran out on its own.
	void EndVoice(int handle) {
		if (Valid(handle)) {
			voices[handle].busy = false;
		}
	}
	int BusyVoices() const {
		int count = 0;
		for (const voice_s& voice : voices) {
			count += voice.busy ? 1 : 0;
		}
		return count;
	}

	std::vector<play_s> plays;
	std::vector<int> stops;
	voice_s voices[VOICES];
	bool full = false;  // every Play fails, as on a device without voices

private:
	static bool Valid(int handle) { return handle >= 0 && handle < VOICES; }
	zoxAudio* m_pPrevious;
	unsigned m_lastId = 0;
};
