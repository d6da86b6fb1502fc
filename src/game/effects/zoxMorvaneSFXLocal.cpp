/*
 * Plays sound shaders through a fixed pool of slots: a name or type leads to a loaded block, and
 * each of its entries that passes the distance, chance and overlap tests gets a slot. A slot keeps
 * the device's handle together with the id the device gave for it, and the id tells whether the
 * handle still belongs to that sound. OnSoundUpdate steps the active slots, which starts delayed
 * sounds, moves and fades running ones and frees finished ones. Only slots below m_iHandedOut are
 * searched. Slots point into the entries of loaded blocks, so sounds must stop before the blocks
 * are deleted.
 */
#include "game/effects/zoxMorvaneSFXLocal.h"
#include "game/framework/zoxMorvaneWiring.h"

#include "audio/zoxAudio.h"
#include "core/zoxCommand.h"
#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "framework/zoxException.h"
#include "core/zoxPakFile.h"
#include "core/zoxParser.h"
#include "framework/zoxAssert.h"
#include "framework/zoxDelegate.h"
#include "game/framework/zoxBikeClass.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxColor.h"
#include "math/zoxMath.h"
#include "math/zoxRand.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>

// g_voicevolume is the game module's, registered in its settings order.

namespace {

int32_t EngineMilliseconds() {
	return zox::cEngine ? zox::cEngine->m_iTimeMs : 0;
}

bool DeviceReady() {
	return zox::cAudio != nullptr;
}

// Gives the id that the handle carries now, or 0 without a device or handle. Comparing it with a
// stored id shows whether the device has since given the handle to another sound.
unsigned DeviceId(int handle) {
	return DeviceReady() && handle >= 0 ? zox::cAudio->GetIDForHandle(handle) : 0;
}

bool IsBike(const zoxGameObject* object) {
	return zoxBikeClass::IsBike(object);
}

bool IsClientBike(zoxGameObject* object) {
	return object && zoxGame::cLocal && zoxGame::cLocal->IsClientPlayerObject(object);
}

void ListShadersCommand() {
	zoxMorvaneSFXLocal::Instance().ListShaders();
}

zoxCommandItem s_listShaders("listsfxshaders", &ListShadersCommand);

}

zoxMorvaneSFX& zoxMorvaneGame::SFX() {
	return zoxMorvaneSFXLocal::Instance();
}

// Built at first use, so it does not depend on the order in which static objects of different
// source files are constructed.
zoxMorvaneSFXLocal& zoxMorvaneSFXLocal::Instance() {
	static zoxMorvaneSFXLocal instance;
	return instance;
}

// Playing sounds -------------------------------------------------------------

bool zoxSoundShaderObject::IsPlayerSound() const {
	return IsBike(object.Get());
}

// Leaves object and owner alone: Stop and Reset drop the object themselves, and the owner must
// survive because it is set only when the pool is reset. A cleared slot without an object is what
// ChooseObject takes as free.
void zoxSoundShaderObject::Clear() {
	uniqueId = 0;
	startTime = 0;
	handle = -1;
	entry = nullptr;
	active = false;
	positionalAlways = false;
	farRollOff = false;
	distanceOnly = false;
	volume = 1.0f;
	pitch = 1.0f;
	envelopeVolume = 1.0f;
	looping = false;
	elapsed = 0.0f;
}

void zoxSoundShaderObject::Stop() {
	object = nullptr;
	// The device is told to stop only if the handle still carries this sound's id; otherwise the
	// call would silence whichever sound has the handle now.
	if (handle >= 0 && uniqueId != 0 && DeviceId(handle) == uniqueId) {
		zox::cAudio->Stop(handle);
	}
	Clear();
}

// Unlike Stop, this does not touch the device, so it suits slots whose sound has already ended.
void zoxSoundShaderObject::Reset() {
	object = nullptr;
	Clear();
}

