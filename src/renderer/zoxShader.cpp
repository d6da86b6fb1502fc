#include "renderer/zoxShader.h"

#include "core/zoxCommand.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderCommandList.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"

namespace {

// Programs are device objects: typed or scripted on the game thread, the
// rebuild runs on the main thread as a render command.
void ReloadShadersCommand() {
	zoxRender::cCommands->AddCommand([] { zoxShader::ReloadShaders(); });
}

zoxCommandItem s_reloadShaders("reloadshaders", &ReloadShadersCommand);

}

void zoxShader::OnRHIInit() {
	m_pProgram = zoxRHI::cShaders ? zoxRHI::cShaders->LoadShaderProgram(m_name.c_str()) : nullptr;
}

void zoxShader::ReloadShaders() {
	if (!zoxRHI::cShaders) {
		zoxPlatform::Print("No graphics device: no shader programs to reload\n");
		return;
	}
	zoxRHI::cShaders->ReloadShaders();
	zoxRenderResource::ForEach([](zoxRenderResource& resource) {
		if (zoxShader* shader = dynamic_cast<zoxShader*>(&resource)) {
			shader->OnRHIInit();
		}
	});
	zoxPlatform::Print("Shader programs reloaded\n");
}
