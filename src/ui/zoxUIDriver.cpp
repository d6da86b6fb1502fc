/*
 * Gives the Agar GUI toolkit a drawing, texture and cursor backend on top of the engine's
 * renderer. The toolkit calls through the function table defined last, whose drawing entries turn
 * rectangles, glyphs, surfaces, arrows and lines into plain vertices and hand them to
 * AddPrimitive. While commands are being recorded, that function merges primitives into shared
 * draw calls where this can't change the picture; otherwise it draws them at once. The clip and
 * blend stacks feed both the device state commands and the key that decides which primitives may
 * merge, so a state has to be pushed before the primitives it applies to. Textures are reached by
 * number through one map, and surfaces, glyphs and cursors take their numbers from the same
 * counter.
 */
#include "ui/zoxUIDriver.h"

#include "core/zoxEngine.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxArray.h"
#include "framework/zoxTMap.h"
#include "math/zoxColor.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxImage.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxRenderUtils.h"
#include "renderer/zoxTextureManager.h"
#include "renderer/zoxTextureRenderResource.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"
#include "ui/toolkit/input.h"
#include "ui/toolkit/variable.h"
#include "ui/toolkit/widget.h"
#include "ui/toolkit/window.h"

#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// The GUI's textures by number. A device release drops every reference;
// the toolkit is told to forget its numbers by the UI layer.
class zoxUITextureMap : public zoxRenderResource {
public:
	void OnRHIRelease() override { m_map.Empty(); }
	zoxTMap<zoxTexturePtr, unsigned> m_map;
};

zoxGlobalRenderResource<zoxUITextureMap> g_cTextureRefs;

// One of the driver's state stacks (clip rectangles, blend modes): the top is
// the state in force; below it what a pop brings back.
template <typename T>
class stateStack_t {
public:
	explicit stateStack_t(uint32_t granularity) : m_entries(granularity) {}

	void Push(const T& state) { m_entries.Add(state); }
	// An empty stack stays empty.
	void Pop() {
		if (m_entries.Length() > 0) {
			m_entries.RemoveAt(m_entries.Length() - 1, 1);
		}
	}
	// Null when empty.
	const T* Top() const { return m_entries.Length() > 0 ? &m_entries[m_entries.Length() - 1] : nullptr; }
	uint32_t Depth() const { return m_entries.Length(); }
	void Clear() { m_entries.Empty(); }

private:
	zoxArray<T> m_entries;
};

// Both stacks change at the moment of the toolkit's call, while the device follows later through
// recorded commands. CurrentKey reads the tops, so a primitive is keyed by the state in force when
// it was asked for, not by what the device has at that time.
stateStack_t<AG_Rect> g_clipRectStates(64);
stateStack_t<AG_DriverBlendState> g_blendStates(64);
// The last number handed out. It is raised before use, so the first texture gets 1 and 0 stays
// free as the "no texture" mark that BackupSurfaces writes into slots.
unsigned g_uiTextureCounter = 0;

zoxColor ToColor(AG_Color c) {
	return zoxColor(c.r, c.g, c.b, c.a);
}

// Returns a reference of its own, so a texture found here survives a RemoveTexture that follows. A
// number not in the map, for example after a device release, gives an empty reference, which the
// drawing functions test before using it.
zoxTexturePtr FindTexture(unsigned number) {
	zoxTexturePtr* found = g_cTextureRefs.m_map.Find(number);
	return found ? *found : zoxTexturePtr();
}

void RemoveTexture(unsigned number) {
	g_cTextureRefs.m_map.RemoveValue(number);
}

// The functions ending in Now touch the device directly: they belong inside a recorded command or
// in the path taken when nothing is being recorded. Without a white texture the previous binding
// stays.
void BindWhiteNow() {
	if (zoxRender::g_cWhiteTexture.Get() != nullptr) {
		zoxRender::g_cWhiteTexture.Get()->Bind();
	}
}

// Four corners drawn as two triangles (0, 1, 2) and (0, 2, 3).
struct quad_s {
	float x[4], y[4], u[4], v[4];
	zoxColor colour;
};

// The corners run around the edge as (x1, y1), (x2, y1), (x2, y2), (x1, y2). The two triangles
// share the diagonal from corner 0 to corner 2, so another order would leave part of the rectangle
// uncovered.
quad_s Quad(float x1, float y1, float x2, float y2, float u1, float v1, float u2, float v2, const zoxColor& c) {
	return quad_s{{x1, x2, x2, x1}, {y1, y1, y2, y2}, {u1, u2, u2, u1}, {v1, v1, v2, v2}, c};
}

struct segment_s {
	float x1, y1, x2, y2;
};

// ---- batching ----
//
// Primitives are recorded as runs: one render command that binds one
// texture (white for untextured ones) and draws all of its quads, or all of
// its lines, with one draw call. A new primitive joins a run of this frame's
// drawing when the run has the same texture, kind, blend mode and clip, and
// nothing recorded after that run covers the primitive's pixels: the run
// draws earlier than the primitive was asked for, which changes nothing
// where nothing else was drawn in between. Runs are joined only while every
// command since them is the driver's own (recorded through here); anything
// else recorded, a texture upload included, closes them all, so device work
// of others keeps its place between the GUI's primitives. Runs and their
// vertices live in the frame arena of the command list.
//
// Runs only form while recording (the game thread). At once, on the main
// thread, every primitive is drawn by itself: nothing can tell when others
// draw in between.

enum runKind_e { RUN_QUADS, RUN_LINES };

// A block of vertices with a fixed capacity. A run grows by linking another chunk, never by moving
// vertices already stored.
struct runChunk_s {
	runChunk_s* next;
	uint32_t count;
	uint32_t capacity;
	batchedVertex_s* vertices; // right after the chunk in the arena
};

// The recorded command keeps a pointer to this record instead of a copy of the chunk list. That is
// what lets vertices appended after the command was recorded still be drawn by it.
struct run_s {
	runChunk_s* first;
	runChunk_s* last;
};

struct runKey_s {
	// Compared by address only. The reference that keeps the texture alive is the one inside the
	// run's command, not this pointer.
	const zoxTextureRenderResource* texture; // null: white
	runKind_e kind;
	int blendSrc, blendDst; // -1 -1: blending off
	bool clipped;
	// Stays all zero while `clipped` is false, so the comparison below can look at it in either
	// case.
	AG_Rect clip;
	bool operator==(const runKey_s& o) const {
		return texture == o.texture && kind == o.kind && blendSrc == o.blendSrc && blendDst == o.blendDst &&
			clipped == o.clipped && clip.x == o.clip.x && clip.y == o.clip.y && clip.w == o.clip.w && clip.h == o.clip.h;
	}
};

// Screen area a run may touch; `everywhere` for geometry placed by a
// transform set by others.
struct area_s {
	// Only ever an estimate on the large side. Too large an area costs a chance to join; too small
	// a one would let a primitive slip beneath something drawn before it.
	float x1, y1, x2, y2;
	bool everywhere;
	bool empty;
	// Grows to the box around both areas, the gap between them included: 0..10 joined with
	// 100..110 gives 0..110, so a primitive at 50 counts as covered though nothing was drawn
	// there. Once `everywhere` is set it stays set.
	void Add(const area_s& o) {
		if (o.empty) {
			return;
		}
		if (empty) {
			*this = o;
			return;
		}
		everywhere = everywhere || o.everywhere;
		x1 = o.x1 < x1 ? o.x1 : x1;
		y1 = o.y1 < y1 ? o.y1 : y1;
		x2 = o.x2 > x2 ? o.x2 : x2;
		y2 = o.y2 > y2 ? o.y2 : y2;
	}
	// Strict comparisons: areas that merely share an edge don't meet. With the pixel of margin
	// from AreaOf, shapes spanning 0..10 and 12..20 become -1..11 and 11..21 and stay apart, while
	// 0..10 and 10..20 become -1..11 and 9..21 and meet.
	bool Meets(const area_s& o) const {
		if (empty || o.empty) {
			return false;
		}
		if (everywhere || o.everywhere) {
			return true;
		}
		return x1 < o.x2 && o.x1 < x2 && y1 < o.y2 && o.y1 < y2;
	}
};

struct openRun_s {
	runKey_s key;
	run_s* run;
	area_s area;
};

