#include "rhi/zoxRHIState.h"

#include "framework/zoxDict.h"

const zoxDict& zoxRHIState::GetDebugInfo() {
	static const zoxDict empty;
	return empty;
}
