// Level cameras and the missile camera: the camera file, switching the
// camera in use, the inset views and the testlevelcamera command.
#include "game/level/zoxMorvaneLevelCameras.h"

#include "core/zoxCommand.h"
#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/framework/zoxGameSession.h"
#include "game/framework/zoxMorvaneFileCursor.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/framework/zoxGameLocal.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/scene/zoxMorvaneScene.h"
#include "game/framework/zoxMorvaneBike.h"
#include "math/zoxAngle.h"
#include "math/zoxQuat.h"
#include "platform/zoxPlatformApp.h"

#include <cmath>
#include <cstdlib>

void sessionDeleter_s::operator()(levelSession_s* part) const {
	delete part;
}

levelSession_s& LevelSession() {
	auto& part = zoxGame::Session().levelPart;
	if (!part.IsValid()) {
		part.Reset(new levelSession_s());
	}
	return *part;
}

namespace {


// The fixed part of every camera's view: size, aspect, planes and angle.
void SetViewDefaults(zoxRenderView& view) {
	view.m_fZNear = zoxMorvaneCamera::Z_NEAR;
	view.m_fZFar = zoxMorvaneCamera::Z_FAR;
	view.m_fWidth = zoxMorvaneCamera::WIDTH;
	view.m_fHeight = zoxMorvaneCamera::HEIGHT;
	view.m_fAspect = zoxMorvaneCamera::ASPECT;
}

void FinishView(zoxMorvaneCamera& camera) {
	camera.rotation = zoxMatrix(camera.view.m_qRotation);
	camera.invRotation = camera.rotation.Invert();
	camera.view.SetFOV(zoxMorvaneCamera::FIELD_OF_VIEW);
	camera.view.SetupMatrices();
	camera.view.MakeClipPlanes();
}

// Player 0's viewport, where the inset is placed; false without one.
bool PlayerViewport(float& width, float& height) {
	const zoxRenderView* view = zoxGame::cLocal ? zoxGame::cLocal->GetClientView(0) : nullptr;
	if (!view) {
		return false;
	}
	width = view->m_fWidth;
	height = view->m_fHeight;
	return true;
}

void PlaceInset(zoxMorvaneScene::subView_s& subView) {
	float width = 0.0f;
	float height = 0.0f;
	if (!PlayerViewport(width, height)) {
		return;
	}
	const insetRect_s rect = InsetRect(width, height);
	subView.x = rect.x;
	subView.y = rect.y;
	subView.width = rect.width;
	subView.height = rect.height;
}

}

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
			records.Empty();
			return CAMFILE_DAMAGED;
		}
	}
	return CAMFILE_OK;
}

// The level's cameras --------------------------------------------------------------

bool zoxMorvaneLevel::LoadCameras(const zoxStr& path) {
	m_pActiveRemoteCamera = nullptr;
	m_cameras.Empty();
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		return true;
	}
	zoxArray<cameraFileRecord_s> records;
	zoxStr error;
	const cameraFileResult_e result =
		zoxMorvaneCameraFile::Read(data, static_cast<size_t>(size), path.c_str(), records, error);
	zoxFree(data);
	if (result == CAMFILE_INCOMPATIBLE) {
		zoxPlatform::cApp->Warning("zoxMorvaneLevel::LoadCameras - Incompatible CAM file %s\n", path.c_str());
		return false;
	}
	if (result != CAMFILE_OK) {
		zoxPlatform::cApp->Warning("zoxMorvaneLevel::LoadCameras - %s, no cameras\n", error.c_str());
		return false;
	}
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
		camera.view.m_qRotation = camera.direction.ToRotationFromUpVector(camera.up);
		SetViewDefaults(camera.view);
		FinishView(camera);
	}
	return true;
}

void zoxMorvaneLevel::EnableRemoteCamera(size_t n) {
	if (n >= m_cameras.Length()) {
		return;
	}
	if (m_pActiveRemoteCamera == &LevelSession().missileCamera) {
		LevelSession().missileCamera.particle = nullptr;
	}
	m_pActiveRemoteCamera = &m_cameras[n];
	m_cameras[n].bEnabled = true;
}

void zoxMorvaneLevel::DisableRemoteCamera(size_t n) {
	if (n >= m_cameras.Length()) {
		return;
	}
	m_cameras[n].bEnabled = false;
	if (m_pActiveRemoteCamera == &m_cameras[n]) {
		m_pActiveRemoteCamera = nullptr;
	}
}

