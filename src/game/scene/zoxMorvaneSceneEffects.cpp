// The scene's sub-views as the effects see them (zoxMorvaneEffectView.h),
// and the scene's calls that hand a sub-view to the lasers, lens flares and
// blood decals.
#include "game/effects/zoxMorvaneBloodDecals.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/zoxMorvaneEffectView.h"
#include "game/effects/zoxMorvaneLaserManagerLocal.h"
#include "game/effects/zoxMorvaneLensFlare.h"
#include "game/framework/zoxMorvaneObject.h"
#include "game/scene/zoxMorvaneScene.h"

namespace {

// Adapts one sub-view to the interface the effects work with. It owns nothing and must not outlive
// the sub-view it refers to, so the calls below each make one on the stack.
class zoxSubViewEffectView final : public zoxMorvaneEffectView {
public:
	explicit zoxSubViewEffectView(zoxMorvaneScene::subView_s& view) : m_view(view) {}

	const zoxRenderView& Eye() const override { return m_view.renderView; }
	bool SeesGroup(uint32_t group) const override { return m_view.visibility.GroupIsVisible(group); }
	uint32_t StartGroup() const override { return m_view.startGroup; }
	commandList_t& OverlayCommands() override { return m_view.overlayCommands; }
	// The list belongs to the sub-view, not to the adapter. What is put there remains available to
	// a later adapter made over the same sub-view.
	zoxFrameSingleDataList<viewBloodDecal_s>& BloodDecals() override { return m_view.bloodDecals; }
	// Hands out a plain pointer, and the sub-view keeps its own reference to the target.
	zoxRHIRenderTarget* RenderTarget() const override { return m_view.renderTarget.Get(); }
	zoxRHITexture* ResolveColorAttachment(rhiPixelFormat_t format, int attachment) override {
		return zoxMorvaneScene::ResolveColorAttachment(&m_view, format, attachment);
	}

private:
	zoxMorvaneScene::subView_s& m_view;
};

}

void zoxMorvaneScene::AddLasers(subView_s* subView) {
	if (subView == nullptr) {
		return;
	}
	zoxSubViewEffectView view(*subView);
	g_cLaserManager.AddLasersForView(view);
}

void zoxMorvaneScene::AddLensFlare(subView_s* subView, zoxParticle* particle) {
	if (subView == nullptr) {
		return;
	}
	zoxSubViewEffectView view(*subView);
	AddLensFlareForView(view, particle);
}

// Adding, updating and clearing take no sub-view, because the decals are shared by all views. Only
// gathering and drawing work per view.
void zoxMorvaneScene::AddBloodDecal(const zoxVec3& position, const zoxQuat& orientation, float rotation, float width,
	float height, float depth) {
	zoxMorvaneBloodDecals::Add(position, orientation, rotation, width, height, depth);
}

void zoxMorvaneScene::UpdateBloodDecals() {
	zoxMorvaneBloodDecals::Update();
}

void zoxMorvaneScene::ClearBloodDecals() {
	zoxMorvaneBloodDecals::Clear();
}

// Runs once per sub-view during the scene gathering, after the frame's single UpdateBloodDecals.
void zoxMorvaneScene::GatherVisibleBloodDecals(subView_s* subView) {
	if (subView == nullptr) {
		return;
	}
	zoxSubViewEffectView view(*subView);
	zoxMorvaneBloodDecals::GatherVisible(view);
}

void zoxMorvaneScene::DrawBloodDecals(subView_s* subView) {
	if (subView == nullptr) {
		return;
	}
	zoxSubViewEffectView view(*subView);
	zoxMorvaneBloodDecals::Draw(view);
}
