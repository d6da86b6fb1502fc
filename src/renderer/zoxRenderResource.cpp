/*
 * Keeps render resources in step with a graphics device that can come and go, and decides when a
 * counted resource may be deleted. Registration links a resource into the global list, builds its
 * device objects if the device is up, and marks it initialised either way. The whole-list walks
 * later build, drop or rebuild those objects without touching the mark, which is how a reload
 * knows what to restore. For counted resources, Drop, Send and Claim run in that order, with the
 * count and the pending mark guarded by one shared lock.
 */
#include "renderer/zoxRenderResource.h"

#include "core/zoxEngine.h"
#include "framework/zoxAssert.h"
#include "platform/zoxPlatformApp.h"
#include "renderer/zoxRenderCommandList.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"

#include <mutex>

namespace {

// The asserts name the renderer's resource module and fixed lines, so that a
// report reads the same whichever build produced it.
constexpr const char* RESOURCE_PATH = "renderer/renderResources";
constexpr int32_t INIT_ASSERT_LINE = 74;
constexpr int32_t RELEASE_ASSERT_LINE = 110;
constexpr const char* NOT_IN_GAME_THREAD = "!zox::cEngine->InGameThread()";

bool InGameThread() {
	return zox::cEngine && zox::cEngine->InGameThread();
}

bool ShuttingDown() {
	return zoxPlatform::cApp && zoxPlatform::cApp->m_bShuttingDown.load();
}

// One lock for every counted resource's last release: it is rare, and a
// lock per resource would have to outlive the resource it guards.
std::mutex& ReleaseLock() {
	// Allocated once and never freed, so references dropped during static destruction still find a
	// live lock.
	static std::mutex* lock = new std::mutex();
	return *lock;
}

}

zoxRenderResource::zoxRenderResource() : m_resourceNode(this) {}

zoxRenderResource::~zoxRenderResource() {
	m_resourceNode.Remove();
	if (IsInitialised() && DeviceIsUp()) {
		m_bInitialised.store(false, std::memory_order_release);
	}
}

zoxRenderResource::list_t& zoxRenderResource::GetResourceList() {
	// Never destroyed: static resources of other files unlink from it while
	// the program's statics are being torn down.
	static list_t* head = new list_t();
	return *head;
}

bool zoxRenderResource::DeviceIsUp() {
	return zoxRHI::cCtx != nullptr && zoxRHI::cCtx->IsInitialized();
}

void zoxRenderResource::Register() {
	m_resourceNode.SetOwner(this);
	m_resourceNode.AddToList(GetResourceList());
	if (DeviceIsUp()) {
		OnRHIInit();
	}
	// Set last, with release ordering, so a thread that reads true through IsInitialised also sees
	// the finished registration.
	m_bInitialised.store(true, std::memory_order_release);
}

void zoxRenderResource::OnStaticInit() {
	if (IsInitialised()) {
		return;
	}
	Register();
}

void zoxRenderResource::OnInit() {
	if (InGameThread()) {
		zoxAssertion::Assert(NOT_IN_GAME_THREAD, RESOURCE_PATH, INIT_ASSERT_LINE);
	}
	OnStaticInit();
}

void zoxRenderResource::GameThreadInit() {
	if (InGameThread()) {
		zoxRender::cCommands->AddCommand([this] { OnInit(); });
		return;
	}
	OnInit();
}

void zoxRenderResource::OnRelease() {
	if (!IsInitialised()) {
		return;
	}
	if (!ShuttingDown() && InGameThread()) {
		zoxAssertion::Assert(NOT_IN_GAME_THREAD, RESOURCE_PATH, RELEASE_ASSERT_LINE);
	}
	// With the device down nothing is dropped and the flag stays set.
	if (DeviceIsUp()) {
		OnRHIRelease();
		m_bInitialised.store(false, std::memory_order_release);
	}
}

void zoxRenderResource::OnStaticRelease() {
	if (IsInitialised() && DeviceIsUp()) {
		OnRHIRelease();
		m_bInitialised.store(false, std::memory_order_release);
	}
}

void zoxRenderResource::OnReload() {
	if (IsInitialised() && DeviceIsUp()) {
		OnRHIInit();
	}
}

void zoxRenderResource::ReleaseAll() {
	ForEach([](zoxRenderResource& resource) { resource.OnRHIRelease(); });
}

void zoxRenderResource::ReloadAll() {
	ForEach([](zoxRenderResource& resource) { resource.OnReload(); });
}

void zoxRenderResource::InitAll() {
	ForEach([](zoxRenderResource& resource) { resource.OnRHIInit(); });
}

bool zoxRenderResourceRelease::Drop(volatile int32_t* count, bool* pending, bool initialised) {
	std::lock_guard<std::mutex> guard(ReleaseLock());
	// The decrement comes first in the condition, so the count falls even when the answer is
	// false.
	if (zoxAtomic::Decrement(count) != 0 || !initialised || *pending) {
		return false;
	}
	*pending = true;
	return true;
}

bool zoxRenderResourceRelease::Claim(volatile int32_t* count, bool* pending) {
	std::lock_guard<std::mutex> guard(ReleaseLock());
	*pending = false;
	// Swapping 0 for 0 is an atomic read that never changes the count. The pending mark is cleared
	// even if the resource was taken again, so its next fall to 0 can send a new command.
	return zoxAtomic::CompareExchange(count, 0, 0) == 0;
}

bool zoxRenderResourceRelease::IsPending(const bool* pending) {
	std::lock_guard<std::mutex> guard(ReleaseLock());
	return *pending;
}

void zoxRenderResourceRelease::Send(void (*release)(void*), void* resource) {
	zoxRender::cCommands->AddCommand([release, resource] { release(resource); });
}