void zoxMorvaneLevelReaders::LoadCameras(zoxMorvaneLevel& level, const zoxStr& path) {
	level.LoadCameras(path);
}

// Sub-views --------------------------------------------------------------------------

void zoxMorvaneCamera::CreateSubView() const {
	zoxMorvaneScene::subView_s* subView = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_EXTRA, group);
	subView->renderView = view;
	subView->renderView.m_previous = subView->renderView.m_current;
	PlaceInset(*subView);
	subView->renderView.SetWidthHeight(static_cast<float>(subView->width), static_cast<float>(subView->height));
	subView->renderView.SetupMatrices();
	subView->renderView.MakeClipPlanes();
}

zoxMorvaneSecondaryWeaponCamera::~zoxMorvaneSecondaryWeaponCamera() {
	particle = nullptr;
}

void zoxMorvaneSecondaryWeaponCamera::CreateSubView() const {
	const zoxParticle* p = particle.Get();
	if (!p || p->RemoveRequested()) {
		return;
	}
	zoxMorvaneScene::subView_s* subView = zoxMorvaneScene::CreateSubView(zoxMorvaneScene::VIEW_EXTRA, p->m_group);
	subView->renderView = view;
	PlaceInset(*subView);
	zoxRenderView& out = subView->renderView;
	out.m_vOrigin = p->GetDrawOrigin();
	// Looking along the missile, then turned by its own angles: roll last.
	zoxQuat q = zoxMatrix(p->GetDrawDirection(), zoxVec3(0.0f, 0.0f, 1.0f)).ToQuat();
	const zoxVec3 angles = p->GetDrawRotation();
	const auto turn = [&q](float angle, int axis) {
		const zoxQuat r = zoxMatrix(angle, axis).ToQuat();
		// The Hamilton product r q: this engine's operator* takes its left side first.
		q = q * r;
	};
	turn(angles.z + zoxAngle::PI, 2);
	turn(angles.y, 1);
	turn(angles.x, 0);
	out.m_qRotation = q;
	if (p->m_pInfo && p->m_pInfo->bSineMoveModelOnly) {
		out.m_vOrigin += p->GetSineOffset();
	}
	out.SetWidthHeight(static_cast<float>(subView->width), static_cast<float>(subView->height));
	out.SetupMatrices();
	out.MakeClipPlanes();
	out.m_previous = out.m_current;
}

void zoxMorvaneSecondaryWeaponCamera::SetToSecondaryWeaponParticle(zoxParticle* p) {
	if (!p || p->RemoveRequested() || !p->m_owner.IsValid() || !p->m_owner->InstanceOf(zoxMorvaneBike::info)) {
		return;
	}
	const int32_t rider = static_cast<zoxMorvaneBike*>(p->m_owner.Get())->RiderId();
	if (rider < 0 || !zoxGame::cLocal || !zoxGame::cLocal->IsClientPlayerID(rider)) {
		return;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (!level || (level->m_pActiveRemoteCamera && level->m_pActiveRemoteCamera != this)) {
		return;
	}
	group = p->m_group;
	position = p->m_vOrigin;
	bEnabled = false;
	index = -1;
	if (particle.Get() != p) {
		particle = p;
	}
	view.m_vOrigin = position;
	SetViewDefaults(view);
	if (p->m_pInfo && p->m_pInfo->bSineMoveModelOnly) {
		position += p->GetSineOffset();
	}
	FinishView(*this);
	level->m_pActiveRemoteCamera = this;
}

void zoxMorvaneSecondaryWeaponCamera::ParticleRemoved(zoxParticle* p) {
	if (!p || particle.Get() != p) {
		return;
	}
	particle = nullptr;
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	if (level && level->m_pActiveRemoteCamera == this) {
		level->m_pActiveRemoteCamera = nullptr;
	}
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
	const long index = std::strtol(zox::cCommands->GetArgv(1), nullptr, 10);
	if (index < 0 || static_cast<size_t>(index) >= level->m_cameras.Length()) {
		return;
	}
	level->DisableRemoteCamera(static_cast<size_t>(index));
	level->EnableRemoteCamera(static_cast<size_t>(index));
}

zoxCommandItem s_testLevelCamera("testlevelcamera", &TestLevelCamera);

}
