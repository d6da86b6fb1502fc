#pragma once
/*
  zoxAsyncImage: a picture drawn in screen space whose texture may not be
  ready when it is first asked for. Until it is, an animated loading icon
  ("gfx/loading.png", turning a quarter radian per game tick) is drawn in
  its place.

  - zoxAsyncFileImage: an image file decoded on a short-lived thread of its
    own ("async_anonymous"), started by the first DrawToScreen. A later
    DrawToScreen that finds the load finished makes the texture (and still
    draws the icon); from the next call on the picture is drawn. A file that
    cannot be read completes with an empty image, which the texture manager
    turns into a copy of "_default": the fallback that is then drawn.
    Destroying a file image waits for a load still running and discards it.
  - zoxAsyncSocialProfileImage: the avatar a signed-in user has at the
    online service. The renderer does not ask the service: the layer that
    shows the picture asks it and hands its answer over (HandOver, or
    Decline when there is none) before drawing. Declined, the image is
    invalid and draws nothing, until bytes are handed over; before any
    answer it draws the icon. The bytes are turned into a texture once they
    read as a picture of 1-254 by 1-254 pixels with all its pixels present;
    otherwise the icon stays.

  Drawing goes through render commands (recorded on the game thread, run at
  once on the main thread); a command that needs a texture holds a counted
  reference to it until it has run. The texture's last release is carried
  out on the main thread.

  Threads: an image is created, drawn and destroyed by one thread (the one
  that records drawing); the load thread touches only its own copy of the
  file name and the future.
*/
#include "core/zoxAsync.h"
#include "framework/zoxSharedPtr.h"
#include "framework/zoxStr.h"
#include "renderer/zoxImage.h"
#include "renderer/zoxTextureRenderResource.h"

#include <cstddef>
#include <cstdint>

class zoxColor;

class zoxAsyncImage {
public:
	virtual ~zoxAsyncImage() = default;

	virtual bool TextureAvailable() const = 0;
	virtual bool IsValid() const = 0;
	virtual void DrawToScreen(float x, float y, float width, float height, const zoxColor& colour) = 0;

	// A new image in the pointer, replacing (and releasing) what it held.
	static void CreateFileImage(const char* fileName, zoxSharedPtr<zoxAsyncImage>& out);

	// Records the loading icon centred on the rectangle; the colour is not used.
	static void DrawLoadingIcon(float x, float y, float width, float height, const zoxColor& colour);
	// The same turned to the given tick (the main thread's loading frames,
	// drawn while the game tick stands still).
	static void DrawLoadingIconTurned(float x, float y, float width, float height, int32_t tick);

	// The icon's four corners at (x, y) for a game tick: corner i of
	// (-32, -32), (32, -32), (-32, 32), (32, 32) about the centre, turned.
	static void LoadingIconCorners(float x, float y, float width, float height, int32_t gameTick, float out[4][2]);

	const zoxTexturePtr& Texture() const { return m_pTexture; }

protected:
	zoxTexturePtr m_pTexture;
};

class zoxAsyncFileImage : public zoxAsyncImage {
public:
	explicit zoxAsyncFileImage(const char* fileName) : m_fileName(fileName) {}
	~zoxAsyncFileImage() override;

	bool TextureAvailable() const override { return m_bTextureReady; }
	bool IsValid() const override { return m_bTextureReady && m_pTexture; }
	void DrawToScreen(float x, float y, float width, float height, const zoxColor& colour) override;

	bool LoadStarted() const { return m_bLoadStarted; }

private:
	bool m_bTextureReady = false;
	bool m_bLoadStarted = false;
	zoxFuture<zoxImage> m_pending;
	zoxStr m_fileName;
};

class zoxAsyncSocialProfileImage : public zoxAsyncImage {
public:
	static constexpr int32_t MIN_SIDE = 1;
	static constexpr int32_t MAX_SIDE = 254;
	static constexpr size_t HEADER_BYTES = 2;

	// user: the local slot, which names the texture.
	explicit zoxAsyncSocialProfileImage(int32_t user) : m_iUser(user) {}

	bool TextureAvailable() const override;
	bool IsValid() const override { return m_bValid; }
	void DrawToScreen(float x, float y, float width, float height, const zoxColor& colour) override;

	// The service's answer, as zoxSocialSignIn::RequestProfileImage gives
	// it: byte 0 the width, byte 1 the height, then the RGBA pixels, length
	// the bytes handed over. The image is valid again and asks for no more.
	void HandOver(const zoxSharedPtr<unsigned char>& bytes, uint32_t length);
	// The service has no picture (yet): bytes dropped, invalid, asked again.
	void Decline();
	// Bytes were handed over: the picture needs nothing more from the service.
	bool Requested() const { return m_bRequested; }
	int32_t User() const { return m_iUser; }

	enum profileImageError_e : int32_t {
		PROFILE_IMAGE_OK = 0,
		PROFILE_IMAGE_TOO_SHORT,    // not even the two size bytes
		PROFILE_IMAGE_BAD_SIZE,     // a side of 0 or 255
		PROFILE_IMAGE_TRUNCATED,    // fewer pixel bytes than the sides ask for
	};
	// The service's bytes as a picture: pure, shared with the fuzzer.
	static profileImageError_e ParseProfileImage(const uint8_t* bytes, size_t length, zoxImage& out);
	static const char* ErrorText(profileImageError_e error);

private:
	zoxSharedPtr<unsigned char> m_pBytes;
	uint32_t m_dwLength = 0;
	int32_t m_iUser;
	bool m_bRequested = false;
	bool m_bValid = true;
};

// The icon drawn while a picture loads.
extern zoxGlobalTexture<RTCM_CLAMP_TO_EDGE, RTFM_FONT_LINEAR> g_pLoadingPic;
