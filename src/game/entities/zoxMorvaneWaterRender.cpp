// The water surface's mesh, its two buffers and its draw command.
#include "game/entities/zoxMorvaneWaterRender.h"

#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "framework/zoxAssert.h"
#include "game/entities/zoxMorvaneWater.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxTextureManager.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <vector>

// Each offset must match waterVtx_s. The attributes are not in memory order: the slope at 20 is
// attribute 4, while the normal at 28 is attribute 3.
const rhiVertexLayoutInfo_t g_waterVertexLayout[5] = {
	{RVA_ATTRIB0, RVET_FLOAT3, 0, 0},
	{RVA_ATTRIB1, RVET_FLOAT2, 12, 0},
	{RVA_ATTRIB2, RVET_UBYTE4N, 40, 0},
	{RVA_ATTRIB3, RVET_FLOAT3, 28, 0},
	{RVA_ATTRIB4, RVET_FLOAT2, 20, 0},
};

zoxCvar r_water_showwireframe("r_water_showwireframe", CVF_BOOL, "0", "Display a wireframe on water meshes");

namespace {

constexpr const char* WATER_PROGRAM = "progs/waterMesh";
constexpr unsigned int MODELVIEW_OFFSET = 64;
constexpr uint8_t SURFACE_ALPHA = 96;

// Three quarters of the way from grey to the channel.
uint8_t Toned(uint8_t channel) {
	// Channel 0 becomes 32, 128 stays 128 and 255 becomes 223, so the result fits a byte without
	// clamping.
	return static_cast<uint8_t>(static_cast<int32_t>(128.0f + (static_cast<float>(channel) - 128.0f) * 0.75f));
}

// The heights drawing shows: the blended value of a moving node, the
// displacement of a fixed one (which never moves).
void CopyHeights(const zoxMorvaneWater& water, float* heights) {
	// The caller provides room for one float per node.
	const uint64_t count = water.m_nodes.Length();
	for (uint64_t n = 0; n < count; ++n) {
		const waterNode_s& node = water.m_nodes[n];
		heights[n] = node.fixed ? node.displacement.z : node.interpolant.GetValue().z;
	}
}

// False when there is no application object. When true, the water is drawn at once instead of
// being recorded.
bool ShuttingDown() {
	return zoxPlatform::cApp && zoxPlatform::cApp->m_bShuttingDown.load();
}

// What one draw of one water needs, copied when it is recorded.
struct waterDraw_s {
	zoxMatrix modelView;
	int32_t tick = 0;
	// Counted references, which keep the buffers alive until the command has run even if the water
	// has let go of them.
	zoxWaterVertexBufferPtr vertexBuffer;
	zoxWaterIndexBufferPtr indexBuffer;
	zoxTexturePtr texture;
	// Set while the surface moves; the draw then rewrites the vertex buffer from source.heights
	// before using it.
	bool rebuild = false;
	bool wireframe = false;
	bool empty = false;
	// Its heights are borrowed, not owned: the memory behind them has to last until the draw has
	// run.
	waterMeshSource_s source;

