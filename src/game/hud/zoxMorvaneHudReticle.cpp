/*
 * Draws the aiming display from state gathered in two steps: Update copies the orbital count and
 * angles each tick, while Draw asks the player view for ammunition, heat and power at the moment
 * of drawing. OnHudStyleChange reduces the style to two flags, which the four drawing steps read
 * to pick their shapes and places. The interpolants are tied to the angle array inside the widget,
 * so they are registered on construction or Restart and released on parking or destruction.
 */
#include "game/hud/zoxMorvaneHudReticle.h"

#include "core/zoxPakFile.h"
#include "framework/zoxAssert.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/hud/zoxHudCanvas.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxTextureManager.h"
#include "rhi/zoxRHIState.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr float CENTRE_X = 320.0f;
constexpr float CENTRE_Y = 240.0f;
const zoxColor RED(255, 0, 0, 255);
const zoxColor BLUE(0, 0, 255, 255);
const zoxColor MAGENTA(255, 0, 255, 255);
const zoxColor NUMBER(64, 255, 0, 255);
// The secondary's picture beside its count, in virtual-screen units.
constexpr float SECONDARY_ICON_SIZE = 14.0f;

zoxTextureRenderResource* LoadReticle(const char* name) {
	return zoxRender::cTextureManager->LoadTextureFromFile(name, static_cast<rhiTexClampMode_t>(1),
		static_cast<rhiTexFilterMode_t>(1));
}

// The result is cut, not rounded: from 0 to 255 at f 0.5 gives 127. f is meant to lie within 0 to
// 1, where the value stays between the two ends.
uint8_t Blend(uint8_t from, uint8_t to, float f) {
	return static_cast<uint8_t>(static_cast<float>(from) + (static_cast<float>(to) - static_cast<float>(from)) * f);
}

zoxColor Between(const zoxColor& from, const zoxColor& to, float f) {
	return zoxColor(Blend(from.r, to.r, f), Blend(from.g, to.g, f), Blend(from.b, to.b, f), Blend(from.a, to.a, f));
}

int32_t Quarter(int32_t size) {
	return size >> 2;
}

}

zoxMorvaneHudReticle::zoxMorvaneHudReticle(zoxMorvaneHudRider* player)
	: zoxMorvaneHudInterchangeable(0), m_pPlayer(player) {
	zoxAssert(m_pPlayer);
	m_crosshairLarge = zoxTexturePtr(LoadReticle("gfx/hud_crosshair_large.png"));
	m_crosshairSimple = zoxTexturePtr(LoadReticle("gfx/hud_crosshair_simple.png"));
	m_barTexture = zoxTexturePtr(LoadReticle("gfx/hud_crosshair_bar.png"));
	m_orbitalTexture = zoxTexturePtr(LoadReticle("gfx/hud_orbital.png"));
	m_podTexture = zoxTexturePtr(LoadReticle("gfx/hud_powercell.png"));
	m_pFont = zoxFont::Alloc("smallnum");
	// A file texture's sizes are known as soon as it is loaded.
	const int32_t height = m_barTexture.IsValid() ? m_barTexture->GetHeight() : 0;
	// Frames are square, so the sheet's width over its height counts them: 1024 by 64 holds 16. A
	// missing or empty sheet gives 0, which also avoids dividing by 0.
	m_barFrames = height > 0 ? m_barTexture->GetWidth() / height : 0;
	for (int32_t i = 0; i < MAX_ORBITALS; ++i) {
		m_orbitalInterpolants[i].Register(&m_orbitalAngles[i]);
	}
}

// Pictures and font are kept from the constructor; only the state and the frame count are taken
// again. Each angle is zeroed before its interpolant is registered, so blending does not start
// from the last player's angle.
bool zoxMorvaneHudReticle::Restart(zoxMorvaneHudRider* player) {
	m_pPlayer = player;
	zoxAssert(m_pPlayer);
	m_dwStyleMask = 0;
	const int32_t height = m_barTexture.IsValid() ? m_barTexture->GetHeight() : 0;
	m_barFrames = height > 0 ? m_barTexture->GetWidth() / height : 0;
	m_orbitalCount = 0;
	m_bWheelVisible = false;
	m_bCompact = false;
	m_bArranged = false;
	for (int32_t i = 0; i < MAX_ORBITALS; ++i) {
		m_orbitalAngles[i] = 0.0f;
		m_orbitalInterpolants[i].Unregister();
		m_orbitalInterpolants[i].Register(&m_orbitalAngles[i]);
	}
	return true;
}

