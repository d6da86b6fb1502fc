/*
 * Draws pictures whose pixels arrive after the image object is made, with a turning icon in their
 * place until a texture exists. Drawing only records commands into the render command list, so
 * each command carries copies of the values it needs. A file image starts its background load on
 * the first draw and collects the result on a later one. A profile image is handed its bytes from
 * outside and turns them into a texture when it is next drawn. In both, the state moves on only
 * through DrawToScreen, so an image that is not drawn makes no progress.
 */
#include "renderer/zoxAsyncImage.h"

#include "core/zoxEngine.h"
#include "math/zoxColor.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxTextureManager.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShaderManager.h"
#include "rhi/zoxRHIState.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR> g_pLoadingPic("gfx/loading.png");

namespace {

constexpr float kIconHalfSize = 32.0f;
// A full turn is about 6.28 radians, so the icon needs roughly 25 ticks for one.
constexpr float kIconRadiansPerTick = 0.25f;

void RecordDefaultShaders() {
	zoxRender::cCommands->AddCommand([] {
		if (zoxRHI::cShaders != nullptr) {
			zoxRHI::cShaders->SetDefaultShaders();
		}
	});
}

// The whole texture over the rectangle in the colour.
void RecordPicture(const zoxTexturePtr& texture, float x, float y, float width, float height,
	const zoxColor& colour) {
	zoxRender::cCommands->AddCommand([texture, x, y, width, height, colour] {
		// Without a texture the default one is drawn, if it exists.
		if (texture) {
			texture->Bind();
		} else if (zoxRender::g_cDefaultTexture.Get() != nullptr) {
			zoxRender::g_cDefaultTexture.Get()->Bind();
		}
		if (zoxRHI::cShaders != nullptr) {
			zoxRHI::cShaders->SetDefaultShaders();
		}
		zoxRender::cVertexBatch->AddQuad(x, y, 0.0f, width, height, 0.0f, 0.0f, 1.0f, 1.0f, colour);
		zoxRender::cVertexBatch->DrawElements();
	});
}

}

void zoxAsyncImage::CreateFileImage(const char* fileName, zoxSharedPtr<zoxAsyncImage>& out) {
	out = zoxSharedPtr<zoxAsyncImage>(new zoxAsyncFileImage(fileName != nullptr ? fileName : ""));
}

void zoxAsyncImage::LoadingIconCorners(float x, float y, float width, float height, int32_t gameTick,
	float out[4][2]) {
	// The icon is 64 units wide and high whatever the rectangle's size; the rectangle only sets
	// its centre. The corner order must match the uv table in DrawLoadingIconTurned.
	static const float corners[4][2] = {
		{-kIconHalfSize, -kIconHalfSize}, {kIconHalfSize, -kIconHalfSize}, {-kIconHalfSize, kIconHalfSize},
		{kIconHalfSize, kIconHalfSize}};
	const float centreX = x + width / 2.0f;
	const float centreY = y + height / 2.0f;
	const float angle = static_cast<float>(gameTick) * kIconRadiansPerTick;
	const float c = std::cos(angle);
	const float s = std::sin(angle);
	for (int i = 0; i < 4; ++i) {
		// Rotates the corner about the origin, then moves it to the centre. For a 100 by 100
		// rectangle at 0, 0 and tick 0, the first corner is 50 - 32 = 18 on both axes.
		out[i][0] = centreX + corners[i][0] * c - corners[i][1] * s;
		out[i][1] = centreY + corners[i][0] * s + corners[i][1] * c;
	}
}

void zoxAsyncImage::DrawLoadingIcon(float x, float y, float width, float height, const zoxColor&) {
	// The tick is read where the drawing is recorded: the game thread moves
	// it on while the main thread runs the frame before.
	DrawLoadingIconTurned(x, y, width, height, zox::cEngine != nullptr ? zox::cEngine->m_iGameTick : 0);
}

