#pragma once
/*
  zoxTrailManager: the trails left behind bikes and projectiles, reached
  through zoxGame::cTrailManager, which is never null: until trails exist it
  holds a stand-in without any (zoxTrailManagerLeast). Shutdown runs at the
  end of the program, after the game stopped.

  Threads: game thread; Shutdown on the main thread after the game thread
  ended.
*/
class zoxTrailManager {
public:
	virtual void Shutdown() = 0;

protected:
	~zoxTrailManager() = default;
};

namespace zoxGame {
extern zoxTrailManager* cTrailManager;
}
