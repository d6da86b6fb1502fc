#include "game/zoxMorvaneGame.h"

#include "game/zoxMorvaneLevel.h"

zoxUniquePtr<zoxMorvaneLevel>& zoxMorvaneGame::GetLevel() {
	// Made on first use and kept to the end: level objects may still be
	// released by exit handlers of other game services.
	static auto* level = new zoxUniquePtr<zoxMorvaneLevel>();
	return *level;
}
