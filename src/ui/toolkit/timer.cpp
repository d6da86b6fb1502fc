/*
 * Keeps armed timers in one list sorted by due time and fires those the host's tick has reached. A
 * timer can sit in two lists at once: the shared active list, which decides when it runs, and its
 * object's list, which lets it be cancelled with the object. Arming enters both; firing takes it
 * off the active list, and the callback's return value puts it back or stops it. The context's run
 * flag and serial hold back timers armed mid-run.
 */
#include "ui/toolkit/timer.h"

#include "ui/toolkit/context.h"
#include <cstring>

namespace {

ag_context::timer_s& Timers() {
	return agContext->timer;
}

// Wrap-safe: the clock is 32-bit milliseconds.
bool DueBy(uint32_t due, uint32_t ticks) {
	// The signed difference keeps the order across the wrap: due 5 at ticks 0xFFFFFFFB gives 10,
	// so it is not yet due. This holds while the two are less than 2^31 ms apart.
	return static_cast<int32_t>(due - ticks) <= 0;
}

// Timers with equal due times keep their arming order, because the walk passes them. The timer
// must not be in the list already.
void Insert(ag_timer* timer) {
	ag_timer** link = &Timers().active;
	while (*link && static_cast<int32_t>((*link)->due - timer->due) <= 0) {
		link = &(*link)->nextActive;
	}
	timer->nextActive = *link;
	*link = timer;
	timer->active = true;
}

void RemoveActive(ag_timer* timer) {
	if (!timer->active) {
		return;
	}
	for (ag_timer** link = &Timers().active; *link; link = &(*link)->nextActive) {
		if (*link == timer) {
			*link = timer->nextActive;
			break;
		}
	}
	timer->nextActive = nullptr;
	timer->active = false;
}

void Unlink(ag_timer* timer) {
	if (!timer->linked || !timer->obj) {
		timer->linked = false;
		return;
	}
	for (ag_timer** link = &timer->obj->timers; *link; link = &(*link)->nextInObject) {
		if (*link == timer) {
			*link = timer->nextInObject;
			break;
		}
	}
	timer->nextInObject = nullptr;
	timer->linked = false;
}

void FreeArgs(ag_timer* timer) {
	for (int i = 0; i < timer->args.argc; ++i) {
		if (timer->args.argv[i].owned) {
			AG_Free(timer->args.argv[i].s);
			timer->args.argv[i].owned = false;
		}
	}
	timer->args.argc = 0;
}

void Stop(ag_timer* timer) {
	RemoveActive(timer);
	Unlink(timer);
	FreeArgs(timer);
	// Tells AG_ProcessTimeouts that a callback stopped its own timer, so the interval it returns
	// is ignored.
	++timer->generation;
}

}

void AG_InitTimer(ag_timer* timer, const char* name, unsigned flags) {
	std::memset(timer, 0, sizeof(*timer));
	AG_Strlcpy(timer->name, name ? name : "", sizeof(timer->name));
	timer->flags = flags;
	timer->args.name = timer->name;
}

int AG_AddTimer(void* instance, ag_timer* timer, uint32_t ms, AG_TimerFn fn, const char* fmt, ...) {
	ag_object* obj = static_cast<ag_object*>(instance);
	if (!obj || !fn) {
		AG_SetError("Timer \"%s\": no object or callback", timer->name);
		return -1;
	}
	if (AG_ObjectIsDestroyed(obj)) {
		AG_SetError("Timer \"%s\": the object is being destroyed", timer->name);
		return -1;
	}
	// Moving to another object needs the full stop, which takes the timer off the old object's
	// list. On the same object that link stays, and only the schedule and arguments are renewed.
	if (timer->obj && timer->obj != obj) {
		Stop(timer);
	} else {
		RemoveActive(timer);
		FreeArgs(timer);
	}
	timer->obj = obj;
	timer->fn = fn;
	timer->ival = ms;
	timer->due = AG_GetTicks() + ms;
	timer->serial = Timers().inRun ? Timers().runSerial : 0;
	++timer->generation;
	timer->args.name = timer->name;
	timer->args.sender = nullptr;
	timer->args.argv[0].type = AG_ARG_POINTER;
	timer->args.argv[0].owned = false;
	timer->args.argv[0].p = obj;
	timer->args.argc = 1;
	va_list args;
	va_start(args, fmt);
	AG_EventPushArgs(&timer->args, fmt, &args, true);
	va_end(args);
	timer->args.argcBound = timer->args.argc;
	if (!timer->linked) {
		timer->nextInObject = obj->timers;
		obj->timers = timer;
		timer->linked = true;
	}
	Insert(timer);
	return 0;
}

void AG_DelTimer(void* instance, ag_timer* timer) {
	if (timer->obj && timer->obj != instance) {
		return;
	}
	Stop(timer);
}

bool AG_TimerIsRunning(const ag_timer* timer) {
	return timer->active;
}

void AG_ProcessTimeouts(uint32_t ticks) {
	if (Timers().inRun) {
		return; // a callback pumping the timers would run them out of order
	}
	Timers().inRun = true;
	++Timers().runSerial;
	if (Timers().runSerial == 0) {
		Timers().runSerial = 1; // 0 marks "armed outside a run"
	}
	for (;;) {
		ag_timer* timer = Timers().active;
		// The search restarts at the head after each callback, since a callback may change the
		// list. Due timers carrying this run's serial are passed over, so a timer re-armed with
		// interval 0 cannot keep the loop going.
		while (timer && DueBy(timer->due, ticks) && timer->serial == Timers().runSerial) {
			timer = timer->nextActive;
		}
		if (!timer || !DueBy(timer->due, ticks)) {
			break;
		}
		RemoveActive(timer);
		const unsigned generation = timer->generation;
		const uint32_t due = timer->due;
		AG_ObjectDeliveryBegin();
		const uint32_t next = timer->fn(timer, &timer->args);
		// Everything about the timer is settled before the delivery ends,
		// because ending it may free the object that holds it.
		if (timer->generation == generation && !timer->active) {
			if (next > 0) {
				timer->ival = next;
				// With due 100 and interval 50, a tick at 120 gives 150; a tick at 170 finds 150
				// already past and gives 220.
				timer->due = DueBy(due + next, ticks) ? ticks + next : due + next;
				timer->serial = Timers().runSerial;
				Insert(timer);
			} else {
				Stop(timer);
			}
		}
		AG_ObjectDeliveryEnd();
	}
	Timers().inRun = false;
}

bool AG_TimersRunning() {
	return Timers().active != nullptr;
}

void AG_CancelObjectTimers(ag_object* obj) {
	while (ag_timer* timer = obj->timers) {
		Stop(timer);
	}
}

void AG_DestroyTimerSystem() {
	while (Timers().active) {
		RemoveActive(Timers().active);
	}
}
