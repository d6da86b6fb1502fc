#include "game/scene/zoxMorvaneSceneLighting.h"

#include "core/zoxParallelJobManagerLocal.h"
#include "framework/zoxStack.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/level/zoxMorvaneLevelGroup.h"
#include "game/level/zoxMorvaneLevelRenderResource.h"
#include "game/model/zoxMorvaneMXRenderResource.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneLightObjPool.h"
#include "game/scene/zoxMorvaneScene.h"
#include "math/zoxMath.h"
#include "renderer/zoxRenderCommandList.h"
#include "rhi/zoxRHIBuffer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

zoxCvar g_cvarVertexLighting("r_vertexLighting", CVF_BOOL, "1", "Toggles vertex lighting");

namespace {

// Raised by any job of the group being lit in the current LightGroup call.
std::atomic<bool> bGroupHasBeenLit{false};

// The one list both kinds of lighting submit, kept for the process; null
// while the job system is down, and then the jobs run where they are made.
zoxParallelJobList* LightingJobs() {
	static zoxParallelJobList* list = nullptr;
	if (!list) {
		auto* manager = dynamic_cast<zoxParallelJobManagerLocal*>(zox::cJobManager);
		if (manager && manager->IsInitialized()) {
			list = manager->AllocateJobList(JOB_LIST_TYPE_LIGHTING, JOB_PRIORITY_MEDIUM,
				zoxParallelJobList::UNLIMITED_JOBS, 0);
		}
	}
	return list;
}

// A job's record lives in the frame arena; without one (no render command
// lists yet) the job runs at once on a copy made here.
template <typename Record>
void AddLightingJob(zoxParallelJobList* list, jobRun_t run, const Record& record) {
	if (list && zoxRender::cCommands->IsInitialised()) {
		void* memory = zoxRender::cCommands->AllocateFromFrameData(sizeof(Record));
		list->AddJob(run, new (memory) Record(record));
		return;
	}
	Record copy(record);
	run(&copy);
}

void SubmitAndWait(zoxParallelJobList* list) {
	if (list) {
		list->Submit(nullptr, zoxParallelJobList::PARALLELISM_DEFAULT);
		list->Wait();
	}
}

uint8_t SaturatedAdd(int32_t a, int32_t b) {
	const int32_t sum = a + b;
	return static_cast<uint8_t>(sum >= 255 ? 255 : sum);
}

void AtomicAdd(int32_t& to, int32_t value) {
	if (value != 0) {
		std::atomic_ref<int32_t>(to).fetch_add(value, std::memory_order_relaxed);
	}
}

int32_t CurrentIndex() {
	return zoxRender::cCommands->GetCurrentIndex() & 1;
}

bool Overlaps(const zoxBound& a, const zoxBound& b) {
	return a.m_vMin.x <= b.m_vMax.x && a.m_vMax.x >= b.m_vMin.x && a.m_vMin.y <= b.m_vMax.y &&
		   a.m_vMax.y >= b.m_vMin.y && a.m_vMin.z <= b.m_vMax.z && a.m_vMax.z >= b.m_vMin.z;
}

zoxMorvaneLevel* CurrentLevel() {
	return zoxMorvaneGame::GetLevel().Get();
}

// The inverse of an affine transform (rows 0-2 the linear part, row 3 the
// translation); a singular one gives the identity.
zoxMatrix InverseAffine(const zoxMatrix& m) {
	const float a = m.m[0], b = m.m[1], c = m.m[2];
	const float d = m.m[4], e = m.m[5], f = m.m[6];
	const float g = m.m[8], h = m.m[9], i = m.m[10];
	const float c00 = e * i - f * h, c01 = c * h - b * i, c02 = b * f - c * e;
	const float det = a * c00 + d * c01 + g * c02;
	zoxMatrix r;
	if (det == 0.0f) {
		return r;
	}
	const float s = 1.0f / det;
	r.m[0] = c00 * s;
	r.m[1] = c01 * s;
	r.m[2] = c02 * s;
	r.m[4] = (f * g - d * i) * s;
	r.m[5] = (a * i - c * g) * s;
	r.m[6] = (c * d - a * f) * s;
	r.m[8] = (d * h - e * g) * s;
	r.m[9] = (b * g - a * h) * s;
	r.m[10] = (a * e - b * d) * s;
	const zoxVec3 t = m.GetTranslation();
	r.SetTranslation(zoxVec3(-(t.x * r.m[0] + t.y * r.m[4] + t.z * r.m[8]),
		-(t.x * r.m[1] + t.y * r.m[5] + t.z * r.m[9]), -(t.x * r.m[2] + t.y * r.m[6] + t.z * r.m[10])));
	return r;
}

// Level groups ---------------------------------------------------------------------------

// One light as the jobs of one cell grid see it: the cells its reach covers
// per axis (clamped into the grid, so a light beside the grid still names
// its edge cells, which the bound test then rejects).
struct gridLight_s {
	const drawLight_s* light;
	int32_t lo[3];
	int32_t hi[3];
};

// One job: a block of one grid's cells (rows of (z, y) pairs from rowFirst
// to rowEnd, columns from xFirst to xEnd) lit by every light of the grid.
// Blocks never share a cell, so jobs running side by side add into
// different vertices' sums instead of fighting over the same cache lines,
// as jobs of one light each did wherever lights overlapped.
struct groupJob_s {
	uint32_t group;
	uint32_t grid;
	const gridLight_s* lights;
	uint32_t lightCount;
	int32_t rowFirst;
	int32_t rowEnd;
	int32_t xFirst;
	int32_t xEnd;
};

// Blocks per grid to aim at: enough that workers woken late still share the
// work evenly, few enough that each block is worth a job.
constexpr int32_t BLOCKS_PER_GRID = 16;
// Lights one cell's vertices are sampled under in one pass; more take more passes.
constexpr uint32_t MAX_CELL_LIGHTS = 32;
// Lights one row of a block is tested under in one pass; more take more passes.
constexpr uint32_t MAX_ROW_LIGHTS = 64;

// Game thread only: LightGroup fills them and waits for its jobs before it
// fills them again; they keep their memory from call to call.
zoxStack<const drawLight_s*>& GroupLights() {
	static zoxStack<const drawLight_s*> lights(64);
	return lights;
}
zoxStack<gridLight_s>& GridLights() {
	static zoxStack<gridLight_s> reaches(64);
	return reaches;
}

// The cell's vertices lit by the lights found for it, their sums added into
// the shared ones.
void LightCellVertices(levelGroup_s& group, zoxMorvaneLevelRenderResource& resource,
	zoxStaticArray<zoxMorvaneLevelRenderResource::lightSum_s>& accum, const groupCell_s& grid, uint32_t cell,
	const drawLight_s* const* cellLights, uint32_t found) {
	bGroupHasBeenLit.store(true, std::memory_order_relaxed);
	std::atomic_ref<bool>(group.lit).store(true, std::memory_order_relaxed);
	if (cell >= grid.cellVertices.Length()) {
		return;
	}
	const uint32_t listLength = grid.vertexIndices.Length();
	const groupCell_s::run_s& run = grid.cellVertices[cell];
	for (int32_t e = run.first; e >= 0 && e < run.first + run.count && static_cast<uint32_t>(e) < listLength; ++e) {
		const uint32_t vertex = grid.firstVertex + static_cast<uint32_t>(grid.vertexIndices[e]);
		if (vertex >= resource.vertices.Length() || vertex >= accum.Length()) {
			continue;
		}
		// Each light's share is still sampled on its own (and capped on its
		// own); only their sum goes into the shared sums, in one atomic add
		// per channel instead of one per light.
		int32_t sum[3] = {0, 0, 0};
		for (uint32_t i = 0; i < found; ++i) {
			zoxColor colour(0, 0, 0, 255);
			SampleVertex(cellLights[i], &resource.vertices[vertex], colour);
			sum[0] += colour.r;
			sum[1] += colour.g;
			sum[2] += colour.b;
		}
		AtomicAdd(accum[vertex].r, sum[0]);
		AtomicAdd(accum[vertex].g, sum[1]);
		AtomicAdd(accum[vertex].b, sum[2]);
	}
}

void LightGroupJob(void* data) {
	const groupJob_s& job = *static_cast<const groupJob_s*>(data);
	zoxMorvaneLevel* level = CurrentLevel();
	levelGroup_s& group = level->Group(job.group);
	zoxMorvaneLevelRenderResource& resource = *group.renderResource;
	zoxStaticArray<zoxMorvaneLevelRenderResource::lightSum_s>& accum = resource.lightAccum[CurrentIndex()];
	const float cellSize = group.cellSize;
	const groupCell_s& grid = group.cells[job.grid];
	for (int32_t row = job.rowFirst; row < job.rowEnd; ++row) {
		const int32_t z = row / grid.numY;
		const int32_t y = row % grid.numY;
		// The row's cells share their y and z extent: the lights whose reach
		// and bound take in the row in those axes and some of the block's
		// columns are found once a row, and each cell tests only its x.
		const float rowMinY = grid.origin.y + y * cellSize;
		const float rowMinZ = grid.origin.z + z * cellSize;
		const float rowMaxY = rowMinY + cellSize;
		const float rowMaxZ = rowMinZ + cellSize;
		uint32_t l = 0;
		while (l < job.lightCount) {
			const gridLight_s* rowLights[MAX_ROW_LIGHTS];
			uint32_t rowCount = 0;
			for (; l < job.lightCount && rowCount < MAX_ROW_LIGHTS; ++l) {
				const gridLight_s& reach = job.lights[l];
				const zoxBound& bound = reach.light->bound;
				if (y < reach.lo[1] || y > reach.hi[1] || z < reach.lo[2] || z > reach.hi[2] ||
					reach.hi[0] < job.xFirst || reach.lo[0] >= job.xEnd || !(rowMinY <= bound.m_vMax.y) ||
					!(rowMaxY >= bound.m_vMin.y) || !(rowMinZ <= bound.m_vMax.z) || !(rowMaxZ >= bound.m_vMin.z)) {
					continue;
				}
				rowLights[rowCount++] = &reach;
			}
			for (int32_t x = job.xFirst; x < job.xEnd && rowCount > 0; ++x) {
				const float cellMinX = grid.origin.x + x * cellSize;
				const float cellMaxX = cellMinX + cellSize;
				const uint32_t cell = (static_cast<uint32_t>(z) * grid.numY + y) * grid.numX + x;
				// The lights whose reach and bound take in this cell.
				const drawLight_s* cellLights[MAX_CELL_LIGHTS];
				uint32_t r = 0;
				while (r < rowCount) {
					uint32_t found = 0;
					for (; r < rowCount && found < MAX_CELL_LIGHTS; ++r) {
						const gridLight_s& reach = *rowLights[r];
						if (x < reach.lo[0] || x > reach.hi[0] || !(cellMinX <= reach.light->bound.m_vMax.x) ||
							!(cellMaxX >= reach.light->bound.m_vMin.x)) {
							continue;
						}
						cellLights[found++] = reach.light;
					}
					if (found == 0) {
						continue;
					}
					LightCellVertices(group, resource, accum, grid, cell, cellLights, found);
				}
			}
		}
	}
}

// Each light's reach into one grid, pushed onto GridLights().
void AddGridReaches(const levelGroup_s& group, const groupCell_s& grid) {
	const int32_t counts[3] = {grid.numX, grid.numY, grid.numZ};
	zoxStack<const drawLight_s*>& lights = GroupLights();
	for (uint32_t l = 0; l < lights.Length(); ++l) {
		const drawLight_s* light = lights[l];
		gridLight_s& reach = *GridLights().Get();
		reach.light = light;
		bool reaches = true;
		for (int axis = 0; axis < 3; ++axis) {
			const float from =
				std::floor((light->position[axis] - grid.origin[axis] - light->size[axis]) / group.cellSize);
			const float to = std::floor((light->position[axis] - grid.origin[axis] + light->size[axis]) / group.cellSize);
			// A reach that is not a number (a light or grid at infinity, a
			// cell size of 0) covers no cell: clamped it would stay NaN, and
			// as an integer it would spoil the grid's other lights' blocks.
			if (std::isnan(from) || std::isnan(to)) {
				reaches = false;
				break;
			}
			// An empty grid gets no jobs; its reaches only keep the places.
			const float top = static_cast<float>(std::max(counts[axis] - 1, 0));
			reach.lo[axis] = static_cast<int32_t>(std::clamp(from, 0.0f, top));
			reach.hi[axis] = static_cast<int32_t>(std::clamp(to, 0.0f, top));
		}
		if (!reaches) {
			// Above every cell and below none: no block takes it in.
			for (int axis = 0; axis < 3; ++axis) {
				reach.lo[axis] = counts[axis];
				reach.hi[axis] = -1;
			}
		}
	}
}

// The jobs of one grid: the cells some light's reach covers, cut into blocks.
void AddGridJobs(zoxParallelJobList* jobs, uint32_t groupIndex, const groupCell_s& grid, uint32_t gridIndex,
	const gridLight_s* reaches, uint32_t count) {
	const int32_t counts[3] = {grid.numX, grid.numY, grid.numZ};
	int32_t lo[3] = {counts[0], counts[1], counts[2]};
	int32_t hi[3] = {-1, -1, -1};
	for (uint32_t l = 0; l < count; ++l) {
		for (int axis = 0; axis < 3; ++axis) {
			lo[axis] = std::min(lo[axis], reaches[l].lo[axis]);
			hi[axis] = std::max(hi[axis], reaches[l].hi[axis]);
		}
	}
	// Rows are (z, y) pairs; the covered ones run from the first light row to
	// the last, and within a row the covered columns from lo[0] to hi[0].
	const int32_t rowFirst = lo[2] * counts[1] + lo[1];
	const int32_t rows = hi[2] * counts[1] + hi[1] + 1 - rowFirst;
	const int32_t columns = hi[0] - lo[0] + 1;
	if (rows <= 0 || columns <= 0) {
		return;
	}
	const int32_t rowBlocks = std::min(rows, BLOCKS_PER_GRID);
	const int32_t columnBlocks = std::min(columns, (BLOCKS_PER_GRID + rowBlocks - 1) / rowBlocks);
	for (int32_t r = 0; r < rowBlocks; ++r) {
		for (int32_t c = 0; c < columnBlocks; ++c) {
			groupJob_s job{};
			job.group = groupIndex;
			job.grid = gridIndex;
			job.lights = reaches;
			job.lightCount = count;
			job.rowFirst = rowFirst + rows * r / rowBlocks;
			job.rowEnd = rowFirst + rows * (r + 1) / rowBlocks;
			job.xFirst = lo[0] + columns * c / columnBlocks;
			job.xEnd = lo[0] + columns * (c + 1) / columnBlocks;
			AddLightingJob(jobs, &LightGroupJob, job);
		}
	}
}

// Models ---------------------------------------------------------------------------------

struct modelJob_s {
	zoxStaticArray<mxLightSum_s>* accum;
	const zoxArray<mxVtx_s>* vertices;
	zoxMatrix rotation;
	zoxMatrix world;
	const drawLight_s* light;
};

void LightModelJob(void* data) {
	const modelJob_s& job = *static_cast<const modelJob_s*>(data);
	const zoxArray<mxVtx_s>& vertices = *job.vertices;
	zoxStaticArray<mxLightSum_s>& accum = *job.accum;
	const uint32_t count = std::min<uint32_t>(vertices.Length(), accum.Length());
	for (uint32_t i = 0; i < count; ++i) {
		const mxVtx_s& from = vertices[i];
		const zoxVec3 p = job.world.TransformPoint(zoxVec3(from.x, from.y, from.z));
		const zoxVec3 n = job.rotation.TransformVector(zoxVec3(from.nx, from.ny, from.nz));
		mxVtx_s placed = from;
		placed.x = p.x;
		placed.y = p.y;
		placed.z = p.z;
		placed.nx = n.x;
		placed.ny = n.y;
		placed.nz = n.z;
		zoxColor colour(0, 0, 0, 255);
		if (!SampleVertex(job.light, &placed, colour)) {
			continue;
		}
		float hue, saturation, value;
		from.color.RGBToHSV(hue, saturation, value);
		if (saturation > 0.7f) {
			// A strongly coloured surface keeps its own colour under the light.
			colour.r = static_cast<uint8_t>(colour.r / 255.0f * (from.color.r / 255.0f) * 255.0f);
			colour.g = static_cast<uint8_t>(colour.g / 255.0f * (from.color.g / 255.0f) * 255.0f);
			colour.b = static_cast<uint8_t>(colour.b / 255.0f * (from.color.b / 255.0f) * 255.0f);
		}
		AtomicAdd(accum[i].r, colour.r);
		AtomicAdd(accum[i].g, colour.g);
		AtomicAdd(accum[i].b, colour.b);
	}
}

// Main thread (at once or recorded): the group's baked colours into its buffer.
void RestoreModelColours(const zoxMorvaneMXRenderResourcePtr& model) {
	zoxMorvaneMXRenderResourcePtr held = model;
	zoxRender::cCommands->AddCommand([held] {
		for (uint32_t g = 0; g < held->m_groups.Length(); ++g) {
			mxGroup_s& group = held->m_groups[g];
			const uint32_t count = group.vertices.Length();
			if (!group.vertexBuffer.IsValid() || count == 0) {
				continue;
			}
			auto* mapped = static_cast<mxVtx_s*>(
				group.vertexBuffer->Map(RBAT_WRITE_ONLY, false, count * sizeof(mxVtx_s), 0));
			if (!mapped) {
				continue;
			}
			for (uint32_t i = 0; i < count; ++i) {
				mapped[i].color = group.vertices[i].color;
			}
			group.vertexBuffer->UnMap();
		}
	});
}

// Main thread (at once or recorded): the sums of the recording frame's
// accumulators, capped at 255, become the vertices' colours.
void FinaliseModelColours(const zoxMorvaneMXRenderResourcePtr& model, int32_t index) {
	zoxMorvaneMXRenderResourcePtr held = model;
	zoxRender::cCommands->AddCommand([held, index] {
		for (uint32_t g = 0; g < held->m_groups.Length(); ++g) {
			mxGroup_s& group = held->m_groups[g];
			const zoxStaticArray<mxLightSum_s>& accum = group.lighting[index];
			const uint32_t count = std::min<uint32_t>(group.vertices.Length(), accum.Length());
			if (!group.vertexBuffer.IsValid() || count == 0) {
				continue;
			}
			auto* mapped = static_cast<mxVtx_s*>(
				group.vertexBuffer->Map(RBAT_WRITE_ONLY, false, group.vertices.Length() * sizeof(mxVtx_s), 0));
			if (!mapped) {
				continue;
			}
			for (uint32_t i = 0; i < count; ++i) {
				mapped[i].color = zoxColor(static_cast<uint8_t>(std::min(accum[i].r, 255)),
					static_cast<uint8_t>(std::min(accum[i].g, 255)), static_cast<uint8_t>(std::min(accum[i].b, 255)),
					255);
			}
			group.vertexBuffer->UnMap();
		}
	});
}

// A channel of the draw record's ambient colour, as a byte would carry it.
float QuantisedChannel(float value) {
	return static_cast<float>(static_cast<uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f)) / 255.0f;
}

}

