#pragma once
// An engine that runs nothing: every service call is a no-op. Tests derive
// from it and override only what they watch (the thread question, the
// screenshot and report commands, the game thread's error).
#include "core/zoxArchive.h"
#include "core/zoxEngine.h"

#include <cstdlib>

class NullEngine : public zoxEngine {
public:
	void InitSubSystems() override {}
	void ShutdownSubSystems() override {}
	[[noreturn]] void RunGame() override { std::abort(); }
	void Shutdown() override {}
	void ScreenShot() override {}
	void DoBugReport(const zoxStr&) override {}
	void SetCursor(zoxRHITexture*, int32_t, int32_t) override {}
	void RestoreCursor() override {}
	// The clock's chunk stays in place, empty, as a save without an engine
	// has it: the chunks after it are found by their place.
	void Serialize(zoxArchive& archive) override {
		zoxArchive clock;
		clock.Init();
		archive.AddArchive(clock);
	}
	bool Deserialize(zoxArchive&) override { return false; }
	void ForceFrame() override {}
	bool InGameThread() override { return false; }
	zoxGameThread* GameThread() override { return nullptr; }
	[[noreturn]] void GameThreadError(const char*, ...) override { std::abort(); }
	double GetClockSpeed() override { return 0.0; }
	double GetTargetedTime() override { return 0.0; }
};
