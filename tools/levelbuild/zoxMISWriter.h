#pragma once
/*
  The mission text file's writer (".mis"): the level's display name, a
  carriage return and line feed (the reader skips two characters), then the
  description with "~" where a line breaks; plain bytes, no header, no
  ending zero.

  Threads: any; pure.
*/
#include <cstdint>
#include <string>
#include <vector>

namespace levelbuild {

std::vector<uint8_t> WriteMIS(const std::string& title, const std::vector<std::string>& descriptionLines);

}