// Fills the slot, then runs one Update, so an entry without delay starts within this call and its
// handle is returned. A delayed one returns -1 and starts in a later tick; a failed start also
// returns -1, with the slot free again.
int zoxSoundShaderObject::Play(zoxGameObject* target, float playVolume, const zoxVec3& origin, soundShader_s* e,
	unsigned flags, float playPitch) {
	entry = e;
	object = target;
	active = true;
	startTime = EngineMilliseconds();

	// Smoothstep of the latent loudness; anything not below 1 (NaN from a
	// negative loudness included) counts as full.
	float c = 2.0f * std::sqrt(e->latentVolume);
	// A latent volume of 0.0625 gives c = 2 x 0.25 = 0.5 and 0.25 x (3 - 1) = 0.5 of the play
	// volume; from 0.25 upwards the factor is 1.
	if (!(c < 1.0f)) {
		c = 1.0f;
	}
	float v = c * c * (3.0f - 2.0f * c) * playVolume;
	// Written as a negation so that NaN also ends up at 1.
	if (!(v < 1.0f)) {
		v = 1.0f;
	} else if (v < 0.0f) {
		v = 0.0f;
	}
	volume = v;

	// Sounds draw from the system stream: whether one plays hangs on the
	// device's voices, which a replayed game must not feel.
	pitch = playPitch >= 0.0f ? playPitch : zoxRand::SysRange(e->pitch_min, e->pitch_max);
	distanceOnly = (flags & zoxMorvaneSFX::PLAY_DISTANCE_ONLY) != 0;
	relativePosition = owner->GetRelativePosition(origin, distanceOnly);
	envelopeVolume = e->volume_envelope.start;
	farRollOff = (flags & zoxMorvaneSFX::PLAY_FAR_ROLLOFF) != 0;
	pitchEnvelopeCountdown = e->pitch_envelope.envStartTime;
	volumeEnvelopeCountdown = e->volume_envelope.envStartTime;
	looping = (flags & zoxMorvaneSFX::PLAY_LOOP) != 0 || (e->flags & soundShader_s::bLooping) != 0;
	positionalAlways =
		(e->flags & soundShader_s::bNeverFullVolume) != 0 || (flags & zoxMorvaneSFX::PLAY_POSITIONAL) != 0;
	// The sound's place relative to its object is kept, so later updates can follow the moving
	// object from the same spot.
	offset = zoxVec3();
	if (target && !(e->flags & soundShader_s::bFullVolume)) {
		offset = origin - target->m_vOrigin;
	}
	// Comes after the choice above because an entry with a pitch envelope starts at the envelope's
	// value, even when the caller gave a pitch.
	if (e->flags & soundShader_s::bEnablePitchEnvelope) {
		pitch = e->pitch_envelope.start;
	}
	Update();
	return handle;
}

// Every sound steps its envelopes each tick: kept in line, and the clamps
// written as comparisons (the value is never NaN where they run, and for the
// rest they choose as fmin and fmax do) rather than calls into the maths library.
__attribute__((always_inline)) inline bool zoxSoundShaderObject::StepEnvelope(const soundEnvelope_s& envelope,
	float& value) {
	// A ramp of no length is already at its end; dividing by it would make
	// the value NaN and the sound would never stop or never be heard.
	if (envelope.duration <= 0) {
		if (value != envelope.end) {
			value = envelope.end;
			return true;
		}
		return false;
	}
	// The change per tick, positive for a falling ramp: from 1 to 0 over 50 ticks it is 0.02, from
	// 0 to 1 over 4 ticks it is -0.25, and subtracting it raises the value. The last step is cut
	// to the end value. The result tells whether the value moved.
	const float step = (envelope.start - envelope.end) / static_cast<float>(envelope.duration);
	if (step < 0.0f && value < envelope.end) {
		const float next = value - step;
		value = next < envelope.end ? next : envelope.end;
		return true;
	}
	if (step > 0.0f && value > envelope.end) {
		const float next = value - step;
		value = next > envelope.end ? next : envelope.end;
		return true;
	}
	return false;
}

void zoxSoundShaderObject::Start() {
	const soundShader_s& e = *entry;
	float v = volume * e.volume_envelope.max;
	if (e.flags & soundShader_s::bEnableVolumeEnvelope) {
		v *= envelopeVolume;
	}
	unsigned deviceFlags = 0;
	if (e.flags & soundShader_s::bVoice) {
		// A voice entry starts at the player's voice setting, which replaces the volume and
		// envelope worked out above.
		v = g_voicevolume.GetFloat();
		deviceFlags = zoxAudio::SND_FLAG_VOICE;
	}
	bool own = false;
	if (!positionalAlways) {
		// Sounds without an object and those of a local bike play at the listener, unless the
		// entry or the caller asked for a position.
		own = !object.IsValid() || owner->IsLocalBike(object.Get());
	}
	if (own || (e.flags & soundShader_s::bFullVolume)) {
		deviceFlags |= zoxAudio::SND_FLAG_RELATIVE;
	}
	if (looping) {
		deviceFlags |= zoxAudio::SND_FLAG_LOOPING;
	}
	const bool atListener = (e.flags & soundShader_s::bFullVolume) || own;
	// At the listener, roll-off and reference distance are both 0 and the position is the origin,
	// taken relative to the listener, so distance has no effect.
	const float rollOff = atListener ? 0.0f : (farRollOff ? zoxMorvaneSFXLocal::ROLLOFF_FAR : zoxMorvaneSFXLocal::ROLLOFF_NEAR);
	handle = DeviceReady() ? zox::cAudio->Play(e.wavefile, atListener ? zoxVec3() : relativePosition, v, rollOff,
								 zoxMorvaneSFXLocal::MAX_DISTANCE,
								 atListener ? 0.0f : zoxMorvaneSFXLocal::REFERENCE_DISTANCE, deviceFlags)
						   : -1;
	if (handle >= 0) {
		uniqueId = zox::cAudio->GetIDForHandle(handle);
		zox::cAudio->SetPitch(handle, pitch);
	} else {
		// Without a device or a voice the slot is freed at once, not left waiting for another try.
		Stop();
	}
}

