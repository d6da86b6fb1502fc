// The level's real-time lights: the four kinds, their fades and thinks, the
// light record they hand the scene, saving. The level loads and switches
// them through zoxMorvaneRealTimeLightPlacement.cpp.
#include "game/entities/zoxMorvaneRealTimeLight.h"
#include "game/framework/zoxMorvaneLightObjPool.h"
#include "game/framework/zoxMorvanePsychedelic.h"
// light record they hand the scene, saving, and the level's loading,
// enabling and disabling of them.
#include "game/framework/zoxCheatFlags.h"

#include "core/zoxArchive.h"
#include "core/zoxCvar.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxAngle.h"
#include "math/zoxMatrix.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>

// Applies to the lights that are not spots. It is read again in each scene pass, so a change shows
// on lights that are already lit.
zoxCvar g_rtlightfalloff("g_rtlightfalloff", 0, "0.25", 0.0625f, 2.0f, "Controls falloff factor for real-time lights");

ZOX_IMPLEMENT_CLASS(zoxMorvaneRealTimeLight, zoxMorvaneObject)
ZOX_IMPLEMENT_CLASS(zoxMorvaneFixedLight, zoxMorvaneRealTimeLight)
ZOX_IMPLEMENT_CLASS(zoxMorvanePulsingLight, zoxMorvaneRealTimeLight)
ZOX_IMPLEMENT_CLASS(zoxMorvaneFlickeringLight, zoxMorvaneRealTimeLight)
ZOX_IMPLEMENT_CLASS(zoxMorvaneSpotLight, zoxMorvaneRealTimeLight)

const char* const g_pLightTypes[zoxMorvaneRealTimeLight::LIGHT_NUMTYPES] = {
	"zoxMorvaneFixedLight", "zoxMorvanePulsingLight", "zoxMorvaneFlickeringLight", "zoxMorvaneSpotLight"};

namespace {

// Record times are in seconds, while the timers here count ticks, one per Tick. Each duration is
// converted once, when the record is read.
constexpr float TICKS = zoxMorvaneRTLFile::SECONDS_TO_TICKS;
// The active-cheat flag of the psychedelic colours.

uint8_t Channel(float value) {
	// The clamp comes before the cast because converting a float outside the byte's range is
	// undefined. A channel of 1.5 in the record becomes 382.5 and ends as 255.
	return static_cast<uint8_t>(value < 0.0f ? 0.0f : (value > 255.0f ? 255.0f : value));
}

float Asin(float f) {
	// Rounding can push a fraction slightly past 1, where asin would return not-a-number and spoil
	// the phase time computed from it.
	return std::asin(f < -1.0f ? -1.0f : (f > 1.0f ? 1.0f : f));
}

zoxBound BoxAround(const zoxVec3& centre, float half) {
	return zoxBound(centre.x - half, centre.y - half, centre.z - half, centre.x + half, centre.y + half,
		centre.z + half);
}

}

// The base ------------------------------------------------------------------------

zoxMorvaneRealTimeLight::zoxMorvaneRealTimeLight() {
	m_fRadius = 0.0f;
}

// The level's slot goes with the light: its events find the slot empty.
zoxMorvaneRealTimeLight::~zoxMorvaneRealTimeLight() {
	zoxMorvaneLevel::ForgetSlottedObject(this);
}

zoxColor zoxMorvaneRealTimeLight::FullColor() const {
	return zoxColor(Channel(m_vColor.x), Channel(m_vColor.y), Channel(m_vColor.z), 255);
}

void zoxMorvaneRealTimeLight::SetHidden(bool hidden) {
	// Changes the hidden bit alone. The pooled light record is not released here; Tick does that
	// on its next run.
	zoxActor::m_dwFlags = hidden ? (zoxActor::m_dwFlags | FLAG_HIDDEN) : (zoxActor::m_dwFlags & ~FLAG_HIDDEN);
}

