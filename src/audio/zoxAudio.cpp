#include "audio/zoxAudio.h"

#include "core/zoxCvar.h"
#include "framework/zoxStr.h"

ZOX_TAGGED_HEAP(0) zoxTaggedMemBlock zoxAudio::hb_sound("sound");

zoxAudio* zox::cAudio = nullptr;

namespace {

// The filter is shared by every voice; OpenAL copies its parameters when a
// voice is bound, so a change reaches the sounds started afterwards.
void RefreshLowPassFilter(zoxCvar&) {
	if (zox::cAudio && zox::cAudio->m_bInitialised) {
		zox::cAudio->UpdateLowPassFilter();
	}
}

bool s_cutOffSaid = false;

// The EFX low-pass filter has no cut-off parameter: a change refreshes the
// gain, and a cut-off other than the default says it changes nothing.
void CutOffChanged(zoxCvar& variable) {
	RefreshLowPassFilter(variable);
	variable.SayNoEffectOnce(s_cutOffSaid,
		"the low-pass filter has no cut-off frequency; snd_lowpassgain sets how much of the high frequencies it "
		"lets through");
}

// Indexed by snd_voicelanguage; anything past the table plays the unlocalised files.
const char* const languagePaths[] = {"", "localized/fr/", "localized/de/"};

}

zoxCvar snd_volume("snd_volume", CVF_FLOAT | CVF_CONFIG, "0.85", 0.0f, 1.0f, "Sound volume");
zoxCvar snd_hardwarereverb("snd_hardwarereverb", CVF_BOOL | CVF_CONFIG, "1", "Enable hardware reverb effects");
zoxCvar snd_lowpassfilter("snd_lowpassfilter", CVF_BOOL | CVF_CONFIG, "1", 0.0f, 1.0f,
	"Enable low pass filter for digital sound effects");
zoxCvar snd_lowpassgain("snd_lowpassgain", CVF_FLOAT | CVF_CONFIG, "0.8", 0.0f, 1.0f,
	"Low pass filter gain for high frequencies", &RefreshLowPassFilter);
zoxCvar snd_lowpasscutofffreq("snd_lowpasscutofffreq", CVF_INT | CVF_CONFIG, "6833", 1000.0f, 8000.0f,
	"Specifies the cut-off frequency for the low pass filter", &CutOffChanged);
// A developer's look at what reaches the output: each sound started, with
// the output frame it begins at (so a capture of the output can be matched
// to what the game played). Not kept in the configuration.
zoxCvar snd_showstarts("snd_showstarts", CVF_BOOL, "0", "Print each sound started and the output frame it starts at");
zoxCvar snd_voicelanguage("snd_voicelanguage", CVF_INT | CVF_CONFIG, "0", 0.0f, 3.0f, "Language of voice effects");

zoxStr& zoxAudio::LocalizeSoundPath(zoxStr& path) {
	if (!path.Contains("localized/")) {
		path = zoxStr(LanguageFolder()) + path;
	}
	return path;
}

const char* zoxAudio::LanguageFolder() {
	const int language = snd_voicelanguage.GetInt();
	if (language < 0 || language >= static_cast<int>(sizeof(languagePaths) / sizeof(languagePaths[0]))) {
		return languagePaths[0];
	}
	return languagePaths[language];
}
