// Level cameras: the camera file, switching the camera in use, the insets
// and the testlevelcamera command.
#include "game/level/zoxMorvaneLevelCameras.h"

#include "core/zoxCommand.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>
#include <cstdlib>

// Sets only the fields that do not depend on where the camera stands; FinishView must follow for
// the matrices and clip planes to take them in.
void zoxMorvaneCamera::SetViewDefaults() {
	view.m_fZNear = Z_NEAR;
	view.m_fZFar = Z_FAR;
	view.m_fWidth = WIDTH;
	view.m_fHeight = HEIGHT;
	view.m_fAspect = ASPECT;
}

// Needs view.m_qRotation and the view's size and planes to be set already, as LoadCameras does.
// The clip planes are made last, after the matrices are set up.
void zoxMorvaneCamera::FinishView() {
	rotation = zoxMatrix(view.m_qRotation);
	invRotation = rotation.Invert();
	view.SetFOV(FIELD_OF_VIEW);
	view.SetupMatrices();
	view.MakeClipPlanes();
}

insetRect_s PlayerInsetRect() {
	const zoxRenderView* view = zoxGame::cLocal ? zoxGame::cLocal->GetClientView(0) : nullptr;
	// Without a local game or a view for client 0 the result is the default rectangle, all zeros.
	return view ? InsetRect(view->m_fWidth, view->m_fHeight) : insetRect_s();
}

// Left and right edges are each cut to whole pixels and the width is their difference; the height
// then follows from that width at 4:3, not from the viewport's height. For 1024 by 768: x is 58, y
// is 102, the right edge is 263, so the width is 205 and the height 153.
insetRect_s InsetRect(float width, float height) {
	insetRect_s rect;
	rect.x = static_cast<int32_t>(width * 0.0575f);
	rect.y = static_cast<int32_t>(height * 0.13333334f);
	rect.width = static_cast<int32_t>(width * 0.2575f) - rect.x;
	rect.height = static_cast<int32_t>(static_cast<float>(rect.width) / 1.3333334f);
	return rect;
}

// The file ---------------------------------------------------------------------

cameraFileResult_e zoxMorvaneCameraFile::Read(const uint8_t* data, size_t size, const char* fileName,
	zoxArray<cameraFileRecord_s>& records, zoxStr& error) {
	records.Empty();
	zoxMorvaneFileCursor in(data, size, fileName, error);
	// Eight bytes cover the magic and the version, so both can be read without a further length
	// check.
	if (size < 8 || data[0] != 'Q' || data[1] != 'M' || data[2] != 'L' || data[3] != 'D') {
		return CAMFILE_INCOMPATIBLE;
	}
	in.Skip(4);
	if (in.U32() != VERSION) {
		return CAMFILE_INCOMPATIBLE;
	}
	if (!in.Need(4, "camera count")) {
		return CAMFILE_DAMAGED;
	}
	const uint32_t count = in.U32();
	for (uint32_t i = 0; i < count; ++i) {
		in.Context("camera %u: ", i);
		// Checked for each record, so the loop ends at the first one the data cannot fill, however
		// large the count is. A record takes 38 bytes: 2 for the group and 12 for each of the
		// three vectors.
		if (!in.Need(RECORD_SIZE, "record")) {
			records.Empty();
			return CAMFILE_DAMAGED;
		}
		cameraFileRecord_s& record = records.Add(cameraFileRecord_s());
		record.group = in.U16();
		record.position = in.Vec3();
		record.direction = in.Vec3();
		record.up = in.Vec3();
		// The view is placed and turned by them.
		if (!in.Position(record.position, "position") || !in.Direction(record.direction, "direction") ||
			!in.Direction(record.up, "up")) {
			// Records already read are dropped too: a bad third camera leaves the caller with
			// none, not with two.
			records.Empty();
			return CAMFILE_DAMAGED;
		}
	}
	return CAMFILE_OK;
}

// The level's cameras --------------------------------------------------------------

