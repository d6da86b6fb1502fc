#pragma once
// The level is the game's while this lives (also when a test stops early).
#include "game/framework/zoxMorvaneGame.h"
#include "game/level/zoxMorvaneLevel.h"

class ScopedGameLevel {
public:
	explicit ScopedGameLevel(zoxMorvaneLevel& level) { zoxMorvaneGame::GetLevel().Reset(&level); }
	~ScopedGameLevel() { zoxMorvaneGame::GetLevel().Release(); }
	ScopedGameLevel(const ScopedGameLevel&) = delete;
	ScopedGameLevel& operator=(const ScopedGameLevel&) = delete;
};
