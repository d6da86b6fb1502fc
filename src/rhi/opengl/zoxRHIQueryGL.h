#pragma once
/*
  zoxRHIQueryGL: occlusion queries (GL_SAMPLES_PASSED) and timer queries
  (GL_TIME_ELAPSED) over GL query objects. Each links into the render
  state's list of its kind while it exists. A timer query needs the 64-bit
  result entry point as well as the context's timer-query support.

  Threads: main thread only.
*/
#include "rhi/zoxRHIQuery.h"

#include <cstdint>

class zoxRHIStateGL;

class zoxRHIOcclusionQueryGL final : public zoxRHIOcclusionQuery {
public:
	explicit zoxRHIOcclusionQueryGL(zoxRHIStateGL& state);
	~zoxRHIOcclusionQueryGL() override;

	void BeginQuery() override;
	void EndQuery() override;
	bool GetOcclusionResult(int threshold, bool wait) override;
	bool Available() override;
	void ClearState() override;

	int64_t Samples() const { return m_samples; }
	float VisibleFraction() const { return m_fVisible; }
	bool ResultReady() const { return m_bResultReady; }
	bool Ended() const { return m_bEnded; }

private:
	bool ResultAvailable() const;
	int64_t ReadResult() const;

	int64_t m_samples = OCCLUSION_UNKNOWN;
	float m_fVisible = 0.0f;
	bool m_bCreated = false;
	bool m_bOccluded = false;
	bool m_bResultReady = false;
	bool m_bEnded = false;
	uint32_t m_dwQuery = 0;
};

class zoxRHITimerQueryGL final : public zoxRHITimerQuery {
public:
	explicit zoxRHITimerQueryGL(zoxRHIStateGL& state);
	~zoxRHITimerQueryGL() override;

	void BeginQuery() override;
	void EndQuery() override;
	double GetResult() override;
	bool Busy() override;

private:
	bool m_bCreated = false;
	bool m_bNeverEnded = true;
	uint32_t m_dwQuery = 0;
};
