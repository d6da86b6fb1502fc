#include "renderer/zoxTextureManagerLocal.h"
#include "renderer/zoxRendererRegister.h"

#include "core/zoxEngine.h"
#include "framework/zoxAssert.h"
#include "platform/zoxPlatformApp.h"
#include "platform/zoxPlatformThread.h"
#include "renderer/zoxImage.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderLoading.h"
#include "renderer/zoxTextureRenderResource.h"

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace {

// Made in static storage and never destroyed: textures that die among the
// program's statics still unregister from it.
alignas(zoxTextureManagerLocal) unsigned char s_managerStorage[sizeof(zoxTextureManagerLocal)];
zoxTextureManagerLocal* const s_pManager = new (s_managerStorage) zoxTextureManagerLocal();

bool InGameThread() {
	return zox::cEngine && zox::cEngine->InGameThread();
}

bool InMainThread() {
	return zoxPlatform::cThread->IsInMainThread();
}

bool ShuttingDown() {
	return zoxPlatform::cApp && zoxPlatform::cApp->m_bShuttingDown.load();
}

// A texture's device work from the game thread: during a load the loading
// frames spread it (zoxRenderLoading's uploads), otherwise it is a render
// command of the frame.
template <typename Closure>
void RecordTextureWork(Closure&& closure) {
	if (zoxRender::cLoading->Active() && zoxRender::cCommands->IsRecordingOnThisThread()) {
		std::unique_ptr<zoxRenderCommandBase> upload =
			std::make_unique<zoxRenderCommand<std::decay_t<Closure>>>(std::forward<Closure>(closure));
		if (zoxRender::cLoading->QueueUpload(upload)) {
			return;
		}
		// Refused (the loading frames stopped): the frame runs it after all.
		zoxRender::cCommands->AddCommand([owned = std::move(upload)] { owned->Execute(); });
		return;
	}
	zoxRender::cCommands->AddCommand(std::forward<Closure>(closure));
}

zoxStr UpperCase(const zoxStr& name) {
	zoxStr key(name);
	key.ToUpper();
	return key;
}

// Removes the entries of name that point at texture and keeps the others in
// their order (later ones still hide earlier ones).
void RemoveEntriesOf(zoxTextureManagerLocal::table_t& table, const zoxStr& name,
	const zoxTextureRenderResource* texture) {
	std::vector<zoxTextureRenderResource*> kept;
	bool found = false;
	for (auto* node = table.FindNode(name); node; node = node->m_pNext) {
		if (!(node->m_key == name)) {
			continue;
		}
		if (node->m_value == texture) {
			found = true;
		} else {
			kept.push_back(node->m_value);
		}
	}
	if (!found) {
		return;
	}
	while (table.RemoveValue(name)) {
	}
	for (auto entry = kept.rbegin(); entry != kept.rend(); ++entry) {
		table.Add(name, *entry);
	}
}

}

zoxTextureManager* zoxRender::cTextureManager = s_pManager;

// References lookups took on dying textures last one frame.
void zoxRender::RegisterTextureRelease() {
	zoxRender::Delegate().Register(zoxRenderEvents::OnPostFrame, s_pManager, &zoxTextureManagerLocal::ReleaseHeldTextures);
	zoxRender::Delegate().Register(zoxRenderEvents::OnShutdown, s_pManager, &zoxTextureManagerLocal::ReleaseHeldTextures);
}

void zoxTextureManagerLocal::RegisterTexture(const zoxStr& name, zoxTextureRenderResource* texture) {
	std::lock_guard<std::recursive_mutex> guard(m_lock);
	if (m_names.Find(name)) {
		return;
	}
	m_names.Add(name, texture);
}

void zoxTextureManagerLocal::RegisterFileTexture(const zoxStr& name, zoxTextureRenderResource* texture) {
	std::lock_guard<std::recursive_mutex> guard(m_lock);
	if (m_names.Find(name)) {
		return;
	}
	m_files.Add(name, texture);
}

void zoxTextureManagerLocal::UnregisterTexture(const zoxStr& name) {
	if (ShuttingDown()) {
		return;
	}
	std::lock_guard<std::recursive_mutex> guard(m_lock);
	m_names.RemoveValue(name);
	m_files.RemoveValue(name);
}

void zoxTextureManagerLocal::UnregisterTexture(const zoxStr& name, const zoxTextureRenderResource* texture) {
	if (ShuttingDown()) {
		return;
	}
	std::lock_guard<std::recursive_mutex> guard(m_lock);
	RemoveEntriesOf(m_names, name, texture);
	RemoveEntriesOf(m_files, name, texture);
}

zoxTextureRenderResource* zoxTextureManagerLocal::FindTexture(const zoxStr& name) const {
	std::lock_guard<std::recursive_mutex> guard(m_lock);
	zoxTextureRenderResource* const* found = m_names.Find(name);
	return found ? const_cast<zoxTextureManagerLocal*>(this)->Hand(*found) : nullptr;
}

zoxTextureRenderResource* zoxTextureManagerLocal::Hand(zoxTextureRenderResource* found) {
	if (found && found->ReleasePending()) {
		zoxRenderResourceRefAdaptor<zoxTextureRenderResource>::AddRef(found);
		m_held.push_back(found);
	}
	return found;
}

std::recursive_mutex& zoxTextureManagerLocal::TableLock() {
	return s_pManager->m_lock;
}

