// Path-node references in saves travel as node indices of the loaded level.
#include "core/zoxArchive.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/zoxMorvaneGame.h"

zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneNode*& node) {
	const zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	const int32_t index = level ? level->NodeIndex(node) : -1;
	archive.AddValue(index);
	return archive;
}

bool operator>>=(zoxMorvaneNode*& node, zoxArchive& archive) {
	int32_t index = -1;
	if (!archive.NextValue(index)) {
		return false;
	}
	zoxMorvaneLevel* level = zoxMorvaneGame::GetLevel().Get();
	// An index the loaded level does not have is no node, never a stray pointer.
	node = (level && index >= 0 && static_cast<uint32_t>(index) < level->NodeCount())
		? &level->Node(static_cast<uint32_t>(index))
		: nullptr;
	return true;
}