// How far back a primitive may look for a run to join.
constexpr int OPEN_RUNS = 16;
// A new run starts with room for at least 64 vertices, that is 16 quads or 32 lines. Each chunk
// linked after it doubles in size until 4096, so long runs need few allocations and short ones
// waste little.
constexpr uint32_t FIRST_CHUNK_VERTICES = 64;
constexpr uint32_t LAST_CHUNK_VERTICES = 4096;

// What the recording side remembers between primitives. The path that draws at once leaves it
// untouched.
struct batchState_s {
	// Ordered by time of recording, oldest first. RunToJoin walks it from the end and depends on
	// this order to know what was drawn after a given run.
	openRun_s open[OPEN_RUNS];
	int openCount = 0;
	// The command list as the driver's last own record left it.
	int32_t listIndex = -1;
	int32_t commandCount = -1;
	int32_t offset = -1;
	bool enabled = true;
	// Both counters only grow, through Reset as well, so a figure for one frame is the difference
	// between two readings of BatchCounts.
	uint32_t runsRecorded = 0;
	uint32_t primitivesRecorded = 0;
};
batchState_s g_batch;

// A true result also promises that cCommands is not null. OnlyOwnSinceLast, MarkOwnRecord and
// NewChunk use the pointer unchecked and may be called only after this has been asked.
bool Recording() {
	return zoxRender::cCommands != nullptr && zoxRender::cCommands->IsRecordingOnThisThread();
}

// Whether anything was recorded since the driver's last own record.
bool OnlyOwnSinceLast() {
	// List index, command count and offset must all be as MarkOwnRecord left them. A difference in
	// one of them is enough to treat the list as touched by others, which closes the runs.
	const zoxRenderCommandList* list = zoxRender::cCommands;
	const int32_t index = list->GetCurrentIndex();
	return index == g_batch.listIndex && list->GetCommandCount(index) == g_batch.commandCount &&
		list->GetOffset(index) == g_batch.offset;
}

// Has to come after the driver's last change to the list, arena allocations included. AddPrimitive
// calls it even when it only joined a run, because AppendToRun may have taken a new chunk from the
// list's memory and the driver must not mistake that for foreign work.
void MarkOwnRecord() {
	const zoxRenderCommandList* list = zoxRender::cCommands;
	g_batch.listIndex = list->GetCurrentIndex();
	g_batch.commandCount = list->GetCommandCount(g_batch.listIndex);
	g_batch.offset = list->GetOffset(g_batch.listIndex);
}

// Only forgets which runs may still be joined. Their commands are already in the list and draw as
// before.
void CloseRuns() {
	g_batch.openCount = 0;
}

// Records one of the driver's own state commands; open runs stay open, their
// keys hold the state they draw with.
template <typename Closure>
void RecordOwnCommand(Closure&& closure) {
	// With nothing to record into, the state change is carried out on the spot, in step with
	// primitives that are then drawn at once too.
	if (!Recording()) {
		closure();
		return;
	}
	// The check must come before AddCommand: MarkOwnRecord then moves the mark past everything in
	// the list, and a foreign command in between would no longer be noticed.
	if (!OnlyOwnSinceLast()) {
		CloseRuns();
	}
	zoxRender::cCommands->AddCommand(std::forward<Closure>(closure));
	MarkOwnRecord();
}

// Main thread: one run's vertices, one draw.
void DrawVerticesNow(runKind_e kind, const runChunk_s* chunks) {
	zoxBatchedVertices* batch = zoxRender::cVertexBatch;
	// Vertex numbers run on across chunks. If the first chunk holds 64 vertices, the first quad of
	// the second one uses triangles (64, 65, 66) and (64, 66, 67). Counting starts at 0, so the
	// vertex batch has to be empty on entry.
	uint32_t base = 0;
	for (const runChunk_s* c = chunks; c != nullptr; c = c->next) {
		const batchedVertex_s* v = c->vertices;
		if (kind == RUN_QUADS) {
			// The index steps by whole quads within one chunk, which is why AppendToRun never
			// splits a primitive between two chunks.
			for (uint32_t i = 0; i + 4 <= c->count; i += 4, base += 4) {
				for (int k = 0; k < 4; ++k) {
					batch->AddVertex(v[i + k].x, v[i + k].y, v[i + k].z, v[i + k].u, v[i + k].v, v[i + k].r, v[i + k].g,
						v[i + k].b, v[i + k].a);
				}
				batch->AddTriangle(base + 0, base + 1, base + 2);
				batch->AddTriangle(base + 0, base + 2, base + 3);
			}
		} else {
			for (uint32_t i = 0; i + 2 <= c->count; i += 2) {
				// A line has a single colour, taken from its first vertex. RecordLines gives both
				// ends the same one.
				batch->AddLine(v[i].x, v[i].y, v[i].z, v[i + 1].x, v[i + 1].y, v[i + 1].z,
					zoxColor(v[i].r, v[i].g, v[i].b, v[i].a));
			}
		}
	}
	if (kind == RUN_QUADS) {
		batch->DrawElements();
	} else {
		batch->DrawLineElements();
	}
}

void BindNow(const zoxTexturePtr& texture) {
	if (texture) {
		texture->Bind();
	} else {
		BindWhiteNow();
	}
}

runChunk_s* NewChunk(uint32_t capacity) {
	// Header and vertices come from one arena block, so there is nothing to free separately and no
	// second allocation to keep in step with the first.
	const size_t bytes = sizeof(runChunk_s) + sizeof(batchedVertex_s) * capacity;
	uint8_t* memory = static_cast<uint8_t*>(zoxRender::cCommands->AllocateFromFrameData(bytes));
	runChunk_s* chunk = reinterpret_cast<runChunk_s*>(memory);
	// The null link ends the walk in DrawVerticesNow; arena memory is not assumed to come zeroed.
	chunk->next = nullptr;
	chunk->count = 0;
	chunk->capacity = capacity;
	chunk->vertices = reinterpret_cast<batchedVertex_s*>(memory + sizeof(runChunk_s));
	return chunk;
}

void AppendToRun(run_s& run, const batchedVertex_s* vertices, uint32_t count) {
	runChunk_s* chunk = run.last;
	// A primitive that doesn't fit whole goes to a new chunk and the rest of the old one stays
	// unused. With 60 of 64 vertices taken, a shadowed picture of 8 opens a chunk of 128, and the
	// draw reads just the 60 counted in the first.
	if (chunk->count + count > chunk->capacity) {
		uint32_t capacity = chunk->capacity * 2;
		capacity = capacity > LAST_CHUNK_VERTICES ? LAST_CHUNK_VERTICES : capacity;
		// The primitive's own size is applied last, so it wins over the upper limit: the copy
		// below relies on the chunk having room for all `count` vertices.
		capacity = capacity < count ? count : capacity;
		runChunk_s* next = NewChunk(capacity);
		chunk->next = next;
		run.last = next;
		chunk = next;
	}
	std::memcpy(chunk->vertices + chunk->count, vertices, sizeof(batchedVertex_s) * count);
	chunk->count += count;
}

// Describes the state a primitive would be drawn with at this moment. The blend functions are
// stored after translation, so two toolkit modes that end in the same device factors can share a
// run.
runKey_s CurrentKey(const zoxTexturePtr& texture, runKind_e kind) {
	runKey_s key{texture.Get(), kind, -1, -1, false, AG_Rect{0, 0, 0, 0}};
	if (const AG_DriverBlendState* mode = g_blendStates.Top()) {
		key.blendSrc = zoxUIDriver::BlendFactorForAgar(mode->srcFn);
		key.blendDst = zoxUIDriver::BlendFactorForAgar(mode->dstFn);
	}
	if (const AG_Rect* clip = g_clipRectStates.Top()) {
		key.clipped = true;
		key.clip = *clip;
	}
	return key;
}

// Needs at least one vertex, since the first one seeds the box; AddPrimitive turns empty
// primitives away beforehand. The box isn't cut to the clip rectangle, which can only make it
// larger than what is really lit.
area_s AreaOf(const batchedVertex_s* vertices, uint32_t count, bool placedByOthers) {
	area_s area{0, 0, 0, 0, placedByOthers, false};
	area.x1 = area.x2 = vertices[0].x;
	area.y1 = area.y2 = vertices[0].y;
	for (uint32_t i = 1; i < count; ++i) {
		area.x1 = vertices[i].x < area.x1 ? vertices[i].x : area.x1;
		area.y1 = vertices[i].y < area.y1 ? vertices[i].y : area.y1;
		area.x2 = vertices[i].x > area.x2 ? vertices[i].x : area.x2;
		area.y2 = vertices[i].y > area.y2 ? vertices[i].y : area.y2;
	}
	// A pixel of margin: lines and edges may light the pixel beside them.
	area.x1 -= 1;
	area.y1 -= 1;
	area.x2 += 1;
	area.y2 += 1;
	return area;
}

