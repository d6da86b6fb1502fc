#include "ui/zoxUI.h"

ZOX_TAGGED_HEAP(6) zoxTaggedMemBlock hb_ui("ui");
