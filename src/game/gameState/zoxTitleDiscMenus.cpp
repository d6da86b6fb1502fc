/*
 * Runs a title screen whose menus are stacks of six discs, with a camera that flies between the
 * stack and two side screens. Navigate turns input into a selection move, a step back or a disc
 * action; an action runs the entry's command, starts a camera flight, or asks for another disc
 * list. TickCamera advances the flight and opens the waiting menu class on arrival, then flies
 * back once that menu has closed. AdvanceSequence plays a list change in stages kept in
 * m_eventFlags and swaps the list in mid-spin. Sounds, labels, commands and menu screens all go
 * through the zoxTitleEffects reference.
 */
#include "game/gameState/zoxTitleDiscMenus.h"

#include "geometry/zoxBound.h"
#include "math/zoxAngle.h"

#include <algorithm>
#include <cmath>

const cameraPositionInfo_s kCameraStart = {zoxVec3(197.0f, 908.0f, 97.0f), zoxVec3(57.0f, 0.0f, 0.0f)};
const cameraPositionInfo_s kCameraCenter = {zoxVec3(131.0f, 200.0f, 121.0f), zoxVec3(0.0f, 0.0f, 72.0f)};
const cameraPositionInfo_s kCameraLeft = {zoxVec3(453.0f, 401.0f, 91.0f), zoxVec3(278.0f, 0.0f, 91.0f)};
// ShowVDU recognises this position by its address, not its values: a copy of it would count as the
// left side. Table rows must therefore point at this very object.
const cameraPositionInfo_s kCameraRight = {zoxVec3(-640.0f, 614.0f, 58.0f), zoxVec3(-398.0f, -7.0f, 58.0f)};

namespace {

constexpr const char* LEVEL_SELECT = "zoxUILevelSelectInstance";
// Fills the unused rows, since a list has exactly six entries. MoveSelection skips it and
// PickTitleDisc refuses it.
constexpr discMenuEntry_s EMPTY_DISC = {"", DISC_EMPTY, nullptr, nullptr, nullptr, nullptr};
constexpr discMenuEntry_s BACK_DISC = {"$wheel_back", DISC_BACK, nullptr, nullptr, nullptr, nullptr};

constexpr float TICK = 1.0f / 60.0f;
// Sixty steps of 1/60 land a little beside 1: within this the flight has arrived.
constexpr float ARRIVAL_ROUNDING = 1.0e-4f;

// Eases in and out with zero slope at both ends; values outside 0 to 1 are clamped first. For
// example 0.25 gives 0.0625 * 2.5 = 0.156, and 0.5 stays 0.5.
float SmoothStep(float w) {
	w = std::clamp(w, 0.0f, 1.0f);
	return w * w * (3.0f - 2.0f * w);
}

}

// The number after the rows is the index selected when the list opens: 2 is the normal skill, as
// row 0 is a heading. Each skill's command runs when the disc is chosen, so g_difficulty is set
// before the flight ends and the level select opens.
const discMenuList_s kSelectDifficultyMenuList = {{
	{"$wheel_skill_difficulty", DISC_HEADING, nullptr, nullptr, nullptr, nullptr},
	{"$wheel_skill_easy", DISC_FLY, nullptr, &kCameraRight, LEVEL_SELECT, "seta g_difficulty \"0\""},
	{"$wheel_skill_normal", DISC_FLY, nullptr, &kCameraRight, LEVEL_SELECT, "seta g_difficulty \"1\""},
	{"$wheel_skill_hard", DISC_FLY, nullptr, &kCameraRight, LEVEL_SELECT, "seta g_difficulty \"2\""},
	{"$wheel_skill_mayhem", DISC_FLY, nullptr, &kCameraRight, LEVEL_SELECT, "seta g_difficulty \"3\""},
	BACK_DISC,
}, 2};