void zoxMorvaneRealTimeLight::ReadFromFile(const rtlRecord_s& record) {
	m_bOn = false;
	m_dwGroup = record.group;
	m_vOrigin = record.position;
	m_fRadius = record.radius;
	// Record colours are scaled from 0..1 to 0..255 but kept as floats. FullColor clamps them when
	// a colour is needed.
	m_vColor = record.color * 255.0f;
	m_startMode = static_cast<int32_t>(record.startMode);
	m_fDelay = record.delay;
	m_fTime = 0.0f;
	SetHidden(true);
	// Mode 0 starts lit and fading in, mode 1 arms the delay that Tick counts down, and mode 2
	// stays off until Enable.
	switch (m_startMode) {
	case 0:
		m_bOn = true;
		m_lightState = LIGHT_TURNING_ON;
		m_fDelayTimer = 0.0f;
		break;
	case 1:
		m_lightState = LIGHT_OFF;
		m_fDelayTimer = m_fDelay * TICKS;
		break;
	case 2:
		m_lightState = LIGHT_OFF;
		m_fDelayTimer = 0.0f;
		break;
	default:
		break;
	}
	m_curColor = FullColor();
	// Marks a point light. The spot light sets its own kind after calling this method, so the base
	// call has to come first there.
	m_kind = 0;
	float hue = 0.0f;
	float saturation = 0.0f;
	// Just the brightness is wanted; hue and saturation are discarded. The fades later scale
	// m_fBrightness, so this must follow the assignment of the full colour.
	m_curColor.RGBToHSV(hue, saturation, m_fBrightness);
	m_bounds = BoxAround(m_vOrigin, 2.0f * m_fRadius);
}

float zoxMorvaneRealTimeLight::ShapeOn(float t, int32_t pulse) {
	// Maps progress t from 0 to 1 onto a brightness fraction. Halfway through, linear gives 0.5
	// and sine about 0.71; smooth starts slowly, with about 0.15 at a quarter and 0.5 at half.
	switch (pulse) {
	case PULSE_INSTANT:
		return 1.0f;
	case PULSE_LINEAR:
		return t;
	case PULSE_SINE:
		return std::sin(t * zoxAngle::HALF_PI);
	case PULSE_SMOOTH:
		return std::sin(t * zoxAngle::PI - zoxAngle::HALF_PI) * 0.5f + 0.5f;
	default:
		return t;
	}
}

float zoxMorvaneRealTimeLight::ShapeOff(float t, int32_t pulse) {
	// Linear, sine and smooth fall from 1 at t 0 to 0 at t 1, while instant is dark from the
	// start. At a quarter of the way smooth is still at about 0.85.
	switch (pulse) {
	case PULSE_INSTANT:
		return 0.0f;
	case PULSE_LINEAR:
		return 1.0f - t;
	case PULSE_SINE:
		return std::sin(t * zoxAngle::HALF_PI + zoxAngle::HALF_PI);
	case PULSE_SMOOTH:
		return std::sin(t * zoxAngle::PI + zoxAngle::HALF_PI) * 0.5f + 0.5f;
	default:
		return t;
	}
}

namespace {

// The colour of the full colour's hue and saturation at value.
zoxColor Dimmed(const zoxColor& full, float value) {
	float hue = 0.0f;
	float saturation = 0.0f;
	float fullValue = 0.0f;
	full.RGBToHSV(hue, saturation, fullValue);
	// Starting from the full colour each time, and not from the last dimmed one, keeps rounding
	// from building up over a fade and lets a colour return from black.
	zoxColor colour = full;
	colour.HSVToRGB(hue, saturation, value);
	return colour;
}

}

void zoxMorvaneRealTimeLight::InterpLightOn(float t, int32_t pulse) {
	const float f = ShapeOn(t, pulse);
	m_curColor = Dimmed(FullColor(), m_fBrightness * f);
	// Written as not-greater-than so that a fraction that is not a number hides the light too.
	SetHidden(!(f > 0.0f));
	// Kept so that TurnOnPoint and TurnOffPoint can find where a reversed fade should resume.
	m_fFraction = f;
}

void zoxMorvaneRealTimeLight::InterpLightOff(float t, int32_t pulse) {
	const float f = ShapeOff(t, pulse);
	m_curColor = Dimmed(FullColor(), m_fBrightness * f);
	SetHidden(!(f > 0.0f));
	m_fFraction = f;
}

