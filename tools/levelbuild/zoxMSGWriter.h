#pragma once
/*
  The level's message flag file writer (".msg", version 1): one show-once
  flag per message (nonzero: the message shows only once). The writer checks
  nothing, so tests can make odd files from it: another magic or version,
  or a count that is not the number of flags.

  Threads: any; pure.
*/
#include <cstdint>
#include <vector>

namespace levelbuild {

struct msgFile {
	char magic[4] = {'Q', 'M', 'L', 'D'};
	uint32_t version = 1;
	std::vector<int16_t> showOnce;
	// When set, the count written in place of the number of flags.
	bool hasCount = false;
	uint16_t count = 0;
};

std::vector<uint8_t> WriteMSG(const msgFile& file);

}
