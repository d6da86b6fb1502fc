#pragma once
// The level tool's program (ZOX_LEVELBUILD), run as the build runs it: its
// exit status, and what it wrote to its error stream into said. In a
// program of its own the tool meets none of the test program's state (a
// device another test opened, definitions it read).
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

inline int RunLevelTool(const std::string& arguments, std::string& said) {
	const std::filesystem::path errors =
		std::filesystem::temp_directory_path() / ("leveltool-" + std::to_string(::getpid()) + ".txt");
	// A program that never ends fails the test instead of the run.
	const std::string command =
		std::string("timeout 120 '") + ZOX_LEVELBUILD + "' " + arguments + " 2>'" + errors.string() + "'";
	const int status = std::system(command.c_str());
	std::ifstream in(errors);
	std::ostringstream text;
	text << in.rdbuf();
	said = text.str();
	std::filesystem::remove(errors);
	return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
