/*
 * Steers and draws a radial weapon menu whose state passes from call to call. Init must run first,
 * since it fills the icons and gives the slot map one entry per icon. Toggle then marks which
 * entries can be chosen, ProcessInput turns a command into a target angle and a selection, Update
 * moves the openness and the pointer, and Draw only reads the result. The two derived wheels
 * supply the icons, the selectable slots and the name through virtual calls. In the slot map and
 * in m_selected, -1 stands for none.
 */
#include "game/hud/zoxHudQuickSelectWidget.h"

#include "core/zoxEngine.h"
#include "framework/zoxAssert.h"
#include "game/hud/zoxMorvaneHudPlayerView.h"
#include "game/hud/zoxHudCanvas.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxPlayerCmd.h"
#include "game/framework/zoxWeaponDefinitions.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxTextureManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float CENTRE_X = 320.0f;
constexpr float CENTRE_Y = 240.0f;
constexpr float DISC_UNIT = 128.0f;
constexpr int32_t DISC_PAIRS = 64;

struct disc_s {
	float vertices[zoxHudQuickSelectWidget::DISC_VERTICES][3];
	uint32_t indices[zoxHudQuickSelectWidget::DISC_TRIANGLES][3];
};

// Builds a flat ring as a closed strip of 64 segments, 5.625 degrees apart, starting at pi. Pair k
// puts its outer vertex at 1 + 2k and its inner one at 2 + 2k; vertex 0 stays at the origin and no
// triangle uses it. Segment 0 gives triangles (1, 2, 3) and (2, 4, 3).
disc_s MakeDisc() {
	disc_s disc{};
	for (int32_t k = 0; k < DISC_PAIRS; ++k) {
		const float angle = zoxAngle::PI + static_cast<float>(k) * 5.625f * zoxAngle::PI / 180.0f;
		const float c = std::cos(angle);
		const float s = std::sin(angle);
		disc.vertices[1 + 2 * k][0] = 1.6f * c;
		disc.vertices[1 + 2 * k][1] = 1.6f * s;
		disc.vertices[2 + 2 * k][0] = 0.6f * c;
		disc.vertices[2 + 2 * k][1] = 0.6f * s;
		const uint32_t outer = 1 + 2 * static_cast<uint32_t>(k);
		// The modulo closes the ring: segment 63 starts at vertex 127 and joins back to vertex 1.
		const uint32_t nextOuter = 1 + 2 * static_cast<uint32_t>((k + 1) % DISC_PAIRS);
		disc.indices[2 * k][0] = outer;
		disc.indices[2 * k][1] = outer + 1;
		disc.indices[2 * k][2] = nextOuter;
		disc.indices[2 * k + 1][0] = outer + 1;
		disc.indices[2 * k + 1][1] = nextOuter + 1;
		disc.indices[2 * k + 1][2] = nextOuter;
	}
	return disc;
}

const disc_s kDisc = MakeDisc();

zoxTextureRenderResource* LoadIcon(const zoxStr& name) {
	char file[256];
	std::snprintf(file, sizeof(file), "gfx/weapons/%s.png", name.c_str());
	return zoxRender::cTextureManager->LoadTextureFromFile(file, static_cast<rhiTexClampMode_t>(1),
		static_cast<rhiTexFilterMode_t>(1));
}

// Drops the fraction, so 176 * 0.5 gives 88. Callers pass a peak of at most 255 times an easing
// between 0 and 1, which keeps the value within a byte.
uint8_t Alpha(float amount) {
	return static_cast<uint8_t>(static_cast<int32_t>(amount));
}

}

const float (&zoxHudQuickSelectWidget::g_vDiscVertices)[DISC_VERTICES][3] = kDisc.vertices;
const uint32_t (&zoxHudQuickSelectWidget::g_vDiscIndices)[DISC_TRIANGLES][3] = kDisc.indices;