// Pulse types above 3 have no shape of their own: they resume as linear.
float zoxMorvaneRealTimeLight::TurnOnPoint(int32_t pulse) const {
	// Turns the current brightness back into progress along the fade in. For the sine pulse a
	// fraction of 0.5 gives one third, since the sine of 30 degrees is 0.5.
	const float f = m_fFraction;
	switch (pulse) {
	case PULSE_SINE:
		return Asin(f) / zoxAngle::HALF_PI;
	case PULSE_SMOOTH:
		return (Asin(f) + zoxAngle::HALF_PI) / zoxAngle::PI;
	default:
		return f;
	}
}

float zoxMorvaneRealTimeLight::TurnOffPoint(int32_t pulse) const {
	// The same for the fade out: a linear fade at 0.3 resumes at 0.7, and a sine fade at 0.5
	// resumes at two thirds.
	const float f = m_fFraction;
	switch (pulse) {
	case PULSE_SINE:
		return (zoxAngle::HALF_PI - Asin(f)) / zoxAngle::HALF_PI;
	case PULSE_SMOOTH:
		return (zoxAngle::HALF_PI - Asin(f)) / zoxAngle::PI;
	default:
		return 1.0f - f;
	}
}

void zoxMorvaneRealTimeLight::AdvancePhaseTime() {
	// Tick takes whole ticks off the delay, so a fractional delay ends below zero, and that
	// overshoot becomes the first time step. A delay of 2.5 runs 1.5, 0.5, -0.5, and the phase
	// then starts at 0.5. Clearing the timer makes later ticks add 1.
	if (m_fDelayTimer < 0.0f) {
		m_fTime -= m_fDelayTimer;
		m_fDelayTimer = 0.0f;
	} else {
		m_fTime += 1.0f;
	}
}

void zoxMorvaneRealTimeLight::Tick() {
	zoxMorvaneObject::Tick();
	if (RemoveRequested()) {
		return;
	}
	// The pool record follows the hidden bit left by earlier calls, since the thinks run further
	// down. A light hidden by its think therefore gives up its record on the next Tick.
	if (Hidden()) {
		ClearLightObject();
	} else if (!m_pLight) {
		m_pLight = zoxMorvaneLightObjPool::Instance().GetObjectFromPool();
		// The pool may have nothing to give. The light then goes on without a record and asks
		// again on the next Tick.
		if (m_pLight) {
			FillLightRecord(*m_pLight);
		}
	}
	if (m_fDelayTimer > 0.0f) {
		// The outer test keeps a finished countdown from switching the light on again; m_bOn is
		// set once, on the tick that reaches zero or passes it.
		m_fDelayTimer -= 1.0f;
		if (m_fDelayTimer <= 0.0f) {
			m_bOn = true;
		}
	}
	// An enabled light runs its own think, and a disabled one runs just until its fade ends. The
	// last branch holds the light dark, but not while a delay is still counting.
	if (m_bOn) {
		LightEnabledThink();
	} else if (m_lightState == LIGHT_TURNING_OFF) {
		LightDisabledThink();
	} else if (m_fDelayTimer <= 0.0f) {
		m_lightState = LIGHT_OFF;
		SetHidden(true);
	}
}

void zoxMorvaneRealTimeLight::Enable() {
	if (!m_bOn) {
		// Calling this again before the delay has run out starts the countdown afresh. With no
		// delay the light is on at once.
		m_fDelayTimer = m_fDelay * TICKS;
		if (m_fDelayTimer == 0.0f) {
			m_bOn = true;
		}
	}
	// A light caught fading out turns around from its present brightness, and OnEnabled works out
	// the matching time. From off, the fade in starts at zero; a light that is fully on keeps its
	// state.
	if (m_lightState == LIGHT_TURNING_OFF) {
		m_lightState = LIGHT_TURNING_ON;
		OnEnabled();
	} else if (m_lightState == LIGHT_OFF) {
		m_lightState = LIGHT_TURNING_ON;
		m_fTime = 0.0f;
	}
}

void zoxMorvaneRealTimeLight::Disable() {
	// Saved because the state is overwritten below, while OnDisabled needs to know which phase was
	// interrupted.
	const lightstate_e old = m_lightState;
	m_bOn = false;
	if (old == LIGHT_ON) {
		m_lightState = LIGHT_TURNING_OFF;
		m_fTime = 0.0f;
	} else if (old == LIGHT_TURNING_ON) {
		// The time is not reset here, unlike for a lit light: OnDisabled replaces it with the
		// point in the fade out that matches the brightness reached.
		m_lightState = LIGHT_TURNING_OFF;
	}
	OnDisabled(old);
}

