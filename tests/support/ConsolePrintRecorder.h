#pragma once
// Keeps what the print family hands to the in-game console, with its colour,
// for the scope's lifetime (one recorder at a time).
#include "math/zoxColor.h"
#include "support/ScopedPlatformImports.h"

#include <string>
#include <vector>

class ConsolePrintRecorder {
public:
	struct line_s {
		zoxColor colour;
		std::string text;
	};

	ConsolePrintRecorder() {
		Lines().clear();
		m_imports.imports.console.print = &Record;
		m_imports.Install();
	}

	const std::vector<line_s>& lines() const { return Lines(); }
	void clear() { Lines().clear(); }

private:
	ScopedPlatformImports m_imports;

	static std::vector<line_s>& Lines() {
		static std::vector<line_s> lines;
		return lines;
	}
	static void Record(const zoxColor& colour, const char* text) { Lines().push_back({colour, text ? text : ""}); }
};
