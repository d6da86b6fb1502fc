#pragma once
// A render state that records what the render utilities ask of the device:
// every state call as a line of text, and every indexed draw with the
// vertices it reached (decoded from plain-memory buffers) and the
// "RenderView" matrices in force at that moment. Render targets and
// textures come from the render-target cache fakes. ScopedRecordingRHI
// installs it with a context (whose ReversedDC is settable), a window of a
// chosen size and the "RenderView" block.
#include "framework/zoxRefCountPtr.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxRenderView.h"
#include "support/FakePlatformApp.h"
#include "zoxRenderTargetCacheFakes.h"
#include "zoxUniformBufferFakes.h"

#include <cstring>
#include <string>
#include <vector>

class FakeRecordingBuffer final : public zoxRHIBuffer {
public:
	FakeRecordingBuffer(const void* data, unsigned int count, unsigned int elementSize, rBufferUsage_t usage)
		: bytes(static_cast<size_t>(count) * elementSize, 0), stride(elementSize), usage(usage) {
		if (data != nullptr) {
			std::memcpy(bytes.data(), data, bytes.size());
		}
	}
	void* Map(rBufferAccessType_t, bool, unsigned int, unsigned int offset) override {
		maps++;
		mapped = true;
		return bytes.data() + offset;
	}
	void UnMap() override { mapped = false; }
	bool IsMapped() const override { return mapped; }

	std::vector<unsigned char> bytes;
	unsigned int stride;
	rBufferUsage_t usage;
	int maps = 0;
	bool mapped = false;
};

// One vertex as drawn: the first 24 bytes are the batch's layout; the
// corner number follows in 28-byte vertices (-1 otherwise).
struct drawnVertex_s {
	float x, y, z, u, v;
	zoxColor colour;
	int32_t corner;
};

struct recordedDraw_s {
	rGeometryType_t type;
	std::vector<drawnVertex_s> vertices; // in index order
	unsigned int layoutElements;
	zoxMatrix projection;
	zoxMatrix modelView;
	const zoxRHIBuffer* vertexBuffer;
};

class FakeRecordingState final : public FakeTargetState {
public:
	void Log(const std::string& line) { calls.push_back(line); }
	static std::string Bool(bool on) { return on ? "1" : "0"; }

	void ClearTextureState() override { Log("ClearTextureState"); }
	void SetBlend(bool on) override { Log("SetBlend " + Bool(on)); }
	void SetDepth(bool on) override { Log("SetDepth " + Bool(on)); }
	void SetCull(bool on) override { Log("SetCull " + Bool(on)); }
	void SetDepthMask(int value) override { Log("SetDepthMask " + std::to_string(value)); }
	void SetActiveTexture(int unit) override { Log("SetActiveTexture " + std::to_string(unit)); }
	void SetMSAA(bool on) override { Log("SetMSAA " + Bool(on)); }
	void SetScissorRectState(bool on) override { Log("SetScissorRectState " + Bool(on)); }
	void ClearScissorRect() override { Log("ClearScissorRect"); }
	void ResetViewPort() override { Log("ResetViewPort"); }
	void SetViewport(int32_t x, int32_t y, int32_t w, int32_t h) override {
		Log("SetViewport " + Rect(x, y, w, h));
	}
	void SetScissorRect(int32_t x, int32_t y, int32_t w, int32_t h) override {
		Log("SetScissorRect " + Rect(x, y, w, h));
	}
	void BindTexture(zoxRHITexture* texture) override {
		boundTextures.push_back(texture);
		Log("BindTexture");
	}
	void BindRenderTarget(zoxRHIRenderTarget* target, unsigned int selection) override {
		boundTargets.push_back(target);
		Log("BindRenderTarget " + std::to_string(selection));
	}
	void BindAndClearRenderTarget(zoxRHIRenderTarget* target, float r, float g, float b, float a,
		unsigned int selection) override {
		boundTargets.push_back(target);
		Log("BindAndClearRenderTarget " + Colour(r, g, b, a) + " " + std::to_string(selection));
	}
	void UnBindRenderTarget() override { Log("UnBindRenderTarget"); }

	zoxRHIBuffer* AllocateVertexBuffer(void* data, unsigned int count, unsigned int stride,
		rBufferUsage_t usage) override {
		return new FakeRecordingBuffer(data, count, stride, usage);
	}
	zoxRHIBuffer* AllocateIndexBuffer(void* data, unsigned int count, unsigned int indexSize,
		rBufferUsage_t usage) override {
		return new FakeRecordingBuffer(data, count, indexSize == 2 ? 2 : 4, usage);
	}
	zoxSharedPtr<zoxRHIUniformBuffer> AllocateUniformBuffer(const char* name, unsigned int size, rBufferUsage_t,
		zoxRHIUniformBuffer::getMembers_t getMembers) override {
		block = new FakeUniformBuffer(name, size, getMembers);
		return zoxSharedPtr<zoxRHIUniformBuffer>(block);
	}

