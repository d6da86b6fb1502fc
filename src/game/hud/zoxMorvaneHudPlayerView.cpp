// What the HUD reads of a player, asked of its rider; a null rider is a
// player with nothing.
#include "game/hud/zoxMorvaneHudPlayerView.h"

#include "game/player/zoxMorvanePlayers.h"

zoxMorvaneHudRider* zoxMorvaneHudPlayerView::Rider(int32_t id) {
	return zoxMorvanePlayers::HudRider(id);
}

zoxMorvaneHudRider* zoxMorvaneHudPlayerView::ClientRider(int32_t local) {
	return zoxMorvanePlayers::ClientHudRider(local);
}

// Fills in the whole window first, so every way out leaves a complete rectangle. In a 1280 x 720
// window, a rider whose view took 0, 360, 1280, 360 gets the lower half, while a rider with a
// width of 0 keeps 0, 0, 1280, 720.
void zoxMorvaneHudPlayerView::ViewRect(const zoxMorvaneHudRider* player, int32_t windowWidth, int32_t windowHeight,
	int32_t& x, int32_t& y, int32_t& width, int32_t& height) {
	x = 0;
	y = 0;
	width = windowWidth;
	height = windowHeight;
	if (!player) {
		return;
	}
	// The rectangle the player's own view took this frame.
	int32_t viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
	player->HudViewRect(viewX, viewY, viewWidth, viewHeight);
	// Both sizes must be positive before any of the four values is taken over, so the result never
	// mixes the window with the view.
	if (viewWidth > 0 && viewHeight > 0) {
		x = viewX;
		y = viewY;
		width = viewWidth;
		height = viewHeight;
	}
}

// A null rider ends the expression before the call and leaves weapon as the caller passed it, so
// callers must check the result before reading it. The other weapon queries below work the same
// way.
bool zoxMorvaneHudPlayerView::CurrentPrimary(const zoxMorvaneHudRider* player, weapon_s& weapon) {
	return player && player->HudCurrentPrimary(weapon);
}

bool zoxMorvaneHudPlayerView::CurrentSecondary(const zoxMorvaneHudRider* player, weapon_s& weapon) {
	return player && player->HudCurrentSecondary(weapon);
}

bool zoxMorvaneHudPlayerView::PrimarySlot(const zoxMorvaneHudRider* player, int32_t slot, weapon_s& weapon) {
	return player && player->HudPrimarySlot(slot, weapon);
}

bool zoxMorvaneHudPlayerView::SecondarySlot(const zoxMorvaneHudRider* player, int32_t slot, weapon_s& weapon) {
	return player && player->HudSecondarySlot(slot, weapon);
}

// Selecting for a null rider does nothing, so callers need no check of their own.
void zoxMorvaneHudPlayerView::SelectPrimary(zoxMorvaneHudRider* player, int32_t slot) {
	if (player) {
		player->HudSelectPrimary(slot);
	}
}

void zoxMorvaneHudPlayerView::SelectSecondary(zoxMorvaneHudRider* player, int32_t slot) {
	if (player) {
		player->HudSelectSecondary(slot);
	}
}

int32_t zoxMorvaneHudPlayerView::OrbitalCount(const zoxMorvaneHudRider* player) {
	return player ? player->HudOrbitalCount() : 0;
}

float zoxMorvaneHudPlayerView::OrbitalAngle(const zoxMorvaneHudRider* player, int32_t orbital) {
	return player ? player->HudOrbitalAngle(orbital) : 0.0f;
}

int32_t zoxMorvaneHudPlayerView::PowerLevel(const zoxMorvaneHudRider* player) {
	return player ? player->HudPowerLevel() : 0;
}

// Returns -1 for a null rider, not 0 as the counts above do, because 0 means an alive bike.
int32_t zoxMorvaneHudPlayerView::LifeState(const zoxMorvaneHudRider* player) {
	return player ? player->HudLifeState() : -1;
}
