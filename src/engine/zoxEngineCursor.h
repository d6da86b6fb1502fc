#pragma once
/*
  The engine's cursor picture: a global texture of the renderer loaded from
  "gfx/cursor.png" whenever the graphics device comes up, clamped to its edge
  and filtered nearest. It is the cursor unless the UI layer sets its own
  (zoxEngineLocal::SetCursor), and comes back on RestoreCursor and after
  every device restart. Main thread only, like every texture.
*/
#include "renderer/zoxTextureRenderResource.h"

extern zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_FONT_NEAREST> g_pCursorPic;
