/*
 * Alternates two timer queries by flipping m_iCurrent, with a pending flag per slot that End sets
 * and a later End clears once it has read the answer.
 */
#include "renderer/zoxGPUFrameTimer.h"

#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"

void zoxGPUFrameTimer::SetQueries(zoxRHITimerQuery* first, zoxRHITimerQuery* second) {
	m_queries[0] = first;
	m_queries[1] = second;
	m_bPending[0] = false;
	m_bPending[1] = false;
	m_bRunning = false;
	m_iCurrent = 0;
}

void zoxGPUFrameTimer::Begin() {
	zoxRHITimerQuery* query = m_queries[m_iCurrent].Get();
	if (!query) {
		return;
	}
	m_bPending[m_iCurrent] = false;
	query->BeginQuery();
	m_bRunning = true;
}

bool zoxGPUFrameTimer::End(double& milliseconds) {
	zoxRHITimerQuery* query = m_queries[m_iCurrent].Get();
	if (!query || !m_bRunning) {
		return false;
	}
	query->EndQuery();
	if (zoxRHI::cState) {
		zoxRHI::cState->Flush();
	}
	m_bRunning = false;
	m_bPending[m_iCurrent] = true;
	const int other = m_iCurrent ^ 1;
	// When the second query is null the index stays at 0: each frame is still measured, but the
	// empty other slot makes End report nothing.
	m_iCurrent = m_queries[other].IsValid() ? other : m_iCurrent;
	zoxRHITimerQuery* earlier = m_queries[other].Get();
	if (!earlier || !m_bPending[other] || earlier->Busy()) {
		return false;
	}
	m_bPending[other] = false;
	milliseconds = earlier->GetResult();
	return true;
}
