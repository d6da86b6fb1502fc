#pragma once
/*
  Sound shader files: every effect of the game is a small text file under
  "sounds/shaders/" (".zsnd") naming one or more WAV samples with their
  playback rules. Files that share a numeric type form a group from which one
  is chosen at random by weight, so game code asks for a sound by number and
  gets one of its variants.

  The text, read through the engine parser (preprocessed when it comes from
  the file system):

      sounds [2] = {
          volume_min = 80  volume_max = 100  type = 3  weight = 1
          { wavefile = "sounds/waves/blip.wav"  priority = 60  bLooping = 1
            volume_envelope = { start = 0  end = 1  duration = 30 } }
          { wavefile = "sounds/waves/blip2.wav"  random = 0.5 }
      }

  The header (volume_min, volume_max, type, weight) runs up to the first
  entry's "{"; unknown tokens there, inside entries and inside envelopes are
  skipped, so files may carry keys this version does not know. A count of 0
  ends the file at once and leaves the block empty with type -1. A file with
  entries must give a type from 0 to MAX_TYPE. An entry's pitch range must
  lie above 0: a sound at pitch 0 never moves on from its first sample and is
  never heard. Left out, the pitch range and the latent volume are 1.

  Errors go through the lexer's owner (the parser): in the engine they do not
  return, in exception mode they throw, and should an owner's Error return,
  reading stops with the block as far as it got. ParseText is the pure form
  the tests, the data lint and the fuzzer share: bytes in, block or message
  out.

  Threads: any; a lexer and the block it fills belong to one thread.
*/
#include "framework/zoxStaticArray.h"
#include "framework/zoxStr.h"

#include <cstddef>
#include <cstdint>

class zoxLexer;

// A ramp applied per game tick.
struct soundEnvelope_s {
	float max = 1.0f;   // the volume envelope's constant multiplier
	float start = 1.0f;
	float end = 1.0f;
	int32_t duration = 0;      // ticks from start to end
	int32_t envStartTime = 0;  // ticks before the ramp begins
};

// One sound entry of a shader file.
struct soundShader_s {
	// Entry flags; bOneInstancePerSource and bLimitToSource share one bit.
	enum flags_e : uint32_t {
		bEnablePitchEnvelope = 0x02,
		bEnableVolumeEnvelope = 0x04,
		bUpdateNoEnvelope = 0x08,
		bFullVolume = 0x10,
		bVoice = 0x20,
		bOneInstancePerSource = 0x40,
		bLimitToSource = 0x40,
		bLooping = 0x80,
		bNeverFullVolume = 0x100,
		bLimitOverlapTime = 0x200,
	};

	zoxStr wavefile;
	int32_t delay = 0;        // ticks between the request and the start
	int32_t priority = 50;    // 100: never taken over
	float random = 1.0f;      // chance of playing
	// What an entry leaves out plays its sample as it was recorded: the
	// full loudness curve, pitch 1.
	float latentVolume = 1.0f;
	float latentPitch = 0.0f;
	float pitch_min = 1.0f;
	float pitch_max = 1.0f;
	float minimumOverlapTime = 0.0f;  // seconds
	soundEnvelope_s volume_envelope;
	soundEnvelope_s pitch_envelope;
	soundEnvelope_s pan_envelope{0.0f, 0.0f, 0.0f, 0, 0};
	uint32_t flags = 0;
	int32_t type = -1;        // the file's type
};

// One file.
struct soundShaderBlock_s {
	// Header values of a file that leaves them out.
	static constexpr int32_t DEFAULT_VOLUME = 100;
	static constexpr int32_t DEFAULT_WEIGHT = 1;

	zoxStaticArray<soundShader_s> entries;
	zoxStr name;          // the key it was loaded under
	bool loaded = false;  // opened and parsed
	int32_t id = 0;
	int32_t volume_min = DEFAULT_VOLUME;  // percent
	int32_t volume_max = DEFAULT_VOLUME;
	int32_t type = -1;
	int32_t weight = DEFAULT_WEIGHT;
};

namespace zoxSoundShaderFile {

// Where shader files live and what they end in.
constexpr const char* FOLDER = "sounds/shaders/";
constexpr const char* EXTENSION = ".zsnd";

// The highest group number a file may name: types index the game's table
// of groups, one slot per number up to the highest.
constexpr int32_t MAX_TYPE = 65535;

// One flag key and its bit, in the order files list them.
struct flagKey_s {
	const char* key;
	uint32_t bit;
};
constexpr int32_t FLAG_KEY_COUNT = 10;
extern const flagKey_s flagKeys[FLAG_KEY_COUNT];

// Reads a whole file from the lexer into the block: the header, then the
// entries (each from the defaults, its type the block's). Earlier entries are
// discarded. False when an error was reported (and the owner's Error
// returned); the block then holds what was read before it.
bool ParseShader(zoxLexer* lexer, soundShaderBlock_s& block);

// The pure form: the text as it is (no preprocessing) into the block. False
// with the parser's message (file name, line and position) on bad text.
bool ParseText(const char* name, const uint8_t* bytes, size_t size, soundShaderBlock_s& block, zoxStr& message);

}
