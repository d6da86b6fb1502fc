#pragma once
/*
  Entity files that hold nothing yet: a level's trigger areas (".zon"),
  trigger logic (".trg"), message flags (".msg"), spot effects (".fx") and
  real-time lights (".rtl") with their header and a count of 0. Their
  readers warn when the file is missing, and a level the tool wrote loads
  without a warning; each kind's own writer replaces its entry here when
  the kind gets entities.

  Threads: any; pure.
*/
#include <cstdint>
#include <string>
#include <vector>

namespace levelbuild {

struct emptyEntityFile_s {
	// The file's extension, as the level's loader names it.
	const char* extension;
	std::vector<uint8_t> bytes;
};

std::vector<emptyEntityFile_s> EmptyEntityFiles();

}