void zoxMorvaneRealTimeLight::InitTransientData() {
	zoxMorvaneLevel* level = zoxMorvaneGame::CurrentLevel();
	// Just a restored light puts itself back into the level's list, at the index read from the
	// save. The upper limit keeps a bad index from growing the list without end. With 2 slots and
	// index 4, three empty ones are added first.
	if ((zoxActor::m_dwFlags & FLAG_RESTORED) && level) {
		if (m_index >= zoxMorvaneGame::MAX_RESTORED_SLOT) {
			zoxPlatform::Warn("zoxMorvaneRealTimeLight: saved slot %u out of range, not put back\n", m_index);
		} else {
			// The level's restore may not have made the slots yet.
			while (level->m_cRTLights.Length() <= m_index) {
				level->m_cRTLights.Add(nullptr);
			}
			level->m_cRTLights[m_index] = this;
		}
	}
	zoxMorvaneObject::InitTransientData();
}

// The scene's record ------------------------------------------------------------------

void zoxMorvaneRealTimeLight::FillLightRecord(drawLight_s& light) const {
	// Fills a record just taken from the pool, including fields that RefreshLightRecord leaves
	// alone, so that nothing from an earlier use stays in it.
	const bool spot = m_kind == 1;
	light.position = m_vOrigin;
	light.size = zoxVec3(m_fRadius, m_fRadius, m_fRadius);
	light.radius = m_fRadius;
	light.color = m_curColor;
	light.falloff = spot ? SPOT_FALLOFF : g_rtlightfalloff.GetFloat();
	light.type = spot ? drawLight_s::TYPE_SPOT : drawLight_s::TYPE_POINT;
	light.group = m_dwGroup;
	light.base = 0.0f;
	light.visible = 0;
	light.cone = m_fConeCos;
	light.bound = BoxAround(m_vOrigin, m_fRadius);
	light.orientation = m_orientation;
}

void zoxMorvaneRealTimeLight::RefreshLightRecord(drawLight_s& light) const {
	// Updates what can change while the light is lit. Radius, type, cone and orientation stay as
	// they were filled in.
	light.position = m_vOrigin;
	light.group = m_dwGroup;
	light.bound = BoxAround(m_vOrigin, light.radius);
	light.size = zoxVec3(m_fRadius, m_fRadius, m_fRadius);
	light.color = m_curColor;
}

void zoxMorvaneRealTimeLight::DoSceneProcessing(zoxMorvaneObjectView*) {
	// There is no record while the light is hidden or the pool was empty, and then there is
	// nothing to hand to the scene.
	if (!m_pLight) {
		return;
	}
	RefreshLightRecord(*m_pLight);
	m_pLight->falloff = g_rtlightfalloff.GetFloat();
	if (zoxMorvanePsychedelic::Active()) {
		// Must follow the refresh, which writes the light's own colour. m_curColor is not touched,
		// so the normal colour returns when the effect ends.
		m_pLight->color = zoxMorvanePsychedelic::Color2();
	}
}

// Saving ------------------------------------------------------------------------------

namespace {

// Chunk 13: the colour the scene gets and the cone, in one chunk.
struct lightLook_s {
	// The structure is saved as one value, so the order, sizes and padding of its fields belong to
	// the save format.
	int32_t kind;
	zoxColor color;
	float coneCos;
	zoxVec3 direction;
};
static_assert(sizeof(lightLook_s) == 24, "the saved chunk is 24 bytes");

}

void zoxMorvaneRealTimeLight::Serialize(zoxArchive& archive) {
	zoxMorvaneObject::Serialize(archive);
	// The values carry no names, so this order must match Deserialize exactly. The pooled record
	// is not saved; Tick takes a new one when the restored light is not hidden.
	archive.AddValue(m_index);
	archive.AddValue(m_type);
	archive.AddValue(m_fRadius);
	archive.AddValue(m_vColor);
	archive.AddValue(m_fBrightness);
	archive.AddValue(m_startMode);
	archive.AddValue(m_fDelay);
	// The flag and the state are written as 32-bit integers, so the format does not depend on the
	// size of a bool or an enum.
	archive.AddValue(static_cast<int32_t>(m_bOn ? 1 : 0));
	archive.AddValue(static_cast<int32_t>(m_lightState));
	archive.AddValue(m_fTime);
	archive.AddValue(m_fDelayTimer);
	archive.AddValue(m_fFraction);
	const lightLook_s look{m_kind, m_curColor, m_fConeCos, m_vCurDir};
	archive.AddValue(look);
}

