#pragma once
// A render state that hands out uniform buffers backed by plain memory, for
// the uniform block and render view tests: every allocation is recorded, and
// each buffer keeps its bytes and the copies made into it; the state holds
// one reference to each buffer, so a block's own reference shows in the count. Installed (with a
// context, so the device counts as up) for a scope by ScopedFakeRHI.
#include "support/NullRenderState.h"
#include "core/zoxPakFile.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"
#include "rhi/zoxRHIState.h"
#include "rhi/zoxRHIUniformBuffer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class FakeUniformBuffer final : public zoxRHIUniformBuffer {
public:
	struct copy_s {
		unsigned int offset;
		unsigned int size;
	};

	FakeUniformBuffer(const char* name, unsigned int size, getMembers_t getMembers)
		: zoxRHIUniformBuffer(name, size, getMembers), bytes(size, 0) {}

	void* Lock() override {
		locks++;
		return bytes.data();
	}
	void Unlock() override { unlocks++; }
	void Copy(const void* data, unsigned int offset, unsigned int size) override {
		copies.push_back({offset, size});
		const unsigned int count = size == 0 ? static_cast<unsigned int>(bytes.size()) : size;
		std::memcpy(bytes.data() + offset, data, count);
	}
	void* LocalBuffer() override { return bytes.data(); }

	template <typename T>
	T Read(unsigned int offset) const {
		T value;
		std::memcpy(&value, bytes.data() + offset, sizeof(T));
		return value;
	}

	std::vector<unsigned char> bytes;
	std::vector<copy_s> copies;
	int locks = 0;
	int unlocks = 0;
};

class FakeUniformState final : public NullRenderState {
public:
	struct allocation_s {
		std::string name;
		unsigned int size;
		rBufferUsage_t usage;
		FakeUniformBuffer* buffer;
		// The state keeps every block it made, as the real one does.
		zoxSharedPtr<zoxRHIUniformBuffer> kept;
	};


	zoxSharedPtr<zoxRHIUniformBuffer> AllocateUniformBuffer(const char* name, unsigned int size, rBufferUsage_t usage,
		zoxRHIUniformBuffer::getMembers_t getMembers) override {
		FakeUniformBuffer* buffer = new FakeUniformBuffer(name, size, getMembers);
		zoxSharedPtr<zoxRHIUniformBuffer> shared(buffer);
		allocations.push_back({name, size, usage, buffer, shared});
		return shared;
	}

	std::vector<allocation_s> allocations;
};

// Initialised from the start: render resources make device objects only
// while the context says so.
class FakeUniformContext final : public zoxRHIContext {
public:
	FakeUniformContext() { m_bInitialized = true; }
	void Init() override {}
	void Shutdown() override {}
};

class ScopedFakeRHI {
public:
	// No file system either: a device set-up of every static resource also
	// reaches the renderer's file textures, which then find nothing to load.
	// No program manager: the static shaders set up with them must not
	// compile on a device another test left installed.
	ScopedFakeRHI()
		: m_pContext(zoxRHI::cCtx), m_pState(zoxRHI::cState), m_pShaders(zoxRHI::cShaders), m_pFiles(zox::cPakFiles) {
		zoxRHI::cCtx = &context;
		zoxRHI::cState = &state;
		zoxRHI::cShaders = nullptr;
		zox::cPakFiles = nullptr;
	}
	~ScopedFakeRHI() {
		zoxRHI::cCtx = m_pContext;
		zoxRHI::cState = m_pState;
		zoxRHI::cShaders = m_pShaders;
		zox::cPakFiles = m_pFiles;
	}
	ScopedFakeRHI(const ScopedFakeRHI&) = delete;
	ScopedFakeRHI& operator=(const ScopedFakeRHI&) = delete;

	FakeUniformContext context;
	FakeUniformState state;

private:
	zoxRHIContext* m_pContext;
	zoxRHIState* m_pState;
	zoxRHIShaderManager* m_pShaders;
	zoxPakFile* m_pFiles;
};
