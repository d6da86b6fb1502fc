#pragma once
/*
  zoxLoadStages: where the stages of a load end, for the developer setting
  r_loadframetimes. The work of each stage notes the time it ran:

    READ    a file read out of the packs (inflated), any thread;
    DECODE  a picture decoded from the bytes read, any thread;
    UPLOAD  the loading frames' device work (uploads and steps), main thread.

  The load's record (zoxLoadFrameTimes) watches from the present before the
  load and splits the time to its first level frame at the last end of each
  stage in turn (Split): reading until the last read ended, decoding until
  the last decode after that, uploading until the last upload after that,
  and the first frame after it. The time inside each stage's work is kept
  beside it, so the stages that wait (on frames, on each other) show.

  Nothing is taken while it is not watching: a stage timer reads one flag.
  Threads: Note, Watching and the timer from any thread; Watch, Stop and
  the figures from the main thread.
*/
#include <atomic>
#include <cstdint>

class zoxLoadStages {
public:
	enum stage_e { READ, DECODE, UPLOAD, STAGE_COUNT };

	// The split of a load's time in milliseconds: each stage until its end,
	// and the first frame.
	struct split_s {
		double stageMs[STAGE_COUNT];
		double firstFrameMs;
	};

	// Forgets what was noted and takes notes from now on.
	void Watch();
	// Takes no more notes; what was noted stays.
	void Stop();
	bool Watching() const { return m_bWatching.load(std::memory_order_relaxed); }

	// A piece of the stage's work ran from start to end (seconds, the
	// platform timer's clock); passed over while not watching.
	void Note(stage_e stage, double start, double end);

	// The last end noted of the stage; 0 when none was.
	double LastEnd(stage_e stage) const;
	// The time noted inside the stage's work, in seconds (pieces on several
	// threads at once add up).
	double WorkSeconds(stage_e stage) const;
	int32_t Count(stage_e stage) const;

	// The time from begin to firstFrame split at the stages' last ends, each
	// taken no earlier than the one before it and no later than firstFrame.
	split_s Split(double begin, double firstFrame) const;

private:
	std::atomic<bool> m_bWatching{false};
	std::atomic<double> m_dLastEnd[STAGE_COUNT] = {};
	std::atomic<int64_t> m_iWorkNanoseconds[STAGE_COUNT] = {};
	std::atomic<int32_t> m_iCount[STAGE_COUNT] = {};
};

namespace zox {
// The engine's record, watched by the load frame record.
extern zoxLoadStages* cLoadStages;
}

// Times the work of one stage from construction to destruction into
// zox::cLoadStages, when it is watching.
class zoxLoadStageTimer {
public:
	explicit zoxLoadStageTimer(zoxLoadStages::stage_e stage);
	~zoxLoadStageTimer();
	zoxLoadStageTimer(const zoxLoadStageTimer&) = delete;
	zoxLoadStageTimer& operator=(const zoxLoadStageTimer&) = delete;

private:
	zoxLoadStages::stage_e m_stage;
	bool m_bTimed;
	double m_dStart = 0.0;
};