// The multiplayer row has no camera and no menu class: DoDiscAction runs its command, starts no
// flight itself and returns false.
const discMenuList_s kStartGameMenuList = {{
	{"$wheel_main_startgame", DISC_HEADING, nullptr, nullptr, nullptr, nullptr},
	{"$wheel_start_singleplayer", DISC_OPEN_MENU, &kSelectDifficultyMenuList, nullptr, nullptr, nullptr},
	{"$wheel_start_multiplayer", DISC_FLY, nullptr, nullptr, nullptr, "openmultiplayermenu"},
	{"$wheel_start_loadgame", DISC_FLY, nullptr, &kCameraLeft, "zoxUILoadMenuInstance", nullptr},
	BACK_DISC,
	EMPTY_DISC,
}, 1};

const discMenuList_s kExtrasMenuList = {{
	{"$wheel_extras_unlockables", DISC_FLY, nullptr, &kCameraLeft, "zoxUIUnlockablesInstance", nullptr},
	{"$wheel_extras_gallery", DISC_FLY, nullptr, &kCameraLeft, "zoxUIGalleryInstance", nullptr},
	{"$wheel_extras_cheats", DISC_FLY, nullptr, &kCameraLeft, "zoxUIOptionEnterCheatMenuInstance", nullptr},
	BACK_DISC,
	EMPTY_DISC,
	EMPTY_DISC,
}, 0};

// Opens with row 2, the back disc, selected, so a second press of select does not quit.
const discMenuList_s kExitGameMenuList = {{
	{"$wheel_exit_confirm", DISC_HEADING, nullptr, nullptr, nullptr, nullptr},
	{"$wheel_yes", DISC_COMMAND, nullptr, nullptr, nullptr, "quit"},
	BACK_DISC,
	EMPTY_DISC,
	EMPTY_DISC,
	EMPTY_DISC,
}, 2};

const discMenuList_s kMainMenuList = {{
	{"$wheel_main_startgame", DISC_OPEN_MENU, &kStartGameMenuList, nullptr, nullptr, nullptr},
	{"$wheel_main_options", DISC_FLY, nullptr, &kCameraRight, "zoxUIOptionMenuInstance", nullptr},
	{"$wheel_main_extras", DISC_OPEN_MENU, &kExtrasMenuList, nullptr, nullptr, nullptr},
	{"$wheel_main_changelog", DISC_FLY, nullptr, &kCameraLeft, "zoxUIChangeLogMenuInstance", nullptr},
	{"$wheel_main_credits", DISC_COMMAND, nullptr, nullptr, nullptr, "showcredits"},
	{"$wheel_main_exitgame", DISC_OPEN_MENU, &kExitGameMenuList, nullptr, nullptr, nullptr},
}, 0};

// Languages outside 0 to 4 fall back to 0, so both -1 and 7 give 0.
int32_t TitleLanguage(int32_t language) {
	return language >= 0 && language <= 4 ? language : 0;
}

// The last offset is added after the tilt, so the tilt does not turn it. Its 290 in z gives back
// the 290 that DiscMatrices takes off.
zoxMatrix TitleStackMatrix(const zoxVec3& translation, float tilt) {
	zoxMatrix matrix;
	matrix.SetTranslation(translation);
	matrix.RotateX(tilt);
	matrix.SetTranslation(matrix.GetTranslation() + zoxVec3(0.0f, -218.0f, 290.0f));
	return matrix;
}

void zoxTitleDiscStack::DiscMatrices(zoxMatrix (&out)[discMenuList_s::DISC_COUNT]) const {
	// At the resting height of 35, a is 0 and the discs stand 28 apart. Lowering the stack also
	// spreads it: at 8, a is -27 and the spacing 32.7. Row 0 is the top disc, row 5 the bottom
	// one.
	const float a = m_cBottom.position - 35.0f;
	const float spacing = 28.0f - 0.175f * a;
	for (int32_t i = 0; i < discMenuList_s::DISC_COUNT; ++i) {
		const zoxVec3 at(0.0f, 148.0f, static_cast<float>(5 - i) * spacing - 290.0f + a);
		zoxMatrix spin;
		spin.RotateZ(m_cDiscs[i].position);
		out[i] = spin * TitleStackMatrix(at, m_cTilt.position);
	}
}

