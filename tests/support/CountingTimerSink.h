#pragma once
// A statistics timer sink that counts how often it was started and ended.
#include "core/zoxStatHooks.h"

class CountingTimer : public zoxStatTimerSink {
public:
	void StartTimer() override { starts++; }
	void EndTimer() override { ends++; }
	int starts = 0;
	int ends = 0;
};
