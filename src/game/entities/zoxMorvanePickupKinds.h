#pragma once
/*
  The pickup kinds: what each definition's "class" makes. Each kind's
  OnPickup first tries to give its item through the player or the bike;
  when that is taken (or the kind gives without condition) it runs the
  base OnPickup (counters, trigger mod, effects, removal), otherwise the
  refusal effects, and the pickup stays.

  - Weapons, ammunition, nitro, shield, orbit flarebolt, golden power cell,
    power cell: refused when the player says so (already held, full).
  - Stealth and invulnerability: refused while the bike has the effect.
  - Gold bar, extra life, crystal, automap: single-player rewards, given
    only in single player, but always taken.
  - Flags and the bounty mark the carrying bike with their object flag; a
    team flag refuses its own team (told once per contact). A new flag or
    bounty clears its flag from every bike. Flags animate their model's
    ten frames while drawn.

  The three power-ups that take a time (golden power cell, stealth,
  invulnerability) get the carried time of a dropped power-up, 0 for
  pickups the level places.

  Threads: game thread.
*/
#include "framework/zoxStr.h"
#include "game/entities/zoxMorvanePickup.h"

#include <cstdint>

class zoxMorvanePrimaryWeaponPickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvanePrimaryWeaponPickup)

public:
	void InitTransientData() override;
	void OnPickup(zoxMorvaneRider* rider) override;

	zoxStr m_weaponName;
};

class zoxMorvaneSecondaryWeaponPickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneSecondaryWeaponPickup)

public:
	void InitTransientData() override;
	void OnPickup(zoxMorvaneRider* rider) override;

	zoxStr m_weaponName;
	int32_t m_nAmount = 1;
};

class zoxMorvanePowerCell : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvanePowerCell)

public:
	void InitTransientData() override;
	void OnPickup(zoxMorvaneRider* rider) override;
	void DoPickupEffects(zoxMorvaneRider* rider) override;

	// Shown when the cell brings the player to the highest power level.
	zoxStr m_fullMessage;
};

class zoxMorvaneOrbitFlareboltPickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneOrbitFlareboltPickup)

public:
	void OnPickup(zoxMorvaneRider* rider) override;
};

class zoxMorvaneAmmoPickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneAmmoPickup)

public:
	void InitTransientData() override;
	void OnPickup(zoxMorvaneRider* rider) override;

	zoxStr m_ammoName;
	int32_t m_nAmount = 0;
};

class zoxMorvaneNitroPickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneNitroPickup)

public:
	static constexpr float NITRO_AMOUNT = 50.0f;
	void OnPickup(zoxMorvaneRider* rider) override;
};

class zoxMorvaneGoldBarPickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneGoldBarPickup)

public:
	void OnPickup(zoxMorvaneRider* rider) override;
};

class zoxMorvaneShieldPickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneShieldPickup)

public:
	void InitTransientData() override;
	void OnPickup(zoxMorvaneRider* rider) override;

	float m_fAmount = 0.0f;
};

class zoxMorvaneExtraLifePickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneExtraLifePickup)

public:
	void OnPickup(zoxMorvaneRider* rider) override;
};

class zoxMorvaneGoldenPowerCellPickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneGoldenPowerCellPickup)

public:
	void OnPickup(zoxMorvaneRider* rider) override;
};

class zoxMorvaneStealthPickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneStealthPickup)

public:
	void OnPickup(zoxMorvaneRider* rider) override;
};

class zoxMorvaneInvulnerabilityPickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneInvulnerabilityPickup)

public:
	void OnPickup(zoxMorvaneRider* rider) override;
};

class zoxMorvaneCrystalPickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneCrystalPickup)

public:
	void OnPickup(zoxMorvaneRider* rider) override;
};

class zoxMorvaneAutomapPickup : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneAutomapPickup)

public:
	void OnPickup(zoxMorvaneRider* rider) override;
};

class zoxMorvaneFlagPickupBase : public zoxMorvanePickup {
	ZOX_DECLARE_CLASS(zoxMorvaneFlagPickupBase)

public:
	// The flag's animation: ten frames at 16 per 15 seconds.
	static constexpr int32_t FRAME_COUNT = 10;

	void Spawn() override;
	void DoSceneProcessing(zoxMorvaneObjectView* view) override;
	void OnPickup(zoxMorvaneRider* rider) override;
	// Blends the model's frames for the animation time.
	void DoFlagAnimate();

	// The frames and blend of the animation at a time in seconds.
	struct flagFrame_s {
		int32_t frame;
		int32_t next;
		float blend;
	};
	static flagFrame_s FlagFrameAt(float seconds);

	float m_fAnimTime = 0.0f;
	uint32_t m_nShipFlag = 0;

protected:
	// Sets the flag on the bike, then takes the pickup.
	void Carry(zoxMorvaneRider* rider);
};

class zoxMorvaneFlagPickup : public zoxMorvaneFlagPickupBase {
	ZOX_DECLARE_CLASS(zoxMorvaneFlagPickup)

public:
	zoxMorvaneFlagPickup() { m_nShipFlag = 0x80000; }
	void OnPickup(zoxMorvaneRider* rider) override;
};

class zoxMorvaneBountyPickup : public zoxMorvaneFlagPickupBase {
	ZOX_DECLARE_CLASS(zoxMorvaneBountyPickup)

public:
	zoxMorvaneBountyPickup() { m_nShipFlag = 0x40000; }
	void OnPickup(zoxMorvaneRider* rider) override;
};

class zoxMorvaneFlagTeamPickup : public zoxMorvaneFlagPickupBase {
	ZOX_DECLARE_CLASS(zoxMorvaneFlagTeamPickup)

public:
	void OnPickup(zoxMorvaneRider* rider) override;

	uint32_t m_nTeam = 0;
};

class zoxMorvaneFlagRedPickup : public zoxMorvaneFlagTeamPickup {
	ZOX_DECLARE_CLASS(zoxMorvaneFlagRedPickup)

public:
	zoxMorvaneFlagRedPickup() {
		m_nShipFlag = 0x100000;
		m_nTeam = 0;
	}
};

class zoxMorvaneFlagGreenPickup : public zoxMorvaneFlagTeamPickup {
	ZOX_DECLARE_CLASS(zoxMorvaneFlagGreenPickup)

public:
	zoxMorvaneFlagGreenPickup() {
		m_nShipFlag = 0x200000;
		m_nTeam = 1;
	}
};

class zoxMorvaneFlagBluePickup : public zoxMorvaneFlagTeamPickup {
	ZOX_DECLARE_CLASS(zoxMorvaneFlagBluePickup)

public:
	zoxMorvaneFlagBluePickup() {
		m_nShipFlag = 0x400000;
		m_nTeam = 2;
	}
};

class zoxMorvaneFlagYellowPickup : public zoxMorvaneFlagTeamPickup {
	ZOX_DECLARE_CLASS(zoxMorvaneFlagYellowPickup)

public:
	zoxMorvaneFlagYellowPickup() {
		m_nShipFlag = 0x800000;
		m_nTeam = 3;
	}
};
