#pragma once

#include "game/scene/zoxMorvaneScene.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"

#include <memory>

// A command list made the renderer's for a test's scope: on this (main)
// thread its commands run at once, and a drawing's per-frame records come
// from its arena. The scene's sub-views in that arena and the renderer's
// own list are put back however the test ends, so a failed check does not
// leave the renderer on a freed list.
class ImmediateRenderCommands {
public:
	ImmediateRenderCommands() {
		zoxPlatform::cThread->SetCurrentThreadAsMainThread();
		zoxRender::cCommands = m_list.get();
		m_list->Init();
	}
	~ImmediateRenderCommands() {
		SceneSession().subViews.DestroyHead(0);
		SceneSession().subViews.DestroyHead(1);
		zoxRender::cCommands = m_previous;
	}
	ImmediateRenderCommands(const ImmediateRenderCommands&) = delete;
	ImmediateRenderCommands& operator=(const ImmediateRenderCommands&) = delete;

private:
	zoxRenderCommandList* const m_previous = zoxRender::cCommands;
	const std::unique_ptr<zoxRenderCommandList> m_list = std::make_unique<zoxRenderCommandList>();
};
