/*
 * Checks the numbers of definition files against allowed ranges before they reach the game, and
 * finds misspelled keys. One table maps each file to its number ranges, a second adds the keys
 * that hold no number. A zoxCheckedBlock getter fetches a key's text, has Accepts look up the
 * range and test the text, and then either lets the block parse it or warns and falls back.
 * UnknownKey uses the second table to name the nearest known key. A key or file without a range
 * passes unchecked, so a new number key needs a row here to be guarded.
 */
#include "game/framework/zoxDefinitionRanges.h"

#include "framework/zoxArray.h"
#include "platform/zoxPlatformApp.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Lengths are world units (a level lies within 40000 of the middle on each
// axis), speeds world units or degrees per tick, times ticks or the files'
// own units, angles degrees; amounts are ammunition, damage and heat.
constexpr double RANGE_FARTHEST = 200000.0;
constexpr double RANGE_FASTEST = 100000.0;
constexpr double RANGE_LONGEST = 86400.0 * 100.0;
constexpr double RANGE_MOST = 1000000.0;
constexpr double RANGE_TURN = 360.0;
// Multipliers of the bike's handling.
constexpr double RANGE_FACTOR = 1000.0;
// Ids and slots index the game's own small tables.
constexpr double RANGE_LARGEST_ID = 65535.0;
constexpr double RANGE_LAST_SLOT = 15.0;
// Seconds of one animation.
constexpr double RANGE_LONGEST_SEQUENCE = 86400.0;
// Quaternions are made unit length after reading: their squares must not overflow.
constexpr double RANGE_QUATERNION = 1000000.0;

// Both bounds of a row are allowed values. A key ending in * stands for every key that begins with
// the part before it, and the first matching row of a table wins.
const definitionRange_s kPrimaryAmmoRanges[] = {
	{"max", 0.0, RANGE_MOST},
	{"perPod", 0.0, RANGE_MOST},
};

// The lower bound of -1 for charge_sfx and selectSlot lets that value through, where the other
// rows start at 0.
const definitionRange_s kPrimaryWeaponRanges[] = {
	{"fireDelay_level*", 0.0, RANGE_LONGEST},
	{"ammoCount_level*", 0.0, RANGE_MOST},
	{"damage_level*", 0.0, RANGE_MOST},
	{"lookSpeed_level*", 0.0, RANGE_FASTEST},
	{"fireType_level*", 0.0, 3.0},
	{"chargeFreq_level*", 0.0, RANGE_LONGEST},
	{"chargeRate_level*", 0.0, RANGE_MOST},
	{"charge_sfx", -1.0, RANGE_LARGEST_ID},
	{"minAIDistance", 0.0, RANGE_FARTHEST},
	{"accuracyAngle", 0.0, RANGE_TURN},
	{"collisionType", 0.0, 3.0},
	{"weaponID", 0.0, RANGE_LARGEST_ID},
	{"overheatAmount", 0.0, RANGE_MOST},
	{"cooldownSpeed", 0.0, RANGE_MOST},
	{"MPAmmoConsumptionFactor", 0.0, RANGE_FACTOR},
	{"collisionRadius", 0.0, RANGE_FARTHEST},
	{"selectSlot", -1.0, RANGE_LAST_SLOT},
};

const definitionRange_s kSecondaryWeaponRanges[] = {
	{"weaponClass", 0.0, 255.0},
	{"fireType", 0.0, 3.0},
	{"size", 0.0, RANGE_FARTHEST},
	{"fireDelay", 0.0, RANGE_LONGEST},
	{"viewCone", 0.0, RANGE_TURN},
	{"shield", 0.0, RANGE_MOST},
	{"damage", 0.0, RANGE_MOST},
	{"collideRadius", 0.0, RANGE_FARTHEST},
	{"lookSpeed", 0.0, RANGE_FASTEST},
	{"maxAmmo", 0.0, RANGE_MOST},
	{"ammoConsumption", 0.0, RANGE_MOST},
	{"initialAmmo", 0.0, RANGE_MOST},
	{"weaponID", 0.0, RANGE_LARGEST_ID},
	{"selectSlot", -1.0, RANGE_LAST_SLOT},
};

