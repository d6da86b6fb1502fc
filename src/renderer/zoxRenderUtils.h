#pragma once
/*
  zoxRenderUtils: the frame's queue of statistics text lines, emptied by the
  engine's frame-begin pass (ClearStatTexts) and drawn by its frame-end pass
  (ProcessStatsText).

  Until the renderer's fonts exist the queue has nothing to draw with
  (zoxRenderNull.cpp): nothing is queued and nothing is drawn.

  Threads: wherever the engine's passes run.
*/
namespace zoxRenderUtils {

void ClearStatTexts();
void ProcessStatsText();

}
