#pragma once
/*
  zoxGlobalTexturePtr: the pointer to one built-in texture ("_default",
  "_white", colour textures of other subsystems ...). Each pointer is a
  static object that links itself at the FRONT of one global list during
  static construction, so the list runs in the reverse order of
  construction. The renderer's start-up calls Init(name) on each, which
  creates the texture (the texture registers itself as a render resource);
  its shutdown calls Release on each, which deletes the texture, and then
  empties the list.

  The template over a texture class T creates a T from the pointer's name
  (which may be empty: the texture may name itself).

  Threads: main thread; linking happens during static construction.
*/
#include "framework/zoxStr.h"

class zoxTextureRenderResource;

class zoxGlobalTexturePtrBase {
public:
	explicit zoxGlobalTexturePtrBase(const char* name) : m_pNext(g_textureList), m_name(name) {
		g_textureList = this;
	}
	zoxGlobalTexturePtrBase(const zoxGlobalTexturePtrBase&) = delete;
	zoxGlobalTexturePtrBase& operator=(const zoxGlobalTexturePtrBase&) = delete;

	virtual void Init(const char* name) = 0;
	virtual void Release() = 0;

	// The texture, null before Init and after Release.
	zoxTextureRenderResource* Get() const { return m_pResource; }
	const zoxStr& GetName() const { return m_name; }
	zoxGlobalTexturePtrBase* GetNext() const { return m_pNext; }

	// Head of the list; null once the renderer has shut down.
	static inline zoxGlobalTexturePtrBase* g_textureList = nullptr;

protected:
	~zoxGlobalTexturePtrBase() = default;

	zoxGlobalTexturePtrBase* m_pNext;
	zoxStr m_name;
	zoxTextureRenderResource* m_pResource = nullptr;
};

template <typename T>
class zoxGlobalTexturePtr final : public zoxGlobalTexturePtrBase {
public:
	explicit zoxGlobalTexturePtr(const char* name = "") : zoxGlobalTexturePtrBase(name) {}

	void Init(const char* name) override {
		if (!m_pResource) {
			m_pResource = new T(name);
		}
	}
	void Release() override {
		delete static_cast<T*>(m_pResource);
		m_pResource = nullptr;
	}

	T* GetTexture() const { return static_cast<T*>(m_pResource); }
};
