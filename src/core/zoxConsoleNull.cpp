// Stands in for the in-game console until it exists: a console that is never
// shown, so it takes no input, draws nothing and has no history to keep.
#include "core/zoxConsole.h"

namespace {
zoxConsole consoleLocal;
}

zoxConsole* zox::cConsole = &consoleLocal;

void zoxConsole::Init() {}

bool zoxConsole::ProcessInput(const inputEvent_s*) {
	return false;
}

void zoxConsole::Tick() {}

void zoxConsole::Draw() {}

void zoxConsole::SaveHistoryBufferToFile() const {}