const definitionRange_s kEnemyGunRanges[] = {
	{"maxSpeed.turn", 0.0, RANGE_FASTEST},
	{"acceleration.turn", 0.0, RANGE_FASTEST},
	{"deacceleration.turn", 0.0, RANGE_FASTEST},
	{"reloadTime", 0.0, RANGE_LONGEST},
	{"burstMasterTime", 0.0, RANGE_LONGEST},
	// Below 0 has its own mending (single shots) where it is read.
	{"burstMasterCount", -2147483648.0, 10000.0},
	{"burstAngle", 0.0, RANGE_TURN},
	{"xRotMin", -RANGE_TURN, RANGE_TURN},
	{"xRotMax", -RANGE_TURN, RANGE_TURN},
	{"yRotMin", -RANGE_TURN, RANGE_TURN},
	{"yRotMax", -RANGE_TURN, RANGE_TURN},
	{"baseAngleOffset", -RANGE_TURN, RANGE_TURN},
	{"turretAngleOffset", -RANGE_TURN, RANGE_TURN},
	{"range", 0.0, RANGE_FARTHEST},
	// An index of a weapon's three power levels.
	{"powerLevel", 0.0, 2.0},
};

// Each value may hold several numbers, and the bounds apply to every one of them separately.
const definitionRange_s kFirePositionRanges[] = {
	{"pos_*", -RANGE_FARTHEST, RANGE_FARTHEST},
	{"dir_*", -RANGE_FARTHEST, RANGE_FARTHEST},
};

const definitionRange_s kBikeModRanges[] = {
	{"maxSpeed.move", 0.0, RANGE_FACTOR},
	{"acceleration.move", 0.0, RANGE_FACTOR},
	{"deacceleration.move", 0.0, RANGE_FACTOR},
	{"maxSpeed.turbo", 0.0, RANGE_FACTOR},
	{"acceleration.turbo", 0.0, RANGE_FACTOR},
	{"deacceleration.turbo", 0.0, RANGE_FACTOR},
	{"maxSpeed.turn", 0.0, RANGE_FACTOR},
	{"acceleration.turn", 0.0, RANGE_FACTOR},
	{"deacceleration.turn", 0.0, RANGE_FACTOR},
	{"maxSpeed.roll", 0.0, RANGE_FACTOR},
	{"acceleration.roll", 0.0, RANGE_FACTOR},
	{"deacceleration.roll", 0.0, RANGE_FACTOR},
	{"maxSpeed.bank", 0.0, RANGE_FACTOR},
	{"acceleration.bank", 0.0, RANGE_FACTOR},
	{"deacceleration.bank", 0.0, RANGE_FACTOR},
	{"startShield", 0.0, RANGE_FACTOR},
	{"startHull", 0.0, RANGE_FACTOR},
	{"autoLevel", 0.0, RANGE_FACTOR},
};

// The lower bound has to admit -1, the default that the skin reader uses.
const definitionRange_s kPlayerSkinRanges[] = {
	{"statID", -1.0, RANGE_LARGEST_ID},
};

// Checked in seconds as written, before the reader converts them to game time.
const definitionRange_s kAnimSeqRanges[] = {
	{"startTime_*", 0.0, RANGE_LONGEST_SEQUENCE},
	{"endTime_*", 0.0, RANGE_LONGEST_SEQUENCE},
};

// At the bound each squared component is 1e12 and the sum of four is 4e12, far below the largest
// float.
const definitionRange_s kSplashRanges[] = {
	{"fixedPosition", -RANGE_FARTHEST, RANGE_FARTHEST},
	{"fixedRotation", -RANGE_QUATERNION, RANGE_QUATERNION},
};

// File names are compared exactly, so they must be spelled as the readers pass them to
// zoxCheckedBlock. The announcer voices have no number keys and therefore no entry here.
const definitionFileRanges_s kNamedFileRanges[] = {
	{"defs/primaryAmmoInfo.txt", kPrimaryAmmoRanges},
	{"defs/primaryWeaponInfo.txt", kPrimaryWeaponRanges},
	{"defs/secondaryWeaponInfo.txt", kSecondaryWeaponRanges},
	{"defs/enemyGuns.txt", kEnemyGunRanges},
	{"defs/firePos.txt", kFirePositionRanges},
	{"defs/bikeMods.txt", kBikeModRanges},
	{"defs/playerSkins.txt", kPlayerSkinRanges},
	{"defs/animSeq.txt", kAnimSeqRanges},
	{"defs/splashInfo.txt", kSplashRanges},
};

