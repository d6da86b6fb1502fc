#pragma once
/*
  zoxMorvaneRealTimeLight: a coloured dynamic light a level places, one game
  object per record of the level's light file ("levels/<name>/<name>.rtl"),
  made by zoxMorvaneLevel::LoadRTLights, which keeps it (not owning it) in
  slot m_index of m_cRTLights. Four kinds:
  - fixed (zoxMorvaneFixedLight): fades in, stays on, fades out when told;
  - pulsing (zoxMorvanePulsingLight): cycles fade in, hold, fade out, pause;
  - flickering (zoxMorvaneFlickeringLight): switches on and off at random,
    after a least time in each state;
  - spot (zoxMorvaneSpotLight): a cone that may sweep about an axis.

  States: 0 off, 1 turning on, 2 on, 3 turning off. m_bOn says the light is
  wanted; the delay timer (ticks) sets it later for start mode 1 and for an
  enable with a delay. The kind's think runs every tick while m_bOn is set,
  its disabled think while turning off.

  The hidden flag follows the intensity: a light above zero intensity holds
  one record of the scene's light pool and hands it position, colour,
  extents, cone and falloff every frame it is drawn (DoSceneProcessing); a
  hidden light gives its record back on its next tick. An empty pool means
  no light this tick; the next tick asks again.

  Fades shape a fraction t of the fade time by the pulse type (0 instant,
  1 linear, 2 sine, 3 smooth); the colour keeps its hue and saturation and
  takes the full colour's value times the intensity. A fade that turns
  round midway resumes at the point of the other fade that gives the same
  intensity.

  Times in the file are seconds, kept in ticks (x 50.704227), except
  m_fDelay (kept in seconds, turned into ticks when used) and the spot's
  period. Positions and directions are turned into engine axes (z up).

  The file is read by the pure zoxMorvaneRTLFile::Read, shared with the fuzz
  target and the tests; the objects take their records through
  ReadFromFile.

  Threads: game thread; the light records' pool is lock-free.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxMorvaneObject.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>

class zoxCvar;
class zoxMorvaneLevel;

// One light of the light file as the lights take it: engine axes, the
// colour in 0 to 1, times in seconds as stored. The kind's part in the
// fields of its kind.
struct rtlRecord_s {
	// The light's place in the file, which the logic's events name.
	uint32_t index = 0;
	uint32_t type = 0;
	uint32_t group = 0;
	zoxVec3 position;
	float radius = 0.0f;
	zoxVec3 color;
	uint32_t startMode = 0;
	float delay = 0.0f;
	// Fixed: pulses and fade times. Pulsing: pulse in onPulse, then on,
	// hold, off and pause times.
	uint32_t onPulse = 0;
	uint32_t offPulse = 0;
	float times[4] = {0.0f, 0.0f, 0.0f, 0.0f};
	// Flickering: chances, then the least on and off times in times[0..1].
	float offChance = 0.0f;
	float onChance = 0.0f;
	// Spot.
	zoxVec3 direction;
	zoxVec3 axis;
	float coneAngle = 0.0f;
	float period = 0.0f;
};

class zoxMorvaneRealTimeLight : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxMorvaneRealTimeLight)

public:
	enum lighttype_e : uint32_t { LIGHT_FIXED, LIGHT_PULSING, LIGHT_FLICKERING, LIGHT_SPOT, LIGHT_NUMTYPES };
	enum lightstate_e : int32_t { LIGHT_OFF, LIGHT_TURNING_ON, LIGHT_ON, LIGHT_TURNING_OFF };
	enum pulsetype_e : int32_t { PULSE_INSTANT, PULSE_LINEAR, PULSE_SINE, PULSE_SMOOTH };

	// The falloff a spot hands the scene.
	static constexpr float SPOT_FALLOFF = 0.5f;

	zoxMorvaneRealTimeLight();
	~zoxMorvaneRealTimeLight() override;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override;
	void InitTransientData() override;
	bool NeedsSceneProcessing() override { return true; }
	void DoSceneProcessing(zoxMorvaneObjectView* view) override;

	// New virtual slots, in this order.
	// The common part; each kind reads its part after calling it.
	virtual void ReadFromFile(const rtlRecord_s& record);
	virtual void LightEnabledThink() {}
	virtual void LightDisabledThink() {}
	virtual void OnEnabled() {}
	virtual void OnDisabled(lightstate_e) {}

	void Enable();
	void Disable();
	// The level's rtl file at path (zoxMorvaneRealTimeLightPlacement.cpp),
	// as zoxMorvaneLevel::LoadRTLights: one light per record into the
	// level's m_cRTLights.
	static bool LoadLevelLights(zoxMorvaneLevel& level, const zoxStr& path);

	// The pulse table: intensity of a fade at fraction t.
	static float ShapeOn(float t, int32_t pulse);
	static float ShapeOff(float t, int32_t pulse);
	void InterpLightOn(float t, int32_t pulse);
	void InterpLightOff(float t, int32_t pulse);
	// The fraction of the fade in or out that gives the current intensity.
	float TurnOnPoint(int32_t pulse) const;
	float TurnOffPoint(int32_t pulse) const;

	bool Hidden() const { return (zoxActor::m_dwFlags & FLAG_HIDDEN) != 0; }

	uint32_t m_index = 0;
	uint32_t m_type = 0;
	// The radius is the object's own m_fRadius.
	zoxVec3 m_vColor;
	float m_fBrightness = 0.0f;
	int32_t m_startMode = 0;
	float m_fDelay = 0.0f;
	bool m_bOn = false;
	lightstate_e m_lightState = LIGHT_OFF;
	float m_fTime = 0.0f;
	float m_fDelayTimer = 0.0f;
	float m_fFraction = 0.0f;
	int32_t m_kind = 0;
	zoxColor m_curColor{0, 0, 0, 255};
	float m_fConeCos = 0.0f;
	zoxVec3 m_vCurDir;

protected:
	// The full colour, clamped, alpha 255.
	zoxColor FullColor() const;
	void SetFullColor() { m_curColor = FullColor(); }
	void SetHidden(bool hidden);
	// One tick of phase time, taking up what the delay ran past zero.
	void AdvancePhaseTime();
	// Fills a record just taken from the pool.
	void FillLightRecord(drawLight_s& light) const;
	// One tick of the fade out a disabled light runs, then dark.
	void FadeOutThink(float offTime, int32_t pulse);
	// What a point light and a spot share of their frame's refresh.
	void RefreshLightRecord(drawLight_s& light) const;
};

class zoxMorvaneFixedLight : public zoxMorvaneRealTimeLight {
	ZOX_DECLARE_CLASS(zoxMorvaneFixedLight)

public:
	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void ReadFromFile(const rtlRecord_s& record) override;
	void LightEnabledThink() override;
	void LightDisabledThink() override;
	void OnEnabled() override;
	void OnDisabled(lightstate_e state) override;

	int32_t m_onPulse = 0;
	int32_t m_offPulse = 0;
	float m_fOnTime = 0.0f;
	float m_fOffTime = 0.0f;
};

class zoxMorvanePulsingLight : public zoxMorvaneRealTimeLight {
	ZOX_DECLARE_CLASS(zoxMorvanePulsingLight)

public:
	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void ReadFromFile(const rtlRecord_s& record) override;
	void LightEnabledThink() override;
	void LightDisabledThink() override;
	void OnEnabled() override;
	void OnDisabled(lightstate_e state) override;

	int32_t m_pulse = 0;
	float m_fOnTime = 0.0f;
	float m_fHoldTime = 0.0f;
	float m_fOffTime = 0.0f;
	float m_fPauseTime = 0.0f;
	float m_fHoldEnd = 0.0f;
	float m_fOffEnd = 0.0f;
	float m_fCycle = 0.0f;
};

class zoxMorvaneFlickeringLight : public zoxMorvaneRealTimeLight {
	ZOX_DECLARE_CLASS(zoxMorvaneFlickeringLight)

public:
	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void ReadFromFile(const rtlRecord_s& record) override;
	void LightEnabledThink() override;
	void LightDisabledThink() override;

	float m_fOffChance = 0.0f;
	float m_fOnChance = 0.0f;
	float m_fMinOnTime = 0.0f;
	float m_fMinOffTime = 0.0f;
};

class zoxMorvaneSpotLight : public zoxMorvaneRealTimeLight {
	ZOX_DECLARE_CLASS(zoxMorvaneSpotLight)

public:
	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void DoSceneProcessing(zoxMorvaneObjectView* view) override;
	void ReadFromFile(const rtlRecord_s& record) override;
	void LightEnabledThink() override;
	void LightDisabledThink() override;

	// The orientation handed to the scene for a direction (see the source).
	static zoxQuat SpotOrientation(const zoxVec3& direction);

	zoxVec3 m_vDirection;
	zoxVec3 m_vAxis;
	float m_fConeAngle = 0.0f;
	float m_fPeriod = 0.0f;
	float m_fSpin = 0.0f;
	float m_fAngle = 0.0f;
};

extern zoxCvar g_rtlightfalloff;
// The kinds' run-time class names in light-type order.
extern const char* const g_pLightTypes[zoxMorvaneRealTimeLight::LIGHT_NUMTYPES];

enum rtlFileResult_e {
	RTL_OK,
	// Another magic or version.
	RTL_INCOMPATIBLE,
	// Ours, but cut short, with a light type beyond the kinds or a start mode
	// beyond 2, or a value against the rules of zoxMorvaneFieldCheck (a cone
	// beyond 360 degrees, a period beyond a day either way); the error names
	// the file, the light and the field.
	RTL_DAMAGED,
};

namespace zoxMorvaneRTLFile {
inline constexpr uint32_t VERSION = 2;
inline constexpr float SECONDS_TO_TICKS = 50.704227f;
// The type and the common part.
inline constexpr size_t COMMON_SIZE = 2 + 36;
// Each kind's part, by type.
inline constexpr size_t KIND_SIZES[zoxMorvaneRealTimeLight::LIGHT_NUMTYPES] = {12, 18, 16, 32};

// Reads the whole file: records replaced by its lights, or an error. A whole
// light holding a wrong value is left out, the others kept under their own
// indices: dropped (when given) names each one left out. Pure: bytes in,
// records or error out.
rtlFileResult_e Read(const uint8_t* data, size_t size, const char* fileName, zoxArray<rtlRecord_s>& records,
	zoxStr& error, zoxArray<zoxStr>* dropped = nullptr);
}
