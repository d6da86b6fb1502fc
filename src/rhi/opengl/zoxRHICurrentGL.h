#pragma once
// The GL back end's current device objects and window size, as its files
// reach them: one definition instead of a copy in each file.
#include "platform/zoxPlatformApp.h"
#include "rhi/opengl/zoxRHIContextGL.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "rhi/zoxRHI.h"

#include <cstdint>

namespace zoxGL {

inline zoxRHIStateGL* State() { return static_cast<zoxRHIStateGL*>(zoxRHI::cState); }
inline zoxRHIContextGL* Context() { return static_cast<zoxRHIContextGL*>(zoxRHI::cCtx); }
inline int32_t WindowWidth() { return zoxPlatform::cApp ? zoxPlatform::cApp->m_iWidth : 0; }
inline int32_t WindowHeight() { return zoxPlatform::cApp ? zoxPlatform::cApp->m_iHeight : 0; }

}