// The keys of each named-block file that hold no number (names, flags,
// texts); with its number keys above, every key its reader takes.
const char* const kPrimaryWeaponTextKeys[] = {"particle_1_level*", "particle_2_level*", "bDefault", "bLaserBehavior",
	"bikeCompPrefix", "cheatWeapon1", "cheatWeapon2", "superNashramColor", "ammoDefinition", "displayName"};
const char* const kSecondaryWeaponTextKeys[] = {"bCanBeShot", "bCanBeTargeted", "bNoIncoming", "particle_1",
	"particle_2", "bDefault", "bTargetingHud", "bikeCompPrefix", "cheatWeapon1", "cheatWeapon2", "displayName"};
const char* const kEnemyGunTextKeys[] = {"primaryWeaponDef", "secondaryWeaponDef", "bPreciseRotation", "bAutoAim"};
const char* const kPlayerSkinTextKeys[] = {"bikeMod", "bikeModInWater", "model", "altModel", "voicePrefix",
	"deathExplosionParticle", "prettyName", "story", "picture"};
const char* const kSplashTextKeys[] = {"demoFile", "bJumpToCredits", "nextSplashDemo"};
const char* const kBikeComputerTextKeys[] = {"prefix", "display", "bEnglish", "bFrench", "bGerman", "previewEn",
	"previewFr", "previewDe"};

// The spans only refer to the static arrays above and own nothing.
struct definitionFileKeys_s {
	const char* file;
	std::span<const definitionRange_s> ranges;
	std::span<const char* const> texts;
};

// Sharing the range arrays with the table above means that a new number key is known here at once.
// A new text key must be added to its list by hand, or UnknownKey reports it as not read.
const definitionFileKeys_s kNamedFileKeys[] = {
	{"defs/primaryAmmoInfo.txt", kPrimaryAmmoRanges, {}},
	{"defs/primaryWeaponInfo.txt", kPrimaryWeaponRanges, kPrimaryWeaponTextKeys},
	{"defs/secondaryWeaponInfo.txt", kSecondaryWeaponRanges, kSecondaryWeaponTextKeys},
	{"defs/enemyGuns.txt", kEnemyGunRanges, kEnemyGunTextKeys},
	{"defs/firePos.txt", kFirePositionRanges, {}},
	{"defs/bikeMods.txt", kBikeModRanges, {}},
	{"defs/playerSkins.txt", kPlayerSkinRanges, kPlayerSkinTextKeys},
	{"defs/animSeq.txt", kAnimSeqRanges, {}},
	{"defs/splashInfo.txt", kSplashRanges, kSplashTextKeys},
	{"defs/bikeComputerVoices.txt", {}, kBikeComputerTextKeys},
};

// Edits (a letter put in, left out or changed) from a to b, case counting.
size_t EditDistance(const char* a, const char* b) {
	const size_t m = std::strlen(a);
	const size_t n = std::strlen(b);
	std::vector<size_t> row(n + 1);
	for (size_t j = 0; j <= n; ++j) {
		// Turning an empty text into the first j letters of b takes j insertions.
		row[j] = j;
	}
	for (size_t i = 1; i <= m; ++i) {
		// One row serves for the whole table: before the inner loop it holds the distances for i -
		// 1 letters of a, and it is overwritten from left to right. diagonal keeps the old value
		// to the left, which the row has already lost.
		size_t diagonal = row[0];
		row[0] = i;
		for (size_t j = 1; j <= n; ++j) {
			const size_t above = row[j];
			// The three choices are leaving out a letter of a, putting in a letter of b, and
			// keeping or changing a letter. From "damge" to "damage" the cheapest way is one
			// insertion, so the distance is 1.
			row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
			diagonal = above;
		}
	}
	return row[n];
}

// A key pattern as the key it is nearest to: "fireDelay_level*" for
// "fireDelay_levl2" is "fireDelay_level2" (the key's own trailing digits, else 1).
std::string AsKey(const char* pattern, const char* key) {
	std::string text = pattern;
	if (text.empty() || text.back() != '*') {
		return text;
	}
	text.pop_back();
	const char* digits = key + std::strlen(key);
	// Stops at the start of the key, so a key made of digits alone is handled too. For the pattern
	// "pos_*" and the key "psition_12" the result is "pos_12".
	while (digits > key && digits[-1] >= '0' && digits[-1] <= '9') {
		--digits;
	}
	return text + (*digits != 0 ? digits : "1");
}