void zoxMorvaneHudReticle::OnParked() {
	for (zoxInterpolant<float>& interpolant : m_orbitalInterpolants) {
		interpolant.Unregister();
	}
}

// The interpolants refer to this object's own angles, so they must be released before that memory
// goes.
zoxMorvaneHudReticle::~zoxMorvaneHudReticle() {
	for (zoxInterpolant<float>& interpolant : m_orbitalInterpolants) {
		interpolant.Unregister();
	}
}

void zoxMorvaneHudReticle::Update() {
	const int32_t count = zoxMorvaneHudPlayerView::OrbitalCount(m_pPlayer);
	// Clamped before the narrowing, since a plain cast would turn 256 into 0. A negative count is
	// stored as 0 and also leaves the loop below without a pass.
	m_orbitalCount = static_cast<uint8_t>(count < 0 ? 0 : (count > 255 ? 255 : count));
	const int32_t shown = count < MAX_ORBITALS ? count : MAX_ORBITALS;
	for (int32_t i = 0; i < shown; ++i) {
		m_orbitalAngles[i] = zoxMorvaneHudPlayerView::OrbitalAngle(m_pPlayer, i);
	}
}

// Both flags are cleared first, so a style without a case gets the large look. Arranged is set
// only together with compact; compact alone therefore means the sparse look, and the drawing steps
// test for exactly that pair.
void zoxMorvaneHudReticle::OnHudStyleChange(int& style) {
	m_bCompact = false;
	m_bArranged = false;
	switch (style) {
	case 1:
		m_bCompact = true;
		break;
	case 2:
	case 4:
		m_bCompact = true;
		m_bArranged = true;
		break;
	default:
		break;
	}
}

void zoxMorvaneHudReticle::Draw() {
	// The life state is -1 without a bike, so this one test covers both a missing bike and one
	// that is not alive.
	if (zoxMorvaneHudPlayerView::LifeState(m_pPlayer) != 0) {
		return;
	}
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	canvas.SetBlend(RSB_SRC_ALPHA, RDB_ONE);
	if ((m_pPlayer->HudBikeState() & STATE_REAR_VIEW) == 0) {
		DrawPrimaryAmmoBar();
		DrawSecondaryGauge();
		DrawCrosshair();
		DrawSecondaryAmmoNum();
	}
	// Puts ordinary alpha blending back for whatever is drawn next. The early return above comes
	// before the switch to additive, so it needs no restoring.
	canvas.SetBlend(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA);
}

void zoxMorvaneHudReticle::DrawFlatBar(float x, float y, float length, const zoxColor& left, const zoxColor& right) {
	// Corners run top left, top right, bottom left, bottom right. The colours differ only between
	// left and right, so the shade runs along the bar's length.
	zoxHudCanvas::vertex_s quad[4];
	quad[0] = {x, y, 0.0f, 0.0f, left};
	quad[1] = {x + length, y, 1.0f, 0.0f, right};
	quad[2] = {x, y + 4.0f, 0.0f, 1.0f, left};
	quad[3] = {x + length, y + 4.0f, 1.0f, 1.0f, right};
	zoxHudCanvas::Current().SetOrtho();
	zoxHudCanvas::Current().Quad(zoxRender::g_cWhiteTexture.Get(), quad);
}

