// Stands in for the statistics overlay until it exists: no group is ever
// enabled, so there is nothing to draw.
#include "core/zoxStatManager.h"

void zoxStatManager::DrawAllStats() {}
