// The game services that walk the players and their bikes: messages at the
// top of a player's HUD, kill messages, the checks that pick a start, the
// players' simulation in network games and the shockwave's damage, which
// pushes bikes harder. Declared with the services in the framework
// (zoxMorvaneGame.h).
#include "core/zoxCvar.h"
#include "framework/zoxArray.h"
#include "framework/zoxDict.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxGameMode.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/framework/zoxTranslation.h"
#include "game/hud/zoxMorvaneHudTopMsg.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/player/zoxPlayer.h"
#include "game/player/zoxPuppet.h"
#include "network/zoxNetwork.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr int32_t MODE_BOUNTY = 3;
constexpr int32_t MODE_TEAMBOUNTY = 4;

bool SameTeam(const zoxPlayer* a, const zoxPlayer* b) {
	return a->m_team == b->m_team;
}

bool HoldsBounty(const zoxPlayer* player) {
	// A player without a bike holds no bounty.
	const zoxPuppet* bike = player->m_pActor.Get();
	return bike && (bike->m_dwShipFlags & zoxMorvaneObject::OBJFLAG_BOUNTY) != 0;
}

// Another player in the game whose bike is in play, and that bike.
template <typename Test>
bool AnyOtherBike(zoxPlayer* player, Test test) {
	// Goes through every player slot and stops at the first bike that passes the test. GetPlayer
	// must give a record for each slot, as m_bInGame is read from it directly. A null player
	// leaves nobody out.
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxPlayer* other = zoxGame::cLocal->GetPlayer(id);
		if (other == player || !other->m_bInGame) {
			continue;
		}
		zoxPuppet* bike = other->m_pActor.Get();
		if (bike && bike->m_bInPlay && test(*bike)) {
			return true;
		}
	}
	return false;
}

}

void zoxMorvaneGame::ShockwaveDamage(const zoxVec3& point, float radius, zoxGameObject* source, float damage,
	unsigned group, unsigned char, bool ignoreSource, bool flatPush) {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// A blast without damage also pushes nothing. The group is checked here because it indexes the
	// level's groups below.
	if (damage <= 0.0f || !level || group >= level->GroupCount()) {
		return;
	}
	// Only a zoxMorvaneObject can be named as the cause of the damage; with another kind of source
	// the objects are still hit, but OnDamage gets null.
	zoxMorvaneObject* damageSource = (source && source->InstanceOf(&zoxMorvaneObject::info))
										 ? static_cast<zoxMorvaneObject*>(source)
										 : nullptr;
	// The same reach limits who is hit and is handed to ShockwaveAt, so changing it alters both
	// the circle of objects and the strength of each hit.
	const float reach = radius + zoxMorvaneGame::SHOCKWAVE_REACH;
	zoxMorvaneRayCast ray;
	// The list is copied: damage may relink objects between groups.
	zoxArray<uint32_t> reached;
	for (uint64_t i = 0; i < level->Group(group).visibleGroups.Length(); ++i) {
		reached.Add(level->Group(group).visibleGroups[i]);
	}
	// Objects are gathered first and damaged in a second loop, because the search walks the
	// groups' linked lists, which damage may change under it.
	zoxArray<zoxMorvaneObject*> hits;
	for (uint32_t reachedGroup : reached) {
		// Being in the visible list is not enough: the group must also have a sound distance of
		// exactly 0 from the blast's group.
		if (reachedGroup >= level->GroupCount() || level->GetSoundDistance(group, reachedGroup) != 0.0f) {
			continue;
		}
		zoxLinklist<zoxMorvaneObject>& head = level->Group(reachedGroup).objects;
		// The list is a ring whose head carries no object, so the walk ends when it comes back to
		// the head.
		for (zoxLinklist<zoxMorvaneObject>* node = head.NextNode(); node != &head; node = node->NextNode()) {
			zoxMorvaneObject* object = node->Owner();
			if (!object || !object->InstanceOf(&zoxMorvaneObject::info)) {
				continue;
			}
			if (object->m_dwShipFlags & (zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_A | zoxMorvaneObject::OBJFLAG_NOSHOCKWAVE_B)) {
				continue;
			}
			if ((object->m_dwFlags & zoxActor::FLAG_HIDDEN) || (ignoreSource && object == source)) {
				continue;
			}
			// Measured to the object's centre, without its size; an object at exactly the reach is
			// still hit.
			if (object->m_vOrigin.Distance(point) > reach) {
				continue;
			}
			// Walls shelter; the object's own sphere ends the cast.
			if (ray.Trace(point, object->m_vOrigin, group, nullptr, zoxMorvaneRayCast::FLAG_WALLS_ONLY, nullptr) &&
				ray.hitNode) {
				continue;
			}
			hits.Add(object);
		}
	}
	for (zoxMorvaneObject* object : hits) {
		const zoxVec3 offset = object->m_vOrigin - point;
		const float distance = std::sqrt(offset.UnitSq());
		// An object right at the blast point has no direction; the zero vector avoids a division
		// by zero.
		const zoxVec3 direction = distance > 0.0f ? offset / distance : zoxVec3::vecZero;
		const zoxMorvaneGame::shockwaveHit_s hit =
			zoxMorvaneGame::ShockwaveAt(distance, reach, damage, object->InstanceOf(&zoxPuppet::info), flatPush);
		// Closer than 1 unit the object takes damage but no push. At an offset of (3, 4, 0) the
		// distance is 5 and the push goes along (0.6, 0.8, 0).
		if (distance >= 1.0f) {
			object->m_vVelocity += direction * hit.push;
		}
		object->OnDamage(damageSource, hit.damage / zoxMorvaneGame::DAMAGE_SCALE, object->m_vOrigin, direction,
			0.0f);
	}
}