bool SampleVertex(const drawLight_s* light, const mxVtx_s* vertex, zoxColor& colour) {
	const zoxVec3 p(vertex->x, vertex->y, vertex->z);
	float intensity = 0.0f;
	if (light->type == drawLight_s::TYPE_POINT) {
		const zoxVec3 local = light->lightMatrix.TransformPoint(p);
		// Written to fail for NaN too: a light at infinity or of no numeric
		// reach lights nothing rather than adding a colour that is not a number.
		if (!(std::fabs(local.x) < 1.0f && std::fabs(local.y) < 1.0f && std::fabs(local.z) < 1.0f)) {
			return false;
		}
		const float d2 = local.Dot(local);
		if (d2 > 1.0f) {
			return false;
		}
		const float f = std::clamp(std::sqrt(std::sqrt(d2)), 0.0f, 1.0f);
		const float fade = 1.0f - f >= light->falloff ? 1.0f : (1.0f - f) / light->falloff;
		zoxVec3 toVertex = p - light->position;
		toVertex = toVertex * zoxMath::InvSqrt(toVertex.Dot(toVertex));
		const float facingDot = toVertex.Dot(zoxVec3(vertex->nx, vertex->ny, vertex->nz));
		const float facing = facingDot <= 0.0f ? 1.0f : 1.0f - facingDot;
		intensity = std::max(((1.0f - light->base) * facing + light->base) * fade, 0.0f);
	} else {
		const zoxVec3 toVertex = p - light->position;
		const float distSq = toVertex.Dot(toVertex);
		const float reachSq = light->size.Dot(light->size);
		if (distSq >= 0.6f * reachSq) {
			return false;
		}
		const float inverse = zoxMath::InvSqrt(distSq);
		const float dist = distSq * inverse;
		const zoxVec3 direction = distSq == 0.0f ? toVertex : toVertex * inverse;
		const float range = 0.6f * zoxMath::Sqrt(reachSq);
		// The axis as the engine's matrices turn the orientation's forward.
		const zoxVec3 axis = zoxMatrix(light->orientation).TransformVector(zoxVec3(0.0f, 1.0f, 0.0f));
		const float cosine = direction.Dot(axis);
		const float half = range * 0.5f;
		constexpr float NEAR_FULL = 384.0f;
		if (dist > half) {
			const float t = light->cone;
			if (cosine <= t) {
				return false;
			}
			intensity = ((cosine - t) / (1.0f - t)) * ((range - dist) / (range * light->falloff));
		} else if (dist > NEAR_FULL) {
			// The cone widens towards the light: full width at 384 units.
			const float t = (1.0f - (half - dist) / (half - NEAR_FULL)) * light->cone;
			if (cosine <= t) {
				return false;
			}
			intensity = ((cosine - t) / (1.0f - t)) * ((range - dist) / (range - NEAR_FULL));
		} else {
			intensity = cosine > 0.0f ? 1.0f : cosine + 1.0f;
		}
		intensity = std::isnan(intensity) ? 0.0f : std::clamp(intensity, 0.0f, 1.0f);
	}
	const auto add = [intensity](uint8_t lightChannel, uint8_t& channel) {
		const int32_t k = static_cast<int32_t>(lightChannel / 255.0f * intensity * 255.0f);
		channel = SaturatedAdd(k, channel);
	};
	add(light->color.r, colour.r);
	add(light->color.g, colour.g);
	add(light->color.b, colour.b);
	return true;
}

