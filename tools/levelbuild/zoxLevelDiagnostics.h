#pragma once
/*
  What the level tool reports, compiler-style: "file:line: error[CODE]:
  message". Every check of the sources adds to one list; the tool's exit
  status follows from it (0 clean, 1 errors or, with werror, warnings; 2 is
  the host's for usage and I/O). Notes say what the tool did for a source
  (a name it mapped, coordinates it made) and never fail a build.

  Threads: any; one list per build.
*/
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace levelbuild {

struct diagnostic_s {
	std::string file;
	// 0 when the report is about the file as a whole.
	int line = 0;
	bool error = true;
	std::string code;
	std::string message;
	// What the tool did for the source (not an error, nor a warning even with werror).
	bool note = false;

	std::string Kind() const { return error ? "error[" : note ? "note[" : "warning["; }
	std::string Text() const {
		std::string text = file;
		if (line > 0) {
			text += ":" + std::to_string(line);
		}
		return text + ": " + Kind() + code + "]: " + message;
	}
};

struct diagnostics_s {
	std::vector<diagnostic_s> items;
	// Warnings count as errors.
	bool werror = false;

	void Error(const std::string& file, int line, const std::string& code, const std::string& message) {
		items.push_back(diagnostic_s{file, line, true, code, message});
	}
	void Warning(const std::string& file, int line, const std::string& code, const std::string& message) {
		items.push_back(diagnostic_s{file, line, false, code, message});
	}
	void Note(const std::string& file, int line, const std::string& code, const std::string& message) {
		items.push_back(diagnostic_s{file, line, false, code, message, true});
	}
	bool Failed() const {
		for (const diagnostic_s& item : items) {
			if (item.error || (werror && !item.note)) {
				return true;
			}
		}
		return false;
	}
	bool Has(const std::string& code) const {
		for (const diagnostic_s& item : items) {
			if (item.code == code) {
				return true;
			}
		}
		return false;
	}
	// Of each kind (file, code, error or warning) the first few are said
	// and the rest counted: a fault of an exporter repeats on every face.
	static constexpr int SHOWN_PER_KIND = 5;

	std::string Text() const {
		std::string text;
		std::map<std::tuple<std::string, std::string, std::string>, int> seen;
		std::vector<std::tuple<std::string, std::string, std::string>> order;
		for (const diagnostic_s& item : items) {
			const auto kind = std::make_tuple(item.file, item.code, item.Kind());
			const int count = ++seen[kind];
			if (count == 1) {
				order.push_back(kind);
			}
			if (count <= SHOWN_PER_KIND) {
				text += item.Text() + "\n";
			}
		}
		for (const auto& kind : order) {
			const int rest = seen[kind] - SHOWN_PER_KIND;
			if (rest > 0) {
				const auto& [file, code, kindText] = kind;
				text += file + ": " + kindText + code + "]: " + std::to_string(rest) + " more like " +
					(rest == 1 ? "this one" : "these") + " not shown\n";
			}
		}
		return text;
	}
};

}