bool zoxMorvaneLevel::LoadCameras(const zoxStr& path) {
	// The slot may point into m_cameras, so it is cleared before the array is emptied.
	m_pActiveRemoteCamera = nullptr;
	m_cameras.Empty();
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		// A level without a camera file is normal: it has no cameras, and this counts as success.
		return true;
	}
	zoxArray<cameraFileRecord_s> records;
	zoxStr error;
	const cameraFileResult_e result =
		zoxMorvaneCameraFile::Read(data, static_cast<size_t>(size), path.c_str(), records, error);
	// Freed before the result is looked at, so no return below can leak it; the records hold their
	// own values.
	zoxFree(data);
	if (result == CAMFILE_INCOMPATIBLE) {
		zoxPlatform::cApp->Warning("zoxMorvaneLevel::LoadCameras - Incompatible CAM file %s\n", path.c_str());
		return false;
	}
	if (result != CAMFILE_OK) {
		zoxPlatform::cApp->Warning("zoxMorvaneLevel::LoadCameras - %s, no cameras\n", error.c_str());
		return false;
	}
	// Sized once, before anything points into it, since m_pActiveRemoteCamera will hold the
	// address of an element.
	m_cameras.Init(records.Length());
	for (uint32_t i = 0; i < records.Length(); ++i) {
		zoxMorvaneCamera& camera = m_cameras[i];
		camera.group = records[i].group;
		camera.position = records[i].position;
		camera.direction = records[i].direction;
		camera.up = records[i].up;
		camera.bEnabled = false;
		camera.index = static_cast<int32_t>(i);
		camera.view.m_vOrigin = camera.position;
		// The up vector settles the roll, which the direction alone leaves open. The rotation must
		// be in place before FinishView builds the matrices from it.
		camera.view.m_qRotation = camera.direction.ToRotationFromUpVector(camera.up);
		camera.SetViewDefaults();
		camera.FinishView();
	}
	return true;
}

void zoxMorvaneLevel::EnableRemoteCamera(size_t n) {
	if (n >= m_cameras.Length()) {
		return;
	}
	if (m_pActiveRemoteCamera) {
		// The camera in the slot is told before it is replaced, whichever kind it is; the call is
		// virtual and does nothing in the base class.
		m_pActiveRemoteCamera->Superseded();
	}
	m_pActiveRemoteCamera = &m_cameras[n];
	m_cameras[n].bEnabled = true;
}

void zoxMorvaneLevel::DisableRemoteCamera(size_t n) {
	if (n >= m_cameras.Length()) {
		return;
	}
	m_cameras[n].bEnabled = false;
	// The slot is cleared only if this camera holds it: switching off camera 2 while camera 5 is
	// in use leaves 5 showing.
	if (m_pActiveRemoteCamera == &m_cameras[n]) {
		m_pActiveRemoteCamera = nullptr;
	}
}

void zoxMorvaneLevelReaders::LoadCameras(zoxMorvaneLevel& level, const zoxStr& path) {
	// The result is dropped, so a refused file does not stop the caller; LoadCameras has already
	// printed the warning and left the level without cameras.
	level.LoadCameras(path);
}

// Insets ---------------------------------------------------------------------------

bool zoxMorvaneCamera::Inset(cameraInset_s& inset) const {
	inset.group = group;
	inset.rect = PlayerInsetRect();
	// Works on a copy, so the camera's own view keeps its default size while the inset's is fitted
	// to the rectangle.
	inset.view = view;
	// Taken before the matrices are set up again, so the previous state is the one the camera's
	// view held.
	inset.view.m_previous = inset.view.m_current;
	// The size must be set before the matrices and clip planes, which are rebuilt for it.
	inset.view.SetWidthHeight(static_cast<float>(inset.rect.width), static_cast<float>(inset.rect.height));
	inset.view.SetupMatrices();
	inset.view.MakeClipPlanes();
	return true;
}

// testlevelcamera ------------------------------------------------------------------

namespace {

void TestLevelCamera() {
	if (zox::cCommands->GetArgc() < 2) {
		zoxPlatform::cApp->Printf("testlevelcamera <index>\n");
		return;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level) {
		return;
	}
	// Text that is not a number gives 0 and so picks the first camera.
	const long index = std::strtol(zox::cCommands->GetArgv(1), nullptr, 10);
	// The sign is tested first, because a negative value cast to size_t would turn into a huge
	// index.
	if (index < 0 || static_cast<size_t>(index) >= level->m_cameras.Length()) {
		return;
	}
	// Switching it off first empties the slot if this camera holds it, so enabling it again does
	// not call Superseded on the same camera.
	level->DisableRemoteCamera(static_cast<size_t>(index));
	level->EnableRemoteCamera(static_cast<size_t>(index));
}

zoxCommandItem s_testLevelCamera("testlevelcamera", &TestLevelCamera);

}
