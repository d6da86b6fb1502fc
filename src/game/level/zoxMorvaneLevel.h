#pragma once
/*
  zoxMorvaneLevel: the loaded level, reached through zoxMorvaneGame::GetLevel()
  (empty while none is loaded); it is created and destroyed through that
  pointer.

  What the game framework relies on so far: the level's name and file, and
  its archive form in a save: operator<<= appends exactly one chunk, a nested
  archive of the level's saved state; operator>>= reads it back from the
  chunk after the archive's cursor. The least form (zoxMorvaneLevelLeast.cpp)
  has no geometry, groups or files yet: its saved state is the name and the
  file, and reading it back reloads nothing.

  Threads: game thread.
*/
#include "framework/zoxStr.h"

class zoxArchive;

class zoxMorvaneLevel {
public:
	zoxStr m_name;
	zoxStr m_file;
};

// Appends the level's saved state as one chunk.
zoxArchive& operator<<=(zoxArchive& archive, zoxMorvaneLevel& level);
// Reads the chunk after the cursor back into the level. A chunk that is
// missing or is not the level's is reported as a game error.
zoxMorvaneLevel& operator>>=(zoxMorvaneLevel& level, zoxArchive& archive);
