#pragma once
/*
  The words of a sidecar line ("keyword [positional...] [key=value...]",
  "#" to the end of the line a comment, quoted strings kept whole) and the
  value forms the sidecars share: numbers, vectors "x,y,z", names.

  Threads: any; pure.
*/
#include <array>
#include <string>
#include <vector>

namespace levelbuild {

struct sidecarWord_s {
	// Empty for a positional word.
	std::string key;
	std::string value;
	bool quoted = false;
};

// False on an unclosed quote.
bool SplitSidecarLine(const std::string& line, std::vector<sidecarWord_s>& words);

// A finite number, the whole text.
bool SidecarNumber(const std::string& text, double& out);
// Numbers joined by commas (at least one, no empty part).
bool SidecarNumbers(const std::string& text, std::vector<double>& out);
// Exactly three numbers joined by commas.
bool SidecarVector(const std::string& text, std::array<double, 3>& out);
// [A-Za-z_][A-Za-z0-9_]*
bool SidecarName(const std::string& text);

}
