// Feeds arbitrary bytes to the level logic's reader as a level's trg file
// could hand them over, then runs what was read: every mod applied, a few
// updates, the dump, and a save that must restore. Nothing may read past
// the bytes, follow a reference out of its array or loop for ever.
#include "core/zoxArchive.h"
#include "framework/zoxFileHandle.h"
#include "game/level/zoxMorvaneTriggerMgr.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace TRGFuzz {

namespace {

class discard_c final : public zoxFileHandle {
public:
	int64_t Tell() override { return 0; }
	bool Seek(int64_t) override { return false; }
	bool SeekFromEnd(int64_t) override { return false; }
	bool Read(void*, int64_t) override { return false; }
	bool Write(const void*, int64_t) override { return true; }
	bool IsValid() const override { return true; }
};

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	zoxMorvaneTriggerMgr manager;
	zoxStr warning;
	const bool read = manager.Read(data, size, "levels/fuzz/fuzz.trg", warning);
	// A refused file always says why.
	if (!read && warning.IsEmpty()) {
		std::abort();
	}
	// Queued mods count their delays down: a read one's is a time (one already
	// past, below zero, is due at once). Checked before any mod is applied,
	// since applying one moves others' delays on.
	for (uint32_t m = 0; read && m < manager.m_triggerMods.Length(); ++m) {
		if (!std::isfinite(manager.m_triggerMods[m].delay)) {
			std::abort();
		}
	}
	for (uint32_t m = 0; m < manager.m_triggerMods.Length(); ++m) {
		manager.ApplyTriggerMod(manager.Mod(m));
	}
	for (int tick = 0; tick < 3; ++tick) {
		manager.CheckDecreaseTemperature();
		manager.ProcessActiveConditions();
	}
	discard_c file;
	manager.WriteTriggerInfo(file);
	zoxArchive archive;
	archive.Init();
	archive <<= manager;
	archive.m_nCurrentBlock = -1;
	zoxMorvaneTriggerMgr restored;
	zoxStr error;
	if (!restored.Restore(archive, 0x010401, error)) {
		std::abort();
	}
	int total = 0;
	int found = 0;
	restored.HowManySecrets(total, found);
	if (found > total) {
		std::abort();
	}
	return 0;
}

} // namespace TRGFuzz