// The open run this primitive may join, or -1.
int RunToJoin(const runKey_s& key, const area_s& area) {
	// Holds the joined area of the runs recorded after the one being looked at. Say run A is at
	// 0..10 and run B, with another texture, at 20..30. A new primitive with A's key at 40..50
	// passes B and joins A; at 25..35 it meets B and must be drawn after it, so it gets a run of
	// its own.
	area_s later{0, 0, 0, 0, false, true};
	for (int i = g_batch.openCount - 1; i >= 0; --i) {
		const openRun_s& open = g_batch.open[i];
		// The candidate's own area isn't tested: inside one run vertices keep their order, so a
		// primitive may overlap earlier ones of the run it joins. Geometry marked `everywhere` can
		// therefore join the newest run, but can't reach past it.
		if (open.key == key && !area.Meets(later)) {
			return i;
		}
		later.Add(open.area);
		// The area only grows on the way back, so once it covers the primitive no older run can
		// qualify either.
		if (area.Meets(later)) {
			return -1;
		}
	}
	return -1;
}

void OpenRun(const runKey_s& key, run_s* run, const area_s& area) {
	// With the table full the oldest entry gives way and the rest keep their order. The run
	// dropped from here still draws; it merely takes no more primitives. The entries hold plain
	// pointers and numbers, so moving their bytes is enough.
	if (g_batch.openCount == OPEN_RUNS) {
		std::memmove(g_batch.open, g_batch.open + 1, sizeof(openRun_s) * (OPEN_RUNS - 1));
		--g_batch.openCount;
	}
	g_batch.open[g_batch.openCount++] = openRun_s{key, run, area};
}

// One primitive: `count` vertices (4 per quad, 2 per line) with `texture`
// (null: white) under the current blend mode and clip.
void AddPrimitive(runKind_e kind, const zoxTexturePtr& texture, const batchedVertex_s* vertices, uint32_t count,
	bool placedByOthers = false) {
	if (count == 0) {
		return;
	}
	if (!Recording()) {
		// A chunk on the stack that borrows the caller's vertices, good for this one draw. The
		// cast only serves the field's type; DrawVerticesNow reads the vertices and doesn't write
		// them.
		const runChunk_s now{nullptr, count, count, const_cast<batchedVertex_s*>(vertices)};
		BindNow(texture);
		DrawVerticesNow(kind, &now);
		return;
	}
	// Must happen before RunToJoin: joining across a foreign command would move this primitive in
	// front of work that was recorded earlier.
	if (!OnlyOwnSinceLast()) {
		CloseRuns();
	}
	++g_batch.primitivesRecorded;
	const runKey_s key = CurrentKey(texture, kind);
	const area_s area = AreaOf(vertices, count, placedByOthers);
	// With batching off every primitive still goes through a run, which then holds just that one
	// primitive.
	const int join = g_batch.enabled ? RunToJoin(key, area) : -1;
	if (join >= 0) {
		openRun_s& open = g_batch.open[join];
		// No new command is needed. The run's command reads the chunk list when it executes, so
		// these vertices are drawn at that earlier place in the list.
		AppendToRun(*open.run, vertices, count);
		// Without this a later primitive could be judged clear of the run and slip beneath the
		// vertices just added.
		open.area.Add(area);
		MarkOwnRecord();
		return;
	}
	run_s* run = static_cast<run_s*>(zoxRender::cCommands->AllocateFromFrameData(sizeof(run_s)));
	// Large enough for the whole primitive, so the append that follows fits in the first chunk.
	run->first = run->last = NewChunk(count > FIRST_CHUNK_VERTICES ? count : FIRST_CHUNK_VERTICES);
	AppendToRun(*run, vertices, count);
	// The command holds its own reference: the texture outlives the draw even
	// when its map entry went while recording.
	zoxRender::cCommands->AddCommand([run, texture, kind] {
		BindNow(texture);
		DrawVerticesNow(kind, run->first);
	});
	++g_batch.runsRecorded;
	// Opened at the end of the list because it is the newest; a later primitive starts its search
	// here.
	OpenRun(key, run, area);
	MarkOwnRecord();
}

void QuadVertices(const quad_s& q, batchedVertex_s* out) {
	for (int i = 0; i < 4; ++i) {
		out[i] = batchedVertex_s{q.x[i], q.y[i], 0.0f, q.u[i], q.v[i], q.colour.r, q.colour.g, q.colour.b, q.colour.a};
	}
}

void RecordUntexturedQuad(const quad_s& q) {
	batchedVertex_s v[4];
	QuadVertices(q, v);
	AddPrimitive(RUN_QUADS, zoxTexturePtr(), v, 4);
}

// Takes at most two quads, a shadow and its picture; further ones are ignored. They travel as one
// primitive, so nothing can be drawn between them and the second lies over the first. A count of 0
// draws nothing.
void RecordTexturedQuads(const zoxTexturePtr& texture, const quad_s* quads, int count, bool placedByOthers = false) {
	batchedVertex_s v[8];
	for (int i = 0; i < count && i < 2; ++i) {
		QuadVertices(quads[i], v + 4 * i);
	}
	AddPrimitive(RUN_QUADS, texture, v, static_cast<uint32_t>(count < 2 ? count : 2) * 4, placedByOthers);
}

void RecordLines(const segment_s* segments, int count, const zoxColor& colour) {
	// Segments beyond this number are dropped, so a caller with more has to split them.
	// UI_Driver_DrawCircle, the longest caller, uses 24.
	enum { MAX_SEGMENTS = 32 };
	batchedVertex_s v[MAX_SEGMENTS * 2];
	const int n = count < MAX_SEGMENTS ? count : MAX_SEGMENTS;
	for (int i = 0; i < n; ++i) {
		v[2 * i] = batchedVertex_s{segments[i].x1, segments[i].y1, 0.0f, 0.0f, 0.0f, colour.r, colour.g, colour.b,
			colour.a};
		v[2 * i + 1] = batchedVertex_s{segments[i].x2, segments[i].y2, 0.0f, 0.0f, 0.0f, colour.r, colour.g, colour.b,
			colour.a};
	}
	AddPrimitive(RUN_LINES, zoxTexturePtr(), v, static_cast<uint32_t>(n) * 2);
}

void RecordLine(float x1, float y1, float x2, float y2, AG_Color color) {
	const segment_s s{x1, y1, x2, y2};
	RecordLines(&s, 1, ToColor(color));
}

// Turns position and size into two corners: x 10 with width 20 gives the edges 10 and 30. The
// rectangle is captured by value because the command may run after the caller's copy is gone.
void SetScissorTo(const AG_Rect& r) {
	RecordOwnCommand([r] { zoxRenderUtils::SetScissorScreenRect(r.x, r.y, r.x + r.w, r.y + r.h); });
}

// The factors are translated now and not when the command runs, by the same function CurrentKey
// uses, so the device state and the run keys agree.
void SetBlendTo(const AG_DriverBlendState& mode) {
	const int src = zoxUIDriver::BlendFactorForAgar(mode.srcFn);
	const int dst = zoxUIDriver::BlendFactorForAgar(mode.dstFn);
	RecordOwnCommand([src, dst] {
		zoxRHI::cState->SetBlend(true);
		zoxRHI::cState->SetBlendFormula(static_cast<rhiSrcBlend_t>(src), static_cast<rhiDstBlend_t>(dst), RSB_ZERO,
			RDB_ZERO);
	});
}

// Doesn't check the index; callers ask ValidSurface first.
AG_TexCoord SurfaceTexCoord(const ag_widget* widget, int index) {
	return widget->surfaces[index].texcoord;
}

bool ValidSurface(const ag_widget* widget, int index) {
	return widget != nullptr && index >= 0 && index < widget->nSurfaces;
}

// For example 100 gives 128 and 128 stays 128. Everything up to 1 gives 1, so the result can be
// divided by.
float PowerOfTwoAtLeast(float v) {
	if (v <= 1.0f) {
		return 1.0f;
	}
	float p = 1.0f;
	while (p < v) {
		p *= 2.0f;
	}
	return p;
}