void zoxSoundShaderObject::Update() {
	// Counts from the call to Play, the delay included; Limited compares this value with the
	// minimum overlap time.
	elapsed += zoxMorvaneSFXLocal::TICK_SECONDS;
	if (static_cast<float>(EngineMilliseconds()) <
		static_cast<float>(startTime) + static_cast<float>(entry->delay) * zoxMorvaneSFXLocal::DELAY_UNIT_MS) {
		return;
	}
	// The delay is over and the device has no sound yet. Envelopes and position wait for the next
	// tick, since Start has just applied their first values.
	if (handle < 0) {
		Start();
		return;
	}
	const soundShader_s& e = *entry;
	// The sound has ended, or its handle now belongs to another one. Each return after Stop
	// matters here, because Stop clears the entry and handle that the rest of the method uses.
	if (DeviceId(handle) != uniqueId || !zox::cAudio->Playing(handle)) {
		Stop();
		return;
	}
	const bool fullVolume = (e.flags & soundShader_s::bFullVolume) != 0;
	zoxGameObject* target = object.Get();
	// Nothing below moves the target or the listener: a position found for
	// the cut-off serves the device too.
	bool positioned = false;
	// Only loops are ended by distance or by the removal of their object; a one-shot sound plays
	// out.
	if (looping && target) {
		if (target->RemoveRequested()) {
			Stop();
			return;
		}
		// The local bike's own loops play at the listener, so no distance cuts
		// them off: after a jump the view stays behind until the next frame is
		// drawn, which a busy machine puts off for many ticks.
		const bool atOwnBike = !positionalAlways && owner->IsLocalBike(target);
		if (!fullVolume && !atOwnBike) {
			relativePosition = owner->GetRelativePosition(target->m_vOrigin + offset, distanceOnly);
			positioned = true;
			if (relativePosition.Dot(relativePosition) >= zoxMorvaneSFXLocal::CUTOFF_DISTANCE_SQ) {
				Stop();
				return;
			}
		}
	}
	const bool volumeEnvelope = (e.flags & soundShader_s::bEnableVolumeEnvelope) != 0;
	bool envelopeChanged = false;
	if (volumeEnvelope) {
		// The envelope holds its start value for this many ticks before it begins to move.
		if (volumeEnvelopeCountdown > 0) {
			--volumeEnvelopeCountdown;
		} else {
			envelopeChanged = StepEnvelope(e.volume_envelope, envelopeVolume);
		}
	}
	// fmin(fmax(volume, 0), 1): NaN becomes 0.
	const float clamped = volume > 0.0f ? (volume < 1.0f ? volume : 1.0f) : 0.0f;
	// A sound that has faded down to the stop level gives its slot back, which is how a fading
	// loop ends.
	if (envelopeVolume <= zoxMorvaneSFXLocal::ENVELOPE_STOP_LEVEL) {
		Stop();
		return;
	}
	if (target && !fullVolume) {
		const bool stillOwnBike =
			offset.x == 0.0f && offset.y == 0.0f && offset.z == 0.0f && owner->IsLocalBike(target);
		if (!stillOwnBike) {
			if (!positioned) {
				relativePosition = owner->GetRelativePosition(target->m_vOrigin + offset, distanceOnly);
			}
			zox::cAudio->SetPosition(handle, relativePosition);
		}
	}
	// The device is called only when the level has changed, with the same product of volume,
	// maximum and envelope that Start uses.
	if (clamped != volume || envelopeChanged) {
		volume = clamped;
		zox::cAudio->SetVolume(handle, volume * e.volume_envelope.max * (volumeEnvelope ? envelopeVolume : 1.0f));
	}
	if (e.flags & soundShader_s::bEnablePitchEnvelope) {
		if (pitchEnvelopeCountdown > 0) {
			--pitchEnvelopeCountdown;
			// Nothing follows the pitch envelope, so the wait can return; a step added below this
			// block would be skipped during the countdown.
			return;
		}
		StepEnvelope(e.pitch_envelope, pitch);
		zox::cAudio->SetPitch(handle, pitch);
	}
}