void zoxMorvaneRealTimeLight::Deserialize(zoxArchive& archive) {
	zoxMorvaneObject::Deserialize(archive);
	archive.NextValue(m_index);
	archive.NextValue(m_type);
	archive.NextValue(m_fRadius);
	archive.NextValue(m_vColor);
	archive.NextValue(m_fBrightness);
	archive.NextValue(m_startMode);
	archive.NextValue(m_fDelay);
	int32_t on = 0;
	archive.NextValue(on);
	m_bOn = on == 1;
	int32_t state = 0;
	archive.NextValue(state);
	m_lightState = static_cast<lightstate_e>(state);
	archive.NextValue(m_fTime);
	archive.NextValue(m_fDelayTimer);
	archive.NextValue(m_fFraction);
	// Starts from the current values, so a read that leaves look untouched changes nothing.
	lightLook_s look{m_kind, m_curColor, m_fConeCos, m_vCurDir};
	archive.NextValue(look);
	m_kind = look.kind;
	m_curColor = look.color;
	m_fConeCos = look.coneCos;
	m_vCurDir = look.direction;
}

void zoxMorvaneRealTimeLight::FadeOutThink(float offTime, int32_t pulse) {
	// Time is counted in ticks from the start of the fade, or from the point OnDisabled chose.
	// Since it is raised first, an off time of 0 goes straight to the dark branch and is not
	// divided by.
	m_fTime += 1.0f;
	if (m_fTime < offTime) {
		InterpLightOff(m_fTime / offTime, pulse);
		// Overrides the hiding done by InterpLightOff, so the light keeps its pooled record until
		// the whole off time has passed.
		SetHidden(false);
	} else {
		m_lightState = LIGHT_OFF;
		m_fTime = 0.0f;
		SetHidden(true);
	}
}

// Fixed light ---------------------------------------------------------------------------

void zoxMorvaneFixedLight::ReadFromFile(const rtlRecord_s& record) {
	zoxMorvaneRealTimeLight::ReadFromFile(record);
	m_onPulse = static_cast<int32_t>(record.onPulse);
	m_offPulse = static_cast<int32_t>(record.offPulse);
	m_fOnTime = record.times[0] * TICKS;
	m_fOffTime = record.times[1] * TICKS;
}

void zoxMorvaneFixedLight::LightEnabledThink() {
	switch (m_lightState) {
	case LIGHT_OFF:
		m_fTime = 0.0f;
		m_fFraction = 0.0f;
		SetHidden(true);
		break;
	case LIGHT_TURNING_ON:
		AdvancePhaseTime();
		// Comes before InterpLightOn, so that method can still hide the light while the fraction
		// is zero.
		SetHidden(false);
		// An on time of 0 fails this test, so the light is full at once and the division is
		// skipped.
		if (m_fTime < m_fOnTime) {
			InterpLightOn(m_fTime / m_fOnTime, m_onPulse);
		} else {
			SetFullColor();
			m_lightState = LIGHT_ON;
		}
		break;
	case LIGHT_ON:
		SetFullColor();
		SetHidden(false);
		break;
	case LIGHT_TURNING_OFF:
		m_fTime += 1.0f;
		SetHidden(false);
		if (m_fTime < m_fOffTime) {
			InterpLightOff(m_fTime / m_fOffTime, m_offPulse);
		} else {
			m_lightState = LIGHT_OFF;
			m_fTime = 0.0f;
			SetHidden(true);
		}
		break;
	}
}

void zoxMorvaneFixedLight::LightDisabledThink() {
	FadeOutThink(m_fOffTime, m_offPulse);
}

