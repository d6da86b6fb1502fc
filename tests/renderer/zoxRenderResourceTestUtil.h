#pragma once
// What the render-resource tests share: an engine that takes the fixture's
// game thread for its own, a graphics context that can be up or down without
// a window, and a resource that logs its device work and its death.
#include "support/NullEngine.h"
#include "core/zoxEngine.h"
#include "core/zoxPakFile.h"
#include "framework/zoxRefCountPtr.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"
#include "zoxRenderTestFixture.h"

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

class FakeEngine : public NullEngine {
public:
	explicit FakeEngine(FakeGameThread& game) : m_game(game) {}
	bool InGameThread() override { return m_game.InGameThread(); }

private:
	FakeGameThread& m_game;
};

class FakeContext final : public zoxRHIContext {
public:
	void Init() override { m_bInitialized = true; }
	void Shutdown() override { m_bInitialized = false; }
};

// The render command list fixture plus the engine and a context that is up.
class RenderResourceFixture : public RenderCommandListFixture {
protected:
	void SetUp() override {
		RenderCommandListFixture::SetUp();
		m_pPreviousEngine = zox::cEngine;
		m_pPreviousContext = zoxRHI::cCtx;
		// The fake context alone: no device's state or programs answer for it
		// (the static resources are rebuilt on whatever device is installed).
		m_pPreviousState = zoxRHI::cState;
		m_pPreviousShaders = zoxRHI::cShaders;
		zoxRHI::cState = nullptr;
		zoxRHI::cShaders = nullptr;
		zox::cEngine = &engine;
		zoxRHI::cCtx = &context;
		context.Init();
		// No file system: the renderer's file textures find nothing to load
		// when every static resource is set up.
		m_pPreviousFiles = zox::cPakFiles;
		zox::cPakFiles = nullptr;
		// A test that shuts the application down would otherwise leave every
		// later test's game-thread work running at once.
		m_bWasShuttingDown = zoxPlatform::cApp && zoxPlatform::cApp->m_bShuttingDown.load();
	}

	void TearDown() override {
		if (zoxPlatform::cApp) {
			zoxPlatform::cApp->m_bShuttingDown.store(m_bWasShuttingDown);
		}
		zox::cPakFiles = m_pPreviousFiles;
		zoxRHI::cCtx = m_pPreviousContext;
		zoxRHI::cState = m_pPreviousState;
		zoxRHI::cShaders = m_pPreviousShaders;
		zox::cEngine = m_pPreviousEngine;
		RenderCommandListFixture::TearDown();
	}

	// The next pass of the frame loop on the main thread: what the game
	// thread recorded runs now.
	void NextFrame() {
		list.Swap();
		list.Process();
	}

	FakeEngine engine{game};
	FakeContext context;

private:
	zoxEngine* m_pPreviousEngine = nullptr;
	zoxRHIContext* m_pPreviousContext = nullptr;
	zoxRHIState* m_pPreviousState = nullptr;
	zoxRHIShaderManager* m_pPreviousShaders = nullptr;
	zoxPakFile* m_pPreviousFiles = nullptr;
	bool m_bWasShuttingDown = false;
};

// Logs "init <label>", "release <label>" and, for the counted kind,
// "delete <label>" with whether the main thread did it.
class LoggingResource : public zoxRenderResource {
public:
	LoggingResource(std::vector<std::string>& log, std::string label) : m_log(log), m_label(std::move(label)) {}

	void OnRHIInit() override { m_log.push_back("init " + m_label); }
	void OnRHIRelease() override { m_log.push_back("release " + m_label); }
	const std::string& Label() const { return m_label; }

protected:
	std::vector<std::string>& m_log;
	std::string m_label;
};

class CountedLoggingResource : public zoxRenderResourceRefCounted<LoggingResource> {
public:
	using zoxRenderResourceRefCounted<LoggingResource>::zoxRenderResourceRefCounted;
	~CountedLoggingResource() override {
		m_log.push_back("delete " + m_label + (zoxPlatform::cThread->IsInMainThread() ? " on main" : " elsewhere"));
	}
};

using countedLoggingPtr_t = zoxRefCountPtr<CountedLoggingResource, zoxRenderResourceRefAdaptor<CountedLoggingResource>>;