void ClearGroupLight(uint32_t groupIndex) {
	zoxMorvaneLevel* level = CurrentLevel();
	if (!level || groupIndex >= level->GroupCount()) {
		return;
	}
	levelGroup_s& group = level->Group(groupIndex);
	if (!group.lit) {
		return;
	}
	zoxMorvaneLevelRenderResourcePtr resource = group.renderResource;
	if (resource.IsValid()) {
		zoxStaticArray<zoxMorvaneLevelRenderResource::lightSum_s>& accum = resource->lightAccum[CurrentIndex()];
		if (accum.Length() != 0) {
			std::memset(accum.Data(), 0, accum.Length() * sizeof(accum[0]));
		}
		const uint32_t count = std::min<uint32_t>(resource->vertices.Length(), resource->colors.Length());
		for (uint32_t i = 0; i < count; ++i) {
			resource->colors[i] = resource->vertices[i].color;
		}
		resource->updateFlags |= zoxMorvaneLevelRenderResource::UPDATE_COLORS;
	}
	group.lit = false;
}

void zoxMorvaneScene::GatherVisibleLights(subView_s* view) {
	const zoxMorvaneLevel* level = CurrentLevel();
	if (!level || !view) {
		return;
	}
	const uint32_t groups = level->GroupCount();
	const uint32_t start = zoxMorvaneSceneAccess::StartGroup(*view);
	zoxMorvaneLightObjPool::Instance().ForEach([&](drawLight_s& light) {
		if (light.visible || light.group >= groups || start >= groups) {
			return;
		}
		if (level->GroupsAreVisible(start, light.group) && zoxMorvaneSceneAccess::SeesGroup(*view, light.group) &&
			zoxMorvaneSceneAccess::RenderView(*view).TestBoundingBox(light.bound)) {
			light.visible = 1;
		}
	});
}