void zoxMorvaneFixedLight::OnEnabled() {
	// Linear example: a fade out interrupted at 0.3 with an on time of 20 ticks resumes at tick 6,
	// so the brightness does not jump.
	m_fTime = m_fOnTime * TurnOnPoint(m_onPulse);
}

void zoxMorvaneFixedLight::OnDisabled(lightstate_e state) {
	// A light that was fully on needs nothing, as Disable has already set its time to 0. From a
	// linear fade in at 0.3 with an off time of 40, the fade out starts at tick 28 and has 12
	// left.
	if (state == LIGHT_TURNING_ON) {
		m_fTime = m_fOffTime * TurnOffPoint(m_offPulse);
	}
}

void zoxMorvaneFixedLight::Serialize(zoxArchive& archive) {
	zoxMorvaneRealTimeLight::Serialize(archive);
	archive.AddValue(m_onPulse);
	archive.AddValue(m_offPulse);
	archive.AddValue(m_fOnTime);
	archive.AddValue(m_fOffTime);
}

void zoxMorvaneFixedLight::Deserialize(zoxArchive& archive) {
	zoxMorvaneRealTimeLight::Deserialize(archive);
	archive.NextValue(m_onPulse);
	archive.NextValue(m_offPulse);
	archive.NextValue(m_fOnTime);
	archive.NextValue(m_fOffTime);
}

// Pulsing light ---------------------------------------------------------------------------

void zoxMorvanePulsingLight::ReadFromFile(const rtlRecord_s& record) {
	zoxMorvaneRealTimeLight::ReadFromFile(record);
	m_pulse = static_cast<int32_t>(record.onPulse);
	m_fOnTime = record.times[0] * TICKS;
	m_fHoldTime = record.times[1] * TICKS;
	m_fOffTime = record.times[2] * TICKS;
	m_fPauseTime = record.times[3] * TICKS;
	// The ends are running sums from the start of the cycle. On 10, hold 20, off 10 and pause 20
	// give a hold end of 30, an off end of 40 and a cycle of 60.
	m_fHoldEnd = m_fOnTime + m_fHoldTime;
	m_fOffEnd = m_fHoldEnd + m_fOffTime;
	m_fCycle = m_fOffEnd + m_fPauseTime;
}

void zoxMorvanePulsingLight::LightEnabledThink() {
	AdvancePhaseTime();
	// A cycle of no length would make the phase time not a number: it stays dark.
	if (m_fTime > m_fCycle && m_fCycle > 0.0f) {
		// The remainder keeps the ticks past the end of the cycle: at 75 in a cycle of 60 the
		// phase time becomes 15.
		m_fTime = std::fmod(m_fTime, m_fCycle);
	}
	// The state is derived from the phase time on each tick. A phase of no length never passes its
	// test, so the divisions by on and off time are not reached with zero.
	if (m_fTime < m_fOnTime) {
		m_lightState = LIGHT_TURNING_ON;
		InterpLightOn(m_fTime / m_fOnTime, m_pulse);
		SetHidden(false);
	} else if (m_fTime < m_fHoldEnd) {
		m_lightState = LIGHT_ON;
		SetFullColor();
		SetHidden(false);
	} else if (m_fTime < m_fOffEnd) {
		m_lightState = LIGHT_TURNING_OFF;
		// Measured from the end of the hold: at 35 with a hold end of 30 and an off time of 10,
		// the fade is half done.
		InterpLightOff((m_fTime - m_fHoldEnd) / m_fOffTime, m_pulse);
		SetHidden(false);
	} else {
		m_lightState = LIGHT_OFF;
		SetHidden(true);
	}
}

void zoxMorvanePulsingLight::LightDisabledThink() {
	FadeOutThink(m_fOffTime, m_pulse);
}

void zoxMorvanePulsingLight::OnEnabled() {
	// The resumed time lies within the on phase, so the cycle goes on from there into the hold.
	m_fTime = m_fOnTime * TurnOnPoint(m_pulse);
}

void zoxMorvanePulsingLight::OnDisabled(lightstate_e state) {
	// The cycle counts from its start, but FadeOutThink counts from the start of the fade. Time 35
	// with a hold end of 30 therefore becomes 5.
	if (state == LIGHT_TURNING_OFF) {
		// The fade out goes on from where the cycle was.
		m_fTime -= m_fHoldEnd;
	} else if (state == LIGHT_TURNING_ON) {
		m_fTime = m_fOffTime * TurnOffPoint(m_pulse);
	}
}

