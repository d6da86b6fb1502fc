#pragma once
/*
  zoxStatManager: the statistics overlay. Any part of the program declares
  statistics under a group with a short console name; `stat <name>` switches
  a group's display, and every enabled group is drawn over the picture each
  frame as a table: the group's title, then one row per statistic, its name
  on the left and its value in a kind-specific form at 0.35 of the width.

  - zoxStatGroup: a titled group, added to the manager's map (53 buckets,
    made on first use) under its console name. Groups are never removed; two
    groups under one name are both kept and lookups find the first of its
    bucket's chain.
  - zoxStatBase: one row. A row belongs either to a group (its items) or to a
    parent row (its children, drawn indented under it). Rows are static
    objects that live for the whole run: there is no virtual destructor.
  - The kinds: performance timer, whole-number, real-number and vector
    counters, memory and bit-stream counters (byte counts) and the memory-
    block bar. Everything starts disabled; a disabled timer measures nothing
    and keeps its average reset.
  - Services that sit below the overlay declare rows as zoxStatHook objects
    (zoxStatHooks.h), and the tagged heaps count their live bytes; the overlay
    adopts both (one row per hook, one memory counter per heap in the group
    "taggedmem") the first time it is asked for its groups, and again for any
    hook or heap that appeared since. An adopted hook must outlive the overlay.
  - Drawing goes through a zoxStatPainter, installed by the layer that owns
    fonts and batched vertices; with none installed DrawAllStats draws
    nothing. FormatText writes into one shared 1024-byte buffer.

  Threads: counters are changed by their owners on any thread (whole-number
  counters atomically) and read while drawing; a timer is started and ended
  on the thread that runs the measured section. Groups, toggling, the `stat`
  command and drawing run on one thread at a time (the main thread, or the
  drawing thread when render commands are not recorded). Nothing is locked.
*/
#include "core/zoxStatHooks.h"
#include "framework/zoxArray.h"
#include "framework/zoxNonCopyable.h"
#include "framework/zoxStr.h"
#include "framework/zoxTMap.h"
#include "math/zoxColor.h"

#include <cstdint>

class zoxStatGroup;

// What drawing needs of the renderer, in window pixels with y growing down.
class zoxStatPainter {
public:
	// Sets the orthographic window-pixel projection for the overlay; End
	// restores what was there before.
	virtual void BeginStats() = 0;
	virtual void EndStats() = 0;
	virtual float ViewportWidth() = 0;
	// Binds the renderer's white texture for untextured quads.
	virtual void BindWhiteTexture() = 0;
	virtual void AddQuad(float x, float y, float width, float height, const zoxColor& colour) = 0;
	// Draws the queued quads and empties the batch.
	virtual void DrawQuads() = 0;
	// The console's font at scale 1.
	virtual void DrawString(const char* text, float x, float y, const zoxColor& colour) = 0;
	// Pixels of the text in that font.
	virtual float StringWidth(const char* text) = 0;
	// The first y below what else is drawn over the top of the screen (the
	// console's panel while it is down); 0 when nothing is.
	virtual float FreeTop() = 0;

protected:
	~zoxStatPainter() = default;
};

class zoxStatBase : private zoxNonCopyable {
public:
	zoxStatBase(const char* name, zoxStatGroup& group);
	zoxStatBase(const char* name, zoxStatBase& parent);
	// Not virtual: rows live for the whole run and are never deleted through
	// this base.
	~zoxStatBase() = default;

	// Draws the value part of the row at height y; the base draws nothing.
	virtual void DrawInfo(float y) {}

	// Sets enabled here and on every descendant.
	void Toggle(bool on);
	// Leaves the parent's children (first occurrence) and the group's items.
	void UnRegister();
	// Null does nothing; otherwise unregisters and becomes the parent's last child.
	void ChangeParent(zoxStatBase* parent);

	bool IsEnabled() const { return __atomic_load_n(&m_bEnabled, __ATOMIC_RELAXED); }

	zoxStr m_name;
	zoxArray<zoxStatBase*> m_children;
	zoxStatBase* m_pParent = nullptr;
	zoxStatGroup* m_pGroup = nullptr;
	bool m_bEnabled = false;
	float m_fRowHeight = 20.0f;
};

class zoxStatPerformanceTimer : public zoxStatBase, public zoxStatTimerSink {
public:
	zoxStatPerformanceTimer(const char* name, zoxStatGroup& group);
	zoxStatPerformanceTimer(const char* name, zoxStatBase& parent);

	void StartTimer() override;
	void EndTimer() override;
	// Hidden with its average already reset: a section's start and end
	// would change nothing, so a caller timing many small sections may skip
	// both.
	bool HiddenAndReset() const {
		return !IsEnabled() && !m_bTiming && !__atomic_load_n(&m_bAveraging, __ATOMIC_RELAXED) &&
			m_dSumOfTimes == 0.0 && m_fSampleCount == 1.0f;
	}
	// The frame's measured total in milliseconds, the accumulated ticks reset.
	virtual double GetMeasuredTime();
	void DrawInfo(float y) override;

