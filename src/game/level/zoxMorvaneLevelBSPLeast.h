#pragma once
/*
  The collision and portal tree headers of the level in their least form:
  Load checks that the level's BSP file and its ".PBS" companion are there
  with the right header and marks them loaded; the trees themselves are not
  read yet (the group queries answer from the groups' boxes meanwhile).

  Threads: game thread.
*/
struct bspHeader_s {
	bool loaded = false;

	// Reads the BSP file and the portal file beside it into the current
	// level's headers; true when both were read.
	bool Load(const char* bspPath);
};

struct bspPortalHeader_s {
	bool loaded = false;
};
