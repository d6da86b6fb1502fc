// Stands in for the music player until it exists: nothing is streamed, no
// thread is started; the volume is only remembered, so the engine's
// per-frame comparison settles after one call.
#include "audio/zoxMusic.h"

namespace {

class zoxMusicNull final : public zoxMusic {
public:
	constexpr zoxMusicNull() = default;

	void Init() override {}
	void Shutdown() override {}
	void SetVolume(float volume) override { m_fVolume = volume; }
};

constinit zoxMusicNull g_cMusicNull;

}

zoxMusic* zox::cMusic = &g_cMusicNull;