// Finds the first disc hit by the segment from one point to the other, or -1. The matrices must be
// in row order, as from DiscMatrices, and the bounds in a disc's own space, shared by all six.
int32_t PickTitleDisc(const discMenuList_s& menu, const zoxMatrix (&discs)[discMenuList_s::DISC_COUNT],
	const zoxBound& bounds, const zoxVec3& from, const zoxVec3& to) {
	int32_t nearest = -1;
	float nearestFraction = 1.0f;
	for (int32_t i = 0; i < discMenuList_s::DISC_COUNT; ++i) {
		// Into the disc's own space, where its box is axis-aligned.
		const zoxMatrix inverse = discs[i].Invert();
		const zoxVec3 start = inverse.TransformPoint(from);
		const zoxVec3 move = inverse.TransformPoint(to) - start;
		// The part of the segment inside the box, as fractions of its length. Each axis narrows
		// it, and once enter passes leave the disc is missed.
		float enter = 0.0f;
		float leave = 1.0f;
		for (int32_t axis = 0; axis < 3 && enter <= leave; ++axis) {
			const float origin = start[axis];
			const float step = move[axis];
			const float low = bounds.m_vMin[axis];
			const float high = bounds.m_vMax[axis];
			// The segment runs parallel to these two faces, so dividing by step is no use. Outside
			// them it can never hit, and a leave of -1 lies below any enter; between them this
			// axis sets no limit.
			if (std::fabs(step) < 1.0e-9f) {
				if (origin < low || origin > high) {
					leave = -1.0f;
				}
				continue;
			}
			// Fractions at which the segment crosses the two faces. From -10 with a step of 20,
			// faces at -5 and 5 give 0.25 and 0.75; a negative step gives them in reverse, hence
			// the swap.
			float a = (low - origin) / step;
			float b = (high - origin) / step;
			if (a > b) {
				std::swap(a, b);
			}
			enter = std::max(enter, a);
			leave = std::min(leave, b);
		}
		// Fractions survive the change of space, so hits on different discs compare directly. On a
		// tie the lower row stays.
		if (enter <= leave && enter < nearestFraction) {
			nearestFraction = enter;
			nearest = i;
		}
	}
	if (nearest < 0) {
		return -1;
	}
	// Tested only after the nearest disc is known, so a heading or empty disc hides the discs
	// behind it instead of letting the pick through.
	const int32_t kind = menu.entries[nearest].kind;
	return kind == DISC_EMPTY || kind == DISC_HEADING ? -1 : nearest;
}

zoxColor TitleLabelColour(int32_t kind, bool lit) {
	// Pale enough to read on the dark discs; the lit disc keeps the full cyan.
	if (kind == DISC_HEADING) {
		return zoxColor(255, 150, 150, 255);
	}
	return lit ? zoxColor(0, 255, 255, 255) : zoxColor(200, 235, 235, 255);
}

// Springs ---------------------------------------------------------------------

void titleSpring_s::Step(float limit, float restOffset) {
	// Moves the target by step, stopping at limit on the side step points to, then pulls position
	// towards the target plus restOffset. Velocity is in units per tick, so this must run once per
	// tick.
	const float before = target;
	float after = before + step;
	if ((step > 0.0f && after > limit) || (step < 0.0f && after < limit)) {
		after = limit;
	}
	target = after;
	const float error = before + restOffset - position;
	const float gain = error >= 0.0f ? gainPositive : gainNegative;
	// The k term damps the velocity and draws it towards twice the target's own movement, so a
	// target that jumps also kicks the position along.
	velocity += k * (2.0f * (after - before) - velocity) + error * gain * TICK;
	position += velocity;
}

// Camera ----------------------------------------------------------------------

float zoxMorvaneCameraTitleInfo::Curve(float t, float end) {
	// Hermite from 0 to 1, leaving fast and arriving slowly.
	const float leave = end == 1.0f ? 0.9f : 0.05f;
	const float arrive = end == 1.0f ? 0.05f : 0.9f;
	const float t2 = t * t;
	const float t3 = t2 * t;
	// The ends are 0 and 1 whatever the slopes. With slopes 0.9 and 0.05, t = 0.5 gives 0.1125 +
	// 0.5 - 0.00625 = 0.606, past half-way already.
	return (t3 - 2.0f * t2 + t) * leave + (-2.0f * t3 + 3.0f * t2) + (t3 - t2) * arrive;
}

