#pragma once
/*
  zoxHudQuickSelectWidget: the weapon wheel, a radial quick-select menu in
  the middle of the view. While the player holds the select action the
  ring fades in over 30 ticks with one icon per weapon slot around it (slot
  0 at the top, the next ones counter-clockwise), an arrow in the centre
  eases toward the slot the command points at (the turn of the tick, else
  the move stick turned a quarter turn), and the selected weapon's name
  shows (its definition's display name, translated); the player reads
  m_selected when the action is released.

  The slot map (which wheel slots can be selected) is rebuilt only when the
  wheel opens or closes, so a weapon picked up while it is open shows at
  the next opening. Pointing at an empty slot moves the arrow but keeps the
  selection. m_selected lives only while the wheel is open: a closed
  wheel's Update resets it after the player's tick has read it.

  The primary and secondary wheels differ only in their icons, selectable
  slots and names. Icons are built once by Init.

  Threads: game thread; the drawing steps hold copies of their values and
  a counted reference to each icon.
*/
#include "framework/zoxArray.h"
#include "game/hud/zoxMorvaneHudText.h"
#include "game/hud/zoxHud.h"
#include "math/zoxAngle.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstdint>

class zoxFont;
class zoxPlayerCmd;

class zoxHudQuickSelectWidget : public zoxHudWidget {
public:
	static constexpr float OPEN_STEP = 1.0f / 30.0f;
	static constexpr float TURN_DEADZONE = 0.002f;
	static constexpr float MOVE_DEADZONE = 0.9f;
	static constexpr int32_t DISC_VERTICES = 129;
	static constexpr int32_t DISC_TRIANGLES = 128;

	explicit zoxHudQuickSelectWidget(zoxMorvaneHudRider* player);
	~zoxHudQuickSelectWidget() override = default;
	// As the constructor leaves the wheel (zoxHud::Make); Init follows as
	// it does a new one. The icons stay until Init has found them again.
	bool Restart(zoxMorvaneHudRider* player);

	void Update() override;
	void Draw() override;
	virtual void BuildIcons() {}
	virtual void BuildSelectionSlots() {}
	// The selected weapon's display name, translated; null without one.
	virtual const char* GetName() const { return nullptr; }

	void Init();
	void Toggle(bool open);
	// Steers the open wheel by the command's turn or move stick. The widget's
	// event handler stays reachable beside it.
	using zoxHudWidget::ProcessInput;
	void ProcessInput(zoxPlayerCmd& cmd);

	// The ring: the centre then 64 outer/inner pairs, in units of 128 HUD pixels.
	static const float (&g_vDiscVertices)[DISC_VERTICES][3];
	static const uint32_t (&g_vDiscIndices)[DISC_TRIANGLES][3];

	zoxArray<zoxTexturePtr> m_icons;
	float m_openness = 0.0f;
	bool m_bOpen = false;
	int32_t m_selected = -1;
	zoxMorvaneHudRider* m_pPlayer = nullptr;
	zoxArray<int32_t> m_slotMap;
	uint32_t m_numSlots = 0;
	zoxAngle m_targetAngle;
	zoxAngle m_pointerAngle;
	zoxFont* m_font = nullptr;
	// Translated again only when the selection or the language changes.
	mutable zoxMorvaneHudTranslated m_nameText;
};

class zoxHudQuickSelectPrimaryWidget final : public zoxHudQuickSelectWidget {
public:
	using zoxHudQuickSelectWidget::zoxHudQuickSelectWidget;
	void BuildIcons() override;
	// A slot the player owns with ammunition or a default weapon.
	void BuildSelectionSlots() override;
	const char* GetName() const override;
};

class zoxHudQuickSelectSecondaryWidget final : public zoxHudQuickSelectWidget {
public:
	using zoxHudQuickSelectWidget::zoxHudQuickSelectWidget;
	void BuildIcons() override;
	// A slot the player owns with ammunition left.
	void BuildSelectionSlots() override;
	const char* GetName() const override;
};