// The player ------------------------------------------------------------------

zoxMorvaneSFXLocal::zoxMorvaneSFXLocal() : m_pool(POOL_SIZE) {
}

zoxMorvaneSFXLocal::~zoxMorvaneSFXLocal() {
	ForgetShaders();
}

void zoxMorvaneSFXLocal::OnShutdown() {
	// Every sound first: a playing one points into its shader's entries.
	KillAllSounds();
	// The slots are emptied before the blocks go, so no slot keeps a pointer into a deleted entry.
	ResetPool();
	ForgetShaders();
}

// The blocks are owned here through plain pointers and deleted by hand. The type lists must go
// too: loading a file again adds its name again, and an old list would then hold it twice.
void zoxMorvaneSFXLocal::ForgetShaders() {
	for (auto& node : m_shaders) {
		delete node.m_value;
	}
	m_shaders.Empty();
	m_typeLists.Empty();
}

// Within a tick the answer comes from the listeners gathered at its start, so many sounds can ask
// without a call into the game each time.
bool zoxMorvaneSFXLocal::IsLocalBike(zoxGameObject* object) const {
	if (!m_bInTick) {
		return IsClientBike(object);
	}
	if (!object) {
		return false;
	}
	for (int32_t i = 0; i < m_tickListeners.bikeCount; ++i) {
		if (m_tickListeners.bikes[i] == object) {
			return true;
		}
	}
	return false;
}

// Gives the position as seen from the nearest listener, turned into that listener's axes. Callers
// take the length of the result as the distance, which turning does not change.
zoxVec3 zoxMorvaneSFXLocal::GetRelativePosition(zoxVec3 position, bool distanceOnly) {
	zoxVec3 view;
	zoxGameObject* listener = nullptr;
	if (m_bInTick) {
		// GetBestListener over the tick's candidates: the nearest view, the
		// first of equals.
		view = position;
		float best = 1.0e30f;
		for (int32_t i = 0; i < m_tickListeners.listenerCount; ++i) {
			const zoxVec3 delta = m_tickListeners.origins[i] - position;
			const float distanceSq = delta.Dot(delta);
			if (distanceSq < best) {
				best = distanceSq;
				view = m_tickListeners.origins[i];
				listener = m_tickListeners.listeners[i];
			}
		}
	} else if (zoxGame::cLocal) {
		listener = zoxGame::cLocal->GetBestListener(position, view);
	}
	// Without a listener the result is zero, which counts as being at the listener and passes
	// every distance test.
	if (!listener) {
		return zoxVec3();
	}
	const zoxVec3 delta = position - view;
	// Direction is dropped and the distance laid on the y axis: an offset of (3, 4, 0) becomes (0,
	// 5, 0).
	if (distanceOnly) {
		return zoxVec3(0.0f, zoxMath::Sqrt(delta.Dot(delta)), 0.0f);
	}
	// The offset turned as a frame holding it as its translation would be by
	// RotateZ(-yaw), RotateX(pitch) and RotateY(roll), step by step in the
	// same arithmetic, so the result is the same to the bit; only the sines
	// and cosines are kept while the angles stay.
	listenerTurn_s& turn = m_listenerTurn;
	// One set of sines and cosines serves all sounds. With several listeners at different angles
	// it is worked out again whenever the nearest one changes.
	if (!turn.known || turn.yaw != listener->m_fYaw || turn.pitch != listener->m_fPitch ||
		turn.roll != listener->m_fRoll) {
		turn.yaw = listener->m_fYaw;
		turn.pitch = listener->m_fPitch;
		turn.roll = listener->m_fRoll;
		turn.cosYaw = std::cos(-turn.yaw);
		turn.sinYaw = std::sin(-turn.yaw);
		turn.cosPitch = std::cos(turn.pitch);
		turn.sinPitch = std::sin(turn.pitch);
		turn.cosRoll = std::cos(turn.roll);
		turn.sinRoll = std::sin(turn.roll);
		turn.known = true;
	}
	float x = delta.x, y = delta.y, z = delta.z;
	// With a yaw of a quarter turn the cosine is 0 and the sine of -yaw is -1, so an offset of
	// (-10, 0, 0) becomes (0, 10, 0). The new values go to temporaries because each line needs
	// both old ones.
	float nx = x * turn.cosYaw - y * turn.sinYaw;
	float ny = x * turn.sinYaw + y * turn.cosYaw;
	x = nx;
	y = ny;
	ny = y * turn.cosPitch - z * turn.sinPitch;
	float nz = y * turn.sinPitch + z * turn.cosPitch;
	y = ny;
	z = nz;
	nx = x * turn.cosRoll + z * turn.sinRoll;
	nz = z * turn.cosRoll - x * turn.sinRoll;
	return zoxVec3(nx, y, nz);
}

