#include "audio/zoxAudio.h"

ZOX_TAGGED_HEAP(0) zoxTaggedMemBlock zoxAudio::hb_sound("sound");

zoxAudio* zox::cAudio = nullptr;
