// The frame's sub-views: creation in the frame arena, the two heads, the
// render loop over them with its GPU timer, and their destruction.
#include "game/scene/zoxMorvaneScene.h"

#include "framework/zoxRefCountPtr.h"
#include "game/framework/zoxGameSession.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxGPUFrameTimer.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderPassTier.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxResolutionScale.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIQuery.h"
#include "rhi/zoxRHIRenderTarget.h"
#include "rhi/zoxRHIState.h"

#include <cstring>

// The session holds it by pointer; this part knows its type.
void sessionDeleter_s::operator()(sceneSession_s* part) const {
	delete part;
}

// The part is built on the first call of a session and returned as is by later ones, so callers
// need no null test.
sceneSession_s& SceneSession() {
	auto& part = zoxGame::Session().scenePart;
	if (!part.IsValid()) {
		part.Reset(new sceneSession_s());
	}
	return *part;
}

namespace {

// The GPU time of the frame's sub-views, for the resolution scale and the
// pass tier; a new device is measured afresh.
class zoxGPUTimerQuery : public zoxRenderResource {
public:
	void OnRHIInit() override {
		if (zoxRHI::cState) {
			timer.SetQueries(zoxRHI::cState->AllocateTimerQuery(), zoxRHI::cState->AllocateTimerQuery());
		}
		// Timings gathered so far belong to the device that went away, so the tier drops them
		// along with the old queries.
		if (zoxRender::cPassTier) {
			zoxRender::cPassTier->Clear();
		}
	}
	void OnRHIRelease() override { timer.SetQueries(nullptr, nullptr); }

	zoxGPUFrameTimer timer;
};

zoxGlobalRenderResource<zoxGPUTimerQuery> g_cSubViewTimer;

// Emptying a frame list only forgets its nodes, so whatever the items own has to be released by
// running their destructors by hand first.
template <typename Item>
void DestroyItems(zoxFrameSingleDataList<Item>& list) {
	list.ForEach([](Item& item) { item.~Item(); });
	list.Empty();
}

// The overlay steps the passes left (debug views): run in the view's
// rectangle with its camera, over what is drawn.
void RunOverlay(zoxMorvaneScene::subView_s& view) {
	if (view.overlayCommands.IsEmpty()) {
		return;
	}
	if (zoxRHIState* state = zoxRHI::cState) {
		state->SetViewport(view.x, view.y, view.width, view.height);
		view.renderView.CommitToUniformBuffer();
	}
	view.overlayCommands.ForEach(
		[](zoxRenderCommandBase* command) { zoxRender::cCommands->ExecuteAndDiscardSingleCommand(command); });
	// The commands were discarded as they ran. Emptying the list keeps subView_s::Destroy from
	// running their destructors a second time.
	view.overlayCommands.Empty();
}

}

zoxMorvaneScene::viewMXModel_s::viewMXModel_s() {
	if (zoxPlatform::cApp) {
		clipRect.viewWidth = static_cast<float>(zoxPlatform::cApp->m_iWidth);
		clipRect.viewHeight = static_cast<float>(zoxPlatform::cApp->m_iHeight);
	}
}

// Releases what the view holds while leaving the object itself alive; DestroyHead runs the
// destructor right after. The lists are left empty, so a second call finds nothing to destroy.
void zoxMorvaneScene::subView_s::Destroy() {
	renderTarget = nullptr;
	DestroyItems(models);
	DestroyItems(levelBatches);
	particleInstances.Empty();
	bloodDecals.Empty();
	trails.Empty();
	// Commands never run are dropped with what they hold.
	const auto drop = [](commandList_t& list) {
		list.ForEach([](zoxRenderCommandBase* command) {
			if (command) {
				command->~zoxRenderCommandBase();
			}
		});
		list.Empty();
	};
	drop(trailCommands);
	drop(refractionCommands);
	drop(overlayCommands);
	visibility.Clear();
}