// Goes through the table entry, which updates the stack and the device together. Each call needs a
// matching PopBlendingMode, so callers make it only after their last early return.
void PushStandardBlend(ag_driver* drv) {
	agDriverZoxRHI.PushBlendingMode(drv, AG_ALPHA_SRC, AG_ALPHA_ONE_MINUS_SRC);
}

// A temporary texture: uploaded, drawn, and its map entry dropped at once.
void BlitTemporary(ag_driver* drv, AG_Surface* surface, const float* xs, const float* ys, bool uvMirrorCentred) {
	unsigned number = 0;
	AG_TexCoord tc{};
	agDriverZoxRHI.UploadTexture(drv, &number, surface, &tc);
	// This reference, and the copy the recorded draw takes from it, keep the texture alive once
	// the map entry is removed at the end.
	zoxTexturePtr texture = FindTexture(number);
	if (!texture) {
		return;
	}
	quad_s q{};
	q.colour = zoxColor::white;
	for (int i = 0; i < 4; ++i) {
		q.x[i] = xs[i];
		q.y[i] = ys[i];
	}
	if (uvMirrorCentred) {
		// The third and fourth values of the texture coordinates serve as right and bottom edges,
		// not as a width and height.
		const float u[4] = {tc.x, tc.w, tc.w, tc.x};
		const float v[4] = {tc.y, tc.y, tc.h, tc.h};
		std::memcpy(q.u, u, sizeof u);
		std::memcpy(q.v, v, sizeof v);
	} else {
		const float u[4] = {tc.x, tc.w, tc.w, tc.x};
		const float v[4] = {tc.y, tc.y, tc.h, tc.h};
		std::memcpy(q.u, u, sizeof u);
		std::memcpy(q.v, v, sizeof v);
	}
	PushStandardBlend(drv);
	RecordTexturedQuads(texture, &q, 1);
	agDriverZoxRHI.PopBlendingMode(drv);
	RemoveTexture(number);
}

}

// Used for source and destination factors alike, with SetBlendTo casting the result to the
// destination type. A value returned here must therefore mean the same in both device enums.
// Functions not listed fall back to one.
int zoxUIDriver::BlendFactorForAgar(int agarFn) {
	switch (agarFn) {
	case AG_ALPHA_ZERO:
		return RSB_ZERO;
	case AG_ALPHA_ONE:
		return RSB_ONE;
	case AG_ALPHA_SRC:
		return RSB_SRC_ALPHA;
	case AG_ALPHA_DST:
		return RSB_DST_ALPHA;
	case AG_ALPHA_ONE_MINUS_DST:
		return RSB_ONE_MINUS_DST_ALPHA;
	case AG_ALPHA_ONE_MINUS_SRC:
		return RSB_ONE_MINUS_SRC_ALPHA;
	default:
		return RSB_ONE;
	}
}

// Puts the driver's records back to the start without sending anything to the device. The batching
// switch and the counters behind BatchCounts are left as they are.
void zoxUIDriver::Reset() {
	g_cTextureRefs.m_map.Empty();
	g_clipRectStates.Clear();
	g_blendStates.Clear();
	// Runs of the last frame drawn must not take primitives of the next start.
	CloseRuns();
	// With these values the next comparison in OnlyOwnSinceLast fails, so the first primitive
	// after a reset starts a fresh run.
	g_batch.listIndex = -1;
	g_batch.commandCount = -1;
	g_batch.offset = -1;
	// The texture counter goes on: a number kept from before never names a
	// texture of the new start.
}

unsigned zoxUIDriver::TextureCount() {
	unsigned count = 0;
	// Tries each number handed out so far, so the cost grows with all textures ever made and not
	// with those still alive. Three uploads and one delete give 2. Cursor textures are counted
	// too.
	for (unsigned n = 1; n <= g_uiTextureCounter; ++n) {
		count += g_cTextureRefs.m_map.Find(n) != nullptr ? 1 : 0;
	}
	return count;
}

void zoxUIDriver::SetBatching(bool on) {
	// Closing the runs makes the switch take effect from the next primitive on; what is already
	// recorded keeps its merged form.
	g_batch.enabled = on;
	CloseRuns();
}

bool zoxUIDriver::Batching() {
	return g_batch.enabled;
}

// Each recorded primitive either joins a run or starts one, so the difference is the number of
// draws saved: 10 primitives in 3 runs means 7 joined. Primitives drawn at once appear in neither
// number.
zoxUIDriver::batchCounts_s zoxUIDriver::BatchCounts() {
	return batchCounts_s{g_batch.primitivesRecorded, g_batch.runsRecorded};
}

bool zoxUIDriver::HasTexture(unsigned number) {
	return g_cTextureRefs.m_map.Find(number) != nullptr;
}

int zoxUIDriver::ClipDepth() {
	return static_cast<int>(g_clipRectStates.Depth());
}

int zoxUIDriver::BlendDepth() {
	return static_cast<int>(g_blendStates.Depth());
}

// Leaves `out` untouched when no clip is pushed, so the result has to be checked first.
bool zoxUIDriver::ActiveClip(AG_Rect& out) {
	const AG_Rect* clip = g_clipRectStates.Top();
	if (!clip) {
		return false;
	}
	out = *clip;
	return true;
}

// ---- start, stop and events ----

static int UI_Driver_Open(ag_driver* drv, const char*) {
	ag_mouse* mouse = AG_MouseNew(drv, "RHI mouse");
	ag_keyboard* kbd = mouse ? AG_KeyboardNew(drv, "RHI keyboard") : nullptr;
	if (!mouse || !kbd) {
		// A mouse without a keyboard is taken down again, and both fields are cleared so that
		// UI_Driver_Close finds nothing to destroy.
		if (mouse) {
			AG_ObjectDestroy(mouse);
		}
		drv->mouse = nullptr;
		drv->kbd = nullptr;
		return -1;
	}
	// The placeholder: selecting it shows the engine's own cursor.
	static const uint8_t blank[32 * 32 / 8] = {};
	// Has to be created before the stock cursors: UI_Driver_SetCursor and UI_Driver_UnsetCursor
	// take the entry at index 0 for the engine's own cursor. Its mask has no bit set, so its
	// picture is fully transparent.
	if (!AG_CursorNew(drv, 32, 32, blank, blank, 0, 0) || AG_InitStockCursors(drv) == -1) {
		return -1;
	}
	return 0;
}

static void UI_Driver_Close(ag_driver* drv) {
	// Cursors go first, while the driver is otherwise intact: UI_Driver_FreeCursor still reads and
	// changes the driver's active cursor.
	AG_FreeCursors(drv);
	if (drv->mouse) {
		AG_ObjectDestroy(drv->mouse);
	}
	if (drv->kbd) {
		AG_ObjectDestroy(drv->kbd);
	}
	drv->mouse = nullptr;
	drv->kbd = nullptr;
}

static int UI_Driver_GetDisplaySize(unsigned* w, unsigned* h) {
	// Returns 0 even without an application object; a caller can recognise that case only by the
	// size of 0 by 0.
	const zoxPlatformApp* app = zoxPlatform::cApp;
	*w = app ? static_cast<unsigned>(app->m_iWidth) : 0;
	*h = app ? static_cast<unsigned>(app->m_iHeight) : 0;
	return 0;
}

// The driver has no event queue of its own. It never reports a pending event, and input reaches
// the toolkit only when someone calls UI_Driver_ProcessEvent with an event already built.
static void UI_Driver_BeginEventProcessing(ag_driver*) {}
static int UI_Driver_PendingEvents(ag_driver*) {
	return 0;
}
static int UI_Driver_GetNextEvent(ag_driver*, ag_driver_event*) {
	return 0;
}

static int UI_Driver_ProcessEvent(ag_driver* drv, ag_driver_event* event) {
	return AG_DriverProcessEvent(drv, event);
}

// Refresh rate and video mode are not the driver's to set: these calls accept their arguments,
// change nothing and return 0.
static int UI_Driver_SetRefreshRate(ag_driver*, int) {
	return 0;
}
static int UI_Driver_OpenVideo(ag_driver*, unsigned, unsigned, int, unsigned) {
	return 0;
}
static int UI_Driver_OpenVideoContext(ag_driver*, void*, unsigned) {
	return 0;
}
static void UI_Driver_DeleteList(ag_driver*, unsigned) {}
// Drawing a widget into a surface is not offered, and -1 tells the caller so.
static int UI_Driver_RenderToSurface(ag_driver*, ag_widget*, AG_Surface**) {
	return -1;
}