	void DrawIndexedGeometry(rGeometryType_t type, zoxRHIBuffer* vertexBuffer, zoxRHIBuffer* indexBuffer,
		const rhiVertexLayoutInfo_t*, unsigned int elementCount, unsigned int indexCount,
		unsigned int firstIndex) override {
		Log("DrawIndexedGeometry");
		recordedDraw_s draw;
		draw.type = type;
		draw.layoutElements = elementCount;
		draw.vertexBuffer = vertexBuffer;
		if (block != nullptr) {
			draw.projection = block->Read<zoxMatrix>(0);
			draw.modelView = block->Read<zoxMatrix>(64);
		}
		const auto* vertices = static_cast<FakeRecordingBuffer*>(vertexBuffer);
		const auto* indices = static_cast<FakeRecordingBuffer*>(indexBuffer);
		for (unsigned int i = firstIndex; i < firstIndex + indexCount; ++i) {
			uint32_t index = 0;
			if (indices->stride == 2) {
				uint16_t small = 0;
				std::memcpy(&small, indices->bytes.data() + i * 2, 2);
				index = small;
			} else {
				std::memcpy(&index, indices->bytes.data() + i * 4, 4);
			}
			drawnVertex_s vertex = {};
			const unsigned char* source = vertices->bytes.data() + static_cast<size_t>(index) * vertices->stride;
			// Field by field: the colour is a class, which a raw copy must not fill.
			float position[5];
			std::memcpy(position, source, sizeof(position));
			vertex.x = position[0];
			vertex.y = position[1];
			vertex.z = position[2];
			vertex.u = position[3];
			vertex.v = position[4];
			vertex.colour = zoxColor(source[20], source[21], source[22], source[23]);
			vertex.corner = -1;
			if (vertices->stride >= 28) {
				std::memcpy(&vertex.corner, source + 24, 4);
			}
			draw.vertices.push_back(vertex);
		}
		draws.push_back(draw);
	}

	static std::string Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
		return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h);
	}
	static std::string Colour(float r, float g, float b, float a) {
		char text[64];
		std::snprintf(text, sizeof(text), "%g,%g,%g,%g", r, g, b, a);
		return text;
	}

	std::vector<std::string> calls;
	std::vector<recordedDraw_s> draws;
	std::vector<zoxRHITexture*> boundTextures;
	std::vector<zoxRHIRenderTarget*> boundTargets;
	FakeUniformBuffer* block = nullptr;
};

class FakeReversibleContext final : public zoxRHIContext {
public:
	FakeReversibleContext() { m_bInitialized = true; }
	void Init() override {}
	void Shutdown() override {}
	bool ReversedDC() override { return reversed; }
	bool reversed = true;
};

class ScopedRecordingRHI {
public:
	ScopedRecordingRHI(int32_t width, int32_t height)
		: m_pContext(zoxRHI::cCtx), m_pState(zoxRHI::cState), m_pApp(zoxPlatform::cApp) {
		ScopedFakeTargetRHI::EmptyCaches();
		DestroyedFakes().clear();
		FakeTargetCopies() = 0;
		app.m_iWidth = width;
		app.m_iHeight = height;
		app.nextAnswer = 1; // "Continue" at assertions
		zoxPlatform::cApp = &app;
		zoxRHI::cCtx = &context;
		zoxRHI::cState = &state;
		state.viewport = {0, 0, width, height};
		zoxRenderView::g_cUniformBuffer.OnRHIInit();
	}
	~ScopedRecordingRHI() {
		// What the render utilities made on this device goes with it: the
		// vertex batch's buffers and the quads' buffers kept in render
		// resources were otherwise drawn with by a later test's real device.
		zoxRender::cVertexBatch->OnRestart();
		zoxRenderResource::ReleaseAll();
		ScopedFakeTargetRHI::EmptyCaches();
		zoxRHI::cCtx = m_pContext;
		zoxRHI::cState = m_pState;
		zoxPlatform::cApp = m_pApp;
	}
	ScopedRecordingRHI(const ScopedRecordingRHI&) = delete;
	ScopedRecordingRHI& operator=(const ScopedRecordingRHI&) = delete;

	// The condition texts of the assertions raised so far.
	std::vector<std::string> Assertions() const {
		std::vector<std::string> conditions;
		for (const FakePlatformApp::shownBox_s& box : app.boxes) {
			const std::string marker = "Condition: ";
			const size_t start = box.message.find(marker);
			if (start != std::string::npos) {
				const size_t begin = start + marker.size();
				conditions.push_back(box.message.substr(begin, box.message.find('\n', begin) - begin));
			}
		}
		return conditions;
	}

	FakePlatformApp app;
	FakeReversibleContext context;
	FakeRecordingState state;

private:
	zoxRHIContext* m_pContext;
	zoxRHIState* m_pState;
	zoxPlatformApp* m_pApp;
};