void zoxMorvanePulsingLight::Serialize(zoxArchive& archive) {
	zoxMorvaneRealTimeLight::Serialize(archive);
	archive.AddValue(m_pulse);
	archive.AddValue(m_fOnTime);
	archive.AddValue(m_fHoldTime);
	archive.AddValue(m_fOffTime);
	archive.AddValue(m_fPauseTime);
	// The sums are saved along with the times they come from and are not worked out again on load.
	archive.AddValue(m_fHoldEnd);
	archive.AddValue(m_fOffEnd);
	archive.AddValue(m_fCycle);
}

void zoxMorvanePulsingLight::Deserialize(zoxArchive& archive) {
	zoxMorvaneRealTimeLight::Deserialize(archive);
	archive.NextValue(m_pulse);
	archive.NextValue(m_fOnTime);
	archive.NextValue(m_fHoldTime);
	archive.NextValue(m_fOffTime);
	archive.NextValue(m_fPauseTime);
	archive.NextValue(m_fHoldEnd);
	archive.NextValue(m_fOffEnd);
	archive.NextValue(m_fCycle);
}

// Flickering light ---------------------------------------------------------------------------

void zoxMorvaneFlickeringLight::ReadFromFile(const rtlRecord_s& record) {
	zoxMorvaneRealTimeLight::ReadFromFile(record);
	m_fOffChance = record.offChance;
	m_fOnChance = record.onChance;
	m_fMinOnTime = record.times[0] * TICKS;
	m_fMinOffTime = record.times[1] * TICKS;
}

void zoxMorvaneFlickeringLight::LightEnabledThink() {
	// Drawn on each think, even when the least time has not passed, so the light takes one random
	// number per think.
	const float r = zoxRand::Float();
	AdvancePhaseTime();
	if (m_lightState == LIGHT_ON) {
		// The stored value is a threshold that r must exceed. If r is spread evenly over 0 to 1, a
		// value of 0.9 switches the light off on about one tick in ten once the least time is
		// over.
		if (m_fTime > m_fMinOnTime && r > m_fOffChance) {
			m_lightState = LIGHT_OFF;
			m_fTime = 0.0f;
			SetHidden(true);
		}
	} else if (m_fTime > m_fMinOffTime && r > m_fOnChance) {
		// Reached from any state but on. A newly enabled light arrives as turning on and so first
		// waits out its least off time. The colour is not faded here.
		m_lightState = LIGHT_ON;
		m_fTime = 0.0f;
		SetHidden(false);
	}
}

void zoxMorvaneFlickeringLight::LightDisabledThink() {
	// Off at once, without FadeOutThink, so this runs for a single tick after Disable.
	m_lightState = LIGHT_OFF;
	SetHidden(true);
}

void zoxMorvaneFlickeringLight::Serialize(zoxArchive& archive) {
	zoxMorvaneRealTimeLight::Serialize(archive);
	archive.AddValue(m_fOffChance);
	archive.AddValue(m_fOnChance);
	// The least times go twice; the reader keeps the second copy.
	archive.AddValue(m_fMinOnTime);
	archive.AddValue(m_fMinOnTime);
	archive.AddValue(m_fMinOffTime);
	archive.AddValue(m_fMinOffTime);
}

void zoxMorvaneFlickeringLight::Deserialize(zoxArchive& archive) {
	zoxMorvaneRealTimeLight::Deserialize(archive);
	archive.NextValue(m_fOffChance);
	archive.NextValue(m_fOnChance);
	archive.NextValue(m_fMinOnTime);
	archive.NextValue(m_fMinOnTime);
	archive.NextValue(m_fMinOffTime);
	archive.NextValue(m_fMinOffTime);
}

// Spot light -----------------------------------------------------------------------------------

