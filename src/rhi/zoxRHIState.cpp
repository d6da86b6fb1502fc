#include "rhi/zoxRHIState.h"

#include "framework/zoxDict.h"
#include "rhi/zoxRHIRenderTarget.h"

const zoxDict& zoxRHIState::GetDebugInfo() {
	static const zoxDict empty;
	return empty;
}

void zoxRHIState::BindAndClearRenderTarget(zoxRHIRenderTarget* target, float red, float green, float blue,
	float alpha, unsigned int selection) {
	BindRenderTarget(target, selection);
	SetClearColor(red, green, blue, alpha);
	ClearBuffer(target ? target->BufferFlags() : 0);
}
