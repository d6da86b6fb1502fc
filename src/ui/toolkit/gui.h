#pragma once
/*
  Start-up and teardown of the toolkit's GUI half, after AG_InitCore.

  AG_InitGUIGlobals starts FreeType and the font class; AG_InitGUI loads
  the default stylesheet "_agStyleDefault" and the default font (the
  "font.face", "font.size" and "font.flags" configuration, read through the
  load-file hook) and fails without it. AG_DestroyGUIGlobals undoes both.

  agRenderingContext is non-zero while the host draws; drawing requests
  made outside it are ignored.
*/
#include "ui/toolkit/core.h"

extern int& agRenderingContext;

int AG_InitGUIGlobals();
int AG_InitGUI();
void AG_DestroyGUIGlobals();
