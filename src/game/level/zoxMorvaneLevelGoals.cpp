// The level's flag goals, loaded from its goal file.
#include "game/level/zoxMorvaneLevel.h"

#include "core/zoxPakFile.h"
#include "core/zoxTaggedMemory.h"
#include "platform/zoxPlatformApp.h"

// The goals are cleared before the file is looked for, so a level without a goal file ends with
// none and still succeeds. False means a file was there but its read did not return GOL_OK.
bool zoxMorvaneLevel::LoadGoals(const zoxStr& path) {
	m_goals.Clear();
	uint8_t* data = nullptr;
	const uint64_t size = zox::cPakFiles ? zox::cPakFiles->OpenFile(path.c_str(), &data, hb_auto) : zoxPakFile::nosize;
	if (size == zoxPakFile::nosize || data == nullptr) {
		return true;
	}
	zoxStr error;
	const golResult_e result =
		zoxMorvaneGoalFile::Read(data, static_cast<size_t>(size), path.c_str(), GroupCount(), m_goals.goals, error);
	// Freed before the result is examined, so both failure returns below leave no buffer behind.
	zoxFree(data);
	if (result == GOL_INCOMPATIBLE) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadGoals - Incompatible GOL file %s\n", path.c_str());
		return false;
	}
	if (result != GOL_OK) {
		zoxPlatform::Warn("zoxMorvaneLevel::LoadGoals - %s\n", error.c_str());
		return false;
	}
	for (int32_t& members : GoalTeamMembers()) {
		members = 0;
	}
	return true;
}