zoxQuat zoxMorvaneCameraTitleInfo::Aim(const zoxVec3& eye, const zoxVec3& look) {
	zoxVec3 direction = look - eye;
	// Eye and look may coincide; a zero vector has no length to divide by.
	if (direction.UnitSq() > 0.0f) {
		direction.Normalize();
	}
	const float pitch = direction.ToPitch();
	const float yaw = direction.ToYaw();
	const float sp = std::sin(-pitch * 0.5f);
	const float cp = std::cos(-pitch * 0.5f);
	const float sy = std::sin(yaw * 0.5f);
	const float cy = std::cos(yaw * 0.5f);
	zoxQuat aim(sp * cy, -sp * sy, cp * sy, cp * cy);
	// The product of two half-angle rotations already has length 1 up to rounding; dividing
	// removes that error.
	const float length = std::sqrt(aim.x * aim.x + aim.y * aim.y + aim.z * aim.z + aim.w * aim.w);
	return zoxQuat(aim.x / length, aim.y / length, aim.z / length, aim.w / length);
}

void zoxMorvaneCameraTitleInfo::SetCameraPosition(const cameraPositionInfo_s& position) {
	eye = position.eye;
	look = position.look;
}

// Starts from wherever the camera is now, so a flight may interrupt another without a jump. Only
// the address of the position is kept, so it must outlive the flight.
void zoxMorvaneCameraTitleInfo::MoveTo(const cameraPositionInfo_s& position) {
	startEye = eye;
	startLook = look;
	destination = &position;
	end = 1.0f;
	progress = 0.0f;
	moving = true;
}

void zoxMorvaneCameraTitleInfo::Advance() {
	progress += TICK;
	if (progress >= end - ARRIVAL_ROUNDING) {
		progress = end;
	}
	if (destination) {
		const float h = Curve(progress, end);
		eye = startEye + (destination->eye - startEye) * h;
		look = startLook + (destination->look - startLook) * h;
	}
	// An exact comparison works because progress was set to end itself on arrival. Later calls
	// while at rest clamp again and keep writing the destination's eye and look.
	moving = progress != end;
}

void zoxMorvaneVDUInfo::UpdatePose(float progress, bool menuPending) {
	// Swings in over the last 30% of a flight to a menu screen, out over the
	// first 30% of a flight away from one.
	const float from = menuPending ? 0.7f : 0.0f;
	// On the way in, progress 0.85 gives 0.15 / 0.3 = 0.5, half-way between the two poses. Outside
	// its 30% window the clamp holds the screen at one end.
	const float s = SmoothStep((progress - from) / 0.3f);
	const float startAngle = menuPending ? restAngle : shownAngle;
	const float endAngle = menuPending ? shownAngle : restAngle;
	const zoxVec3& startPosition = menuPending ? restPosition : shownPosition;
	const zoxVec3& endPosition = menuPending ? shownPosition : restPosition;
	angle = startAngle + (endAngle - startAngle) * s;
	position = startPosition + (endPosition - startPosition) * s;
}

// The disc stack --------------------------------------------------------------

zoxTitleDiscStack::zoxTitleDiscStack(zoxTitleEffects& effects) : m_rEffects(effects) {
	m_rightVDU.restAngle = -41.3f;
	m_rightVDU.restPosition = zoxVec3(-746.0f, 335.0f, -383.0f);
	m_rightVDU.shownAngle = 23.0f;
	m_rightVDU.shownPosition = zoxVec3(-732.0f, 432.0f, -383.0f);
	m_leftVDU.restAngle = 225.0f;
	m_leftVDU.restPosition = zoxVec3(540.0f, 165.0f, -349.0f);
	m_leftVDU.shownAngle = 156.0f;
	m_leftVDU.shownPosition = zoxVec3(540.0f, 224.0f, -349.0f);
	// Both screens begin at rest and hidden; ShowVDU reveals one when a flight to a side starts.
	for (zoxMorvaneVDUInfo* vdu : {&m_rightVDU, &m_leftVDU}) {
		vdu->angle = vdu->restAngle;
		vdu->position = vdu->restPosition;
		vdu->hidden = true;
	}
}

