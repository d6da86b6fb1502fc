#pragma once
/*
  zoxGPUFrameTimer: the GPU time of a part of every frame, read without
  waiting for the device. Two timer queries take turns: a frame measures with
  one while the other, ended a frame earlier, is read only once the device
  says its answer is there. Asking for an answer that is not there stalls the
  frame until the device has caught up with everything queued before it; on
  a software device that is a wait for its threads in the middle of the
  frame, and the rest of the frame is drawn as a scene of its own.

  - End reports at most one answer a frame, each answer once, always of an
    earlier frame than the one just ended. A frame whose earlier answer is not
    there yet reports nothing; an answer left unread when its query is begun
    again is dropped.
  - End hands what was measured to the device at once. A device that holds
    its work back until something needs it stamps the end of the measure
    only when it gets round to it: without the flush a software
    rasteriser's answers spanned the whole time to the next frame, not the
    work measured, and the resolution scale read every frame as too slow.
  - A query the device could not make (no timer queries) is never busy and
    answers 0, as zoxRHITimerQuery does; it is reported all the same.
  - Without queries Begin and End do nothing and End reports nothing.

  Threads: main thread only.
*/
#include "framework/zoxRefCountPtr.h"
#include "rhi/zoxRHIQuery.h"

class zoxGPUFrameTimer {
public:
	// The two queries to take turns with (either may be null); drops any
	// answers pending.
	void SetQueries(zoxRHITimerQuery* first, zoxRHITimerQuery* second);
	void Begin();
	// Ends this frame's measure; true with an earlier frame's milliseconds
	// when the device has them.
	bool End(double& milliseconds);

private:
	zoxRefCountPtr<zoxRHITimerQuery> m_queries[2];
	bool m_bPending[2] = {false, false};
	bool m_bRunning = false;
	int m_iCurrent = 0;
};