// ---- frame, state and textures ----

static void UI_Driver_BeginRendering(ag_driver*) {
	// Recorded without MarkOwnRecord, so the next primitive sees a foreign command and closes the
	// open runs. That keeps this frame's primitives from joining a run recorded ahead of the
	// set-up.
	zoxRender::cCommands->AddCommand([] {
		if (zoxRHI::cShaders != nullptr) {
			zoxRHI::cShaders->SetDefaultShaders();
		}
		zoxRHI::cState->SetCull(false);
		zoxRHI::cState->SetDepthMask(1);
		// The clip stack only sends rectangles. Scissoring itself is switched on here for the
		// whole pass and off again in UI_Driver_EndRendering.
		zoxRHI::cState->SetScissorRectState(true);
		BindWhiteNow();
		zoxRenderUtils::SetOrtho();
	});
}

static void UI_Driver_RenderWindow(ag_window* window) {
	AG_WidgetDraw(window);
}

static void UI_Driver_EndRendering(ag_driver*) {
	// Undoes what UI_Driver_BeginRendering changed in culling and scissoring and resets the
	// viewport. Blending isn't touched here: it is off again only if every pushed mode was popped,
	// since the last pop is what disables it.
	zoxRender::cCommands->AddCommand([] {
		if (zoxRHI::cCtx != nullptr && zoxRHI::cCtx->IsAMD()) {
			zoxRHI::cState->Flush();
		}
		zoxRHI::cState->ResetViewPort();
		zoxRHI::cState->ClearTextureState();
		zoxRHI::cState->ClearScissorRect();
		zoxRHI::cState->SetCull(true);
		zoxRHI::cState->SetScissorRectState(false);
		zoxRHI::cState->SetCullType(RCT_BACK);
	});
}

void UI_Driver_SetViewport(const AG_Rect* rect) {
	// Copied because the command may run after the caller's rectangle is gone. The viewport isn't
	// part of a run's key; recording it as a foreign command is what keeps primitives from joining
	// a run drawn under another viewport.
	const AG_Rect r = *rect;
	zoxRender::cCommands->AddCommand([r] { zoxRHI::cState->SetViewport(r.x, r.y, r.w, r.h); });
}

static void UI_Driver_PushClipRect(ag_driver*, const AG_Rect* rect) {
	// The new rectangle replaces the one below and isn't intersected with it. A nested clip that
	// should stay inside its parent has to be narrowed by the caller.
	g_clipRectStates.Push(*rect);
	SetScissorTo(*rect);
}

static void UI_Driver_PopClipRect(ag_driver*) {
	// The device remembers no earlier rectangles, so the one uncovered by the pop is sent again.
	// Popping the last one, or popping an empty stack, clears the scissor rectangle instead.
	g_clipRectStates.Pop();
	if (const AG_Rect* clip = g_clipRectStates.Top()) {
		SetScissorTo(*clip);
	} else {
		RecordOwnCommand([] { zoxRHI::cState->ClearScissorRect(); });
	}
}

static void UI_Driver_PushBlendingMode(ag_driver*, AG_BlendFn src, AG_BlendFn dst) {
	const AG_DriverBlendState mode{src, dst};
	SetBlendTo(mode);
	g_blendStates.Push(mode);
}

static void UI_Driver_PopBlendingMode(ag_driver*) {
	// Works like the clip stack: the mode uncovered is sent again, and with none left blending is
	// turned off, which CurrentKey expresses as -1 -1.
	g_blendStates.Pop();
	if (const AG_DriverBlendState* mode = g_blendStates.Top()) {
		SetBlendTo(*mode);
	} else {
		RecordOwnCommand([] { zoxRHI::cState->SetBlend(false); });
	}
}

static void UI_Driver_UploadTexture(ag_driver*, unsigned* number, AG_Surface* surface, AG_TexCoord* texcoord) {
	AG_Surface* copy = nullptr;
	const AG_Surface* source = surface;
	// A surface not marked as ready for textures is first converted into a temporary one with the
	// standard layout. The code below reads four bytes per pixel, so a ready surface has to have
	// that layout already.
	if ((surface->flags & AG_SURFACE_TEXTURE_READY) == 0) {
		copy = AG_SurfaceStdGL(surface->w, surface->h);
		if (copy == nullptr) {
			AG_FatalError("Upload texture: %s", AG_GetError());
		}
		AG_SurfaceCopy(copy, surface);
		source = copy;
	}
	// The image takes packed rows and pads them to its texture size.
	std::vector<uint8_t> packed(static_cast<size_t>(source->w) * source->h * 4);
	// Copied row by row because a surface's rows may be longer than its pixels: at a width of 100
	// and a pitch of 512, 400 bytes are taken from each row and 112 skipped.
	for (int row = 0; row < source->h; ++row) {
		std::memcpy(packed.data() + static_cast<size_t>(row) * source->w * 4,
			source->pixels + static_cast<size_t>(row) * source->pitch, static_cast<size_t>(source->w) * 4);
	}
	zoxImage image(packed.data(), source->w, source->h, TCM_RGBA);
	// The coordinates end where the picture does and leave out the padding: 100 pixels in a
	// texture 128 wide give 100 / 128 = 0.78125. A caller that doesn't need them passes null.
	if (texcoord != nullptr) {
		*texcoord = AG_TexCoord{0.0f, 0.0f, image.TexWidth() ? static_cast<float>(source->w) / image.TexWidth() : 1.0f,
			image.TexHeight() ? static_cast<float>(source->h) / image.TexHeight() : 1.0f};
	}
	char name[48];
	// Uses the counter before it is raised, so the texture with number 6 is named _agarTexture_5.
	// Keep this in mind when matching names with numbers.
	std::snprintf(name, sizeof name, "_agarTexture_%u", g_uiTextureCounter);
	zoxTexturePtr texture(zoxRender::cTextureManager->AllocateTexture(image, zoxStr(name), RTCM_CLAMP_TO_EDGE,
		RTFM_FONT_LINEAR));
	++g_uiTextureCounter;
	// Not earlier: `source` may point at this copy, and the texture coordinates above still read
	// its size.
	if (copy != nullptr) {
		AG_SurfaceFree(copy);
	}
	*number = g_uiTextureCounter;
	// The map's reference keeps the texture until DeleteTexture, Reset or a device release drops
	// the entry.
	g_cTextureRefs.m_map.FindAdd(g_uiTextureCounter) = texture;
}

static int UI_Driver_UpdateTexture(ag_driver*, unsigned, AG_Surface*, AG_TexCoord*) {
	return 0;
}

static void UI_Driver_DeleteTexture(ag_driver*, unsigned number) {
	RemoveTexture(number);
}

void UI_Driver_PrepareTexture(ag_driver*, unsigned) {}

// ---- cursors ----

