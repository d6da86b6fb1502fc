// Feeds arbitrary bytes to the profile's readers: the first byte chooses the
// profile text (even) or a level's pickup and enemy files (odd, the rest
// split in half), as the user folder or a mod could hand them over.
#include "FuzzApp.h"
#include "framework/zoxArray.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxMorvaneLevelData.h"
#include "game/framework/zoxMorvaneProfileLocal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace ProfileFuzz {

namespace {

FuzzApp g_app;

class FuzzLevels final : public zoxMorvaneLevelData {
public:
	int32_t HighestSinglePlayerLevel() override { return -1; }
	const mapInfo_t* SinglePlayerLevel(int32_t) override { return nullptr; }
	bool IsCrystalPickup(int32_t type) override { return (type & 3) == 1; }
	bool IsGoldPickup(int32_t type) override { return (type & 3) == 2; }
	int32_t CountSecrets(const char*) override { return 0; }
	zoxStr MissionName(const mapInfo_t*) override { return zoxStr(); }
};

FuzzLevels g_levels;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0) {
		return 0;
	}
	zoxPlatform::cApp = &g_app;
	const size_t length = size - 1;
	// Exactly the input's bytes, so any read past them is caught.
	auto* bytes = static_cast<unsigned char*>(std::malloc(length ? length : 1));
	std::memcpy(bytes, data + 1, length);
	if ((data[0] & 1) == 0) {
		zoxDict profile;
		zoxStr error;
		const auto result = zoxMorvaneProfileLocal::ParseProfileText("profile.zdict", bytes, length, profile, &error);
		if (result == zoxMorvaneProfileLocal::PROFILE_READ) {
			// Whatever the damage, a profile read holds only names and numbers
			// the game can write back and add to.
			for (const zoxHashKey& entry : profile) {
				if (!zoxMorvaneProfileLocal::IsProfileKey(entry.Key().c_str()) ||
					!zoxMorvaneProfileLocal::IsProfileValue(entry.Value().c_str())) {
					__builtin_trap();
				}
			}
			zoxStr text;
			profile.ToString(text, "profile", nullptr, false);
		}
	} else {
		const size_t half = length / 2;
		zoxArray<int32_t> modified;
		const int32_t pickups = zoxMorvaneProfileLocal::CountCrystalPickups(bytes, half, g_levels, &modified);
		const int32_t enemies = zoxMorvaneProfileLocal::CountCrystalEnemies(bytes + half, length - half, g_levels);
		if (pickups < 0 || enemies < 0 || static_cast<int32_t>(modified.Length()) > pickups) {
			__builtin_trap();
		}
		// Gold is read by the same readers: as sound on any bytes.
		const int32_t gold = zoxMorvaneProfileLocal::CountGoldPickups(bytes, half, g_levels);
		const int32_t carried = zoxMorvaneProfileLocal::CountGoldEnemies(bytes + half, length - half, g_levels);
		if (gold < 0 || carried < 0) {
			__builtin_trap();
		}
	}
	std::free(bytes);
	return 0;
}

} // namespace ProfileFuzz
