#pragma once
/*
  zoxLoadFrameTimes: how long the frames around a load took, for the
  developer setting r_loadframetimes. A load (a level) shows loading frames
  while the game thread works and then its first level frame, whose device
  work (programs compiled at their first draw, targets filled at their first
  use) is where a hitch shows; the resolution scaling's first changes come a
  little later. So the record runs from the last frame before the load to
  FOLLOW_FRAMES frames after its first level frame, and then gives one line:

    Load frames: first level frame <ms> after the load began, longest <ms>
    (frame <n>, <kind>), longest on the main thread <ms> (frame <n>),
    <n> frames

  Frame times are the time between two presents (what a player sees); main
  thread times are the main thread's processor time between them, which a
  busy machine does not lengthen (with the software rasteriser run on the
  calling thread, LP_NUM_THREADS=0, they hold the device's work too).

  With a stage record (zoxLoadStages) it watches the stages from each
  present outside a load, so that the load's own reads count from the
  present before it, and at each first level frame takes their split of the
  time to it (StageSplit) and the time inside each stage's work.

  Pure: the caller hands in the clocks at each present and whether loading
  frames are being shown; Report answers the line once it is complete.
  Threads: main thread only.
*/
#include "core/zoxLoadStages.h"

#include <cstddef>
#include <cstdint>

class zoxLoadFrameTimes {
public:
	static constexpr int32_t FOLLOW_FRAMES = 120;

	// stages: watched around each load, or none.
	explicit zoxLoadFrameTimes(zoxLoadStages* stages = nullptr) : m_pStages(stages) {}

	// A frame was presented at seconds (wall clock) with the main thread's
	// processor clock at cpuSeconds; loading: it was a loading frame.
	void Presented(double seconds, double cpuSeconds, bool loading);
	// The finished record's line (ends in a line break), once: false while
	// none is complete, and after it was taken.
	bool Report(char* text, size_t size);

	// The figures of the last finished record, in milliseconds.
	double FirstLevelFrameMs() const { return m_dFirstLevelFrameMs; }
	double LongestFrameMs() const { return m_dLongestMs; }
	double LongestMainThreadMs() const { return m_dLongestCpuMs; }
	// A record is under way: a load began and its following frames are not all in.
	bool Recording() const { return m_phase == LOADING || m_phase == FOLLOWING; }
	// The last finished record's stages up to its first level frame, and the
	// milliseconds inside each stage's work (zeros without a stage record).
	const zoxLoadStages::split_s& StageSplit() const { return m_split; }
	double StageWorkMs(zoxLoadStages::stage_e stage) const { return m_dStageWorkMs[stage]; }

private:
	enum phase_e { IDLE, LOADING, FOLLOWING, DONE };
	phase_e m_phase = IDLE;
	bool m_bHavePrevious = false;
	double m_dPrevious = 0.0;
	double m_dPreviousCpu = 0.0;
	double m_dBegin = 0.0;
	int32_t m_iFrames = 0;
	int32_t m_iFollowed = 0;
	double m_dFirstLevelFrameMs = 0.0;
	double m_dLongestMs = 0.0;
	int32_t m_iLongestFrame = 0;
	bool m_bLongestLoading = false;
	double m_dLongestCpuMs = 0.0;
	int32_t m_iLongestCpuFrame = 0;
	zoxLoadStages* m_pStages;
	zoxLoadStages::split_s m_split{};
	double m_dStageWorkMs[zoxLoadStages::STAGE_COUNT] = {};
};

namespace zoxRender {
// The engine's record, fed by the presents when r_loadframetimes is set.
extern zoxLoadFrameTimes* cLoadFrameTimes;
// At each present (main thread): feeds the record while r_loadframetimes is
// set and prints its line once complete.
void NoteLoadFramePresent(bool loading);
}