static ag_cursor* UI_Driver_CreateCursor(ag_driver*, unsigned w, unsigned h, const uint8_t* data,
	const uint8_t* mask, int xHot, int yHot) {
	// One bit per pixel, so a row is w / 8 bytes and 32 by 32 takes 128. The width should be a
	// multiple of 8; a remainder is not read from the bitmaps.
	const size_t bytes = static_cast<size_t>(h) * (w / 8);
	ag_cursor* cursor = static_cast<ag_cursor*>(AG_Malloc(sizeof(ag_cursor)));
	cursor->w = w;
	cursor->h = h;
	cursor->data = static_cast<uint8_t*>(AG_Malloc(bytes ? bytes : 1));
	cursor->mask = static_cast<uint8_t*>(AG_Malloc(bytes ? bytes : 1));
	std::memcpy(cursor->data, data, bytes);
	std::memcpy(cursor->mask, mask, bytes);
	cursor->xHot = xHot;
	cursor->yHot = yHot;
	// A small cell that ties the cursor to its texture number. It comes from the engine's
	// allocator and the rest from the toolkit's, so each must go back to its own when the cursor
	// is freed.
	unsigned* holder = static_cast<unsigned*>(zoxMalloc(sizeof(unsigned), hb_static));
	*holder = 0;
	cursor->p = holder;

	zoxImage picture(static_cast<int32_t>(w), static_cast<int32_t>(h), TCM_RGBA);
	uint8_t* out = picture.Data();
	// Starts fully transparent, which is also what columns beyond the last whole byte of a row
	// remain.
	std::memset(out, 0, static_cast<size_t>(w) * h * 4);
	const unsigned rowBytes = w / 8;
	for (unsigned y = 0; y < h; ++y) {
		for (unsigned byte = 0; byte < rowBytes; ++byte) {
			for (int bit = 0; bit < 8; ++bit) {
				// The highest bit is the leftmost pixel, so a byte of 0x80 sets only the first of
				// its eight. Mask 0 makes the pixel transparent whatever the data says; with mask
				// 1, data 1 is black and data 0 white.
				const uint8_t m = (mask[y * rowBytes + byte] >> (7 - bit)) & 1;
				const uint8_t d = (data[y * rowBytes + byte] >> (7 - bit)) & 1;
				const zoxColor c = !m ? zoxColor(0, 0, 0, 0) : (d ? zoxColor::black : zoxColor::white);
				// Four bytes per pixel: for width 32, row 1, byte 2 and bit 3 the offset is (32 +
				// 16 + 3) * 4 = 204.
				uint8_t* p = out + (static_cast<size_t>(y) * w + byte * 8 + bit) * 4;
				p[0] = c.r;
				p[1] = c.g;
				p[2] = c.b;
				p[3] = c.a;
			}
		}
	}
	char name[48];
	std::snprintf(name, sizeof name, "_agarCursor%p", static_cast<void*>(cursor));
	zoxTexturePtr texture(zoxRender::cTextureManager->AllocateTexture(picture, zoxStr(name), RTCM_CLAMP_TO_EDGE,
		RTFM_FONT_LINEAR));
	// No number has been taken and nothing entered in the map yet, so giving back the memory
	// undoes everything.
	if (!texture) {
		zoxTaggedMemory::Free(holder, __FILE__, __LINE__);
		AG_Free(cursor->data);
		AG_Free(cursor->mask);
		AG_Free(cursor);
		return nullptr;
	}
	// Cursor textures share the surface counter, so the two kinds of
	// number never collide in the one map.
	*holder = ++g_uiTextureCounter;
	g_cTextureRefs.m_map.FindAdd(*holder) = texture;
	return cursor;
}

static void UI_Driver_FreeCursor(ag_driver* drv, ag_cursor* cursor) {
	// The engine's cursor is restored before the map entry goes, so the engine isn't left showing
	// a cursor whose texture has just been released here.
	if (drv->activeCursor == cursor) {
		drv->activeCursor = nullptr;
		if (zox::cEngine != nullptr) {
			zox::cEngine->RestoreCursor();
		}
	}
	// The number is read from the cell before the cell is freed.
	if (unsigned* holder = static_cast<unsigned*>(cursor->p)) {
		RemoveTexture(*holder);
		zoxTaggedMemory::Free(holder, __FILE__, __LINE__);
	}
	AG_Free(cursor->data);
	AG_Free(cursor->mask);
	AG_Free(cursor);
}

static int UI_Driver_SetCursor(ag_driver* drv, ag_cursor* cursor) {
	if (drv->activeCursor == cursor) {
		return 0;
	}
	// The placeholder has a texture like the others, but choosing it means the engine's own
	// cursor, so its picture is never passed on.
	if (drv->nCursors > 0 && cursor == drv->cursors[0]) {
		if (zox::cEngine != nullptr) {
			zox::cEngine->RestoreCursor();
		}
	} else if (const unsigned* holder = static_cast<const unsigned*>(cursor->p)) {
		// After a device release the number may no longer lead to a texture; the cursor shown by
		// the engine is then left as it is.
		zoxTexturePtr texture = FindTexture(*holder);
		if (texture && zox::cEngine != nullptr) {
			zox::cEngine->SetCursor(texture->GetRHITexture(), cursor->xHot, cursor->yHot);
		}
	}
	drv->activeCursor = cursor;
	return 0;
}

static void UI_Driver_UnsetCursor(ag_driver* drv) {
	// Without cursors there is no entry 0 to compare with or fall back to. If the placeholder is
	// already active, the engine's cursor is showing and nothing needs to change.
	if (drv->nCursors == 0 || drv->activeCursor == drv->cursors[0]) {
		return;
	}
	drv->activeCursor = drv->cursors[0];
	if (zox::cEngine != nullptr) {
		zox::cEngine->RestoreCursor();
	}
}

static int UI_Driver_GetCursorVisibility(ag_driver*) {
	return zox::cEngine != nullptr && zox::cEngine->m_bShowCursor ? 1 : 0;
}

static void UI_Driver_SetCursorVisibility(ag_driver*, int on) {
	if (zox::cEngine != nullptr) {
		zox::cEngine->m_bShowCursor = on != 0;
	}
}

// ---- surfaces ----

static void UI_Driver_BlitSurface(ag_driver* drv, ag_widget*, AG_Surface* surface, int x, int y) {
	// Each call uploads the surface again as a temporary texture. For pictures drawn every frame a
	// mapped surface through UI_Driver_BlitSurfaceFrom is cheaper, as its texture is kept.
	const float x1 = static_cast<float>(x);
	const float y1 = static_cast<float>(y);
	const float x2 = static_cast<float>(x + surface->w);
	const float y2 = static_cast<float>(y + surface->h);
	const float xs[4] = {x1, x2, x2, x1};
	const float ys[4] = {y1, y1, y2, y2};
	BlitTemporary(drv, surface, xs, ys, false);
}

static void UI_Driver_BlitSurfaceFrom(ag_driver* drv, ag_widget* widget, ag_widget* source, int index,
	const AG_Rect* rect, int x, int y) {
	if (!ValidSurface(source, index)) {
		return;
	}
	const ag_widget_surface& slot = source->surfaces[index];
	zoxTexturePtr texture = FindTexture(slot.texture);
	if (!texture || slot.surface == nullptr) {
		return;
	}
	AG_TexCoord tc = slot.texcoord;
	if (rect != nullptr) {
		tc = AG_TexCoord{rect->x / PowerOfTwoAtLeast(static_cast<float>(rect->x)),
			rect->y / PowerOfTwoAtLeast(static_cast<float>(rect->y)),
			rect->w / PowerOfTwoAtLeast(static_cast<float>(rect->w)),
			rect->h / PowerOfTwoAtLeast(static_cast<float>(rect->h))};
	}
	// Two optional variables on the drawing widget change the look: one adds a drop shadow, the
	// other tints the picture. If they are not defined, or there is no widget, the picture is
	// drawn plain.
	const bool shadowed = widget != nullptr && AG_Defined(widget, "zoxRHISurfaceShadowed") &&
		AG_GetInt(widget, "zoxRHISurfaceShadowed") != 0;
	const uint32_t shade = widget != nullptr && AG_Defined(widget, "zoxRHISurfaceShade")
		? AG_GetUint32(widget, "zoxRHISurfaceShade")
		: 0u;
	// A packed value of 0 stands for "no tint" and gives white, the same as an undefined variable.
	const zoxColor main = shade == 0 ? zoxColor::white : ToColor(AG_ColorUnpack(shade));
	const float x1 = static_cast<float>(x);
	const float y1 = static_cast<float>(y);
	const float x2 = static_cast<float>(x + slot.surface->w);
	const float y2 = static_cast<float>(y + slot.surface->h);
	quad_s quads[2];
	int count = 0;
	if (shadowed) {
		// The shadow is the same picture in black, two pixels right and down. It goes into the
		// array first so that the picture covers it.
		quads[count++] = Quad(x1 + 2, y1 + 2, x2 + 2, y2 + 2, tc.x, tc.y, tc.w, tc.h, zoxColor::black);
	}
	quads[count++] = Quad(x1, y1, x2, y2, tc.x, tc.y, tc.w, tc.h, main);
	PushStandardBlend(drv);
	RecordTexturedQuads(texture, quads, count);
	agDriverZoxRHI.PopBlendingMode(drv);
}

static quad_s CentredQuad(float w, float h, const AG_TexCoord& tc) {
	// Built around the origin, for a caller that has set a transform. The corners start at (+w/2,
	// +h/2): for 10 by 6 they are (5, 3), (-5, 3), (-5, -3), (5, -3), with the texture's first
	// corner at (5, 3), so it is turned about on both axes.
	const float a = w / 2;
	const float b = h / 2;
	return quad_s{{a, -a, -a, a}, {b, b, -b, -b}, {tc.x, tc.w, tc.w, tc.x}, {tc.y, tc.y, tc.h, tc.h}, zoxColor::white};
}

