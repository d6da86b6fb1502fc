// Stands in for the rule sets until they exist: a single-player mode that
// allows cheats and has no rules of its own, so a game can start and run.
#include "game/gameMode/zoxGameMode.h"
#include "game/zoxGameLocal.h"

class zoxGameModeSP : public zoxGameMode {
	ZOX_DECLARE_CLASS(zoxGameModeSP)

public:
	void Init() override { m_dwFlags |= FLAG_CHEATS_ALLOWED; }
};

ZOX_IMPLEMENT_CLASS(zoxGameModeSP, zoxGameMode)

namespace {

struct registerMode_t {
	registerMode_t() { zoxGameLocal::gameModeObjects[0] = &zoxGameModeSP::info; }
} s_registerMode;

}
