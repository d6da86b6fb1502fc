/*
 * Fills four tables of named definitions from text files at game start and answers lookups by name
 * afterwards. Each OnGameStart hands ReadNamedBlocks a lambda that turns one block into one table
 * entry, with numbers range-checked where the lambda goes through zoxCheckedBlock. The lookups
 * then search the global tables and give null for a null or unknown name. The handling models must
 * be read before a skin is first looked up, because that lookup stores pointers to them in the
 * skin and does not search again.
 */
#include "game/framework/zoxBikeDefinitions.h"

#include "framework/zoxDelegate.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxDefinitionRanges.h"
#include "game/framework/zoxDefinitionTable.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"

#include <cstring>

// The stock bike's values; three are one unit in the last place below the
// round figures (13.3125, 26.625, 3.10625) and must stay so.
const bikeMod_t::factor_s bikeMod_t::factors[FACTORS] = {
	{"maxSpeed.move", 13.312499f},
	{"acceleration.move", 0.065f},
	{"deacceleration.move", 0.0611f},
	{"maxSpeed.turbo", 26.624998f},
	{"acceleration.turbo", 0.13f},
	{"deacceleration.turbo", 0.1151f},
	{"maxSpeed.turn", 3.1062498f},
	{"acceleration.turn", 0.065f},
	{"deacceleration.turn", 0.0611f},
	{"maxSpeed.roll", 2.21875f},
	{"acceleration.roll", 0.25f},
	{"deacceleration.roll", 0.2f},
	{"maxSpeed.bank", 35.5f},
	{"acceleration.bank", 0.03f},
	{"deacceleration.bank", 0.03f},
	{"startShield", 128.0f},
	{"startHull", 128.0f},
	{"autoLevel", 1.0f},
};

// ---------------------------------------------------------------------------
// Bike handling

zoxBikeModDefinition::zoxBikeModDefinition() = default;

void zoxBikeModDefinition::OnGameStart() {
	zoxDefinitions::ReadNamedBlocks("defs/bikeMods.txt", [&](const zoxStr& name, const zoxDict& block) {
		const zoxCheckedBlock checked("defs/bikeMods.txt", name, block);
		bikeMod_t& mod = m_mods.FindAdd(name.c_str());
		mod.name = name;
		for (int32_t i = 0; i < bikeMod_t::FACTORS; ++i) {
			// A missing or refused factor becomes 1, so a block need only name the factors in
			// which it differs from the stock bike. A maxSpeed.move of 2 is then stored as 2 *
			// 13.312499 = 26.624998 by the loop below.
			checked.GetFloat(bikeMod_t::factors[i].key, mod.value[i], 1.0f);
		}
		// The last factor is kept as written.
		for (int32_t i = 0; i < bikeMod_t::FACTORS - 1; ++i) {
			mod.value[i] *= bikeMod_t::factors[i].scale;
		}
	});
}

// ---------------------------------------------------------------------------
// Skins

zoxMorvanePlayerSkinDefinition::zoxMorvanePlayerSkinDefinition() = default;

// Replaces one pair per pass and searches again from the start, which ends because a finished pair
// leaves no backslash behind. In the file text a\nb\tc the first pair becomes a line break, then
// the backslash before t stops the work, and a pair after it would stay as written.
void zoxMorvanePlayerSkinDefinition::RewriteStory(zoxStr& story) {
	for (;;) {
		const char* text = story.c_str();
		const char* slash = std::strchr(text, '\\');
		if (!slash || slash[1] != 'n') {
			return;
		}
		const size_t at = static_cast<size_t>(slash - text);
		zoxStr rewritten(text, at);
		rewritten += '\n';
		rewritten += slash + 2;
		// Assigned last, since text and slash point into the buffer of story itself.
		story = rewritten;
	}
}

void zoxMorvanePlayerSkinDefinition::OnGameStart() {
	zoxDefinitions::ReadNamedBlocks("defs/playerSkins.txt", [&](const zoxStr& name, const zoxDict& block) {
		const zoxCheckedBlock checked("defs/playerSkins.txt", name, block);
		playerSkinInfo_s& skin = m_skins.FindAdd(name.c_str());
		skin.name = name;
		// Reset so that an entry filled again searches for its handling models anew on the next
		// GetPlayerSkin.
		skin.bikeModPtr = nullptr;
		skin.bikeModInWaterPtr = nullptr;
		skin.bResolved = false;
		block.GetString("bikeMod", skin.bikeMod);
		block.GetString("bikeModInWater", skin.bikeModInWater);
		block.GetString("model", skin.model);
		block.GetString("altModel", skin.altModel);
		block.GetString("voicePrefix", skin.voicePrefix);
		block.GetString("deathExplosionParticle", skin.deathExplosionParticle);
		block.GetString("prettyName", skin.prettyName);
		block.GetString("story", skin.story);
		block.GetString("picture", skin.picture);
		// A statID outside -1 to 65535 is warned about and becomes -1.
		checked.GetInt("statID", skin.statID, -1);
		RewriteStory(skin.story);
	});
}