void zoxMorvaneHudReticle::DrawBarFrame(int32_t frame, float cx, float cy, bool turned, const zoxColor& top,
	const zoxColor& bottom) {
	if (!m_barTexture.IsValid()) {
		return;
	}
	const float side = static_cast<float>(Quarter(m_barTexture->GetHeight()));
	// The frame's width is measured against the texture's own width, which may differ from the
	// picture's. Both are quartered, so the quarter cancels out in the division.
	const float deviceQuarter = static_cast<float>(Quarter(m_barTexture->GetTextureWidth()));
	if (deviceQuarter <= 0.0f) {
		return;
	}
	const float uLeft = static_cast<float>(frame) * side / deviceQuarter;
	// For a 64-high sheet in a 1024-wide texture, frame 3 runs from u 0.1875 to 0.2495. The small
	// cut at the right keeps the next frame from bleeding in.
	const float uRight = static_cast<float>(frame + 1) * side / deviceQuarter - 0.0005f;
	// Swapping both u and v turns the picture by half a turn. The colours stay with the screen
	// corners, so top is still the upper colour.
	const float left = turned ? uRight : uLeft;
	const float right = turned ? uLeft : uRight;
	const float vTop = turned ? 1.0f : 0.0f;
	const float vBottom = turned ? 0.0f : 1.0f;
	zoxHudCanvas::vertex_s quad[4];
	quad[0] = {cx - side, cy - side, left, vTop, top};
	quad[1] = {cx + side, cy - side, right, vTop, top};
	quad[2] = {cx - side, cy + side, left, vBottom, bottom};
	quad[3] = {cx + side, cy + side, right, vBottom, bottom};
	zoxHudCanvas::Current().SetOrtho();
	zoxHudCanvas::Current().Quad(m_barTexture.Get(), quad);
}

void zoxMorvaneHudReticle::DrawPrimaryAmmoBar() {
	zoxMorvaneHudPlayerView::weapon_s primary;
	if (m_bWheelVisible || !zoxMorvaneHudPlayerView::CurrentPrimary(m_pPlayer, primary)) {
		return;
	}
	if (m_bCompact && !m_bArranged) {
		return;
	}
	const float f = primary.maxAmmo > 0 ? static_cast<float>(primary.ammo) / static_cast<float>(primary.maxAmmo) : 0.0f;
	if (m_bArranged) {
		DrawFlatBar(352.0f, 238.0f, 20.0f * f, RED, Between(RED, zoxColor::green, f));
		return;
	}
	// Frame 0 is the full bar and later frames are emptier: with 16 frames and three quarters of
	// the ammunition left, 16 x 0.25 gives frame 4. An empty weapon gives 16, one past the last
	// frame, and draws nothing; so does a sheet without frames.
	const int32_t frame = static_cast<int32_t>(static_cast<float>(m_barFrames) * (1.0f - f));
	if (frame == m_barFrames) {
		return;
	}
	DrawBarFrame(frame, 350.0f, 270.0f, false, zoxColor::green, RED);
}

void zoxMorvaneHudReticle::DrawSecondaryGauge() {
	zoxMorvaneHudPlayerView::weapon_s primary;
	if (m_bWheelVisible || !zoxMorvaneHudPlayerView::CurrentPrimary(m_pPlayer, primary)) {
		return;
	}
	// Despite the method's name both values belong to the primary weapon. Heat wins whenever it is
	// above 0; charge is shown only without it.
	const float g = primary.heat > 0.0f ? primary.heat : primary.charge;
	if (g <= 0.0f) {
		return;
	}
	if (m_bCompact) {
		// The gauge counts to 100: at 50 the flat bar is 30 units long, from x 290 to 320.
		const float t = g / 100.0f;
		DrawFlatBar(290.0f, 270.0f, 60.0f * t, BLUE, Between(BLUE, MAGENTA, t));
		return;
	}
	const int32_t frame = static_cast<int32_t>(static_cast<float>(m_barFrames) * (1.0f - g / 100.0f));
	if (frame == m_barFrames) {
		return;
	}
	DrawBarFrame(frame, 290.0f, 210.0f, true, BLUE, MAGENTA);
}

