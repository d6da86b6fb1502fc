#pragma once
/*
  Level cameras: fixed viewpoints the level logic switches on and off, drawn
  as a small inset view beside player 0's. One slot of the level holds the
  camera in use (m_pActiveRemoteCamera): one of the level's cameras, the
  missile camera (zoxMorvaneSecondaryWeaponCamera, with the particles it
  follows), or none. A remote camera in use is never taken over by a
  missile.

  A camera only describes its inset (Inset); the scene makes the frame's
  sub-view from the description (CreateCameraSubView).

  The level's camera file (".cam") is read by the pure
  zoxMorvaneCameraFile::Read (bytes in, records or an error out), shared with
  the fuzzer and the tool.

  Threads: game thread.
*/
#include "framework/zoxArray.h"
#include "framework/zoxStr.h"
#include "math/zoxMatrix.h"
#include "math/zoxVec3.h"
#include "renderer/zoxRenderView.h"

#include <cstddef>
#include <cstdint>

// The inset's rectangle in player 0's viewport of width by height pixels.
struct insetRect_s {
	int32_t x = 0;
	int32_t y = 0;
	int32_t width = 0;
	int32_t height = 0;
};
insetRect_s InsetRect(float width, float height);
// The inset's rectangle in player 0's viewport this frame; empty without one.
insetRect_s PlayerInsetRect();

// A camera's inset of this frame: the group its view starts in, where on
// the window, and the view made for that size.
struct cameraInset_s {
	uint32_t group = 0;
	insetRect_s rect;
	zoxRenderView view;
};

class zoxMorvaneCamera {
public:
	// The view every camera starts with.
	static constexpr float ASPECT = 1.3333334f;
	static constexpr float FIELD_OF_VIEW = 74.0f;
	static constexpr float Z_NEAR = 0.1f;
	static constexpr float Z_FAR = 10000.0f;
	static constexpr float WIDTH = 320.0f;
	static constexpr float HEIGHT = 240.0f;

	zoxMorvaneCamera() = default;
	virtual ~zoxMorvaneCamera() = default;

	// This frame's inset from the camera; false when it shows none.
	virtual bool Inset(cameraInset_s& inset) const;
	// Another camera was put in use while this one was.
	virtual void Superseded() {}

	// The fixed part of the view: size, aspect and planes.
	void SetViewDefaults();
	// The rotation matrices from the view's rotation, then the view's
	// angle, matrices and clip planes.
	void FinishView();

	zoxVec3 position;
	zoxVec3 direction;
	zoxVec3 up;
	zoxMatrix rotation;
	zoxMatrix invRotation;
	bool bEnabled = false;
	uint32_t group = 0;
	zoxRenderView view;
	// In the level's camera array; -1 for the missile camera.
	int32_t index = 0;
};

// One camera as the file gives it (vectors already in engine axes).
struct cameraFileRecord_s {
	uint16_t group = 0;
	zoxVec3 position;
	zoxVec3 direction;
	zoxVec3 up;
};

enum cameraFileResult_e {
	CAMFILE_OK,
	// Another magic or version.
	CAMFILE_INCOMPATIBLE,
	// Ours, but cut short, or a position or direction against the rules of
	// zoxMorvaneFieldCheck; the error names the file, the camera and the field.
	CAMFILE_DAMAGED,
};

namespace zoxMorvaneCameraFile {
inline constexpr uint32_t VERSION = 1;
inline constexpr size_t RECORD_SIZE = 38;
// Pure: a count the bytes cannot hold is refused before any record.
cameraFileResult_e Read(const uint8_t* data, size_t size, const char* fileName, zoxArray<cameraFileRecord_s>& records,
	zoxStr& error);
}
