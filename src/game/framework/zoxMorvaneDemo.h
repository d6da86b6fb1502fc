#pragma once
/*
  zoxMorvaneDemo: recording and playing back single-player runs, returned by
  zoxMorvaneGame::Demo(). A demo holds the level's name, the random seed of
  the level's start and the player's command of every tick
  (zoxMorvaneDemoFile.h), so a playback replays the level exactly. Splash
  demos are playbacks named by a splash definition, with its fixed camera
  and the demo that follows.

  Callers: the play loop calls ProcessRandomSeed when a level starts and
  StopDemo when it stops; the bike passes its command through
  ProcessPlayerCmd at the start of every tick; the play loop and menus ask
  SplashDemoActive and GetActiveSplashDemoInfo. Console commands:
  recordsplashdemo, playbackdemo, playbacksplashdemo.

  A file that ends in the middle of a record, or is otherwise damaged, ends
  the playback there with a warning, as the end of the records does: the
  level ends once and every later tick gets an empty command.

  Threads: game thread only.
*/
class zoxPlayerCmd;
struct splashInfo_s;

class zoxMorvaneDemo {
public:
	virtual void StartRecording(const char* levelName) = 0;
	virtual void StartPlayback(const char* fileName) = 0;
	virtual void StartSplashDemo(const char* splashName) = 0;
	virtual bool IsPlayingBack() = 0;
	virtual bool IsRecording() = 0;
	virtual void ProcessPlayerCmd(zoxPlayerCmd& command) = 0;
	virtual void ProcessRandomSeed() = 0;
	virtual void StopDemo() = 0;
	virtual bool SplashDemoActive() = 0;
	virtual splashInfo_s* GetActiveSplashDemoInfo() = 0;

protected:
	~zoxMorvaneDemo() = default;
};
