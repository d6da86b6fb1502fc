// The statistics text queue's least form until fonts exist: nothing is
// queued and nothing is drawn.
#include "renderer/zoxRenderUtils.h"

void zoxRenderUtils::ClearStatTexts() {}

void zoxRenderUtils::ProcessStatsText() {}
