#pragma once
/*
  zoxRHIQuery: GPU queries of the render hardware interface.

  - zoxRHIOcclusionQuery counts the samples that pass between BeginQuery and
    EndQuery; GetOcclusionResult answers whether at most threshold samples
    passed (the thing is hidden). Until a result is known the sample count is
    the sentinel OCCLUSION_UNKNOWN (the largest int32), so an unknown result
    never counts as occluded for a smaller threshold. With wait set it polls
    for at most OCCLUSION_WAIT_MS and then gives up with the sentinel; the
    next call asks the GPU again.
  - zoxRHITimerQuery measures the GPU time between BeginQuery and EndQuery in
    milliseconds; before its first EndQuery it answers 0 and is never busy.
  - Both are made by the render state with a reference count of 0; on a
    device without the query kind every operation does nothing and the
    answers are false and 0.

  Threads: main thread only.
*/
#include "rhi/zoxRefResource.h"

#include <cstdint>

class zoxRHIOcclusionQuery : public zoxRefResource {
public:
	static constexpr int64_t OCCLUSION_UNKNOWN = 2147483647;
	static constexpr double OCCLUSION_WAIT_MS = 0.05;

	~zoxRHIOcclusionQuery() override = default;
	virtual void BeginQuery() = 0;
	virtual void EndQuery() = 0;
	// True when at most threshold samples passed.
	virtual bool GetOcclusionResult(int threshold, bool wait) = 0;
	virtual bool Available() = 0;
	// Forgets the last result: not occluded, 0 samples.
	virtual void ClearState() = 0;
};

class zoxRHITimerQuery : public zoxRefResource {
public:
	~zoxRHITimerQuery() override = default;
	virtual void BeginQuery() = 0;
	virtual void EndQuery() = 0;
	// Milliseconds; waits for the GPU when the result is not there yet.
	virtual double GetResult() = 0;
	virtual bool Busy() = 0;
};
