#pragma once
/*
  The procedural pictures behind `levelbuild texture` and the sidecar's
  `texture` lines: checker, grid, stripes and value noise, in two colours.

  Keys (all optional): size=N (64; 8-1024, square), color=r,g,b,
  color2=r,g,b (a darker copy of color by default), cell=N (8: checker
  square, grid spacing, stripe width, noise cell), seed=N (noise; fixed, so
  the same keys give the same pixels). The PNG carries no time, so the same
  keys give the same bytes.

  Threads: any; pure but for the file write.
*/
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace levelbuild {

// RGBA rows, top first; false with the reason in error for an unknown kind or key.
bool DrawTexture(const std::string& kind, const std::map<std::string, std::string>& keys, std::vector<uint8_t>& pixels,
	int& width, int& height, std::string& error);

bool WriteTexture(const std::string& path, const std::string& kind, const std::map<std::string, std::string>& keys,
	std::string& error);

}
