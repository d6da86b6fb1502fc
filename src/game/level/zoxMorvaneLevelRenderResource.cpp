/*
 * Makes, updates and drops the device buffers of a group's geometry and decides how the resource
 * itself is deleted. OnRHIInit copies the arrays into buffers; later changes go from QueueUpload
 * through a render command to UploadVertices, which writes into the same vertex buffer.
 * m_dwBufferVertices ties the two together, as it bounds each upload. HandOver splits the life in
 * two: before it the last RemoveRef deletes at once, after it the deletion goes through
 * ReleaseOnMainThread.
 */
#include "game/level/zoxMorvaneLevelRenderResource.h"

#include "framework/zoxAtomic.h"
#include "game/level/zoxMorvaneLevelGroup.h"
#include "renderer/zoxRenderCommandList.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIState.h"

zoxMorvaneLevelRenderResource::zoxMorvaneLevelRenderResource(const char* resourceName)
	: indices(64), vertices(64), colors(64), name(resourceName) {}

zoxMorvaneLevelRenderResource::~zoxMorvaneLevelRenderResource() {
	OnRelease();
	vertexBuffer = nullptr;
	indexBuffer = nullptr;
}

void zoxMorvaneLevelRenderResource::OnRHIInit() {
	// An empty array has no data to hand the device; such a group draws nothing.
	if (vertices.Length() != 0) {
		zoxRHIBuffer* buffer = zoxRHI::cState->AllocateVertexBuffer(vertices.Data(), vertices.Length(),
			sizeof(mxVtx_s), RBOU_DYNAMIC);
		if (buffer != vertexBuffer.Get()) {
			vertexBuffer = buffer;
		}
		// Stays 0 when the allocation fails, which turns UploadVertices into a no-op.
		m_dwBufferVertices = buffer ? vertices.Length() : 0;
	}
	if (indices.Length() != 0) {
		zoxRHIBuffer* buffer = zoxRHI::cState->AllocateIndexBuffer(indices.Data(), indices.Length(), 2, RBOU_STATIC);
		if (buffer != indexBuffer.Get()) {
			indexBuffer = buffer;
		}
	}
}

void zoxMorvaneLevelRenderResource::OnRHIRelease() {
	vertexBuffer = nullptr;
	indexBuffer = nullptr;
	m_dwBufferVertices = 0;
}

void zoxMorvaneLevelRenderResource::HandOver() {
	// Set before GameThreadInit, so no command can exist while RemoveRef would still delete at
	// once.
	m_bHandedOver = true;
	GameThreadInit();
}

bool zoxMorvaneLevelRenderResource::QueueUpload() {
	if (updateFlags == 0) {
		return false;
	}
	// The command's copy of this reference keeps the resource alive until the upload has run.
	zoxMorvaneLevelRenderResourcePtr held(this);
	zoxRender::cCommands->AddCommand([held] { held->UploadVertices(); });
	updateFlags = 0;
	return true;
}

void zoxMorvaneLevelRenderResource::UploadVertices() {
	if (!vertexBuffer.IsValid() || m_dwBufferVertices == 0) {
		return;
	}
	// The array may differ in length from the buffer made earlier: 100 in the buffer and 80 in the
	// array write 80.
	const uint32_t count = m_dwBufferVertices < vertices.Length() ? m_dwBufferVertices : vertices.Length();
	auto* mapped = static_cast<mxVtx_s*>(
		vertexBuffer->Map(RBAT_WRITE_ONLY, false, m_dwBufferVertices * sizeof(mxVtx_s), 0));
	if (!mapped) {
		return;
	}
	for (uint32_t i = 0; i < count; ++i) {
		mapped[i].u = vertices[i].u;
		mapped[i].v = vertices[i].v;
		// With 10 colours, vertex 10 and later fall back to their own colour.
		mapped[i].color = i < colors.Length() ? colors[i] : vertices[i].color;
	}
	vertexBuffer->UnMap();
}

void zoxMorvaneLevelRenderResourceRefAdaptor::AddRef(zoxMorvaneLevelRenderResource* resource) {
	zoxAtomic::Increment(&resource->m_iRefCount);
}

namespace {

void ReleaseOnMainThread(void* object) {
	auto* resource = static_cast<zoxMorvaneLevelRenderResource*>(object);
	if (zoxRenderResourceRelease::Claim(&resource->m_iRefCount, &resource->m_bReleasePending)) {
		resource->OnRelease();
		delete resource;
	}
}

}

void zoxMorvaneLevelRenderResourceRefAdaptor::RemoveRef(zoxMorvaneLevelRenderResource* resource) {
	if (!resource->HandedOver()) {
		// No command can hold a resource the render side never saw.
		if (zoxAtomic::Decrement(&resource->m_iRefCount) == 0) {
			delete resource;
		}
		return;
	}
	// Handed over counts as initialised: the release command runs after the
	// command that initialises it, in list order.
	if (zoxRenderResourceRelease::Drop(&resource->m_iRefCount, &resource->m_bReleasePending, true)) {
		zoxRenderResourceRelease::Send(&ReleaseOnMainThread, resource);
	}
}