void zoxMorvaneScene::ConstructVisibleLightMatrices() {
	zoxMorvaneLightObjPool::Instance().ForEach([](drawLight_s& light) {
		if (!light.visible) {
			return;
		}
		const zoxMatrix rotation(light.orientation);
		zoxMatrix placed;
		for (int i = 0; i < 3; ++i) {
			for (int j = 0; j < 3; ++j) {
				placed.m[i * 4 + j] = rotation.m[j * 4 + i] * light.size[j];
			}
		}
		placed.SetTranslation(light.position);
		light.lightMatrix = InverseAffine(placed);
	});
}

void zoxMorvaneScene::LightGroup(uint32_t groupIndex) {
	zoxMorvaneLevel* level = CurrentLevel();
	if (!level || groupIndex >= level->GroupCount()) {
		return;
	}
	levelGroup_s& group = level->Group(groupIndex);
	if (!g_cvarVertexLighting.GetBool()) {
		if (group.lit) {
			ClearGroupLight(groupIndex);
		}
		return;
	}
	bGroupHasBeenLit.store(false, std::memory_order_relaxed);
	zoxMorvaneLevelRenderResourcePtr resource = group.renderResource;
	if (!resource.IsValid()) {
		return;
	}
	const int32_t index = CurrentIndex();
	zoxStaticArray<zoxMorvaneLevelRenderResource::lightSum_s>& accum = resource->lightAccum[index];
	if (accum.Length() != 0) {
		std::memset(accum.Data(), 0, accum.Length() * sizeof(accum[0]));
	}
	zoxParallelJobList* jobs = LightingJobs();
	const uint32_t groups = level->GroupCount();
	zoxStack<const drawLight_s*>& lights = GroupLights();
	lights.Reset();
	zoxMorvaneLightObjPool::Instance().ForEach([&](drawLight_s& light) {
		if (light.visible && light.group < groups && level->GroupsAreVisible(light.group, groupIndex)) {
			lights.Set(&light);
		}
	});
	const uint32_t lightCount = lights.Length();
	if (group.cellSize > 0.0f && lightCount != 0) {
		// Every reach is in place before the first job (which may run at once)
		// points into them: growing the stack moves them.
		zoxStack<gridLight_s>& reaches = GridLights();
		reaches.Reset();
		for (uint32_t grid = 0; grid < group.cells.Length(); ++grid) {
			AddGridReaches(group, group.cells[grid]);
		}
		for (uint32_t grid = 0; grid < group.cells.Length(); ++grid) {
			const groupCell_s& cells = group.cells[grid];
			if (cells.numX != 0 && cells.numY != 0 && cells.numZ != 0) {
				AddGridJobs(jobs, groupIndex, cells, grid, &reaches[grid * lightCount], lightCount);
			}
		}
	}
	SubmitAndWait(jobs);

	if (bGroupHasBeenLit.load(std::memory_order_relaxed)) {
		const uint32_t count =
			std::min({resource->vertices.Length(), resource->colors.Length(), static_cast<uint32_t>(accum.Length())});
		for (uint32_t i = 0; i < count; ++i) {
			const zoxColor& baked = resource->vertices[i].color;
			resource->colors[i] = zoxColor(SaturatedAdd(baked.r, std::min(accum[i].r, 255)),
				SaturatedAdd(baked.g, std::min(accum[i].g, 255)), SaturatedAdd(baked.b, std::min(accum[i].b, 255)), 255);
		}
		resource->updateFlags |= zoxMorvaneLevelRenderResource::UPDATE_COLORS;
	} else if (group.lit) {
		ClearGroupLight(groupIndex);
	}
}