zoxHudQuickSelectWidget::zoxHudQuickSelectWidget(zoxMorvaneHudRider* player) : m_pPlayer(player) {
	m_bDrawWhenDead = false;
	m_bDrawLast = false;
	m_bHidden = false;
}

// With m_numSlots at 0, ProcessInput and Draw return early until Init has run again.
bool zoxHudQuickSelectWidget::Restart(zoxMorvaneHudRider* player) {
	m_pPlayer = player;
	m_openness = 0.0f;
	m_bOpen = false;
	m_selected = -1;
	m_slotMap.Empty();
	m_numSlots = 0;
	m_targetAngle = zoxAngle();
	m_pointerAngle = zoxAngle();
	m_font = nullptr;
	return true;
}

void zoxHudQuickSelectWidget::Init() {
	zoxAssert(m_pPlayer && "m_pPlayer");
	m_openness = 0.0f;
	m_bOpen = false;
	m_selected = -1;
	m_font = zoxFont::Alloc("hudfont");
	// The icons had before are held until the new ones are found, so that
	// a wheel taken up again finds its pictures still loaded.
	const zoxArray<zoxTexturePtr> previous(std::move(m_icons));
	BuildIcons();
	m_slotMap.Empty();
	// The zeros just give the map its length; Toggle rewrites the entries.
	for (uint32_t i = 0; i < m_icons.Length(); ++i) {
		m_slotMap.Add(0);
	}
}

void zoxHudQuickSelectWidget::Toggle(bool open) {
	if (open == m_bOpen) {
		return;
	}
	m_bOpen = open;
	// BuildSelectionSlots writes only the slots that qualify, so without this reset a weapon that
	// has run out would stay selectable from the last opening.
	for (int32_t& slot : m_slotMap) {
		slot = -1;
	}
	BuildSelectionSlots();
}

void zoxHudQuickSelectWidget::Update() {
	if (m_bOpen) {
		m_openness = std::min(m_openness + OPEN_STEP, 1.0f);
		m_pointerAngle = zoxAngle(m_pointerAngle.Interpolate(m_targetAngle, 0.25f));
		return;
	}
	if (m_openness > 0.0f) {
		m_openness = std::max(m_openness - OPEN_STEP, 0.0f);
	}
	// Cleared on the first closed update, while the ring is still fading: the name goes at once
	// and the icons fade on.
	m_selected = -1;
}

void zoxHudQuickSelectWidget::ProcessInput(zoxPlayerCmd& cmd) {
	const uint32_t n = m_numSlots;
	if (n == 0) {
		return;
	}
	// Squared lengths, compared with the dead zones without a root: 0.9 for the stick means a
	// deflection of about 0.95.
	const float turn = cmd.m_yaw * cmd.m_yaw + cmd.m_pitch * cmd.m_pitch;
	const float move = cmd.m_forward * cmd.m_forward + cmd.m_strafe * cmd.m_strafe;
	if (turn < TURN_DEADZONE && move < MOVE_DEADZONE) {
		return;
	}
	float x = cmd.m_strafe;
	float y = -cmd.m_forward;
	// A turn past its dead zone replaces the stick entirely; the two are not blended.
	if (turn >= TURN_DEADZONE) {
		x = cmd.m_yaw;
		y = cmd.m_pitch;
	}
	const float length = std::sqrt(x * x + y * y);
	// With x as the first argument the angle is measured from the positive y axis. Pure forward
	// gives (0, -1) and so pi, the same direction as slot 0 at -pi.
	const zoxAngle angle(length > 0.0f ? std::atan2(x / length, y / length) : 0.0f);
	const float width = 360.0f / static_cast<float>(n) * (zoxAngle::PI / 180.0f);
	for (uint32_t i = 0; i < n; ++i) {
		const float slotAngle = static_cast<float>(i) * width - zoxAngle::PI;
		// Half a width to either side makes the slots tile the circle. With 4 slots, strafe 1
		// gives pi / 2, which is slot 3, drawn on the right.
		if (std::fabs(angle.Diff(slotAngle)) <= width * 0.5f) {
			m_targetAngle = zoxAngle(slotAngle);
			zoxAssert(i < m_slotMap.Length() && "index < m_dwLength");
			if (m_slotMap[i] != -1) {
				m_selected = m_slotMap[i];
			}
			return;
		}
	}
}