// Messages ----------------------------------------------------------------------

void zoxMorvaneGame::AddTopMessage(zoxPlayer* player, const char* key, const zoxColor& colour, int time) {
	// Messages for players who are not active or have no top message display are dropped, not kept
	// for later.
	if (player && player->m_state == zoxPlayer::STATE_ACTIVE && player->m_pTopMsg) {
		player->m_pTopMsg->AddMessage(key, colour, time);
	}
}

void zoxMorvaneGame::AddTopMessage(zoxPlayer* player, int message, const zoxColor& colour, int time) {
	if (player && player->m_state == zoxPlayer::STATE_ACTIVE && player->m_pTopMsg) {
		player->m_pTopMsg->AddMessage(message, colour, time);
	}
}

void zoxMorvaneGame::AddObituary(zoxPlayer* killer, zoxPlayer* victim) {
	if (!victim) {
		return;
	}
	// A death without a killer is told as a suicide: with a null killer k and v are the same
	// player, and the k == v branches below apply.
	zoxPlayer* k = killer ? killer : victim;
	zoxPlayer* v = victim;
	zoxGameLocal* game = zoxGame::cLocal;
	const int32_t mode = game->GetGameMode();
	zoxGameMode* rules = game->GetGameModeObject();
	const bool teamGame = rules && rules->TeamGame();
	const bool bountyMode = mode == MODE_BOUNTY || mode == MODE_TEAMBOUNTY;
	// The bounty is read from the victim's bike, so this must run while the player still has that
	// bike and its bounty flag is set. Without the flag, a kill in a bounty mode gets the
	// no-points message.
	const bool bountyKill = bountyMode && HoldsBounty(v);
	// True in the other modes whoever dies; in the two bounty modes only when the victim holds the
	// bounty.
	const bool scores = !bountyMode || HoldsBounty(v);
	const zoxStr method = zoxGame::cTranslation->TranslateString("$LT_DEATHMETHOD_KILLED");
	const zoxStr you = zoxGame::cTranslation->TranslateString("$YOU");
	const zoxStr bountyText = bountyKill ? zoxStr(zoxGame::cTranslation->TranslateString("$WITH_THE_BOUNTY")) : zoxStr();
	// Gives the closing words of a line. A team game names only kills within a team and leaves the
	// rest empty, so the bounty text appears only when the rules are not a team game's.
	auto relation = [&](const char* sameTeamKey) {
		if (teamGame) {
			return SameTeam(k, v) ? zoxStr(zoxGame::cTranslation->TranslateString(sameTeamKey)) : zoxStr();
		}
		return bountyText;
	};
	auto suicide = [&] {
		zoxDict arguments;
		arguments.SetAdd("$method$", method.c_str());
		return zoxGame::cTranslation->TranslateStringWithArgs("$YOU_KILLED_YOURSELF_HOW", arguments);
	};

	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxPlayer* viewer = game->GetPlayer(id);
		// Only players on this machine get a message, each worded from that player's point of
		// view.
		if (!viewer->m_bInGame || !game->IsClientPlayer(viewer)) {
			continue;
		}
		zoxStr line;
		// The killer is tested before the victim, so a suicide is handled here, and the victim's
		// branch below sees only kills by somebody else.
		if (viewer == k) {
			const zoxStr rel = relation("$ON_YOUR_OWN_TEAM");
			if (k == v) {
				line = suicide();
			} else if (scores) {
				line = zoxStr::Format("%s %s %s %s", you.c_str(), method.c_str(), v->m_name.c_str(), rel.c_str());
			} else {
				// Only the killer is told that the kill gave no points; the victim and onlookers
				// get their usual lines.
				zoxDict arguments;
				arguments.SetAdd("$name$", v->m_name.c_str());
				line = zoxGame::cTranslation->TranslateStringWithArgs("$NO_POINTS_FOR_KILLING_PLAYER_WITHOUT_THE_BOUNTY", arguments);
			}
		} else if (viewer == v) {
			const zoxStr rel = relation("$FROM_YOUR_OWN_TEAM");
			zoxDict arguments;
			arguments.SetAdd("$name$", k->m_name.c_str());
			arguments.SetAdd("$method$", method.c_str());
			arguments.SetAdd("$rel$", rel.c_str());
			line = zoxGame::cTranslation->TranslateStringWithArgs("$SOMEONE_KILLED_YOU", arguments);
		} else {
			const zoxStr rel = relation("$ON_HIS_OWN_TEAM");
			// An onlooker reads a suicide as the name, the method and the word for himself; the
			// relation text is left out, since killer and victim are trivially on the same team.
			if (k == v) {
				line = zoxStr::Format("%s %s %s", k->m_name.c_str(), method.c_str(),
					zoxGame::cTranslation->TranslateString("$HIMSELF"));
			} else {
				line = zoxStr::Format("%s %s %s %s", k->m_name.c_str(), method.c_str(), v->m_name.c_str(), rel.c_str());
			}
		}
		AddTopMessage(viewer, line.c_str(), zoxColor::red, TOP_MESSAGE_TIME);
	}
}