void zoxTextureManagerLocal::ReleaseHeldTextures() {
	std::vector<zoxTextureRenderResource*> held;
	{
		std::lock_guard<std::recursive_mutex> guard(m_lock);
		held.swap(m_held);
	}
	// Outside the lock: a last release takes it itself.
	for (zoxTextureRenderResource* texture : held) {
		zoxRenderResourceRefAdaptor<zoxTextureRenderResource>::RemoveRef(texture);
	}
}

uint32_t zoxTextureManagerLocal::HeldTextureCount() const {
	std::lock_guard<std::recursive_mutex> guard(m_lock);
	return static_cast<uint32_t>(m_held.size());
}

int32_t zoxTextureManagerLocal::FileEntriesOf(const zoxTextureRenderResource* texture) const {
	std::lock_guard<std::recursive_mutex> guard(m_lock);
	int32_t count = 0;
	for (const auto& node : m_files) {
		if (node.m_value == texture) {
			count += 1;
		}
	}
	return count;
}

void zoxTextureManagerLocal::ReloadFileTextures() {
	if (InGameThread()) {
		zoxAssertion::Assert("!zox::cEngine->InGameThread()", "renderer/renderResources", 333);
	}
	std::lock_guard<std::recursive_mutex> guard(m_lock);
	// Built-in and static textures enter the name table again as they
	// re-register during the restart.
	m_names.Empty();
	for (auto& node : m_files) {
		zoxTextureRenderResource* texture = node.m_value;
		// The file as it was asked for: the upper-cased name would miss it
		// wherever file names tell cases apart.
		const zoxStr& fileName = texture->GetFileName().IsEmpty() ? texture->GetName() : texture->GetFileName();
		zoxImage image;
		image.LoadFromFile(fileName.c_str());
		if (image.HasData()) {
			texture->InitFromImage(image, texture->GetClampMode(), texture->GetFilterMode());
		}
	}
}

zoxTextureRenderResource* zoxTextureManagerLocal::Enter(const zoxStr& key, const zoxStr& fileName, bool fileTexture,
	bool& created) {
	std::lock_guard<std::recursive_mutex> guard(m_lock);
	created = false;
	if (zoxTextureRenderResource* const* found = m_names.Find(key)) {
		return Hand(*found);
	}
	zoxTextureRenderResource* texture = new zoxTextureRenderResource();
	m_names.Add(key, texture);
	if (fileTexture) {
		m_files.Add(key, texture);
		texture->SetFileName(fileName);
	}
	texture->SetName(key);
	created = true;
	return texture;
}

zoxTextureRenderResource* zoxTextureManagerLocal::LoadTextureFromFile(const zoxStr& fileName,
	rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) {
	const zoxStr key = UpperCase(fileName);
	if (zoxTextureRenderResource* found = FindTexture(key)) {
		return found;
	}

	zoxImage image;
	image.LoadFromFile(fileName.c_str());

	bool created = false;
	zoxTextureRenderResource* texture = Enter(key, fileName, true, created);
	if (!created) {
		return texture;
	}
	texture->GameThreadInit();

	if (InMainThread()) {
		texture->InitFromImage(image, clamp, filter);
		return texture;
	}

	// The caller lays out with the size before the device texture exists.
	if (image.HasData()) {
		texture->SetLayout(image.Width(), image.Height(), image.TexWidth(), image.TexHeight(),
			image.ColorMode() == TCM_RGBA ? RPF_RGBA8 : RPF_RGB8);
	}
	// The decoded pixels move into the work: nothing here reads them again.
	zoxTexturePtr reference(texture);
	RecordTextureWork([reference, image = std::move(image), clamp, filter] {
		reference->InitFromImage(image, clamp, filter);
	});
	return texture;
}

template <typename Init>
zoxTextureRenderResource* zoxTextureManagerLocal::EnterAndInit(const zoxStr& name, Init&& init) {
	bool created = false;
	zoxTextureRenderResource* texture = Enter(UpperCase(name), zoxStr(), false, created);
	if (!created) {
		return texture;
	}
	texture->GameThreadInit();
	if (InGameThread()) {
		// The closure holds what init reads (an image, shared bytes) until the
		// device texture is made on the main thread.
		zoxTexturePtr reference(texture);
		RecordTextureWork([reference, work = std::forward<Init>(init)] { work(*reference); });
		return texture;
	}
	init(*texture);
	return texture;
}

zoxTextureRenderResource* zoxTextureManagerLocal::AllocateTexture(const zoxStr& name, int32_t width, int32_t height,
	rhiPixelFormat_t format, rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) {
	return EnterAndInit(name, [width, height, format, clamp, filter](zoxTextureRenderResource& texture) {
		texture.InitBlank(width, height, format, clamp, filter);
	});
}

zoxTextureRenderResource* zoxTextureManagerLocal::AllocateTexture(const zoxImage& image, const zoxStr& name,
	rhiTexClampMode_t clamp, rhiTexFilterMode_t filter) {
	// A copy of its own, not const, so that handing the work on moves the
	// pixels instead of copying them again.
	return EnterAndInit(name, [picture = image, clamp, filter](zoxTextureRenderResource& texture) {
		texture.InitFromImage(picture, clamp, filter);
	});
}

zoxTextureRenderResource* zoxTextureManagerLocal::AllocateTexture(const zoxSharedPtr<unsigned char>& pixels,
	const zoxStr& name, int32_t width, int32_t height, rhiPixelFormat_t format, rhiTexClampMode_t clamp,
	rhiTexFilterMode_t filter) {
	return EnterAndInit(name, [pixels, width, height, format, clamp, filter](zoxTextureRenderResource& texture) {
		texture.InitFromBuffer(pixels.Get(), width, height, format, clamp, filter);
	});
}