void zoxTitleDiscStack::FirstStart() {
	m_rEffects.PlaySound(TITLE_SOUND_ENTER);
	// Must come before MoveTo, which takes the current eye and look as the start of the flight.
	m_cCamera.SetCameraPosition(kCameraStart);
	m_cCamera.MoveTo(kCameraCenter);
	m_cBottom.position = 35.0f;
	m_cBottom.target = 35.0f;
	m_cBottom.velocity = 0.0f;
	m_cTilt = titleSpring_s{0.3f, 24.0f, 24.0f, 0.0f, -zoxAngle::PI, -zoxAngle::PI, 0.06981317f, -zoxAngle::PI};
	m_currentMenu = &kMainMenuList;
	m_pendingMenu = nullptr;
	// The two histories are pushed and popped together, a list with its row, so they are emptied
	// together.
	m_cHistory.Empty();
	m_cHistoryRows.Empty();
	m_iSelected = 0;
	m_rEffects.LayoutLabels();
}

void zoxTitleDiscStack::Restart() {
	m_pendingMenuClass = nullptr;
	m_rightVDU.hidden = true;
	m_leftVDU.hidden = true;
	// A plain assignment, which also drops MENU_SHOWN and any stage of a list change: TickCamera
	// will not take an earlier menu screen for one just closed.
	m_eventFlags = IDLE | SET_UP;
}

void zoxTitleDiscStack::ShowVDU(const cameraPositionInfo_s& side) {
	// The screen at the camera's side swings in; the other one stays away.
	const bool right = &side == &kCameraRight;
	m_rightVDU.hidden = !right;
	m_leftVDU.hidden = right;
}

// Flies to a side and opens the given class on arrival. Only the pointer is kept, so the name must
// stay valid until then.
void zoxTitleDiscStack::FlyToMenu(const cameraPositionInfo_s& side, const char* className) {
	// The screen shown before is done with: its close must not send the
	// camera back to the discs on the way to this one.
	m_eventFlags &= static_cast<uint8_t>(~MENU_SHOWN);
	m_cCamera.MoveTo(side);
	m_pendingMenuClass = className;
	m_rEffects.PlaySound(TITLE_SOUND_FLY_OUT);
	ShowVDU(side);
}

void zoxTitleDiscStack::TickCamera(bool menuOpen) {
	// The screens swing on every tick of a flight, its arriving one too
	// (before the menu screen takes the pending class), so they end fully
	// in or out.
	const bool flying = m_cCamera.moving;
	m_cCamera.Advance();
	if (flying) {
		m_rightVDU.UpdatePose(m_cCamera.progress, m_pendingMenuClass != nullptr);
		m_leftVDU.UpdatePose(m_cCamera.progress, m_pendingMenuClass != nullptr);
	}
	// The tilt waits for the second half of a flight. Its target climbs from -PI by PI/45 a tick,
	// 45 ticks in all, so on the first flight it goes on after the camera has arrived, while
	// progress rests at 1.
	if (m_cCamera.progress >= 0.5f) {
		m_cTilt.Step(0.0f, 0.0f);
	}
	if (menuOpen) {
		return;
	}
	// The class is cleared and MENU_SHOWN set before OpenMenu, so the menu opens once. From the
	// next call on menuOpen must be true while the screen is up, or the branch below sends the
	// camera back.
	if (m_cCamera.progress >= m_cCamera.end && m_pendingMenuClass) {
		const char* className = m_pendingMenuClass;
		m_pendingMenuClass = nullptr;
		m_eventFlags |= MENU_SHOWN;
		m_rEffects.OpenMenu(className);
	} else if (m_eventFlags & MENU_SHOWN) {
		// The menu screen has closed: back to the discs.
		m_eventFlags &= static_cast<uint8_t>(~MENU_SHOWN);
		m_cCamera.MoveTo(kCameraCenter);
		m_rEffects.PlaySound(TITLE_SOUND_FLY_BACK);
	}
}