// Returns the block for a name, reading the file at the first request. Each block is allocated
// separately, so the map can grow without moving the entries that playing sounds point to. The
// block stays valid until ForgetShaders.
soundShaderBlock_s* zoxMorvaneSFXLocal::Load(const zoxStr& name) {
	if (soundShaderBlock_s** found = m_shaders.Find(name)) {
		return *found;
	}
	soundShaderBlock_s* shader = new soundShaderBlock_s();
	shader->name = name;
	shader->id = ++m_genShaderID;
	// Added before parsing, so a file that is missing or refused is found here next time and not
	// read again.
	m_shaders.Add(name, shader);

	zoxParserAutoRelease parser;
	// Shader files come from mods too: a bad one is refused with its reason
	// and stays empty, and the game goes on without it.
	parser->SetExceptionMode(true);
	bool parsed = false;
	try {
		zoxLexer* lexer = parser->Open(name.c_str(), nullptr);
		if (!lexer) {
			// Remembered empty, so a missing file is looked for once.
			parser->SetExceptionMode(false);
			return shader;
		}
		parsed = zoxSoundShaderFile::ParseShader(lexer, *shader);
		parser->Close();
	} catch (const zoxException& error) {
		zoxPlatform::Warn("zoxMorvaneSFX: %s refused: %s\n", name.c_str(), error.GetMessage());
		// Entries read before the error are dropped, and the type of -1 keeps the file out of the
		// listing.
		shader->entries.Empty();
		shader->type = -1;
	}
	parser->SetExceptionMode(false);
	shader->loaded = true;
	// Only a file that was read and has entries joins its type's list, so a choice by type does
	// not land on a refused one.
	if (parsed && shader->entries.Length() > 0) {
		JoinGroup(*shader);
	}
	return shader;
}

void zoxMorvaneSFXLocal::JoinGroup(soundShaderBlock_s& block) {
	soundShaderBlock_s* shader = &block;
	// The reader refuses a file without a type in range.
	if (shader->type < 0 || shader->type > zoxSoundShaderFile::MAX_TYPE) {
		return;
	}
	const uint32_t type = static_cast<uint32_t>(shader->type);
	// Fills the gap with empty pointers: a first file of type 5 makes six places, of which 0 to 4
	// stay null until a file of that type comes. Readers of the lists therefore test IsValid.
	while (m_typeLists.Length() <= type) {
		m_typeLists.Add(zoxSharedPtr<zoxSelectionList<zoxStr>>());
	}
	if (!m_typeLists[type].IsValid()) {
		m_typeLists[type] = zoxSharedPtr<zoxSelectionList<zoxStr>>(new zoxSelectionList<zoxStr>());
	}
	m_typeLists[type]->AddItem(shader->name, shader->weight);
}

int zoxMorvaneSFXLocal::GetTypeIDForSfxFile(const char* name) {
	return Load(zoxStr(name))->type;
}

bool zoxMorvaneSFXLocal::IsLoopingShader(const zoxStr& name) {
	const soundShaderBlock_s* shader = Load(name);
	// The first entry speaks for the whole file.
	return shader->entries.Length() > 0 && (shader->entries[0].flags & soundShader_s::bLooping) != 0;
}

bool zoxMorvaneSFXLocal::IsLoopingShader(int type) {
	if (type < 0 || type >= TypeCount() || !m_typeLists[static_cast<uint32_t>(type)].IsValid()) {
		return false;
	}
	const zoxSelectionList<zoxStr>& list = *m_typeLists[static_cast<uint32_t>(type)];
	if (list.GetNumEntries() == 0) {
		return false;
	}
	// Likewise the first file in the list speaks for its type, whichever file a later play
	// selects.
	return IsLoopingShader(list.Item(0).value);
}