zoxMorvaneScene::zoxMorvaneLocalSubViewList::zoxMorvaneLocalSubViewList() {
	zoxRender::Delegate().Register(zoxRenderEvents::OnRestart, this, &zoxMorvaneLocalSubViewList::OnRestart);
}

zoxMorvaneScene::zoxMorvaneLocalSubViewList::~zoxMorvaneLocalSubViewList() {
	zoxRender::Delegate().UnregisterDelegate(zoxRenderEvents::OnRestart, this);
}

void zoxMorvaneScene::zoxMorvaneLocalSubViewList::DestroyHead(int32_t index) {
	// The mask folds a running frame index onto the two heads: index 3 lands on head 1, index 4 on
	// head 0.
	zoxFrameSingleDataList<subView_s>& head = m_heads[index & 1];
	head.ForEach([](subView_s& view) {
		view.Destroy();
		view.~subView_s();
	});
	head.Empty();
}

void zoxMorvaneScene::zoxMorvaneLocalSubViewList::OnRestart() {
	DestroyHead(0);
	DestroyHead(1);
}

zoxFrameSingleDataList<zoxMorvaneScene::subView_s>& zoxMorvaneScene::zoxMorvaneLocalSubViewList::Current() {
	return m_heads[zoxRender::cCommands->GetCurrentIndex() & 1];
}

zoxFrameSingleDataList<zoxMorvaneScene::subView_s>& zoxMorvaneScene::zoxMorvaneLocalSubViewList::Executed() {
	return m_heads[zoxRender::cCommands->GetExecutedIndex()];
}

// The view joins the head of the frame being recorded and lives until that head is destroyed,
// after its frame has been rendered or on a renderer restart. The pointer must not be kept beyond
// that.
zoxMorvaneScene::subView_s* zoxMorvaneScene::CreateSubView(viewType_e type, uint32_t startGroup) {
	subView_s* view = SceneSession().subViews.Current().GetNewItem();
	view->viewType = type;
	view->startGroup = startGroup;
	return view;
}

zoxFrameSingleDataList<zoxMorvaneScene::subView_s>* zoxMorvaneScene::GetSubViews() {
	return SceneSession().subViews.m_heads;
}

void zoxMorvaneScene::ClearSubViews() {
	SceneSession().subViews.DestroyHead(zoxRender::cCommands->GetExecutedIndex());
}

// Runs as a render command, so it reads the executed head while new views may be added to the
// current one. The head is cleared only after every view has been drawn with its overlay.
void zoxMorvaneScene::RenderSubViews() {
	zoxGPUFrameTimer& timer = g_cSubViewTimer.timer;
	timer.Begin();
	bool mainNoted = false;
	SceneSession().subViews.Executed().ForEach([&mainNoted](subView_s& view) {
		// Only the first main view with a real cell size is noted; one with a width of 0 is passed
		// over and leaves the chance to a later one.
		if (!mainNoted && view.viewType == VIEW_MAIN && view.cellWidth > 0) {
			NoteMainCellSize(view.cellWidth, view.cellHeight);
			mainNoted = true;
		}
		RenderScene(&view);
		RunOverlay(view);
	});
	ClearSubViews();
	double gpuMilliseconds = 0.0;
	// Without a finished measurement the scale and the tier keep their state rather than being fed
	// a time of 0.
	if (!timer.End(gpuMilliseconds)) {
		return;
	}
	if (zoxRender::cResolutionScale) {
		// Set before Update, so the callback is in place should the update change the scale.
		zoxRender::cResolutionScale->m_pPrepare = &PrepareScaledTargets;
		zoxRender::cResolutionScale->Update(gpuMilliseconds);
	}
	if (zoxRender::cPassTier) {
		zoxRender::cPassTier->Update(gpuMilliseconds);
	}
}

void zoxMorvaneScene::RecordRenderSubViews() {
	zoxRender::cCommands->AddCommand([] { RenderSubViews(); });
}
