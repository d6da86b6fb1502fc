#pragma once
/*
  zoxMorvaneSpotFX: a free-standing effect a level places in one of its
  rooms: a particle emitter, a looping sound, or a primary or secondary
  weapon's muzzle flash. One object per record of the level's effect file
  ("levels/<name>/<name>.fx"), made by zoxMorvaneLevel::LoadSpotFX, which
  keeps it (not owning it) in slot `index` of m_pSpotFXActors.

  Each effect runs an on/off timer in ticks:
  - state 0 (on) emits the effect every tick (repeated effects thinned by
    cl_traildetail, below) until the on time runs out; then with an off
    time above 0 it goes to state 1 (off) for that long and back; with an
    off time of 0 it stays on; with an off time below 0 it stops for good
    (bit 0 of m_dwFlags cleared, which nothing sets again);
  - state 2 waits for the start delay, then turns on;
  - state 3 is parked until an enable event.
  Generation type 0 starts on, 1 waits for the start delay, 2 waits for an
  enable event. Enable restarts the timer (through the start delay when it
  is not 0); Disable parks the effect in state 3 and silences it.

  Bit 1 of m_dwFlags marks the one-time part of an on phase as done: the
  weapon flash, the sound start, a done-once particle.

  Repeated effects (types 9 and 17, definitions that tick) fire once every
  11 - cl_traildetail ticks: every tick at the default 10.

  The object is passed through by ray casts and projectiles (ship flag
  0x20000). Note that m_dwFlags here is the effect's own word; the actor's
  (hidden, restored) is zoxActor::m_dwFlags.

  The file (little-endian, records in the data files' y-up axes and in
  seconds) is read by the pure zoxMorvaneSpotFXFile::Read, shared with the
  fuzz target and the tests; the level's loader refuses a record whose group
  the level lacks.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "game/framework/zoxMorvaneObject.h"
#include "math/zoxColor.h"
#include "math/zoxVec3.h"

#include <cstddef>
#include <cstdint>

class zoxMorvaneLevel;
struct primaryWeaponInfo_s;
struct secondaryWeaponInfo_s;
struct spotFXInfo_s;

class zoxMorvaneSpotFX : public zoxMorvaneObject {
	ZOX_DECLARE_CLASS(zoxMorvaneSpotFX)

public:
	// One record of the effect file as the level uses it: engine axes,
	// times in ticks, the sound as a shader path with its pitch set.
	struct spawnData_t {
		uint32_t type = 0;   // a SpotFX definition number, or one of the TYPE_ values
		uint32_t group = 0;
		uint32_t color = 0;  // 0x00RRGGBB tint of the particles
		zoxVec3 position;
		zoxVec3 direction;
		zoxVec3 up;
		float onTime = 0.0f;
		float offTime = 0.0f;  // > 0 alternate, 0 stay on, < 0 one on phase only
		uint32_t genType = 0;
		float startDelay = 0.0f;
		int32_t primaryWeaponId = 0;
		int32_t secondaryWeaponId = 0;
		zoxStr soundName;      // "sounds/shaders/<name>.zsnd", or empty
		float soundVolume = 0.0f;
		float soundPitch = 0.0f;
		uint32_t soundMode = 0;  // 1: the sound starts with sound flag 4
		uint32_t index = 0;
	};

	static constexpr uint32_t TYPE_PRIMARY_FLASH = 8;
	static constexpr uint32_t TYPE_SECONDARY_FLASH = 9;
	static constexpr uint32_t TYPE_SOUND = 17;

	static constexpr uint32_t FLAG_RUNNING = 0x1;
	static constexpr uint32_t FLAG_DONE = 0x2;

	enum state_e : uint32_t { STATE_ON = 0, STATE_OFF = 1, STATE_DELAY = 2, STATE_DISABLED = 3 };

	// Ray casts and projectiles pass through an object with this ship flag.
	static constexpr uint32_t OBJFLAG_PASS_THROUGH = 0x20000;
	static constexpr float CEILING_RAY = 16000.0f;
	static constexpr float DEFAULT_CEILING = 512.0f;
	// The weapon flashes' particle spawn flags.
	static constexpr uint16_t PRIMARY_FLASH_SPAWN_FLAGS = 160;
	static constexpr uint16_t SECONDARY_FLASH_SPAWN_FLAGS = 288;
	// A weapon flash shows the weapon's third power level.
	static constexpr int32_t FLASH_POWER_LEVEL = 3;

	// Names its class to the particles (zoxSpotFXClass.h).
	zoxMorvaneSpotFX();
	~zoxMorvaneSpotFX() override;

	void Serialize(zoxArchive& archive) override;
	void Deserialize(zoxArchive& archive) override;
	void Tick() override;
	void Remove() override;
	void Spawn() override;
	void InitTransientData() override;

	// What the level's enable and disable events do to this effect.
	void Enable();
	void Disable();
	// The level's fx file at path (zoxMorvaneSpotFXPlacement.cpp), as
	// zoxMorvaneLevel::LoadSpotFX: one effect per record into the level's
	// m_pSpotFXActors.
	static bool LoadLevelSpotFX(zoxMorvaneLevel& level, const zoxStr& path);
	void DoEffect();

	spawnData_t m_spawnData;
	zoxColor m_color{0, 0, 0, 255};
	uint32_t m_dwFlags = 0;
	uint32_t m_dwState = STATE_ON;
	float m_fRepeatCount = 0.0f;
	float m_fTimer = 0.0f;
	float m_fCeilingDistance = 0.0f;
	float m_fRepeatTicks = 0.0f;
	spotFXInfo_s* m_pSpotFXInfo = nullptr;
	primaryWeaponInfo_s* m_pPrimaryWeapon = nullptr;
	secondaryWeaponInfo_s* m_pSecondaryWeapon = nullptr;

private:
	// Counts a tick towards the next repeat; true when the repeat is due.
	bool Repeat();
	bool GroupVisible() const;
	void FindCeiling();
	// One particle of the effect at the object, owned by it, in its group.
	void SpawnHere(const zoxStr& particle, uint16_t flags, const zoxColor& colour);
};

enum spotFXFileResult_e {
	SPOTFX_OK,
	// Not an effect file of this version: another magic or version.
	SPOTFX_INCOMPATIBLE,
	// Ours, but cut short, or a value against the rules of
	// zoxMorvaneFieldCheck; the error names the file, the record and the field.
	SPOTFX_DAMAGED,
};

namespace zoxMorvaneSpotFXFile {
inline constexpr uint32_t VERSION = 4;
// The level files' seconds-to-ticks factor (3600 / 71).
inline constexpr float SECONDS_TO_TICKS = 50.704227f;
// The smallest record: every field with an empty sound name.
inline constexpr size_t MIN_RECORD_SIZE = 73;
// On at the start, after the start delay, at an enable event.
inline constexpr uint32_t GEN_TYPES = 3;
// The loudest volume and highest pitch, as times the sound's own.
inline constexpr float MAX_SOUND_SCALE = 16.0f;

// Reads the whole file: records replaced by its records (index set, axes,
// times, sound path and pitch as the level uses them), or an error naming
// fileName and where the file is wrong. A whole record holding a wrong value
// is left out, the others kept under their own indices: dropped (when given)
// names each one left out. Pure: bytes in, records or error out.
spotFXFileResult_e Read(const uint8_t* data, size_t size, const char* fileName,
	zoxArray<zoxMorvaneSpotFX::spawnData_t>& records, zoxStr& error, zoxArray<zoxStr>* dropped = nullptr);
}