void zoxMorvaneSFXLocal::OnGameStart() {
	zoxArray<zoxStr> files;
	if (zox::cPakFiles) {
		zox::cPakFiles->GetFilesInDirectory(files, zoxSoundShaderFile::FOLDER);
	}
	for (const zoxStr& file : files) {
		// Also builds the type lists, since playing by type finds only files that were loaded
		// before. At a later game start the loaded blocks are simply found again.
		Load(file);
	}
	ResetPool();
	// Consoles read every sample into memory here; the desktop streams them
	// from the archives when first played.
}

void zoxMorvaneSFXLocal::ResetPool() {
	m_pool.Init(POOL_SIZE);
	for (int32_t i = 0; i < POOL_SIZE; ++i) {
		zoxSoundShaderObject* object = m_pool.Get();
		object->Reset();
		// The sounds use their owner without testing it, so each slot must get it here before the
		// first play.
		object->owner = this;
	}
	m_iHandedOut = 0;
}

void zoxMorvaneSFXLocal::ListShaders() {
	zoxArray<zoxStr> files;
	if (zox::cPakFiles) {
		zox::cPakFiles->GetFilesInDirectory(files, zoxSoundShaderFile::FOLDER);
	}
	for (const zoxStr& file : files) {
		const soundShaderBlock_s* shader = Load(file);
		if (shader->type >= 0 && zoxPlatform::cApp) {
			zoxPlatform::cApp->CPrintf(zoxColor::green, "%s : %i\n", file.c_str(), shader->type);
		}
	}
}

// Tells whether sounds of the same type already in the slots forbid another one. With a minimum
// overlap of 0.5 seconds, one that began 0.2 seconds ago blocks the new sound whatever object it
// belongs to.
bool zoxMorvaneSFXLocal::Limited(const soundShader_s& entry, zoxGameObject* object, int32_t type) {
	const bool overlapLimited =
		(entry.flags & soundShader_s::bLimitOverlapTime) && entry.minimumOverlapTime > 0.0f;
	for (int32_t i = 0; i < m_iHandedOut; ++i) {
		const zoxSoundShaderObject& playing = m_pool[static_cast<uint32_t>(i)];
		if (!playing.entry || playing.entry->type != type) {
			continue;
		}
		if (overlapLimited && entry.minimumOverlapTime > playing.elapsed) {
			return true;
		}
		// The same object may not start a type again while it loops there or when the entry allows
		// one instance per source. Sounds without an object compare equal, so they count as one
		// source.
		if (playing.object.Get() == object &&
			((entry.flags & soundShader_s::bOneInstancePerSource) || playing.looping)) {
			return true;
		}
	}
	return false;
}

// Tries a free slot among those handed out, then raises the mark to take a new one, and only then
// takes a slot from a playing sound.
zoxSoundShaderObject* zoxMorvaneSFXLocal::ChooseObject(const soundShader_s& entry, zoxGameObject* requester) {
	for (int32_t i = 0; i < m_iHandedOut; ++i) {
		zoxSoundShaderObject& candidate = m_pool[static_cast<uint32_t>(i)];
		if (!candidate.active && candidate.handle < 0 && candidate.startTime <= 0 && !candidate.object.IsValid()) {
			return &candidate;
		}
	}
	if (m_iHandedOut < MAX_HANDED_OUT && m_iHandedOut < static_cast<int32_t>(m_pool.Length())) {
		zoxSoundShaderObject& fresh = m_pool[static_cast<uint32_t>(m_iHandedOut++)];
		fresh.Reset();
		return &fresh;
	}
	return Steal(entry, requester);
}

zoxSoundShaderObject* zoxMorvaneSFXLocal::Steal(const soundShader_s& entry, zoxGameObject* requester) {
	const bool requesterIsBike = IsBike(requester);
	// The first pass takes only sounds of lower priority. The second is reached only by a bike and
	// also allows equal priority from other objects; higher ones stay out because bestPriority
	// starts at the entry's own.
	for (int32_t pass = 0; pass < 2; ++pass) {
		zoxSoundShaderObject* best = nullptr;
		int32_t bestPriority = entry.priority;
		for (int32_t i = 0; i < m_iHandedOut; ++i) {
			zoxSoundShaderObject& playing = m_pool[static_cast<uint32_t>(i)];
			if (!playing.entry || playing.looping || (playing.entry->flags & soundShader_s::bVoice)) {
				continue;
			}
			// Bikes' sounds give way only to bikes and to object-less sounds.
			if (requester && !requesterIsBike && playing.IsPlayerSound()) {
				continue;
			}
			const int32_t priority = playing.entry->priority;
			const bool candidate =
				entry.priority > priority || (pass == 1 && playing.object.Get() != requester);
			// Keeps the lowest priority seen, and of equals the last one: for priority 5 against
			// 3, 2 and 2 it is the second 2.
			if (!candidate || priority > bestPriority || priority == NEVER_STOLEN) {
				continue;
			}
			best = &playing;
			bestPriority = priority;
		}
		if (best) {
			best->Stop();
			return best;
		}
		if (!requester || pass == 1 || !requesterIsBike) {
			return nullptr;
		}
	}
	return nullptr;
}