void zoxMorvaneHudReticle::DrawCrosshair() {
	if (m_bWheelVisible) {
		return;
	}
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	zoxTextureRenderResource* crosshair = m_bCompact ? m_crosshairSimple.Get() : m_crosshairLarge.Get();
	const float scale = m_bCompact ? 1.0f : 2.0f;
	// The large picture is drawn at half its size and the simple one at a quarter. These sizes
	// also set the orbit below, so without a crosshair picture the orbitals gather at the centre.
	const float cw = crosshair ? static_cast<float>(Quarter(crosshair->GetWidth())) * scale : 0.0f;
	const float ch = crosshair ? static_cast<float>(Quarter(crosshair->GetHeight())) * scale : 0.0f;
	canvas.Texture(crosshair, CENTRE_X - cw * 0.5f, CENTRE_Y - ch * 0.5f, cw, ch, zoxColor::white);

	if (zoxTextureRenderResource* orbital = m_orbitalTexture.Get()) {
		const int32_t shift = m_bCompact ? 3 : 2;
		const float ow = static_cast<float>(orbital->GetWidth() >> shift);
		const float oh = static_cast<float>(orbital->GetHeight() >> shift);
		const int32_t count = m_orbitalCount < MAX_ORBITALS ? m_orbitalCount : MAX_ORBITALS;
		for (int32_t i = 0; i < count; ++i) {
			const float a = m_orbitalInterpolants[i].GetValue();
			// Angle 0 lies straight below the centre, as y grows downward, and growing angles move
			// right and then up. A crosshair drawn 128 wide gives a horizontal radius of 96.
			const float ox = CENTRE_X + 0.75f * cw * std::sin(a);
			const float oy = CENTRE_Y + 0.75f * ch * std::cos(a);
			canvas.Texture(orbital, ox - ow * 0.5f, oy - oh * 0.5f, ow, oh, zoxColor::white);
		}
	}

	zoxTextureRenderResource* pod = m_podTexture.Get();
	if (pod && !(m_bCompact && !m_bArranged)) {
		zoxTextureRenderResource* under = m_bArranged ? m_crosshairSimple.Get() : m_crosshairLarge.Get();
		const float qw = under ? static_cast<float>(Quarter(under->GetWidth())) : 0.0f;
		const float qh = under ? static_cast<float>(Quarter(under->GetHeight())) : 0.0f;
		const float pw = static_cast<float>(Quarter(pod->GetWidth()));
		const float ph = static_cast<float>(Quarter(pod->GetHeight()));
		const int32_t level = zoxMorvaneHudPlayerView::PowerLevel(m_pPlayer);
		// The large crosshair is drawn 2 x qh high, so its lower edge is qh below the centre and
		// the pods are centred 8 units under that edge.
		const float top = m_bArranged ? 400.0f : CENTRE_Y + qh + 8.0f - ph * 0.5f;
		// Level 0 already shows one pod, hence the inclusive end. Pods stand half of qw apart
		// around the centre: at level 2 with qw 64 their centres are 288, 320 and 352.
		for (int32_t k = 0; k <= level; ++k) {
			const float left = CENTRE_X - static_cast<float>(level) * qw / 4.0f + static_cast<float>(k) * qw / 2.0f -
				pw * 0.5f;
			canvas.Texture(pod, left, top, pw, ph, zoxColor::white);
		}
	}
	canvas.SetOrtho();
}

void zoxMorvaneHudReticle::DrawSecondaryAmmoNum() {
	zoxMorvaneHudPlayerView::weapon_s secondary;
	if (m_bWheelVisible || (m_bCompact && !m_bArranged) ||
		!zoxMorvaneHudPlayerView::CurrentSecondary(m_pPlayer, secondary)) {
		return;
	}
	char text[16];
	std::snprintf(text, sizeof(text), "%02d", secondary.ammo);
	const float x = m_bArranged ? 272.0f : 258.0f;
	const float y = m_bArranged ? 236.5f : 242.0f;
	zoxHudCanvas& canvas = zoxHudCanvas::Current();
	// The pointers are compared, not the text. The new name is stored even when no picture is
	// found, so the file is not looked up again on every draw.
	if (secondary.name != m_szSecondaryIconOf) {
		m_szSecondaryIconOf = secondary.name;
		char file[256];
		std::snprintf(file, sizeof(file), "gfx/weapons/%s.png", secondary.name);
		// A weapon without a picture keeps its bare count, not the fallback picture.
		const bool drawn = zox::cPakFiles && zox::cPakFiles->FileExists(file) && zoxRender::cTextureManager;
		m_secondaryIcon = zoxTexturePtr(drawn ? zoxRender::cTextureManager->LoadTextureFromFile(file,
														static_cast<rhiTexClampMode_t>(1), static_cast<rhiTexFilterMode_t>(1))
											  : nullptr);
	}
	if (zoxTextureRenderResource* icon = m_secondaryIcon.Get()) {
		canvas.Texture(icon, x - SECONDARY_ICON_SIZE - 2.0f, y - 2.0f, SECONDARY_ICON_SIZE, SECONDARY_ICON_SIZE, NUMBER);
	}
	canvas.ShadowedText(m_pFont, text, x, y, 1.0f, false, 1.0f, 1.0f, NUMBER, NUMBER);
}