// Starts the change to m_pendingMenu, which callers set first. Without IDLE, AcceptsInput stays
// false until AdvanceSequence has gone through opening, spinning and closing.
void zoxTitleDiscStack::StartMenuChange() {
	m_eventFlags = static_cast<uint8_t>((m_eventFlags & ~(OPENING | IDLE)) | OPENING);
	m_cBottom = titleSpring_s{0.35f, 64.0f, 64.0f, 0.0f, 35.0f, 35.0f, zoxAngle::PI / 360.0f, 35.0f};
	m_rEffects.PlaySound(TITLE_SOUND_CHANGE);
}

void zoxTitleDiscStack::AdvanceSequence(int32_t language) {
	const int32_t shown = TitleLanguage(language);
	// With a list change pending this is left to the swap below, which lays out the labels in the
	// current language anyway.
	if (shown != m_labelLanguage && m_currentMenu && !m_pendingMenu) {
		m_labelLanguage = shown;
		m_rEffects.LayoutLabels();
	}
	// Half-way through the spin the discs turn their backs: the labels change.
	if (m_pendingMenu && (m_eventFlags & SPINNING) && std::fabs(m_cDiscs[0].position) < zoxAngle::PI) {
		// A pending list equal to the last one in the history means going back: it is popped and
		// its row restored. Otherwise the current list is pushed. Main to start game pushes main;
		// back from there pops it again.
		const bool goingBack = !m_cHistory.IsEmpty() && m_cHistory.Last() == m_pendingMenu;
		int8_t selected = static_cast<int8_t>(m_pendingMenu->defaultEntry);
		if (goingBack) {
			m_cHistory.RemoveAt(m_cHistory.Length() - 1, 1);
			if (!m_cHistoryRows.IsEmpty()) {
				selected = m_cHistoryRows.Last();
				m_cHistoryRows.RemoveAt(m_cHistoryRows.Length() - 1, 1);
			}
		} else if (m_currentMenu) {
			m_cHistory.Add(m_currentMenu);
			// The chosen row is kept because DoDiscAction takes any index, which need not be the
			// selected one.
			m_cHistoryRows.Add(m_iChosenRow >= 0 ? m_iChosenRow : m_iSelected);
		}
		m_currentMenu = m_pendingMenu;
		m_pendingMenu = nullptr;
		m_iSelected = selected;
		m_labelLanguage = shown;
		m_rEffects.LayoutLabels();
	}
	if (m_eventFlags & OPENING) {
		// The target starts at 35, already beyond this limit for a positive step, so the first
		// Step sets it to 8 at once and the stack drops.
		m_cBottom.Step(8.0f, 8.0f);
		if (!(m_eventFlags & SPINNING) && std::fabs(m_cBottom.velocity) <= 0.5f) {
			m_eventFlags |= SPINNING;
			for (titleSpring_s& disc : m_cDiscs) {
				const float way = m_rEffects.Random() < 0.0f ? -1.0f : 1.0f;
				// Each disc starts a full turn away from 0 and steps towards it by PI/15, so its
				// target arrives after 30 ticks. The turn looks the same at both ends, so nothing
				// jumps.
				const float turned = -zoxAngle::TWO_PI * way;
				disc = titleSpring_s{0.25f, 40.0f, 40.0f, 0.0f, turned, turned, way * 0.20943952f, turned};
			}
		}
	}
	if (m_eventFlags & SPINNING) {
		bool settled = true;
		for (titleSpring_s& disc : m_cDiscs) {
			disc.Step(0.0f, 0.0f);
			settled = settled && std::fabs(disc.position) <= 0.001f;
		}
		// The stack rises only when all discs have come to rest; one still turning holds the rest
		// back.
		if (settled) {
			m_eventFlags = static_cast<uint8_t>((m_eventFlags & ~(SPINNING | OPENING | CLOSING)) | CLOSING);
			m_cBottom = titleSpring_s{0.5f, 24.0f, 24.0f, 0.0f, 8.0f, 8.0f, zoxAngle::PI / 1800.0f, 8.0f};
		}
	}
	if (m_eventFlags & CLOSING) {
		// The target stays close to 8, and the offset of 27 brings the rest height to about 35,
		// where DiscMatrices uses the plain spacing.
		m_cBottom.Step(27.0f, 27.0f);
		if (std::fabs(m_cBottom.velocity) <= 0.1f) {
			m_eventFlags = static_cast<uint8_t>((m_eventFlags & ~(CLOSING | IDLE)) | IDLE);
		}
	}
}