// Returns the device's id for the last entry played, not a handle. An empty name gives -1. The
// result is 0 when nothing played, and also when the last entry played is still waiting for its
// delay.
int zoxMorvaneSFXLocal::PlaySound(const zoxStr& name, float volume, zoxGameObject* object, const zoxVec3& origin,
	unsigned flags, float pitch) {
	if (name.Length() == 0) {
		return -1;
	}
	soundShaderBlock_s* shader = Load(name);
	const uint32_t count = static_cast<uint32_t>(shader->entries.Length());
	if (count == 0) {
		return 0;
	}
	int lastHandle = -1;
	for (uint32_t i = 0; i < count; ++i) {
		soundShader_s& entry = shader->entries[i];
		// As in the sound's own tick, the local bike's sounds at the listener
		// start however far behind its view is.
		const bool atOwnBike = !(entry.flags & soundShader_s::bNeverFullVolume) && !(flags & PLAY_POSITIONAL) &&
			IsLocalBike(object);
		if (object && !(entry.flags & soundShader_s::bFullVolume) && !atOwnBike) {
			const zoxVec3 relative = GetRelativePosition(origin, (flags & PLAY_DISTANCE_ONLY) != 0);
			if (relative.Dot(relative) >= CUTOFF_DISTANCE_SQ) {
				continue;
			}
		}
		// The draw is 0 to 99, so a chance of 0.25 goes on for 0 to 24 and skips the rest.
		if (entry.random != 1.0f && static_cast<float>(zoxRand::SysRand() % 100) >= entry.random * 100.0f) {
			continue;
		}
		// Tested before a slot is chosen, so a refused entry does not cost another sound its slot.
		if (Limited(entry, object, shader->type)) {
			continue;
		}
		zoxSoundShaderObject* chosen = ChooseObject(entry, object);
		if (!chosen) {
			continue;
		}
		// The block's volumes are percentages: a range of 80 to 100 gives 0.8 to 1.0 times the
		// caller's volume.
		const float playVolume =
			zoxRand::SysRange(static_cast<float>(shader->volume_min), static_cast<float>(shader->volume_max)) / 100.0f *
			volume;
		lastHandle = chosen->Play(object, playVolume, origin, &entry, flags, pitch);
	}
	return static_cast<int>(DeviceId(lastHandle));
}

int zoxMorvaneSFXLocal::PlaySound(int type, float volume, zoxGameObject* object, const zoxVec3& origin,
	unsigned flags, float pitch) {
	if (type < 0 || type >= TypeCount()) {
		if (zoxGame::cLocal) {
			zoxGame::cLocal->Print("zoxSoundShaderManager::PlaySound: RefIndex %i out of range (%i)\n", type,
				TypeCount());
		}
		return -1;
	}
	zoxSharedPtr<zoxSelectionList<zoxStr>>& list = m_typeLists[static_cast<uint32_t>(type)];
	if (!list.IsValid()) {
		return -1;
	}
	const zoxStr& name = list->Select(true);
	// The name came from a block that is already loaded, so the call finds it there and leaves the
	// type lists unchanged.
	return PlaySound(name, volume, object, origin, flags, pitch);
}

bool zoxMorvaneSFXLocal::Playing(unsigned id) {
	// Idle and delayed slots have the id 0, so searching for 0 would match one of them; the other
	// methods that take an id refuse it for the same reason.
	if (id == 0) {
		return false;
	}
	for (int32_t i = 0; i < m_iHandedOut; ++i) {
		const zoxSoundShaderObject& playing = m_pool[static_cast<uint32_t>(i)];
		if (playing.uniqueId == id) {
			return DeviceReady() && zox::cAudio->Playing(playing.handle);
		}
	}
	return false;
}

