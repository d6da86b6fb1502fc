/*
 * Defines the music volume setting, whose default matches m_fVolume's initial 1.0.
 */
#include "audio/zoxMusic.h"

#include "core/zoxCvar.h"

zoxCvar snd_musicvolume("snd_musicvolume", CVF_FLOAT | CVF_CONFIG, "1.0", 0.0f, 1.0f, "Music volume");
