#include "rhi/zoxRHI.h"

#include "core/zoxCvar.h"
#include "framework/zoxArray.h"
#include "platform/zoxPlatformApp.h"
#include "rhi/zoxRHIAdapter.h"
#include "rhi/zoxRHIContext.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

zoxRHIContext* zoxRHI::cCtx = nullptr;
zoxRHIState* zoxRHI::cState = nullptr;
zoxRHIShaderManager* zoxRHI::cShaders = nullptr;

zoxCvar r_rhirenderfamily("r_rhirenderfamily", CVF_STRING | CVF_CONFIG, "opengl", "Set which graphics driver API to use");
zoxCvar r_rhimaxanisotropic("r_rhimaxanisotropic", CVF_INT | CVF_CONFIG, "0",
	"Sets quality level for anisotropic texture filtering");
namespace {

bool s_occlusionUnitSaid = false;

// Kept for configurations that set it: nothing draws with occlusion queries.
void OcclusionUnitChanged(zoxCvar& variable) {
	variable.SayNoEffectOnce(s_occlusionUnitSaid, "the renderer issues no occlusion queries");
}

}

zoxCvar r_maxocclusionunit("r_maxocclusionunit", CVF_FLOAT | CVF_CONFIG, "0.01", 0.0f, 1.0f,
	"Determines the threshold to re-issue an occlusion query", &OcclusionUnitChanged);

zoxRHIAdapterBase::adapterMap_t& zoxRHIAdapterBase::GetAdapterMap() {
	// Never destroyed: adapters of other files may still be registering or
	// looked up while static objects are being torn down.
	static adapterMap_t* map = new adapterMap_t();
	return *map;
}

zoxRHIAdapterBase::zoxRHIAdapterBase(const char* name) : m_name(name) {
	GetAdapterMap().Add(m_name, this);
}

void zoxRHIAdapterBase::StartDevice() {
	zoxAssert(zoxRHI::cCtx != nullptr);
	zoxAssert(zoxRHI::cState != nullptr);
	zoxAssert(zoxRHI::cShaders != nullptr);
	if (!zoxRHI::cCtx || !zoxRHI::cState || !zoxRHI::cShaders) {
		throw zoxException("the adapter made no device");
	}
	zoxRHI::cCtx->Init();
	zoxRHI::cState->Reset();
	zoxRHI::cShaders->Init();
}

void zoxRHIAdapterBase::ReportFailure(const zoxException& exception) {
	m_lastFailure = exception.GetMessage();
	zoxPlatform::cApp->CPrintf(zoxColor::red, "Failed to initialize %s - %s\n", m_name.c_str(),
		exception.GetMessage());
}

void zoxRHI::Initialize() {
	zoxPlatform::cApp->Printf("Initializing Rendering Hardware Interface\n");

	zoxRHIAdapterBase::adapterMap_t& adapters = zoxRHIAdapterBase::GetAdapterMap();
	const zoxStr family = r_rhirenderfamily.GetString();
	zoxRHIAdapterBase** found = adapters.Find(family.c_str());
	zoxRHIAdapterBase* current = found ? *found : nullptr;

	zoxArray<zoxRHIAdapterBase*> fallbacks;
	for (auto& node : adapters) {
		if (node.m_value != current) {
			fallbacks.Add(node.m_value);
		}
	}

	if (!current) {
		if (fallbacks.IsEmpty()) {
			zoxPlatform::cApp->Error("zoxRHI::Initialize: No graphics drivers are available\n");
		}
		zoxPlatform::cApp->Warning("zoxRHI::Initialize: Unsupported graphics driver (%s)\n", family.c_str());
		// Stays in the list: should it fail on a window made for the unknown
		// family (without a GL context), it gets a second try on a proper one.
		current = fallbacks[0];
	}

	// Why each adapter failed: the cause (a mod's broken shader, say) is for
	// the box, not only the log.
	zoxStr failures;
	while (!current->Execute()) {
		failures += zoxStr::Format("\n%s - %s", current->GetName().c_str(), current->LastFailure().c_str());
		if (fallbacks.IsEmpty()) {
			zoxPlatform::cApp->Error("zoxRHI::Initialize: Unable to initialize a suitable graphics driver\n%s",
				failures.c_str());
		}
		current = fallbacks[0];
		fallbacks.RemoveAt(0, 1);
		zoxPlatform::cApp->Warning("zoxRHI::Initialize: Falling back to %s...\n", current->GetName().c_str());
		r_rhirenderfamily.Set(current->GetName().c_str());
		zoxPlatform::cApp->DestroyWindow();
		zoxPlatform::cApp->Init();
	}
}