// Navigation ------------------------------------------------------------------

bool zoxTitleDiscStack::AcceptsInput() const {
	// Navigate and DoDiscAction do not check this themselves, so the caller has to ask first.
	return !m_cCamera.moving && (m_eventFlags & IDLE) != 0;
}

bool zoxTitleDiscStack::MoveSelection(int32_t direction) {
	if (!m_currentMenu) {
		return false;
	}
	const int32_t before = m_iSelected;
	// No selection (-1) counts as row 0 for the move.
	int32_t at = std::max<int32_t>(m_iSelected, 0);
	for (int32_t step = 0; step < discMenuList_s::DISC_COUNT; ++step) {
		at = (at + direction + discMenuList_s::DISC_COUNT) % discMenuList_s::DISC_COUNT;
		// The sixth step of one row is back at the start, so the search ends there. In the start
		// game list, up from row 1 passes the heading at 0 and the empty disc at 5 and lands on 4.
		if (step == discMenuList_s::DISC_COUNT - 1) {
			break;
		}
		const int32_t kind = m_currentMenu->entries[at].kind;
		if (kind != DISC_EMPTY && kind != DISC_HEADING) {
			break;
		}
	}
	m_iSelected = static_cast<int8_t>(at);
	if (m_iSelected != before) {
		m_rEffects.PlaySound(TITLE_SOUND_MOVE);
		return true;
	}
	return false;
}

bool zoxTitleDiscStack::Back() {
	if (m_cHistory.IsEmpty()) {
		return false;
	}
	// The history is left alone here: AdvanceSequence pops it at the swap, when it sees that the
	// pending list is its last entry.
	m_pendingMenu = m_cHistory.Last();
	StartMenuChange();
	return true;
}

bool zoxTitleDiscStack::DoDiscAction(int32_t index) {
	if (!m_currentMenu || index < 0 || index >= discMenuList_s::DISC_COUNT) {
		return false;
	}
	const discMenuEntry_s& entry = m_currentMenu->entries[index];
	// Set before the command runs: a command may itself ask for a menu screen.
	m_pendingMenuClass = entry.menuClass;
	if (entry.command) {
		m_rEffects.Execute(entry.command);
	}
	switch (entry.kind) {
	case DISC_BACK:
		return Back();
	case DISC_FLY:
		if (!entry.camera) {
			return false;
		}
		m_cCamera.MoveTo(*entry.camera);
		m_rEffects.PlaySound(TITLE_SOUND_FLY_OUT);
		ShowVDU(*entry.camera);
		return true;
	case DISC_OPEN_MENU:
		if (!entry.menu) {
			return false;
		}
		m_pendingMenu = entry.menu;
		m_iChosenRow = static_cast<int8_t>(index);
		StartMenuChange();
		return true;
	// Command discs end here: the command has run, yet the result is false, so Navigate plays no
	// choice sound for them.
	default:
		return false;
	}
}

// Acts on one word per call, in the order up, down, select, back. Up and down count as handled
// even when the selection stays put.
bool zoxTitleDiscStack::Navigate(int32_t words) {
	if (m_eventFlags & MENU_SHOWN) {
		// The menu screen at the side has the keys: a choice here would fly
		// the camera off and open a second screen over it.
		return (words & (INPUT_UP | INPUT_DOWN | INPUT_SELECT | INPUT_BACK)) != 0;
	}
	if (words & INPUT_UP) {
		MoveSelection(-1);
		return true;
	}
	if (words & INPUT_DOWN) {
		MoveSelection(1);
		return true;
	}
	if (words & INPUT_SELECT) {
		if (m_iSelected < 0 || !DoDiscAction(m_iSelected)) {
			return false;
		}
		m_rEffects.PlayChoice();
		return true;
	}
	if (words & INPUT_BACK) {
		// False on the first list, where the history is empty, leaving the key unhandled.
		return Back();
	}
	return false;
}