// Null means that the key is absent, which the getters treat differently from text that is
// refused. The pointer belongs to the block's entry and is good only while that entry is
// unchanged.
const char* DefinitionText(const zoxDict& block, const char* key) {
	const zoxHashKey* entry = block.Find(key);
	return entry != nullptr ? entry->m_value.c_str() : nullptr;
}

// Only a * at the very end is special, and whatever follows the prefix is accepted, even nothing:
// "pos_*" matches "pos_1" and "pos_". Case counts.
bool RangeKeyMatches(const char* pattern, const char* key) {
	const size_t length = std::strlen(pattern);
	if (length > 0 && pattern[length - 1] == '*') {
		return std::strncmp(pattern, key, length - 1) == 0;
	}
	return std::strcmp(pattern, key) == 0;
}

}

std::span<const definitionFileRanges_s> zoxDefinitions::NamedFileRanges() {
	return kNamedFileRanges;
}

// Null means that there is no range to apply, which Accepts takes as permission. The search ends
// at the first entry for the file, so a file's rows must all be in one entry.
const definitionRange_s* zoxDefinitions::FindRange(const char* file, const char* key) {
	if (file == nullptr || key == nullptr) {
		return nullptr;
	}
	for (const definitionFileRanges_s& entry : kNamedFileRanges) {
		if (std::strcmp(entry.file, file) != 0) {
			continue;
		}
		for (const definitionRange_s& range : entry.ranges) {
			if (RangeKeyMatches(range.key, key)) {
				return &range;
			}
		}
		return nullptr;
	}
	return nullptr;
}

// An empty result means nothing to report: the key is known, an argument is null, or the file has
// no entry in kNamedFileKeys.
zoxStr zoxDefinitions::UnknownKey(const char* file, const char* key) {
	if (file == nullptr || key == nullptr) {
		return zoxStr();
	}
	for (const definitionFileKeys_s& entry : kNamedFileKeys) {
		if (std::strcmp(entry.file, file) != 0) {
			continue;
		}
		std::string nearest;
		size_t nearestEdits = SIZE_MAX;
		const auto consider = [&](const char* pattern) {
			if (RangeKeyMatches(pattern, key)) {
				// Zero edits marks a match for good. A pattern that does not match always differs
				// from the key by at least one edit, so no other candidate reaches zero or
				// replaces it.
				nearestEdits = 0;
				return;
			}
			const std::string candidate = AsKey(pattern, key);
			const size_t edits = EditDistance(key, candidate.c_str());
			// On a tie the earlier candidate stays, so number keys come before text keys.
			if (edits < nearestEdits) {
				nearestEdits = edits;
				nearest = candidate;
			}
		};
		for (const definitionRange_s& range : entry.ranges) {
			consider(range.key);
		}
		for (const char* text : entry.texts) {
			consider(text);
		}
		if (nearestEdits == 0) {
			return zoxStr();
		}
		return zoxStr::Format("%s is not a key of %s, so it is not read; the nearest known key is %s", key, file,
			nearest.c_str());
	}
	return zoxStr();
}

bool zoxDefinitions::IsWithin(const definitionRange_s& range, const char* text) {
	if (text == nullptr) {
		return false;
	}
	// Reads numbers one after another until the rest is not a number, and a single one out of
	// range refuses the whole text. With bounds of 200000 either way, "0 10 500000" fails at its
	// third number, while "5 abc" passes on the 5.
	uint32_t numbers = 0;
	const char* cursor = text;
	for (;;) {
		char* end = nullptr;
		const double value = std::strtod(cursor, &end);
		if (end == cursor) {
			break;
		}
		// The finite test is needed because strtod also reads "nan", and a NaN would pass both
		// comparisons.
		if (!std::isfinite(value) || value < range.lowest || value > range.highest) {
			return false;
		}
		++numbers;
		cursor = end;
	}
	// Text without any number is refused, so the caller's default is used instead of whatever a
	// conversion would make of it.
	return numbers > 0;
}

