// Stands in for the player profile until its file exists: the statistics
// live in memory for the run.
#include "framework/zoxDict.h"
#include "game/zoxMorvaneGame.h"
#include "game/zoxMorvaneProfile.h"

#include <cstdlib>

namespace {

class zoxMorvaneProfileLeast final : public zoxMorvaneProfile {
public:
	int GetIStat(const char* key) override {
		int value = 0;
		m_stats.GetInt(key, value, 0);
		return value;
	}
	void SetStat(const char* key, int value) override { m_stats.SetAdd(key, zoxStr::ToString(value, 10).c_str()); }
	void Reset() override { m_stats.Empty(); }

private:
	zoxDict m_stats;
};

zoxMorvaneProfileLeast g_cProfile;

}

zoxMorvaneProfile* zoxMorvaneGame::Profile() {
	return &g_cProfile;
}