	void operator()() const {
		zoxRHIState* state = zoxRHI::cState;
		zoxWaterVertexBuffer* vertices = vertexBuffer.Get();
		if (empty || !state || !vertices || !vertices->m_pBuffer.IsValid()) {
			return;
		}
		// The grid must have exactly as many nodes as the buffer was allocated for, or
		// ConstructMesh would write past the mapped memory.
		const uint64_t count = static_cast<uint64_t>(source.xVerts) * source.yVerts;
		if (rebuild && source.heights && count == vertices->m_dwVertices) {
			// If mapping fails, the draw goes on with the vertices already in the buffer.
			if (void* mapped = vertices->m_pBuffer->Map(RBAT_WRITE_ONLY, true, 0, 0)) {
				zoxWaterVertexBuffer::ConstructMesh(source, static_cast<waterVtx_s*>(mapped));
				vertices->m_pBuffer->UnMap();
			}
		}
		zoxRHIShader* program = zoxRHI::cShaders ? zoxRHI::cShaders->LoadShaderProgram(WATER_PROGRAM) : nullptr;
		if (!program || program->LinkFailed()) {
			return;
		}
		const zoxWaterIndexBuffer* indices = indexBuffer.Get();
		// A named object, so it lives to the end of the function and spans both the textured and
		// the wireframe draw.
		zoxAutoRenderViewUniformBufferField<zoxMatrix, MODELVIEW_OFFSET> placed(modelView);
		program->Bind();
		state->SetActiveTexture(0);
		if (texture.IsValid()) {
			texture->Bind();
		}
		// Sampler 0 matches the texture unit made active above.
		program->SetUniform("uDiffuse", 0);
		program->SetUniform("uTime", tick);
		// A grid one node wide has no cells, so no index buffer.
		if (!indices || !indices->m_pBuffer.IsValid()) {
			return;
		}
		state->DrawIndexedGeometry(RGT_TRIANGLES, vertices->m_pBuffer.Get(), indices->m_pBuffer.Get(),
			g_waterVertexLayout, 5, 0, 0);
		if (wireframe) {
			state->SetPolyMode(RPM_LINE);
			zoxRHI::cShaders->SetDefaultShaders();
			if (zoxTextureRenderResource* white = zoxRender::g_cWhiteTexture.Get()) {
				white->Bind();
			}
			state->DrawIndexedGeometry(RGT_TRIANGLES, vertices->m_pBuffer.Get(), indices->m_pBuffer.Get(),
				g_waterVertexLayout, 5, 0, 0);
			// The polygon mode outlasts this draw, so without this whatever is drawn next would
			// come out as lines too.
			state->SetPolyMode(RPM_FILL);
		}
	}
};

}

// The heights stay null, which ConstructMesh takes as a flat surface at the water's level.
waterMeshSource_s waterMeshSource_s::Of(const zoxMorvaneWater& water) {
	waterMeshSource_s source;
	source.xVerts = water.m_nXVerts;
	source.yVerts = water.m_nYVerts;
	source.level = water.m_fLevel;
	source.color = water.m_color;
	source.uvMin[0] = water.m_uvMin[0];
	source.uvMin[1] = water.m_uvMin[1];
	source.uvScale[0] = water.m_uvScale[0];
	source.uvScale[1] = water.m_uvScale[1];
	return source;
}

// Buffers ----------------------------------------------------------------------------

zoxWaterVertexBuffer::zoxWaterVertexBuffer(zoxMorvaneWater* owner) : m_pOwner(owner) {}

zoxWaterVertexBuffer::~zoxWaterVertexBuffer() {
	m_pOwner = nullptr;
	OnRelease();
}

// Fills xVerts * yVerts vertices, the same node order as the heights and the indices. A change to
// i * nY + j here has to be made in BuildIndices as well.
void zoxWaterVertexBuffer::ConstructMesh(const waterMeshSource_s& source, waterVtx_s* vertices) {
	const uint32_t nX = source.xVerts;
	const uint32_t nY = source.yVerts;
	const auto h = [&](uint32_t i, uint32_t j) {
		return source.heights ? source.heights[static_cast<uint64_t>(i) * nY + j] : 0.0f;
	};
	const zoxColor colour(Toned(source.color.r), Toned(source.color.g), Toned(source.color.b), SURFACE_ALPHA);
	for (uint32_t i = 0; i < nX; ++i) {
		for (uint32_t j = 0; j < nY; ++j) {
			waterVtx_s& vertex = vertices[static_cast<uint64_t>(i) * nY + j];
			// The rest position of zoxMorvaneWater::GetVertexFromXY, raised.
			vertex.x = zoxMorvaneWater::NODE_SPACING * static_cast<float>(i) - 16.0f * static_cast<float>(nX - 1);
			// Subtracting half the span centres the grid on the origin: with a spacing of 32, four
			// nodes lie at -48, -16, 16 and 48.
			vertex.y = zoxMorvaneWater::NODE_SPACING * static_cast<float>(j) - 16.0f * static_cast<float>(nY - 1);
			vertex.z = h(i, j) + source.level;
			vertex.nx = 0.0f;
			vertex.ny = 0.0f;
			vertex.nz = 1.0f;
			float sx = 0.0f;
			float sy = 0.0f;
			// Border nodes lack a neighbour on some side and keep a slope of 0. Inside, neighbours
			// at heights 6 and 2 give (6 - 2) * 0.25 = 1. Adding to i and j, rather than
			// subtracting from the unsigned counts, avoids a wrap at zero.
			if (i > 0 && i + 1 < nX && j > 0 && j + 1 < nY) {
				sx = (h(i + 1, j) - h(i - 1, j)) * 0.25f;
				sy = (h(i, j + 1) - h(i, j - 1)) * 0.25f;
			}
			vertex.sx = sx;
			vertex.sy = sy;
			// Divided by the node counts: the last row and column stop a cell short.
			vertex.u = ((sx * 0.25f + static_cast<float>(i)) / static_cast<float>(nX)) * source.uvScale[0] +
				source.uvMin[0];
			// v runs against j: on still water with four nodes, j = 0 gives 1 and j = 3 gives 0.25
			// before scaling. A slope of 1 shifts the lookup by a quarter of a node, which makes
			// the texture ripple with the surface.
			vertex.v = (1.0f - (sy * 0.25f + static_cast<float>(j)) / static_cast<float>(nY)) * source.uvScale[1] +
				source.uvMin[1];
			vertex.color = colour;
		}
	}
}