void zoxMorvaneSFXLocal::SetPitch(unsigned id, float pitch) {
	if (id == 0) {
		return;
	}
	for (int32_t i = 0; i < m_iHandedOut; ++i) {
		zoxSoundShaderObject& playing = m_pool[static_cast<uint32_t>(i)];
		if (playing.uniqueId == id) {
			// Kept in the slot as well as sent to the device, because a pitch envelope steps on
			// from the stored value.
			playing.pitch = pitch;
			if (DeviceId(playing.handle) == id) {
				zox::cAudio->SetPitch(playing.handle, pitch);
			}
			return;
		}
	}
}

void zoxMorvaneSFXLocal::StopSound(unsigned id) {
	if (id == 0) {
		return;
	}
	for (int32_t i = 0; i < m_iHandedOut; ++i) {
		zoxSoundShaderObject& playing = m_pool[static_cast<uint32_t>(i)];
		if (playing.uniqueId == id) {
			playing.Stop();
			return;
		}
	}
}

void zoxMorvaneSFXLocal::StopSound(zoxGameObject* object) {
	for (int32_t i = 0; i < m_iHandedOut; ++i) {
		zoxSoundShaderObject& playing = m_pool[static_cast<uint32_t>(i)];
		// The entry test leaves out idle slots, which a null object would otherwise match. Sounds
		// still waiting for their delay have an entry and are stopped too.
		if (playing.entry && playing.object.Get() == object) {
			playing.Stop();
		}
	}
}

void zoxMorvaneSFXLocal::StopSound(zoxGameObject* object, unsigned type) {
	// A type past the end of the lists means all types, so -1 turned into unsigned stops
	// everything the object plays.
	const bool everyType = type >= static_cast<unsigned>(TypeCount());
	for (int32_t i = 0; i < m_iHandedOut; ++i) {
		zoxSoundShaderObject& playing = m_pool[static_cast<uint32_t>(i)];
		if (!playing.entry || playing.object.Get() != object) {
			continue;
		}
		if (everyType || playing.entry->type == static_cast<int32_t>(type)) {
			playing.Stop();
		}
	}
}

void zoxMorvaneSFXLocal::StopLoopingSounds(zoxGameObject* object) {
	for (int32_t i = 0; i < m_iHandedOut; ++i) {
		zoxSoundShaderObject& playing = m_pool[static_cast<uint32_t>(i)];
		if (playing.entry && playing.looping && playing.object.Get() == object) {
			playing.Stop();
		}
	}
}

// The slots stay handed out, and the mark falls again in later ticks or when the pool is reset.
void zoxMorvaneSFXLocal::KillAllSounds() {
	for (int32_t i = 0; i < m_iHandedOut; ++i) {
		zoxSoundShaderObject& playing = m_pool[static_cast<uint32_t>(i)];
		if (playing.entry) {
			playing.Stop();
		}
	}
}

void zoxMorvaneSFXLocal::OnSoundUpdate() {
	m_bInTick = zoxGame::cLocal != nullptr;
	if (m_bInTick) {
		// Gathered once, before any slot is updated, so all sounds of a tick are placed against
		// the same listeners.
		zoxGame::cLocal->GetLocalListeners(m_tickListeners);
	}
	for (int32_t i = 0; i < m_iHandedOut; ++i) {
		zoxSoundShaderObject& playing = m_pool[static_cast<uint32_t>(i)];
		if (playing.active) {
			playing.Update();
		}
	}
	// Between ticks the gathered listeners are out of date, so plays started then must ask the
	// game itself.
	m_bInTick = false;
	// Gives back at most one slot per tick, and only from the end: with ten handed out and the
	// last three idle, the mark reaches seven after three ticks. Idle slots further down are
	// reused by ChooseObject.
	if (m_iHandedOut > 0 && !m_pool[static_cast<uint32_t>(m_iHandedOut - 1)].active) {
		m_pool[static_cast<uint32_t>(m_iHandedOut - 1)].Reset();
		--m_iHandedOut;
	}
}

// The game's one player of sound shaders, on the game's named events.
void zoxMorvane::RegisterSounds() {
	zoxMorvaneSFXLocal& sfx = zoxMorvaneSFXLocal::Instance();
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnGameStart, &sfx, &zoxMorvaneSFXLocal::OnGameStart);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnSoundUpdate, &sfx, &zoxMorvaneSFXLocal::OnSoundUpdate);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnStopSounds, &sfx, &zoxMorvaneSFXLocal::OnStopSounds);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnShutdown, &sfx, &zoxMorvaneSFXLocal::OnShutdown);
}
