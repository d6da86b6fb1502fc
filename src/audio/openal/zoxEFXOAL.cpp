/*
 * Holds the table of EFX function pointers and fills or clears it as a whole. Load asks OpenAL for
 * each entry point by name and sets supported only when all were found; a single missing one makes
 * it call Unload, so the table is never left half filled. A new entry point needs its definition
 * here, its declaration in the header, and a line in both Load and Unload.
 */
#include "audio/openal/zoxEFXOAL.h"

namespace zoxEFX {

// Stands for the whole table: while it is true, every pointer below is set.
bool supported = false;

LPALGENEFFECTS alGenEffects;
LPALDELETEEFFECTS alDeleteEffects;
LPALISEFFECT alIsEffect;
LPALEFFECTI alEffecti;
LPALEFFECTIV alEffectiv;
LPALEFFECTF alEffectf;
LPALEFFECTFV alEffectfv;
LPALGETEFFECTI alGetEffecti;
LPALGETEFFECTIV alGetEffectiv;
LPALGETEFFECTF alGetEffectf;
LPALGETEFFECTFV alGetEffectfv;

LPALGENFILTERS alGenFilters;
LPALDELETEFILTERS alDeleteFilters;
LPALISFILTER alIsFilter;
LPALFILTERI alFilteri;
LPALFILTERIV alFilteriv;
LPALFILTERF alFilterf;
LPALFILTERFV alFilterfv;
LPALGETFILTERI alGetFilteri;
LPALGETFILTERIV alGetFilteriv;
LPALGETFILTERF alGetFilterf;
LPALGETFILTERFV alGetFilterfv;

LPALGENAUXILIARYEFFECTSLOTS alGenAuxiliaryEffectSlots;
LPALDELETEAUXILIARYEFFECTSLOTS alDeleteAuxiliaryEffectSlots;
LPALISAUXILIARYEFFECTSLOT alIsAuxiliaryEffectSlot;
LPALAUXILIARYEFFECTSLOTI alAuxiliaryEffectSloti;
LPALAUXILIARYEFFECTSLOTIV alAuxiliaryEffectSlotiv;
LPALAUXILIARYEFFECTSLOTF alAuxiliaryEffectSlotf;
LPALAUXILIARYEFFECTSLOTFV alAuxiliaryEffectSlotfv;
LPALGETAUXILIARYEFFECTSLOTI alGetAuxiliaryEffectSloti;
LPALGETAUXILIARYEFFECTSLOTIV alGetAuxiliaryEffectSlotiv;
LPALGETAUXILIARYEFFECTSLOTF alGetAuxiliaryEffectSlotf;
LPALGETAUXILIARYEFFECTSLOTFV alGetAuxiliaryEffectSlotfv;

// Shares its name with a core OpenAL function, so callers write zoxEFX::alSource3i to reach this
// pointer.
alSource3iProc alSource3i;

namespace {

// T is deduced from the pointer variable, so the untyped address is cast to exactly the type that
// variable was declared with.
template <typename T>
bool Fetch(T& pointer, const char* name) {
	pointer = reinterpret_cast<T>(alGetProcAddress(name));
	return pointer != nullptr;
}

}

bool Load() {
	bool all = true;
// The variable's own name becomes the lookup string, so it must match the OpenAL entry point
// letter for letter. Fetch stands left of && so that it runs even after an earlier name has
// failed.
#define ZOX_EFX_FETCH(name) all = Fetch(name, #name) && all
	ZOX_EFX_FETCH(alGenEffects);
	ZOX_EFX_FETCH(alDeleteEffects);
	ZOX_EFX_FETCH(alIsEffect);
	ZOX_EFX_FETCH(alEffecti);
	ZOX_EFX_FETCH(alEffectiv);
	ZOX_EFX_FETCH(alEffectf);
	ZOX_EFX_FETCH(alEffectfv);
	ZOX_EFX_FETCH(alGetEffecti);
	ZOX_EFX_FETCH(alGetEffectiv);
	ZOX_EFX_FETCH(alGetEffectf);
	ZOX_EFX_FETCH(alGetEffectfv);
	ZOX_EFX_FETCH(alGenFilters);
	ZOX_EFX_FETCH(alDeleteFilters);
	ZOX_EFX_FETCH(alIsFilter);
	ZOX_EFX_FETCH(alFilteri);
	ZOX_EFX_FETCH(alFilteriv);
	ZOX_EFX_FETCH(alFilterf);
	ZOX_EFX_FETCH(alFilterfv);
	ZOX_EFX_FETCH(alGetFilteri);
	ZOX_EFX_FETCH(alGetFilteriv);
	ZOX_EFX_FETCH(alGetFilterf);
	ZOX_EFX_FETCH(alGetFilterfv);
	ZOX_EFX_FETCH(alGenAuxiliaryEffectSlots);
	ZOX_EFX_FETCH(alDeleteAuxiliaryEffectSlots);
	ZOX_EFX_FETCH(alIsAuxiliaryEffectSlot);
	ZOX_EFX_FETCH(alAuxiliaryEffectSloti);
	ZOX_EFX_FETCH(alAuxiliaryEffectSlotiv);
	ZOX_EFX_FETCH(alAuxiliaryEffectSlotf);
	ZOX_EFX_FETCH(alAuxiliaryEffectSlotfv);
	ZOX_EFX_FETCH(alGetAuxiliaryEffectSloti);
	ZOX_EFX_FETCH(alGetAuxiliaryEffectSlotiv);
	ZOX_EFX_FETCH(alGetAuxiliaryEffectSlotf);
	ZOX_EFX_FETCH(alGetAuxiliaryEffectSlotfv);
	ZOX_EFX_FETCH(alSource3i);
#undef ZOX_EFX_FETCH
	if (!all) {
		Unload();
		return false;
	}
	// Set last, once every pointer is in place.
	supported = true;
	return true;
}

void Unload() {
	// Cleared before the pointers, so the flag never vouches for one already null. Load also comes
	// here after a partial fetch, so nothing here depends on a complete table.
	supported = false;
	alGenEffects = nullptr;
	alDeleteEffects = nullptr;
	alIsEffect = nullptr;
	alEffecti = nullptr;
	alEffectiv = nullptr;
	alEffectf = nullptr;
	alEffectfv = nullptr;
	alGetEffecti = nullptr;
	alGetEffectiv = nullptr;
	alGetEffectf = nullptr;
	alGetEffectfv = nullptr;
	alGenFilters = nullptr;
	alDeleteFilters = nullptr;
	alIsFilter = nullptr;
	alFilteri = nullptr;
	alFilteriv = nullptr;
	alFilterf = nullptr;
	alFilterfv = nullptr;
	alGetFilteri = nullptr;
	alGetFilteriv = nullptr;
	alGetFilterf = nullptr;
	alGetFilterfv = nullptr;
	alGenAuxiliaryEffectSlots = nullptr;
	alDeleteAuxiliaryEffectSlots = nullptr;
	alIsAuxiliaryEffectSlot = nullptr;
	alAuxiliaryEffectSloti = nullptr;
	alAuxiliaryEffectSlotiv = nullptr;
	alAuxiliaryEffectSlotf = nullptr;
	alAuxiliaryEffectSlotfv = nullptr;
	alGetAuxiliaryEffectSloti = nullptr;
	alGetAuxiliaryEffectSlotiv = nullptr;
	alGetAuxiliaryEffectSlotf = nullptr;
	alGetAuxiliaryEffectSlotfv = nullptr;
	alSource3i = nullptr;
}

}
