// Stands in for the riders' voices: no sample plays yet, the request is kept.
#include "game/zoxMorvaneBikerVoice.h"

void zoxMorvaneBikerVoice::PlayStaticVoice(const char* voice, int32_t fx) {
	lastVoice = voice ? voice : "";
	lastFx = fx;
	requests += 1;
}