void zoxHudQuickSelectWidget::Draw() {
	const uint32_t n = m_numSlots;
	if (m_openness <= 0.0f || n == 0) {
		return;
	}
	const float closed = 1.0f - m_openness;
	// Cosine easing that starts fast and settles gently: openness 0 gives 0, 0.5 gives about 0.85
	// and 1 gives 1.
	const float e = 0.5f + 0.5f * std::cos(closed * closed * zoxAngle::PI);
	zoxHudCanvas& canvas = zoxHudCanvas::Current();

	zoxHudCanvas::vertex_s ring[DISC_VERTICES];
	const zoxColor ringColour(16, 64, 16, Alpha(176.0f * e));
	for (int32_t i = 0; i < DISC_VERTICES; ++i) {
		// The band runs from 76.8 to 204.8 pixels around the centre.
		ring[i] = {CENTRE_X + DISC_UNIT * g_vDiscVertices[i][0], CENTRE_Y + DISC_UNIT * g_vDiscVertices[i][1], 0.0f,
			0.0f, ringColour};
	}
	canvas.Mesh(nullptr, ring, DISC_VERTICES, &g_vDiscIndices[0][0], DISC_TRIANGLES * 3);

	// Icons slide inward from 300 to 160 pixels while opening, ending inside the band.
	const float radius = 300.0f - 140.0f * e;
	const uint8_t alpha = Alpha(255.0f * e);
	// Swings between 129 and 255, one cycle in about 23.6 ticks.
	const uint8_t pulse = static_cast<uint8_t>(
		(192 + static_cast<int32_t>(63.0f * std::cos(static_cast<float>(zox::cEngine ? zox::cEngine->m_iGameTick : 0) *
										   0.26666668f))) %
		256);
	for (uint32_t i = 0; i < n && i < m_icons.Length(); ++i) {
		zoxTextureRenderResource* icon = m_icons[i].Get();
		// A slot without a picture leaves a gap; the others keep their places because the angle
		// comes from i.
		if (!icon) {
			continue;
		}
		const int32_t slot = i < m_slotMap.Length() ? m_slotMap[i] : -1;
		zoxColor colour(255, 255, 255, alpha);
		if (slot == -1) {
			colour = zoxColor(0, 0, 0, Alpha(64.0f * e));
		} else if (slot == m_selected) {
			colour = zoxColor(pulse, pulse, pulse, alpha);
		}
		const float t = static_cast<float>(i) * 360.0f / static_cast<float>(n) * (zoxAngle::PI / 180.0f);
		// Icons are drawn at half their texture size and centred: a 64-pixel one is 32 wide and
		// starts 16 left of its point.
		const float w = static_cast<float>(icon->GetWidth()) * 0.5f;
		const float h = static_cast<float>(icon->GetHeight()) * 0.5f;
		canvas.Texture(icon, CENTRE_X - radius * std::sin(t) - w * 0.5f, CENTRE_Y - radius * std::cos(t) - h * 0.5f, w,
			h, colour);
	}

	const float c = std::cos(static_cast<float>(m_pointerAngle));
	// The sine is negated because screen y runs down. At pi / 2 the tip lands at x = 416, toward
	// the icon on the right.
	const float s = std::sin(-static_cast<float>(m_pointerAngle));
	const zoxColor base(64, 64, 64, alpha);
	const zoxHudCanvas::vertex_s arrow[3] = {
		{CENTRE_X - 16.0f * c - 80.0f * s, CENTRE_Y + 80.0f * c - 16.0f * s, 0.0f, 0.0f, base},
		{CENTRE_X + 16.0f * c - 80.0f * s, CENTRE_Y + 80.0f * c + 16.0f * s, 0.0f, 0.0f, base},
		{CENTRE_X - 96.0f * s, CENTRE_Y + 96.0f * c, 0.0f, 0.0f, zoxColor(255, 255, 255, alpha)},
	};
	static constexpr uint32_t ARROW[3] = {0, 1, 2};
	canvas.Mesh(nullptr, arrow, 3, ARROW, 3);

	if (m_selected != -1) {
		if (const char* name = GetName()) {
			canvas.Text(m_font, name, CENTRE_X, CENTRE_Y, 1.0f, true, zoxColor(0, 255, 0, alpha),
				zoxColor(0, 255, 0, alpha));
		}
	}
}

