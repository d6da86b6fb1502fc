/*
 * Loads a model of moving parts and poses it for the object that owns it. A load parses the pak
 * file into a separate contents structure first; only when that succeeds do TakeModels and the
 * root component take it over. Each update copies the owner's rotation, poses the tree from the
 * root down, rebuilds the owner's bounds and moves the owner to the group its new centre lies in.
 * Without an owner a load still works, but nothing is posed.
 */
#include "game/model/zoxMorvaneComponentedObject.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "game/model/zoxMorvaneCOBFile.h"
#include "game/framework/zoxMorvaneGame.h"
#include "game/framework/zoxMorvaneObject.h"
#include "platform/zoxPlatformApp.h"

zoxMorvaneComponentedObject::zoxMorvaneComponentedObject() = default;

zoxMorvaneComponentedObject::~zoxMorvaneComponentedObject() {
	// Models first (their release goes to the main thread), then the owner;
	// the strings and the tree follow as members.
	m_models.Empty();
	m_pOwner = nullptr;
}

void zoxMorvaneComponentedObject::TakeModels(const cobFileContents_s& file, const zoxStr& modelPath) {
	m_models.Empty();
	m_models.Init(file.modelNames.size());
	for (uint64_t m = 0; m < file.modelNames.size(); ++m) {
		// Joined without a separator, so modelPath has to end in one: "models/" and "a.mx" give
		// models/a.mx.
		const zoxStr path = zoxStr::Format("%s%s", modelPath.c_str(), file.modelNames[m].c_str());
		m_models[m] = new zoxMorvaneMXRenderResource(path.c_str());
		m_models[m]->GameThreadInit();
	}
}

bool zoxMorvaneComponentedObject::LoadFromFile(const zoxStr& fileName, const zoxStr& modelPath,
	zoxMorvaneObject* owner) {
	if (m_pOwner.Get() != owner) {
		m_pOwner = owner;
	}
	m_root.m_pCOBOwner = this;

	uint8_t* data = nullptr;
	const uint64_t size =
		zox::cPakFiles ? zox::cPakFiles->OpenFile(fileName.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		zoxPlatform::Warn("zoxMorvaneComponentedObject::LoadFromFile - Unable to locate %s\n", fileName.c_str());
		return false;
	}
	cobFileContents_s file;
	zoxStr error;
	const cobResult_e result = zoxMorvaneCOBFile::Read(data, static_cast<size_t>(size), fileName.c_str(), file, error);
	// Freed before the result is looked at, which covers all three outcomes; nothing in file or
	// error may point into data.
	zoxFree(data);
	if (result == COB_INCOMPATIBLE) {
		zoxPlatform::Warn("zoxMorvaneComponentedObject::LoadFromFile - Incompatible COB file %s\n", fileName.c_str());
		return false;
	}
	if (result != COB_OK) {
		zoxPlatform::Warn("zoxMorvaneComponentedObject::LoadFromFile - %s\n", error.c_str());
		return false;
	}

	for (const zoxStr& warning : file.warnings) {
		zoxPlatform::Warn("zoxMorvaneComponentedObject::LoadFromFile - %s\n", warning.c_str());
	}
	TakeModels(file, modelPath);
	m_root.LoadFromFile(file.root);
	if (file.hasZones) {
		m_bHasZones = true;
	}
	m_fTotalTime = file.totalTime;
	m_fMidTime = file.midTime;

	// The bounds are rebuilt first, since Update is given their centre and must see that of the
	// new tree.
	if (zoxMorvaneObject* bound = m_pOwner.Get()) {
		bound->UpdateBoundingBox();
		Update(bound->m_vOrigin, 0.0f, static_cast<uint16_t>(bound->m_dwGroup), bound->m_bounds.Center());
	}
	m_fileName = fileName;
	m_modelPath = modelPath;
	return true;
}

void zoxMorvaneComponentedObject::Update(const zoxVec3& origin, float time, uint16_t group, const zoxVec3& centre) {
	zoxMorvaneObject* owner = m_pOwner.Get();
	if (owner == nullptr) {
		return;
	}
	// Taken before the tree moves: MoveGroup needs the centre on both sides of the step.
	const zoxVec3 before = owner->m_bounds.Center();
	m_matrix = owner->m_rotation;
	m_root.RecursiveUpdate(origin, m_matrix, time, group, centre);
	owner->UpdateBoundingBox();
	const zoxVec3 after = owner->m_bounds.Center();
	// The owner follows its bounds centre through the level's portals.
	owner->SetAndLinkGroup(zoxMorvaneGame::MoveGroup(before, after, static_cast<uint16_t>(owner->m_dwGroup)));
}

void zoxMorvaneComponentedObject::UpdateFlags(uint32_t flags) {
	m_root.RecursiveUpdateFlags(flags);
}
