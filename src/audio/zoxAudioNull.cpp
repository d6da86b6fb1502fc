// Stands in for the sound device until it exists: no device is ever opened,
// so zox::cAudio stays null, which every caller already handles.
#include "audio/zoxAudio.h"

void zoxAudio::InitAPI() {
	zox::cAudio = nullptr;
}
