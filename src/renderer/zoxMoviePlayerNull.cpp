// Stands in for the movie player until it exists: nothing ever plays, so a
// movie ends at once and there is nothing to abort.
#include "renderer/zoxMoviePlayer.h"

namespace {

class zoxMoviePlayerNull final : public zoxMoviePlayer {
public:
	void Abort() override {}
	void StartVideoStream(const char*) override {}
};

zoxMoviePlayerNull s_moviePlayer;

}

zoxMoviePlayer* zox::cMoviePlayer = &s_moviePlayer;
