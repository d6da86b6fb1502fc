#pragma once
/*
  zoxSMAAAreaTexture and zoxSMAASearchTexture: the lookup tables of SMAA
  (zoxSMAATables.h) as built-in textures, "_areaTex" (160 x 560, RG8) and
  "_searchTex" (64 x 16, R8), both clamped to the edge and linearly filtered.
  Made by the renderer's start-up through their global pointers, uploaded
  whenever the device comes up, released with the device's other objects.

  Threads: main thread.
*/
#include "renderer/zoxGlobalTexturePtr.h"
#include "renderer/zoxRenderResource.h"
#include "renderer/zoxTextureRenderResource.h"

class zoxSMAAAreaTexture : public zoxGlobalRenderResource<zoxTextureRenderResource> {
public:
	explicit zoxSMAAAreaTexture(const char* = nullptr) {}
	void OnRHIInit() override;
};

class zoxSMAASearchTexture : public zoxGlobalRenderResource<zoxTextureRenderResource> {
public:
	explicit zoxSMAASearchTexture(const char* = nullptr) {}
	void OnRHIInit() override;
};

extern zoxGlobalTexturePtr<zoxSMAAAreaTexture> g_cSMAAAreaTexture;
extern zoxGlobalTexturePtr<zoxSMAASearchTexture> g_cSMAASearchTexture;
