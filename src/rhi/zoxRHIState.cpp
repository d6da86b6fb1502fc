/*
 * Clears a render target after binding it, since ClearBuffer acts on the current one; null
 * requests no buffer bits.
 */
#include "rhi/zoxRHIState.h"

#include "rhi/zoxRHIRenderTarget.h"

void zoxRHIState::BindAndClearRenderTarget(zoxRHIRenderTarget* target, float red, float green, float blue,
	float alpha, unsigned int selection) {
	BindRenderTarget(target, selection);
	SetClearColor(red, green, blue, alpha);
	ClearBuffer(target ? target->BufferFlags() : 0);
}