// Start checks ----------------------------------------------------------------------

bool zoxMorvaneGame::IsStartPosVacantVisibleGroup(zoxPlayer* player, size_t start) {
	zoxMorvaneLevel* level = GetLevel().Get();
	// A missing level or a start index past the end also gives false, so false alone does not
	// prove that the start was checked.
	if (!level || start >= level->m_startPositions.Length()) {
		return false;
	}
	const uint32_t startGroup = level->m_startPositions[static_cast<uint32_t>(start)].group;
	// True means that another player's bike in play is in a group visible together with the
	// start's group.
	return AnyOtherBike(player, [&](zoxPuppet& bike) { return level->GroupsAreVisible(bike.m_dwGroup, startGroup); });
}

bool zoxMorvaneGame::IsStartPosVacant(zoxPlayer* player, size_t start) {
	zoxMorvaneLevel* level = GetLevel().Get();
	if (!level || start >= level->m_startPositions.Length()) {
		return false;
	}
	const zoxVec3 position = level->m_startPositions[static_cast<uint32_t>(start)].origin;
	// True means that another bike in play is nearer to the start than START_CLEARANCE; at exactly
	// that distance it does not count. Both sides are squared to spare the root.
	return AnyOtherBike(player, [&](zoxPuppet& bike) {
		return bike.m_vOrigin.DistanceSq(position) < START_CLEARANCE * START_CLEARANCE;
	});
}

void zoxMorvaneGame::RunNetworkPlayers() {
	zoxNetwork* net = zoxNetwork::cNet;
	zoxGameLocal* game = zoxGame::cLocal;
	const bool server = net->IsServer();
	for (int32_t id = 0; id < MAX_PLAYERS; ++id) {
		zoxPlayer* player = game->GetPlayer(id);
		// A client runs every player once a tick. The server does so only for players on its own
		// machine; the others advance by the commands they have sent.
		if (!server || game->IsClientPlayer(player)) {
			player->Tick();
			// Outside a network game the bike is not ticked on this path; only the player is.
			if (net->IsNetgame() && player->m_pActor) {
				player->m_pActor->Tick();
			}
			continue;
		}
		// A burst catches up three commands a tick, never more.
		const int32_t count = player->m_cmdBuffer.GetInputCount();
		// With no commands waiting, neither the player nor the bike advances this tick; with two
		// waiting, both advance twice.
		for (int32_t i = 0; i < count; ++i) {
			const zoxPlayerCommandBuffer::cmdBuff_S& record = player->m_cmdBuffer.GrabNextInput();
			// Everything but the smoothing ring, which is the player's own.
			std::memcpy(static_cast<void*>(&player->m_cmd), &record.cmd, offsetof(zoxPlayerCmd, m_mouseHistory));
			// The player runs before the bike, so the bike's tick comes after the player has
			// handled the new command.
			player->Tick();
			if (player->m_pActor) {
				player->m_pActor->Tick();
			}
			// Removed only after both ticks, since record is a reference and the next pass must
			// grab the following command.
			player->m_cmdBuffer.PopInput();
		}
	}
}