// Reads the owner's live nodes, so the owner must be valid; OnRHIInit checks that before calling.
// Recorded draws use the static overload with copied heights instead.
void zoxWaterVertexBuffer::ConstructMesh(waterVtx_s* vertices) {
	const zoxMorvaneWater& water = *m_pOwner.Get();
	std::vector<float> heights(water.m_nodes.Length());
	CopyHeights(water, heights.data());
	waterMeshSource_s source = waterMeshSource_s::Of(water);
	source.heights = heights.data();
	ConstructMesh(source, vertices);
}

void zoxWaterVertexBuffer::OnRHIInit() {
	if (!m_pOwner.IsValid()) {
		zoxAssertion::Assert("m_pOwner.RefType()", __FILE__, __LINE__);
		return;
	}
	const zoxMorvaneWater& water = *m_pOwner.Get();
	const uint32_t count = water.m_nXVerts * water.m_nYVerts;
	// The node array must match the grid, because ConstructMesh writes by the grid while the
	// heights are sized by the nodes.
	if (count == 0 || count != water.m_nodes.Length() || !zoxRHI::cState) {
		return;
	}
	waterVtx_s blank{};
	blank.color.a = 255;
	std::vector<waterVtx_s> vertices(count, blank);
	ConstructMesh(vertices.data());
	// Dynamic, since draws map the buffer and rewrite it while the surface moves.
	zoxRHIBuffer* buffer = zoxRHI::cState->AllocateVertexBuffer(vertices.data(), count, sizeof(waterVtx_s),
		RBOU_DYNAMIC);
	if (buffer != m_pBuffer.Get()) {
		m_pBuffer = buffer;
	}
	// Draws compare their grid with this count before they map the buffer; a failed allocation
	// leaves it at 0.
	m_dwVertices = buffer ? count : 0;
}

zoxWaterIndexBuffer::zoxWaterIndexBuffer(zoxMorvaneWater* owner) : m_pOwner(owner) {}

zoxWaterIndexBuffer::~zoxWaterIndexBuffer() {
	m_pOwner = nullptr;
	OnRelease();
}

void zoxWaterIndexBuffer::BuildIndices(uint32_t xVerts, uint32_t yVerts, zoxArray<uint16_t>& indices) {
	indices.Empty();
	for (uint32_t i = 0; i + 1 < xVerts; ++i) {
		for (uint32_t j = 0; j + 1 < yVerts; ++j) {
			// With yVerts = 3, the first cell has a = 0, b = 1, c = 3 and d = 4 and gives 4, 3, 0
			// and 1, 4, 0. Both triangles wind the same way.
			const uint32_t a = i * yVerts + j;
			const uint32_t b = a + 1;
			const uint32_t c = a + yVerts;
			const uint32_t d = c + 1;
			for (const uint32_t index : {d, c, a, b, d, a}) {
				// The narrowing relies on the file reader's limit of MAX_NODES nodes per water.
				indices.Add(static_cast<uint16_t>(index));
			}
		}
	}
}