void zoxMorvaneSpotLight::ReadFromFile(const rtlRecord_s& record) {
	zoxMorvaneRealTimeLight::ReadFromFile(record);
	m_vDirection = record.direction;
	m_vAxis = record.axis;
	m_fConeAngle = record.coneAngle;
	m_fPeriod = record.period;
	// Radians per tick: a period of 4 seconds is a quarter turn each second. A period of 0 means
	// no rotation, and the test also avoids dividing by it.
	m_fSpin = m_fPeriod != 0.0f ? zoxAngle::TWO_PI / (m_fPeriod * TICKS) : 0.0f;
	m_fAngle = 0.0f;
	m_kind = 1;
	// The scene gets the cosine of half the cone, converted from degrees: a cone of 60 gives cos
	// 30, about 0.866.
	m_fConeCos = std::cos(m_fConeAngle * 0.5f * zoxAngle::PI / 180.0f);
}

void zoxMorvaneSpotLight::LightEnabledThink() {
	if (m_fSpin != 0.0f) {
		AdvancePhaseTime();
		// The angle comes from the total time, and the original direction is turned by it each
		// tick. Turning the last result again would let rounding errors add up.
		float angle = m_fTime * m_fSpin;
		if (angle > zoxAngle::TWO_PI) {
			angle = std::fmod(angle, zoxAngle::TWO_PI);
		}
		m_fAngle = angle;
		m_rotation = zoxMatrix(angle, m_vAxis);
		m_vCurDir = m_rotation.TransformVector(m_vDirection);
		// The direction in the record need not have unit length, and turning it does not change
		// its length.
		m_vCurDir.Normalize();
	}
	// A spot turns on without a fade.
	m_lightState = LIGHT_ON;
	SetHidden(false);
}

void zoxMorvaneSpotLight::LightDisabledThink() {
	m_lightState = LIGHT_OFF;
	SetHidden(true);
}

// Yaw halves the heading's angle, pitch is halved into the quaternion's
// half angles: the scene's spot orientation.
zoxQuat zoxMorvaneSpotLight::SpotOrientation(const zoxVec3& d) {
	// The heading is measured from the y axis. A level direction along y gives no rotation; along
	// x it gives a quarter turn about z, with z and w about 0.707. Straight up or down has no
	// heading, so 0 is used.
	const float yaw = d.x * d.x + d.y * d.y != 0.0f ? std::atan2(d.x, d.y) * 0.5f : 0.0f;
	const float pitch = d.ToPitch();
	const float sP = std::sin(-pitch * 0.5f);
	const float cP = std::cos(-pitch * 0.5f);
	const float sY = std::sin(yaw);
	const float cY = std::cos(yaw);
	zoxQuat q(sP * cY, -sP * sY, cP * sY, cP * cY);
	if (q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w != 0.0f) {
		q.Normalize();
	}
	return q;
}

void zoxMorvaneSpotLight::DoSceneProcessing(zoxMorvaneObjectView*) {
	if (!m_pLight) {
		return;
	}
	drawLight_s& light = *m_pLight;
	light.type = drawLight_s::TYPE_SPOT;
	// Refresh first: it writes the box from the record's radius, and the lines after it set the
	// spot's own box, orientation and cone.
	RefreshLightRecord(light);
	light.bound = BoxAround(m_vOrigin, m_fRadius);
	light.orientation = SpotOrientation(m_vCurDir);
	light.cone = m_fConeCos;
	// Spots use a fixed falloff, so the console variable has no effect on them.
	light.falloff = SPOT_FALLOFF;
}

void zoxMorvaneSpotLight::Serialize(zoxArchive& archive) {
	// The base saves the current direction and the cone cosine. The rotation matrix is left out
	// because the next think of a turning spot rebuilds it from the time and the axis.
	zoxMorvaneRealTimeLight::Serialize(archive);
	archive.AddValue(m_vDirection);
	archive.AddValue(m_vAxis);
	archive.AddValue(m_fConeAngle);
	archive.AddValue(m_fPeriod);
	archive.AddValue(m_fSpin);
	archive.AddValue(m_fAngle);
}

void zoxMorvaneSpotLight::Deserialize(zoxArchive& archive) {
	zoxMorvaneRealTimeLight::Deserialize(archive);
	archive.NextValue(m_vDirection);
	archive.NextValue(m_vAxis);
	archive.NextValue(m_fConeAngle);
	archive.NextValue(m_fPeriod);
	archive.NextValue(m_fSpin);
	archive.NextValue(m_fAngle);
}

// The level's side --------------------------------------------------------------------------------
