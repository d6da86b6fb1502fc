#pragma once
/*
  Timers, run by the host's tick (soft timers: nothing runs on its own).

  A timer belongs to an object (usually a widget field) and is armed with
  AG_AddTimer for an interval in milliseconds of AG_GetTicks(). When it is
  due, its callback runs with the timer and its bound arguments and returns
  the next interval: 0 stops it. The next due time counts from the due time
  (a steady rhythm); when that is already past (a late tick), it counts
  from the tick instead, so a late timer fires once, not in a burst.

  AG_ProcessTimeouts(t) runs every timer due by t, earliest first. Timers
  armed while it runs (new ones, or re-armed from a callback) wait for the
  next call. Destroying the object cancels its timers.

  Game thread (the host's tick).
*/
#include "ui/toolkit/event.h"

struct ag_timer;
using AG_Timer = ag_timer;
using AG_TimerFn = uint32_t (*)(ag_timer* timer, AG_Event* event);

enum { AG_TIMER_NAME_MAX = 32 };

struct ag_timer {
	char name[AG_TIMER_NAME_MAX];
	unsigned flags;
	ag_object* obj;
	AG_TimerFn fn;
	uint32_t ival;
	uint32_t due;
	ag_event args;
	ag_timer* nextInObject;
	ag_timer* nextActive;
	unsigned serial;     // the run that armed it
	unsigned generation; // changes whenever it is armed or stopped
	bool active;
	bool linked; // in its object's list
};

void AG_InitTimer(ag_timer* timer, const char* name, unsigned flags);
// Arms (or re-arms) the timer on `obj`; 0, or -1 with the error set.
int AG_AddTimer(void* obj, ag_timer* timer, uint32_t ms, AG_TimerFn fn, const char* fmt, ...);
void AG_DelTimer(void* obj, ag_timer* timer);
bool AG_TimerIsRunning(const ag_timer* timer);
void AG_ProcessTimeouts(uint32_t ticks);
bool AG_TimersRunning();

void AG_CancelObjectTimers(ag_object* obj);
void AG_DestroyTimerSystem();
