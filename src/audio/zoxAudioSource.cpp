#include "audio/zoxAudioSource.h"

// Counts up from 0 before use; NextUniqueID skips 0 when it wraps.
uint32_t zoxAudioSource::CurUniqueSndID = 0;
