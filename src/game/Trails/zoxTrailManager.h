#pragma once
/*
  zoxTrailManager: the trails left behind bikes and projectiles, reached
  through zoxGame::cTrailManager, which is never null: until trails exist it
  holds a stand-in without any (zoxTrailManagerLeast). Shutdown runs at the
  end of the program, after the game stopped.

  Saving: Serialize appends exactly one chunk, a nested archive of one
  object id per trail; Deserialize reads the next chunk back, finding the
  trails again through the loader's object table.

  Threads: game thread; Shutdown on the main thread after the game thread
  ended.
*/
class zoxArchive;

class zoxTrailManager {
public:
	virtual void Shutdown() = 0;
	virtual void Serialize(zoxArchive& archive) = 0;
	virtual void Deserialize(zoxArchive& archive) = 0;

protected:
	~zoxTrailManager() = default;
};

namespace zoxGame {
extern zoxTrailManager* cTrailManager;
}