// fallback serves only the warning text; putting the default into the result is left to the
// caller. text must not be null, which the getters check first.
bool zoxCheckedBlock::Accepts(const char* key, const char* text, const char* fallback) const {
	const definitionRange_s* range = zoxDefinitions::FindRange(m_szFile, key);
	if (range == nullptr || zoxDefinitions::IsWithin(*range, text)) {
		return true;
	}
	zoxPlatform::Warn("%s: %s: %s %s is not within %g to %g; the default %s is used\n", m_szFile, m_name.c_str(), key,
		text, range->lowest, range->highest, fallback);
	return false;
}

bool zoxCheckedBlock::GetFloat(const char* key, float& out, float fallback) const {
	const char* text = DefinitionText(m_block, key);
	char shown[32];
	std::snprintf(shown, sizeof(shown), "%g", static_cast<double>(fallback));
	// An absent key skips the check and its warning and goes straight to the block with the
	// fallback.
	if (text != nullptr && !Accepts(key, text, shown)) {
		out = fallback;
		return false;
	}
	return m_block.GetFloat(key, out, fallback);
}

bool zoxCheckedBlock::GetInt(const char* key, int& out, int fallback) const {
	const char* text = DefinitionText(m_block, key);
	if (text != nullptr && !Accepts(key, text, zoxStr::Format("%d", fallback))) {
		out = fallback;
		return false;
	}
	return m_block.GetInt(key, out, fallback);
}

bool zoxCheckedBlock::GetInt(const char* key, unsigned int& out, unsigned int fallback) const {
	const char* text = DefinitionText(m_block, key);
	if (text != nullptr && !Accepts(key, text, zoxStr::Format("%u", fallback))) {
		out = fallback;
		return false;
	}
	return m_block.GetInt(key, out, fallback);
}

// The check compares as double and knows nothing of the narrow result type, so a key read through
// this overload wants a range within -128 to 127, as -1 to 15 is.
bool zoxCheckedBlock::GetInt(const char* key, signed char& out, int fallback) const {
	const char* text = DefinitionText(m_block, key);
	if (text != nullptr && !Accepts(key, text, zoxStr::Format("%d", fallback))) {
		out = static_cast<signed char>(fallback);
		return false;
	}
	return m_block.GetInt(key, out, fallback);
}

// There is no fallback: a refused text leaves out untouched, so the caller has to give it a usable
// value beforehand. The same holds for GetQuaternion.
bool zoxCheckedBlock::GetVector(const char* key, zoxVec3& out) const {
	const char* text = DefinitionText(m_block, key);
	if (text != nullptr && !Accepts(key, text, "(unchanged)")) {
		return false;
	}
	return m_block.GetVector(key, out);
}

bool zoxCheckedBlock::GetQuaternion(const char* key, zoxQuat& out) const {
	const char* text = DefinitionText(m_block, key);
	if (text != nullptr && !Accepts(key, text, "(unchanged)")) {
		return false;
	}
	return m_block.GetQuaternion(key, out);
}

// Appends base_1, base_2 and so on to out, without emptying it, and stops at the first missing
// number, so keys after a gap are not read. The result is true once one key exists, even if its
// text was refused.
bool zoxCheckedBlock::GetFloatList(const char* base, zoxArray<float>& out) const {
	bool found = false;
	for (int32_t number = 1;; ++number) {
		char key[96];
		std::snprintf(key, sizeof(key), "%s_%i", base, number);
		const char* text = DefinitionText(m_block, key);
		if (text == nullptr) {
			break;
		}
		// A refused number is added as 0 so that the later ones keep their places: start times of
		// 0.5, -3 and 2 give 0.5, 0 and 2.
		out.Add(Accepts(key, text, "0") ? static_cast<float>(std::atof(text)) : 0.0f);
		found = true;
	}
	return found;
}

bool zoxCheckedBlock::GetVec3List(const char* base, zoxArray<zoxVec3>& out) const {
	bool found = false;
	for (int32_t number = 1;; ++number) {
		char key[96];
		std::snprintf(key, sizeof(key), "%s_%i", base, number);
		const char* text = DefinitionText(m_block, key);
		if (text == nullptr) {
			break;
		}
		// Starting from zero covers a refused text as well as a short one: "1 2" gives (1, 2, 0).
		zoxVec3 vector(0.0f, 0.0f, 0.0f);
		if (Accepts(key, text, "0 0 0")) {
			std::sscanf(text, "%f %f %f", &vector.x, &vector.y, &vector.z);
		}
		out.Add(vector);
		found = true;
	}
	return found;
}