void zoxHudQuickSelectPrimaryWidget::BuildIcons() {
	m_numSlots = static_cast<uint32_t>(std::max<int32_t>(0, zoxMorvaneGame::GetTotalPrimaryWeaponSlots()));
	m_icons.Empty();
	for (uint32_t slot = 0; slot < m_numSlots; ++slot) {
		const primaryWeaponInfo_s* info = zoxMorvaneGame::GetPrimaryWeaponFromSlot(static_cast<signed char>(slot));
		// A slot without a definition still adds an empty entry, so an icon's index stays equal to
		// its slot number.
		m_icons.Add(info ? zoxTexturePtr(LoadIcon(info->name)) : zoxTexturePtr());
	}
}

void zoxHudQuickSelectPrimaryWidget::BuildSelectionSlots() {
	zoxMorvaneHudPlayerView::weapon_s weapon;
	for (uint32_t i = 0; i < m_slotMap.Length(); ++i) {
		// A default weapon stays selectable with no ammunition.
		if (zoxMorvaneHudPlayerView::PrimarySlot(m_pPlayer, static_cast<int32_t>(i), weapon) &&
			(weapon.ammo >= 1 || weapon.isDefault)) {
			m_slotMap[i] = static_cast<int32_t>(i);
		}
	}
}

const char* zoxHudQuickSelectPrimaryWidget::GetName() const {
	const primaryWeaponInfo_s* info =
		m_selected < 0 ? nullptr : zoxMorvaneGame::GetPrimaryWeaponFromSlot(static_cast<signed char>(m_selected));
	return info ? m_nameText.Get(info->displayName) : nullptr;
}

void zoxHudQuickSelectSecondaryWidget::BuildIcons() {
	m_numSlots = static_cast<uint32_t>(std::max<int32_t>(0, zoxMorvaneGame::GetTotalSecondaryWeaponSlots()));
	m_icons.Empty();
	for (uint32_t slot = 0; slot < m_numSlots; ++slot) {
		const secondaryWeaponInfo_s* info = zoxMorvaneGame::GetSecondaryWeaponFromSlot(static_cast<signed char>(slot));
		m_icons.Add(info ? zoxTexturePtr(LoadIcon(info->name)) : zoxTexturePtr());
	}
}

void zoxHudQuickSelectSecondaryWidget::BuildSelectionSlots() {
	zoxMorvaneHudPlayerView::weapon_s weapon;
	for (uint32_t i = 0; i < m_slotMap.Length(); ++i) {
		// No exception for default weapons here: at 0 ammunition the entry keeps Toggle's -1.
		if (zoxMorvaneHudPlayerView::SecondarySlot(m_pPlayer, static_cast<int32_t>(i), weapon) && weapon.ammo > 0) {
			m_slotMap[i] = static_cast<int32_t>(i);
		}
	}
}

const char* zoxHudQuickSelectSecondaryWidget::GetName() const {
	const secondaryWeaponInfo_s* info =
		m_selected < 0 ? nullptr : zoxMorvaneGame::GetSecondaryWeaponFromSlot(static_cast<signed char>(m_selected));
	return info ? m_nameText.Get(info->displayName) : nullptr;
}
