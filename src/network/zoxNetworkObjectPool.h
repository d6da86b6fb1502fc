#pragma once
/*
  zoxNetworkObjectPool: the table from network object id to game object.
  DrainPool empties it (level teardown, shutdown).

  Threads: game thread; DrainPool also on the main thread at shutdown.
*/
class zoxNetworkObjectPool {
public:
	static void DrainPool();
};
