#include "renderer/zoxRender.h"

#include "core/zoxCvar.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxLoadFrameTimes.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderLoading.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxRenderTargetCache.h"
#include "renderer/zoxTextureManager.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <cmath>
#include <cstring>

zoxCvar r_brightness("r_brightness", CVF_FLOAT | CVF_CONFIG, "0.0", 0.0f, 2.0f, "Applies overall display brightness");

// The pointers link at the front of their list as they are constructed: the
// list runs from the wireframe-selection texture back to "_default".
zoxGlobalTexturePtr<zoxGlobalRenderResource<zoxDefaultTexture>> zoxRender::g_cDefaultTexture;
zoxGlobalTexturePtr<zoxColorTexture<255, 255, 255>> zoxRender::g_cWhiteTexture("_white");
zoxGlobalTexturePtr<zoxColorTexture<0, 0, 0>> zoxRender::g_cBlackTexture("_black");
zoxGlobalTexturePtr<zoxColorTexture<0, 128, 128>> zoxRender::g_cWireframeTexture("_wireframeMesh");
zoxGlobalTexturePtr<zoxColorTexture<0, 255, 255>> zoxRender::g_cWireframeSelectTexture("_wireframeMeshSelected");

namespace {

void Print(const char* text) {
	zoxPlatform::Print("%s", text);
}

// The full-window quad of one brightness pass, opaque grey.
void DrawBrightnessQuad(int32_t grey) {
	const uint8_t level = static_cast<uint8_t>(grey);
	// A black quad multiplies by one: it is drawn with colour writes off, which
	// leaves the picture as it was without the device blending every pixel.
	zoxRHIState* state = zoxRHI::cState;
	const bool unchanged = level == 0;
	if (unchanged) {
		state->SetColorMask(0);
	}
	zoxRenderUtils::DrawScreenQuad(zoxColor(level, level, level, 255));
	if (unchanged) {
		state->SetColorMask(1);
	}
}

// The render utilities' matrices back to identity after the device (re)starts.
void ResetMatrices() {
	zoxRenderUtils::SetProjectionMatrix(zoxMatrix());
	zoxRenderUtils::SetModelViewMatrix(zoxMatrix());
}

}

zoxDelegate& zoxRenderDelegate::operator()() const {
	// Never destroyed: objects unregister from it while statics are torn down.
	static zoxDelegate* registry = new zoxDelegate();
	return *registry;
}

// ---------------------------------------------------------------------------
// Built-in textures

void zoxDefaultTexture::Texel(int32_t column, int32_t row, uint8_t out[4]) {
	const bool cyan = (column < QUADRANT) == (row < QUADRANT);
	out[0] = cyan ? 0 : 255;
	out[1] = 255;
	out[2] = 255;
	out[3] = 255;
}

void zoxDefaultTexture::OnRHIInit() {
	uint8_t pixels[SIZE * SIZE * 4];
	for (int32_t row = 0; row < SIZE; ++row) {
		for (int32_t column = 0; column < SIZE; ++column) {
			Texel(column, row, &pixels[(row * SIZE + column) * 4]);
		}
	}
	m_name = "_default";
	RegisterToTextureManager();
	InitFromBuffer(pixels, SIZE, SIZE, RPF_RGBA8, RTCM_REPEAT_ALT, RTFM_FONT_NEAREST);
}

void zoxColorTextureFill::Fill(uint8_t* pixels, int32_t texels, uint8_t r, uint8_t g, uint8_t b) {
	for (int32_t i = 0; i < texels; ++i) {
		pixels[i * 4 + 0] = r;
		pixels[i * 4 + 1] = g;
		pixels[i * 4 + 2] = b;
		pixels[i * 4 + 3] = 255;
	}
}

// ---------------------------------------------------------------------------
// Life of the renderer