void zoxMorvaneScene::ComputeModelLighting() {
	if (!g_cvarVertexLighting.GetBool()) {
		return;
	}
	zoxParallelJobList* jobs = LightingJobs();
	const int32_t index = CurrentIndex();
	zoxMorvaneLightObjPool& pool = zoxMorvaneLightObjPool::Instance();
	zoxMorvaneSceneAccess::ForEachSubView([&](subView_s& view) {
		view.models.ForEach([&](viewMXModel_s& record) {
			zoxMorvaneMXRenderResource* model = record.model.Get();
			if (!model || !(model->m_renderFlags & zoxMorvaneMXRenderResource::RENDER_VERTEX_LIGHTING) ||
				(model->m_renderFlags & MX_LIT_THIS_FRAME)) {
				return;
			}
			zoxMatrix rotation = record.world;
			rotation.SetTranslation(zoxVec3(0.0f, 0.0f, 0.0f));
			const zoxBound worldBound = (model->m_bounds * rotation) + record.world.GetTranslation();
			bool touched = false;
			pool.ForEach([&](drawLight_s& light) {
				touched = touched || (light.visible && Overlaps(light.bound, worldBound));
			});
			if (!touched) {
				RestoreModelColours(record.model);
				return;
			}
			model->m_renderFlags |= MX_LIT_THIS_FRAME;
			float* ambient = zoxMorvaneSceneAccess::Ambient(record);
			const float cell[3] = {QuantisedChannel(ambient[0]), QuantisedChannel(ambient[1]),
				QuantisedChannel(ambient[2])};
			for (int channel = 0; channel < 4; ++channel) {
				ambient[channel] = 1.0f;
			}
			for (uint32_t g = 0; g < model->m_groups.Length(); ++g) {
				mxGroup_s& group = model->m_groups[g];
				zoxStaticArray<mxLightSum_s>& accum = group.lighting[index];
				const uint32_t count = std::min<uint32_t>(group.vertices.Length(), accum.Length());
				// The cell's light moves from the ambient into the sums.
				for (uint32_t i = 0; i < count; ++i) {
					const zoxColor& baked = group.vertices[i].color;
					accum[i].r = static_cast<int32_t>(baked.r / 255.0f * cell[0] * 255.0f) & 0xff;
					accum[i].g = static_cast<int32_t>(baked.g / 255.0f * cell[1] * 255.0f) & 0xff;
					accum[i].b = static_cast<int32_t>(baked.b / 255.0f * cell[2] * 255.0f) & 0xff;
				}
				pool.ForEach([&](drawLight_s& light) {
					if (light.visible) {
						AddLightingJob(jobs, &LightModelJob, modelJob_s{&accum, &group.vertices, rotation, record.world, &light});
					}
				});
			}
		});
	});
	SubmitAndWait(jobs);
	zoxMorvaneSceneAccess::ForEachSubView([&](subView_s& view) {
		view.models.ForEach([&](viewMXModel_s& record) {
			const zoxMorvaneMXRenderResource* model = record.model.Get();
			const uint32_t both = zoxMorvaneMXRenderResource::RENDER_VERTEX_LIGHTING | MX_LIT_THIS_FRAME;
			if (model && (model->m_renderFlags & both) == both) {
				FinaliseModelColours(record.model, index);
			}
		});
	});
}