// ---------------------------------------------------------------------------
// Announcer voices

zoxBikeComputerDefinition::zoxBikeComputerDefinition() = default;

// Both tables go together: m_prefixes holds names of voices, so a prefix left behind would lead to
// a voice that is gone.
void zoxBikeComputerDefinition::Clear() {
	m_voices.Empty();
	m_prefixes.Empty();
}

void zoxBikeComputerDefinition::OnGameStart() {
	zoxDefinitions::ReadNamedBlocks("defs/bikeComputerVoices.txt", [&](const zoxStr& name, const zoxDict& block) {
		bikeCompInfo_s& voice = m_voices.FindAdd(name.c_str());
		voice.name = name;
		block.GetString("prefix", voice.prefix);
		block.GetString("display", voice.display);
		block.GetBool("bEnglish", voice.bEnglish, false);
		block.GetBool("bFrench", voice.bFrench, false);
		block.GetBool("bGerman", voice.bGerman, false);
		block.GetString("previewEn", voice.previewEn);
		block.GetString("previewFr", voice.previewFr);
		block.GetString("previewDe", voice.previewDe);
		m_prefixes.Add(voice.prefix, name);
	});
}

// ---------------------------------------------------------------------------
// Animation sequences

zoxAnimSeqDefinition::zoxAnimSeqDefinition() = default;

void zoxAnimSeqDefinition::OnGameStart() {
	zoxDefinitions::ReadNamedBlocks("defs/animSeq.txt", [&](const zoxStr& name, const zoxDict& block) {
		const zoxCheckedBlock checked("defs/animSeq.txt", name, block);
		animSeqSet_t& set = m_sets.FindAdd(name.c_str());
		zoxArray<float> starts;
		zoxArray<float> ends;
		checked.GetFloatList("startTime", starts);
		checked.GetFloatList("endTime", ends);
		// Ranges are paired by position, and a surplus start or end is dropped: three starts and
		// two ends give two ranges. A refused time arrives as 0 rather than being left out, which
		// keeps the positions aligned.
		const uint32_t count = starts.Length() < ends.Length() ? starts.Length() : ends.Length();
		set.Init(count);
		for (uint32_t i = 0; i < count; ++i) {
			set[i].startTime = starts[i] * zoxDefinitions::SECONDS_TO_GAME_TIME;
			set[i].endTime = ends[i] * zoxDefinitions::SECONDS_TO_GAME_TIME;
		}
	});
}

// ---------------------------------------------------------------------------
// Lookups

bikeMod_t* zoxMorvaneGame::GetBikeMod(const char* name) {
	return name ? g_cBikeMods.m_mods.Find(name) : nullptr;
}

playerSkinInfo_s* zoxMorvaneGame::GetPlayerSkin(const char* name) {
	playerSkinInfo_s* skin = name ? g_cSkins.m_skins.Find(name) : nullptr;
	if (skin && !skin->bResolved) {
		skin->bikeModPtr = GetBikeMod(skin->bikeMod.c_str());
		skin->bikeModInWaterPtr = GetBikeMod(skin->bikeModInWater.c_str());
		// Set even when a model name was not found: the pointer then stays null and later lookups
		// do not repeat the search.
		skin->bResolved = true;
	}
	return skin;
}

void zoxMorvaneGame::GetPlayerSkinList(zoxArray<zoxStr>& out) {
	for (auto& node : g_cSkins.m_skins) {
		out.Add(node.m_value.name);
	}
}

bikeCompInfo_s* zoxMorvaneGame::GetBikeComputerInfo(const char* name) {
	return name ? g_cBikeCompDefs.m_voices.Find(name) : nullptr;
}

// Goes from prefix to voice name and from name to entry, so m_prefixes holds no pointers into
// m_voices.
bikeCompInfo_s* zoxMorvaneGame::GetBikeComputerInfoForPrefix(const char* prefix) {
	const zoxStr* name = prefix ? g_cBikeCompDefs.m_prefixes.Find(prefix) : nullptr;
	return name ? GetBikeComputerInfo(name->c_str()) : nullptr;
}

zoxBikeComputerDefinition* zoxMorvaneGame::GetBikeComputerDefs() {
	return &g_cBikeCompDefs;
}

animSeqSet_t* zoxMorvaneGame::GetAnimSeqs(const char* name) {
	return name ? g_cAnimSeqs.m_sets.Find(name) : nullptr;
}