void zoxRender::Init() {
	cCommands->Init();
	Delegate.Exec(zoxRenderEvents::OnInit);
	for (zoxGlobalTexturePtrBase* pointer = zoxGlobalTexturePtrBase::g_textureList; pointer;
		pointer = pointer->GetNext()) {
		pointer->Init(pointer->GetName().c_str());
	}
	zoxRenderResource::InitAll();
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	ResetMatrices();
	cCommands->FlushCommands();
}

void zoxRender::Shutdown() {
	Print("Shutting down renderer\n");
	Delegate.Exec(zoxRenderEvents::OnShutdown);
	zoxRenderResource::ReleaseAll();
	for (zoxGlobalTexturePtrBase* pointer = zoxGlobalTexturePtrBase::g_textureList; pointer;
		pointer = pointer->GetNext()) {
		pointer->Release();
	}
	zoxGlobalTexturePtrBase::g_textureList = nullptr;
}

void zoxRender::Restart() {
	Print("Restarting renderer\n");
	Delegate.Exec(zoxRenderEvents::OnRestart);
	cCommands->ClearCommands();
	cTextureManager->ReloadFileTextures();
	zoxRenderResource::ReloadAll();
	// As at Init, once the resources (the view block among them) are made:
	// without it the brightness passes of the first frame drew nothing
	// until some other drawing had bound a program.
	if (zoxRHI::cShaders) {
		zoxRHI::cShaders->SetDefaultShaders();
	}
	ResetMatrices();
	cCommands->FlushCommands();
	Delegate.Exec(zoxRenderEvents::OnPostRestart);
}

void zoxRender::Suspend() {
	Print("Suspending renderer\n");
	cCommands->FlushCommands();
	if (zoxRHI::cState) {
		zoxRHI::cState->Suspend();
	}
}

void zoxRender::Resume() {
	Print("Resuming renderer\n");
	if (zoxRHI::cState) {
		zoxRHI::cState->Resume();
	}
}

void zoxRender::FinishFrameAndSwapBuffers() {
	if (zoxRHI::cState) {
		zoxRHI::cState->SwapBuffers();
		NoteLoadFramePresent(cLoading->Active());
	}
	if (cCommands->IsInitialised()) {
		cCommands->Swap();
	}
	PostFrame();
}

void zoxRender::PostFrame() {
	zoxRenderTargetCache::UpdateCache();
	Delegate.Exec(zoxRenderEvents::OnPostFrame);
}

// ---------------------------------------------------------------------------
// Display brightness

zoxRender::brightnessPasses_s zoxRender::BrightnessPasses(float brightness) {
	// NaN compares false both ways: treat it as no brightening.
	float x = brightness > 0.0f ? brightness : 0.0f;
	if (x > 2.0f) {
		x = 2.0f;
	}
	brightnessPasses_s passes;
	passes.first = static_cast<int32_t>((x < 1.0f ? x : 1.0f) * 255.0f);
	passes.second = -1;
	if (x > 1.0f) {
		const float over = x - 1.0f;
		passes.second = static_cast<int32_t>((over < 1.0f ? over : 1.0f) * 255.0f);
	}
	return passes;
}

void zoxRender::ApplyDisplayBrightness() {
	zoxRHIState* state = zoxRHI::cState;
	if (!state) {
		return;
	}
	const brightnessPasses_s passes = BrightnessPasses(r_brightness.GetFloat());
	if (zoxTextureRenderResource* white = g_cWhiteTexture.Get()) {
		white->Bind();
	}
	// destination × (1 + quad colour): destination colour as the source
	// factor, one as the destination factor; alpha untouched.
	state->SetBlend(true);
	state->SetBlendFormula(RSB_DST_COLOR, RDB_ONE, RSB_ZERO, RDB_ZERO);
	DrawBrightnessQuad(passes.first);
	if (passes.second >= 0) {
		DrawBrightnessQuad(passes.second);
	}
	state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
	state->SetDepthMask(1);
}
