// Stand-in definition tables until "defs/" is read: empty unless filled
// through zoxMorvaneDefinitionsLeast. Records are allocated one by one, so
// pointers handed out stay valid until Clear.
#include "framework/zoxArray.h"
#include "game/zoxMorvaneDefinitions.h"
#include "game/zoxMorvaneGame.h"

namespace {

zoxArray<splashInfo_s*> s_splashInfos;
zoxArray<playerSkinInfo_s*> s_skins;
zoxArray<zoxStr> s_primaryWeapons;
zoxArray<zoxStr> s_secondaryWeapons;
zoxArray<mapInfo_t*> s_multiPlayerLevels;

}

void zoxMorvaneDefinitionsLeast::AddSplashInfo(const splashInfo_s& info) {
	// The table owns a copy, so the caller's record may go away. Names are not checked for
	// duplicates.
	s_splashInfos.Add(new splashInfo_s(info));
}

void zoxMorvaneDefinitionsLeast::AddPlayerSkin(const playerSkinInfo_s& skin) {
	s_skins.Add(new playerSkinInfo_s(skin));
}

void zoxMorvaneDefinitionsLeast::AddPrimaryWeapon(const char* name) {
	s_primaryWeapons.Add(zoxStr(name));
}

void zoxMorvaneDefinitionsLeast::AddSecondaryWeapon(const char* name) {
	s_secondaryWeapons.Add(zoxStr(name));
}

void zoxMorvaneDefinitionsLeast::AddMultiPlayerLevel(const mapInfo_t& level) {
	s_multiPlayerLevels.Add(new mapInfo_t(level));
}

namespace {

// The arrays hold plain pointers, so emptying one would not free its records; they are deleted
// first. A second call finds an empty array and does nothing.
template <typename T>
void DeleteAll(zoxArray<T*>& records) {
	for (T* record : records) {
		delete record;
	}
	records.Empty();
}

}

void zoxMorvaneDefinitionsLeast::Clear() {
	DeleteAll(s_splashInfos);
	DeleteAll(s_skins);
	s_primaryWeapons.Empty();
	s_secondaryWeapons.Empty();
	DeleteAll(s_multiPlayerLevels);
}

// Searches in the order of adding, so of two records with the same name the first added is
// returned. A null name matches nothing.
splashInfo_s* zoxMorvaneGame::GetSplashInfo(const char* name) {
	for (splashInfo_s* info : s_splashInfos) {
		if (name && info->name == name) {
			return info;
		}
	}
	return nullptr;
}

playerSkinInfo_s* zoxMorvaneGame::GetPlayerSkin(const char* name) {
	for (playerSkinInfo_s* skin : s_skins) {
		if (name && skin->name == name) {
			return skin;
		}
	}
	return nullptr;
}

// Appends without emptying the list: one entry already there and three skins give four. The names
// are copies and outlast Clear.
void zoxMorvaneGame::GetPlayerSkinList(zoxArray<zoxStr>& out) {
	for (playerSkinInfo_s* skin : s_skins) {
		out.Add(skin->name);
	}
}

void zoxMorvaneGame::GetPrimaryWeaponNames(zoxArray<zoxStr>& out) {
	for (const zoxStr& name : s_primaryWeapons) {
		out.Add(name);
	}
}

void zoxMorvaneGame::GetSecondaryWeaponNames(zoxArray<zoxStr>& out) {
	for (const zoxStr& name : s_secondaryWeapons) {
		out.Add(name);
	}
}

// Passes out the table's own records, not copies. The caller must not delete them or use them
// after Clear.
void zoxMorvaneGame::GetMultiPlayerLevelList(zoxArray<mapInfo_t*>& out) {
	for (mapInfo_t* level : s_multiPlayerLevels) {
		out.Add(level);
	}
}