void zoxAsyncImage::DrawLoadingIconTurned(float x, float y, float width, float height, int32_t tick) {
	zoxRender::cCommands->AddCommand([x, y, width, height, tick] {
		g_pLoadingPic.Bind();
		float corners[4][2];
		LoadingIconCorners(x, y, width, height, tick, corners);
		static const float uv[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
		zoxBatchedVertices* batch = zoxRender::cVertexBatch;
		for (int i = 0; i < 4; ++i) {
			batch->AddVertex(corners[i][0], corners[i][1], 0.0f, uv[i][0], uv[i][1], zoxColor::white);
		}
		// The two triangles share the edge between corners 1 and 2 and have the same winding.
		batch->AddTriangle(0, 2, 1);
		batch->AddTriangle(1, 2, 3);
		if (zoxRHI::cState != nullptr) {
			zoxRHI::cState->SetBlend(true);
		}
		batch->DrawElements();
	});
}

// ---------------------------------------------------------------------------
// Files

zoxAsyncFileImage::~zoxAsyncFileImage() {
	// Waits for a load still running, so that it does not outlive the image that started it.
	// Destroying an image early can therefore block for the rest of the file read.
	if (m_pending.IsValid() && !m_pending.IsComplete()) {
		m_pending.WaitComplete();
	}
}

// Passes through three stages over successive draws: start the load, wait for it, show the
// texture. The draw that finds the load complete makes the texture but still records the icon; the
// picture appears from the next draw on.
void zoxAsyncFileImage::DrawToScreen(float x, float y, float width, float height, const zoxColor& colour) {
	if (m_bTextureReady) {
		RecordPicture(m_pTexture, x, y, width, height, colour);
		return;
	}
	if (m_bLoadStarted && m_pending.IsComplete()) {
		m_pTexture = zoxRender::cTextureManager->AllocateTexture(m_pending.Get(), m_fileName, RTCM_CLAMP_TO_EDGE,
			RTFM_FONT_LINEAR);
		m_bTextureReady = true;
		// Gives up this object's hold on the loaded pixels, which are not needed once the texture
		// is made.
		m_pending = zoxFuture<zoxImage>();
	} else if (!m_bLoadStarted) {
		// The task captures its own copy of the name and so does not reach into this object from
		// another thread.
		zoxStr fileName = m_fileName;
		m_pending = zoxAsync([fileName] {
			zoxImage image;
			// A file that cannot be read leaves the image empty: the texture
			// manager draws it as "_default".
			image.LoadFromFile(fileName.c_str());
			return image;
		});
		m_bLoadStarted = true;
	}
	RecordDefaultShaders();
	DrawLoadingIcon(x, y, width, height, colour);
}

// ---------------------------------------------------------------------------
// Online profile pictures

const char* zoxAsyncSocialProfileImage::ErrorText(profileImageError_e error) {
	switch (error) {
	case PROFILE_IMAGE_OK:
		return "ok";
	case PROFILE_IMAGE_TOO_SHORT:
		return "profile image: shorter than its two size bytes";
	case PROFILE_IMAGE_BAD_SIZE:
		return "profile image: width and height must each be 1 to 254";
	case PROFILE_IMAGE_TRUNCATED:
		return "profile image: fewer pixels than its size asks for";
	}
	return "profile image: unknown error";
}

// The data is one byte of width, one byte of height, then four bytes (RGBA) per pixel. A 64 by 64
// picture thus needs 2 + 16384 = 16386 bytes; bytes beyond that are ignored. On an error out is
// left untouched.
zoxAsyncSocialProfileImage::profileImageError_e zoxAsyncSocialProfileImage::ParseProfileImage(const uint8_t* bytes,
	size_t length, zoxImage& out) {
	if (bytes == nullptr || length < HEADER_BYTES) {
		return PROFILE_IMAGE_TOO_SHORT;
	}
	const int32_t width = bytes[0];
	const int32_t height = bytes[1];
	if (width < MIN_SIDE || width > MAX_SIDE || height < MIN_SIDE || height > MAX_SIDE) {
		return PROFILE_IMAGE_BAD_SIZE;
	}
	const size_t pixelBytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
	// The subtraction cannot wrap below zero, because shorter data was turned away at the top.
	if (length - HEADER_BYTES < pixelBytes) {
		return PROFILE_IMAGE_TRUNCATED;
	}
	out = zoxImage(bytes + HEADER_BYTES, width, height, TCM_RGBA);
	return PROFILE_IMAGE_OK;
}

// DrawToScreen drops the bytes once it has made the texture, so missing bytes together with a
// texture mean the conversion is done.
bool zoxAsyncSocialProfileImage::TextureAvailable() const {
	return m_bRequested && !m_pBytes.IsValid() && m_pTexture;
}

void zoxAsyncSocialProfileImage::HandOver(const zoxSharedPtr<unsigned char>& bytes, uint32_t length) {
	m_pBytes = bytes;
	m_dwLength = length;
	m_bRequested = true;
	m_bValid = true;
}

// An existing texture is kept, but with m_bValid false DrawToScreen records nothing, not even the
// icon.
void zoxAsyncSocialProfileImage::Decline() {
	m_pBytes = zoxSharedPtr<unsigned char>();
	m_dwLength = 0;
	m_bRequested = false;
	m_bValid = false;
}

void zoxAsyncSocialProfileImage::DrawToScreen(float x, float y, float width, float height, const zoxColor& colour) {
	if (!m_bValid) {
		return;
	}
	// The conversion waits for a draw, so HandOver itself only stores the bytes.
	if (!m_pTexture && m_pBytes.IsValid()) {
		zoxImage image;
		if (ParseProfileImage(m_pBytes.Get(), m_dwLength, image) == PROFILE_IMAGE_OK) {
			char name[64];
			// The user number gives each user a separate texture name: user 3 gets
			// "_userProfileImage_03".
			std::snprintf(name, sizeof(name), "_userProfileImage_%02d", m_iUser);
			m_pTexture =
				zoxRender::cTextureManager->AllocateTexture(image, zoxStr(name), RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR);
			// Besides freeing this object's share of the bytes, this is what lets TextureAvailable
			// answer true.
			m_pBytes = zoxSharedPtr<unsigned char>();
			m_dwLength = 0;
		}
	}
	RecordDefaultShaders();
	if (m_pTexture) {
		RecordPicture(m_pTexture, x, y, width, height, colour);
	} else {
		DrawLoadingIcon(x, y, width, height, colour);
	}
}