zoxColor zoxMorvaneScene::FindNearestCellColor(const zoxVec3& position, uint32_t group) {
	// A level or group without lighting cells stands in full light.
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || group >= level->GroupCount()) {
		return zoxColor(255, 255, 255, 255);
	}
	const levelGroup_s& cells = level->Group(group);
	if (cells.cells.Length() == 0 || cells.cellColors.Length() == 0 || cells.cellSize <= 0.0f) {
		return zoxColor(255, 255, 255, 255);
	}
	// The point's cell on the first grid, clamped to it: a point outside the
	// grid takes the nearest cell's light.
	const groupCell_s& grid = cells.cells[0];
	const uint32_t counts[3] = {grid.numX, grid.numY, grid.numZ};
	uint32_t at[3];
	for (int axis = 0; axis < 3; ++axis) {
		const float offset = std::floor((position[axis] - grid.origin[axis]) / cells.cellSize);
		// Written so that NaN (a position no number) takes the first cell too.
		at[axis] = !(offset > 0.0f) || counts[axis] == 0 ? 0u
				 : offset >= static_cast<float>(counts[axis] - 1) ? counts[axis] - 1
															   : static_cast<uint32_t>(offset);
	}
	const uint64_t entry = (static_cast<uint64_t>(at[2]) * grid.numY + at[1]) * grid.numX + at[0];
	return entry < cells.cellColors.Length() ? cells.cellColors[entry] : zoxColor(255, 255, 255, 255);
}