static void UI_Driver_BlitSurfaceRHI(ag_driver* drv, ag_widget*, AG_Surface* surface, float w, float h) {
	unsigned number = 0;
	AG_TexCoord tc{};
	agDriverZoxRHI.UploadTexture(drv, &number, surface, &tc);
	zoxTexturePtr texture = FindTexture(number);
	if (!texture) {
		return;
	}
	const quad_s q = CentredQuad(w, h, tc);
	PushStandardBlend(drv);
	// Placed by the caller's transform: where it lands is not known here.
	RecordTexturedQuads(texture, &q, 1, true);
	agDriverZoxRHI.PopBlendingMode(drv);
	// The recorded draw holds its own reference, so the number can be given up at once.
	RemoveTexture(number);
}

static void UI_Driver_BlitSurfaceFromRHI(ag_driver* drv, ag_widget* widget, int index, float w, float h) {
	if (!ValidSurface(widget, index)) {
		return;
	}
	// Uses the texture the slot already has and uploads nothing; a slot whose number is 0 or was
	// dropped draws nothing.
	zoxTexturePtr texture = FindTexture(widget->surfaces[index].texture);
	if (!texture) {
		return;
	}
	const quad_s q = CentredQuad(w, h, SurfaceTexCoord(widget, index));
	PushStandardBlend(drv);
	RecordTexturedQuads(texture, &q, 1, true);
	agDriverZoxRHI.PopBlendingMode(drv);
}

static void UI_Driver_BlitSurfaceFlipped(ag_driver* drv, ag_widget* widget, int index, float w, float h) {
	if (!ValidSurface(widget, index)) {
		return;
	}
	zoxTexturePtr texture = FindTexture(widget->surfaces[index].texture);
	if (!texture) {
		return;
	}
	const AG_TexCoord tc = SurfaceTexCoord(widget, index);
	// The texture's right edge sits at x = 0 and its left edge at x = w, so the picture is
	// mirrored from left to right while top and bottom stay.
	const quad_s q{{0, w, w, 0}, {0, 0, h, h}, {tc.w, tc.x, tc.x, tc.w}, {tc.y, tc.y, tc.h, tc.h}, zoxColor::white};
	PushStandardBlend(drv);
	RecordTexturedQuads(texture, &q, 1, true);
	agDriverZoxRHI.PopBlendingMode(drv);
}

static void UI_Driver_BackupSurfaces(ag_driver*, ag_widget* widget) {
	// The toolkit keeps every mapped surface in its slot, so the pictures
	// survive without reading the device back; only the numbers go.
	for (int i = 0; i < widget->nSurfaces; ++i) {
		ag_widget_surface& slot = widget->surfaces[i];
		if (slot.texture != 0 && slot.surface != nullptr) {
			RemoveTexture(slot.texture);
		}
		slot.texture = 0;
	}
}

static void UI_Driver_RestoreSurfaces(ag_driver* drv, ag_widget* widget) {
	for (int i = 0; i < widget->nSurfaces; ++i) {
		ag_widget_surface& slot = widget->surfaces[i];
		if (slot.surface != nullptr) {
			// Each surface gets a new number and new coordinates written straight into its slot;
			// numbers from before the backup don't come back.
			agDriverZoxRHI.UploadTexture(drv, &slot.texture, slot.surface, &slot.texcoord);
		} else {
			slot.texture = 0;
		}
	}
}

// ---- pixels, lines and shapes ----

static void UI_Driver_PutPixel(ag_driver*, int x, int y, AG_Color color) {
	// A pixel is drawn as a tiny line. The end lies 0.001 away on both axes, so the line has a
	// length and still stays at the one pixel. As a line it can share a run with other lines.
	RecordLine(static_cast<float>(x), static_cast<float>(y), x + 0.001f, y + 0.001f, color);
}

static void UI_Driver_PutPixel32(ag_driver* drv, int x, int y, uint32_t pixel) {
	// White is what remains when the driver has no pixel format to decode the value with. Alpha is
	// forced to opaque in both cases.
	AG_Color c{255, 255, 255, 255};
	if (drv->videoFmt != nullptr) {
		c = AG_GetColorFromPixel(drv->videoFmt, pixel);
	}
	c.a = 255;
	UI_Driver_PutPixel(drv, x, y, c);
}

static void UI_Driver_PutPixelRGB(ag_driver* drv, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
	UI_Driver_PutPixel(drv, x, y, AG_Color{r, g, b, 255});
}

static void UI_Driver_BlendPixel(ag_driver* drv, int x, int y, AG_Color color, AG_BlendFn src, AG_BlendFn dst) {
	agDriverZoxRHI.PushBlendingMode(drv, src, dst);
	UI_Driver_PutPixel(drv, x, y, color);
	agDriverZoxRHI.PopBlendingMode(drv);
}

static void UI_Driver_DrawLine(ag_driver*, int x1, int y1, int x2, int y2, AG_Color color) {
	RecordLine(static_cast<float>(x1), static_cast<float>(y1), static_cast<float>(x2), static_cast<float>(y2), color);
}

static void UI_Driver_DrawLineH(ag_driver* drv, int x1, int x2, int y, AG_Color color) {
	UI_Driver_DrawLine(drv, x1, y, x2, y, color);
}

static void UI_Driver_DrawLineV(ag_driver* drv, int x, int y1, int y2, AG_Color color) {
	UI_Driver_DrawLine(drv, x, y1, x, y2, color);
}

static void UI_Driver_DrawLineBlended(ag_driver* drv, int x1, int y1, int x2, int y2, AG_Color color,
	AG_BlendFn src, AG_BlendFn dst) {
	// An opaque colour pushes no mode and is drawn under whatever is already on the stack. That
	// saves two state commands and keeps the key equal to that of its neighbours, so it can join
	// their run.
	const bool blend = color.a != 255;
	if (blend) {
		agDriverZoxRHI.PushBlendingMode(drv, src, dst);
	}
	UI_Driver_DrawLine(drv, x1, y1, x2, y2, color);
	if (blend) {
		agDriverZoxRHI.PopBlendingMode(drv);
	}
}

static void Triangle(float ax, float ay, float bx, float by, float cx, float cy, AG_Color color) {
	// A triangle as a quad whose last corner repeats the first.
	const quad_s q{{ax, bx, cx, ax}, {ay, by, cy, ay}, {0, 0, 0, 0}, {0, 0, 0, 0}, ToColor(color)};
	// The second triangle becomes a, c, a and has no area, so only a, b, c shows. This lets arrows
	// share runs with filled rectangles.
	RecordUntexturedQuad(q);
}

static void UI_Driver_DrawArrowUp(ag_driver*, int x, int y, int h, AG_Color* colors) {
	// Half the height, rounded down, reaches out from the centre to each side. At (50, 50) with h
	// = 10 the tip is (50, 45) and the base runs from (45, 55) to (55, 55). An h of 1 gives 0 and
	// nothing visible. Only the first colour is used, as in the other three arrows.
	const int s = h >> 1;
	Triangle(x, y - s, x - s, y + s, x + s, y + s, colors[0]);
}
static void UI_Driver_DrawArrowDown(ag_driver*, int x, int y, int h, AG_Color* colors) {
	const int s = h >> 1;
	Triangle(x - s, y - s, x + s, y - s, x, y + s, colors[0]);
}
static void UI_Driver_DrawArrowLeft(ag_driver*, int x, int y, int h, AG_Color* colors) {
	const int s = h >> 1;
	Triangle(x - s, y, x + s, y + s, x + s, y - s, colors[0]);
}
static void UI_Driver_DrawArrowRight(ag_driver*, int x, int y, int h, AG_Color* colors) {
	const int s = h >> 1;
	Triangle(x + s, y, x - s, y + s, x - s, y - s, colors[0]);
}

static void UI_Driver_FillRect(ag_driver*, const AG_Rect* r, AG_Color color) {
	const float x1 = static_cast<float>(r->x);
	const float y1 = static_cast<float>(r->y);
	// Edges on the pixel borders: the quad covers exactly w x h pixels, its
	// last column and row included.
	const float x2 = static_cast<float>(r->x + r->w);
	const float y2 = static_cast<float>(r->y + r->h);
	RecordUntexturedQuad(Quad(x1, y1, x2, y2, 0, 0, 0, 0, ToColor(color)));
}