	uint64_t m_qwAccumulatedTicks = 0;
	uint64_t m_qwStartTick = 0;
	double m_dLastTime = 0.0;
	double m_dSumOfTimes = 0.0;
	float m_fSampleCount = 1.0f;

private:
	void ResetAverage();

	// Set by StartTimer while shown, so that EndTimer measures only sections
	// it saw begin (measuring thread).
	bool m_bTiming = false;
	// Sections measured since the last draw, and whether the average has
	// started since the row was shown.
	int32_t m_iCompletedSections = 0;
	bool m_bAveraging = false;
};

class zoxStatSimpleCounter : public zoxStatBase {
public:
	// Where an adopted counter reads its value from instead of m_iValue.
	using valueSource_t = int32_t (*)(const void* owner);

	zoxStatSimpleCounter(const char* name, zoxStatGroup& group) : zoxStatBase(name, group) {}
	zoxStatSimpleCounter(const char* name, zoxStatBase& parent) : zoxStatBase(name, parent) {}

	void Set(int32_t value);
	int32_t Increment();
	// The value read atomically (from the source when one is set).
	int32_t GetValue() const;
	void SetSource(valueSource_t source, const void* owner);
	void DrawInfo(float y) override;

	volatile int32_t m_iValue = 0;

private:
	valueSource_t m_pfnSource = nullptr;
	const void* m_pSourceOwner = nullptr;
};

class zoxStatSimpleFloatCounter : public zoxStatBase {
public:
	zoxStatSimpleFloatCounter(const char* name, zoxStatGroup& group) : zoxStatBase(name, group) {}
	zoxStatSimpleFloatCounter(const char* name, zoxStatBase& parent) : zoxStatBase(name, parent) {}
	void DrawInfo(float y) override;

	float m_fValue = 0.0f;
};

class zoxStatSimpleVector : public zoxStatBase {
public:
	zoxStatSimpleVector(const char* name, zoxStatGroup& group) : zoxStatBase(name, group) {}
	zoxStatSimpleVector(const char* name, zoxStatBase& parent) : zoxStatBase(name, parent) {}
	void DrawInfo(float y) override;

	float m_fX = 0.0f;
	float m_fY = 0.0f;
	float m_fZ = 0.0f;
};

// The value is a byte count, shown in KB or MB.
class zoxStatMemoryCounter : public zoxStatSimpleCounter {
public:
	using zoxStatSimpleCounter::zoxStatSimpleCounter;
	void DrawInfo(float y) override;
};

// The value is a byte count of transferred data, shown in kilobits or megabits.
class zoxStatBitstreamCounter : public zoxStatSimpleCounter {
public:
	using zoxStatSimpleCounter::zoxStatSimpleCounter;
	void DrawInfo(float y) override;
};

// A bar of coloured blocks laid out over a total size (a heap's map).
class zoxStatMemoryBlock : public zoxStatSimpleCounter {
public:
	struct memoryBlock_s {
		uint64_t size;
		uint64_t offset;
		zoxColor colour;
	};

	using zoxStatSimpleCounter::zoxStatSimpleCounter;
	void DrawInfo(float y) override;

	uint64_t m_qwTotalSize = 0;
	zoxArray<memoryBlock_s> m_blocks;
};

class zoxStatGroup : private zoxNonCopyable {
public:
	// Registers the group under name.
	zoxStatGroup(const char* name, const char* title);

	// Sets enabled here and on every item and its descendants.
	void Toggle(bool on);

	zoxStr m_title;
	zoxStr m_name;
	zoxArray<zoxStatBase*> m_items;
	bool m_bEnabled = false;
};

class zoxStatManager {
public:
	using map_t = zoxTMap<zoxStatGroup*, zoxStr, const char*>;

	static void RegisterStatGroup(zoxStatGroup* group);
	// The group the `stat` command would find under that exact name, or null.
	static zoxStatGroup* FindStatGroup(const char* name);
	// A group of the program by console name ("engine", "network", ...),
	// made with its title on first use; null for a name the program does not
	// have. The owners' accessor.
	static zoxStatGroup* GetProgramGroup(const char* name);
	// The map, made on first use, with every hook and heap adopted.
	static map_t& GetStatGroups();

	// Formatted into the shared 1024-byte buffer, valid until the next call.
	static const char* FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
	static void DrawAllStats();

	// What the `stat` command runs with its arguments.
	static void StatCommand(int32_t argc, const char* name);

	// Installed by the renderer's side; null draws nothing.
	static void SetPainter(zoxStatPainter* painter);
	static zoxStatPainter* GetPainter();
};

