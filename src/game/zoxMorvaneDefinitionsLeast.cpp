// Stand-in definition tables until "defs/" is read: empty unless filled
// through zoxMorvaneDefinitionsLeast. Records are allocated one by one and
// never freed, so pointers handed out stay valid.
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

void zoxMorvaneDefinitionsLeast::Clear() {
	s_splashInfos.Empty();
	s_skins.Empty();
	s_primaryWeapons.Empty();
	s_secondaryWeapons.Empty();
	s_multiPlayerLevels.Empty();
}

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

void zoxMorvaneGame::GetMultiPlayerLevelList(zoxArray<mapInfo_t*>& out) {
	for (mapInfo_t* level : s_multiPlayerLevels) {
		out.Add(level);
	}
}