static void UI_Driver_DrawRectFilled(ag_driver* drv, const AG_Rect* r, AG_Color color) {
	UI_Driver_FillRect(drv, r, color);
}
// Dithered and rounded shapes come out as plain filled rectangles: for the boxes both integers are
// ignored and only the first colour is read.
static void UI_Driver_DrawRectDithered(ag_driver* drv, const AG_Rect* r, AG_Color color) {
	UI_Driver_FillRect(drv, r, color);
}
static void UI_Driver_DrawBoxRounded(ag_driver* drv, const AG_Rect* r, int, int, AG_Color* colors) {
	UI_Driver_FillRect(drv, r, colors[0]);
}
static void UI_Driver_DrawBoxRoundedTop(ag_driver* drv, const AG_Rect* r, int, int, AG_Color* colors) {
	UI_Driver_FillRect(drv, r, colors[0]);
}

static void UI_Driver_DrawRectBlended(ag_driver* drv, const AG_Rect* r, AG_Color color, AG_BlendFn src,
	AG_BlendFn dst) {
	// Same rule as in UI_Driver_DrawLineBlended: the mode is pushed only for a colour that is not
	// fully opaque.
	const bool blend = color.a != 255;
	if (blend) {
		agDriverZoxRHI.PushBlendingMode(drv, src, dst);
	}
	UI_Driver_FillRect(drv, r, color);
	if (blend) {
		agDriverZoxRHI.PopBlendingMode(drv);
	}
}

static void UI_Driver_DrawCircleFilled(ag_driver* drv, int x, int y, int r, AG_Color color) {
	const int s = r / 2;
	const AG_Rect rect{x - s, y - s, s, s};
	UI_Driver_FillRect(drv, &rect, color);
}

void UI_Driver_DrawCircle2(ag_driver* drv, int x, int y, int r, AG_Color color) {
	UI_Driver_DrawCircleFilled(drv, x, y, r, color);
}

static void UI_Driver_DrawCircle(ag_driver*, int x, int y, int r, AG_Color color) {
	// Must not exceed the limit in RecordLines, or the circle would be left open.
	constexpr int SEGMENTS = 24;
	segment_s segments[SEGMENTS];
	for (int i = 0; i < SEGMENTS; ++i) {
		// Each segment ends at the angle where the next begins, 15 degrees on, so the outline
		// closes. With radius 10 the first one goes from (x + 10, y) to about (x + 9.66, y +
		// 2.59).
		const float a0 = 6.2831853f * i / SEGMENTS;
		const float a1 = 6.2831853f * (i + 1) / SEGMENTS;
		segments[i] = segment_s{x + r * std::cos(a0), y + r * std::sin(a0), x + r * std::cos(a1),
			y + r * std::sin(a1)};
	}
	color.a = 255;
	RecordLines(segments, SEGMENTS, ToColor(color));
}

// ---- glyphs ----

static void UI_Driver_UpdateGlyph(ag_driver* drv, ag_glyph* glyph) {
	// Needs a glyph that has its surface, because the upload reads it without a check. The number
	// and coordinates stored here are what UI_Driver_DrawGlyph uses later.
	agDriverZoxRHI.UploadTexture(drv, &glyph->texture, glyph->su, &glyph->texcoord);
}

static void UI_Driver_DrawGlyph(ag_driver*, const ag_glyph* glyph, int x, int y) {
	// Pushes no blend mode, unlike the surface blits: the glyph is drawn under the mode the caller
	// has in force.
	zoxTexturePtr texture = FindTexture(glyph->texture);
	if (!texture || glyph->su == nullptr) {
		return;
	}
	const AG_TexCoord& tc = glyph->texcoord;
	const quad_s q = Quad(static_cast<float>(x), static_cast<float>(y), static_cast<float>(x + glyph->su->w),
		static_cast<float>(y + glyph->su->h), tc.x, tc.y, tc.w, tc.h, zoxColor::white);
	RecordTexturedQuads(texture, &q, 1);
}

// Built while compiling: a record of addresses only.
constinit ag_driver_sw_class agDriverZoxRHI = [] {
	// Starts with every field empty, so an entry not assigned below stays null.
	ag_driver_sw_class c = {};
	c.name = "Agar(Driver:DriverSw:DriverZoxRHI)";
	// The plain software driver record, with no fields added. Stacks, texture map and runs are
	// globals, so two open drivers of this class would share them.
	c.size = sizeof(ag_driver_sw);
	c.version = {1, 0};
	c.drvName = "zoxRHI";
	c.type = AG_VECTOR;
	c.wm = AG_WM_SINGLE;
	c.flags = AG_DRIVER_OPENGL | AG_DRIVER_TEXTURES;
	c.Open = UI_Driver_Open;
	c.Close = UI_Driver_Close;
	c.GetDisplaySize = UI_Driver_GetDisplaySize;
	c.BeginEventProcessing = UI_Driver_BeginEventProcessing;
	c.PendingEvents = UI_Driver_PendingEvents;
	c.GetNextEvent = UI_Driver_GetNextEvent;
	c.ProcessEvent = UI_Driver_ProcessEvent;
	c.BeginRendering = UI_Driver_BeginRendering;
	c.RenderWindow = UI_Driver_RenderWindow;
	c.EndRendering = UI_Driver_EndRendering;
	c.FillRect = UI_Driver_FillRect;
	c.UploadTexture = UI_Driver_UploadTexture;
	c.UpdateTexture = UI_Driver_UpdateTexture;
	c.DeleteTexture = UI_Driver_DeleteTexture;
	c.SetRefreshRate = UI_Driver_SetRefreshRate;
	c.PushClipRect = UI_Driver_PushClipRect;
	c.PopClipRect = UI_Driver_PopClipRect;
	c.PushBlendingMode = UI_Driver_PushBlendingMode;
	c.PopBlendingMode = UI_Driver_PopBlendingMode;
	c.CreateCursor = UI_Driver_CreateCursor;
	c.FreeCursor = UI_Driver_FreeCursor;
	c.SetCursor = UI_Driver_SetCursor;
	c.UnsetCursor = UI_Driver_UnsetCursor;
	c.GetCursorVisibility = UI_Driver_GetCursorVisibility;
	c.SetCursorVisibility = UI_Driver_SetCursorVisibility;
	c.BlitSurface = UI_Driver_BlitSurface;
	c.BlitSurfaceFrom = UI_Driver_BlitSurfaceFrom;
	c.BlitSurfaceRHI = UI_Driver_BlitSurfaceRHI;
	c.BlitSurfaceFromRHI = UI_Driver_BlitSurfaceFromRHI;
	c.BlitSurfaceFlipped = UI_Driver_BlitSurfaceFlipped;
	c.BackupSurfaces = UI_Driver_BackupSurfaces;
	c.RestoreSurfaces = UI_Driver_RestoreSurfaces;
	c.RenderToSurface = UI_Driver_RenderToSurface;
	c.PutPixel = UI_Driver_PutPixel;
	c.PutPixel32 = UI_Driver_PutPixel32;
	c.PutPixelRGB = UI_Driver_PutPixelRGB;
	c.BlendPixel = UI_Driver_BlendPixel;
	c.DrawLine = UI_Driver_DrawLine;
	c.DrawLineH = UI_Driver_DrawLineH;
	c.DrawLineV = UI_Driver_DrawLineV;
	c.DrawLineBlended = UI_Driver_DrawLineBlended;
	c.DrawArrowUp = UI_Driver_DrawArrowUp;
	c.DrawArrowDown = UI_Driver_DrawArrowDown;
	c.DrawArrowLeft = UI_Driver_DrawArrowLeft;
	c.DrawArrowRight = UI_Driver_DrawArrowRight;
	c.DrawBoxRounded = UI_Driver_DrawBoxRounded;
	c.DrawBoxRoundedTop = UI_Driver_DrawBoxRoundedTop;
	c.DrawCircle = UI_Driver_DrawCircle;
	c.DrawCircleFilled = UI_Driver_DrawCircleFilled;
	c.DrawRectFilled = UI_Driver_DrawRectFilled;
	c.DrawRectBlended = UI_Driver_DrawRectBlended;
	c.DrawRectDithered = UI_Driver_DrawRectDithered;
	c.UpdateGlyph = UI_Driver_UpdateGlyph;
	c.DrawGlyph = UI_Driver_DrawGlyph;
	c.DeleteList = UI_Driver_DeleteList;
	c.OpenVideo = UI_Driver_OpenVideo;
	c.OpenVideoContext = UI_Driver_OpenVideoContext;
	return c;
}();
