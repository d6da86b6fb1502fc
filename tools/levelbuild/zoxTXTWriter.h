#pragma once
/*
  The level's text message file writer (".txt", one per language folder):
  the messages in order, each followed by a line feed; plain 8-bit bytes,
  no header. A message is written as given, so a test can put a carriage
  return or an empty line where it wants one.

  Threads: any; pure.
*/
#include <cstdint>
#include <string>
#include <vector>

namespace levelbuild {

std::vector<uint8_t> WriteTXT(const std::vector<std::string>& messages);

}