void zoxWaterIndexBuffer::OnRHIInit() {
	if (!m_pOwner.IsValid()) {
		zoxAssertion::Assert("m_pOwner.RefType()", __FILE__, __LINE__);
		return;
	}
	zoxArray<uint16_t> indices;
	BuildIndices(m_pOwner->m_nXVerts, m_pOwner->m_nYVerts, indices);
	m_dwIndices = indices.Length();
	// Without cells there is nothing to allocate, and the draw takes the null buffer as its sign
	// to stop.
	if (indices.Length() == 0 || !zoxRHI::cState) {
		m_pBuffer = nullptr;
		return;
	}
	// Two bytes per index. Static, because the indices depend only on the grid's size and not on
	// the heights.
	zoxRHIBuffer* buffer = zoxRHI::cState->AllocateIndexBuffer(indices.Data(), indices.Length(), 2, RBOU_STATIC);
	if (buffer != m_pBuffer.Get()) {
		m_pBuffer = buffer;
	}
}

// The water's side ------------------------------------------------------------------

void zoxMorvaneWater::CreateRHIResources() {
	// Passing this gives each buffer a counted reference back to the water, so the water cannot be
	// freed by its count until those are dropped.
	zoxWaterVertexBufferPtr vertices(new zoxWaterVertexBuffer(this));
	m_pVertexBuffer = vertices;
	vertices->GameThreadInit();
	zoxWaterIndexBufferPtr indices(new zoxWaterIndexBuffer(this));
	m_pIndexBuffer = indices;
	indices->GameThreadInit();
}

// Returns the command to run later, or null when the water was drawn here or, in that immediate
// mode, is not to be drawn.
zoxRenderCommandBase* zoxMorvaneWater::GenerateDeferredRenderCommand(const zoxRenderView& view) {
	if (!m_pTexture.IsValid() && !m_textureName.IsEmpty()) {
		// Tried again at every draw while the manager gives nothing.
		m_pTexture = zoxRender::cTextureManager->LoadTextureFromFile(m_textureName, RTCM_CLAMP_TO_EDGE,
			RTFM_FONT_LINEAR);
		zoxRender::cCommands->FlushCommands();
	}
	// Without a frame arena (no renderer running) the draw is done here too.
	const bool now = ShuttingDown() || !zoxRender::cCommands->IsInitialised();
	waterDraw_s draw;
	// zoxActor::Tick clears FLAG_RESTORED, which ends this state for a restored water.
	if ((m_dwFlags & FLAG_RESTORED) || RemoveRequested()) {
		if (now) {
			return nullptr;
		}
		// Still recorded, doing nothing: a restored water is drawn once it has ticked.
		draw.empty = true;
		return zoxRender::cCommands->CreateCommand(std::move(draw));
	}
	zoxMatrix translation;
	translation.SetTranslation(m_vOrigin);
	// The vertices are relative to the origin, so moving the water changes only this matrix and
	// needs no rebuild.
	draw.modelView = translation * view.m_current.modelView;
	draw.tick = zox::cEngine ? zox::cEngine->m_iGameTick : 0;
	draw.vertexBuffer = m_pVertexBuffer;
	draw.indexBuffer = m_pIndexBuffer;
	draw.texture = m_pTexture;
	// A settled surface skips both the copy of its heights and the upload.
	draw.rebuild = !m_bSettled;
	draw.wireframe = r_water_showwireframe.GetBool();
	draw.source = waterMeshSource_s::Of(*this);
	const uint64_t count = m_nodes.Length();
	if (now) {
		// Declared outside the inner block because the draw below still reads the heights through
		// a plain pointer.
		std::vector<float> heights(draw.rebuild ? count : 0);
		if (draw.rebuild) {
			CopyHeights(*this, heights.data());
			draw.source.heights = heights.data();
		}
		draw();
		return nullptr;
	}
	// With no nodes the heights stay null, and the draw then skips its rebuild.
	if (draw.rebuild && count != 0) {
		auto* heights = static_cast<float*>(zoxRender::cCommands->AllocateFromFrameData(count * sizeof(float)));
		CopyHeights(*this, heights);
		draw.source.heights = heights;
	}
	return zoxRender::cCommands->CreateCommand(std::move(draw));
}
