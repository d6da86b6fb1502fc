/*
 * Cuts a line of text into words and turns single word values into numbers, vectors or names.
 * SplitSidecarLine handles quotes, comments and key=value pairs; the value checks build on one
 * another, from SidecarNumber through SidecarNumbers to SidecarVector. Failure is reported by a
 * false return alone.
 */
#include "zoxSidecarWords.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace levelbuild {

// Appends to words without clearing it, so after a false return the words before the open quote
// are still there.
bool SplitSidecarLine(const std::string& line, std::vector<sidecarWord_s>& words) {
	size_t i = 0;
	while (i < line.size()) {
		while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) {
			++i;
		}
		if (i >= line.size() || line[i] == '#') {
			return true;
		}
		sidecarWord_s word;
		// A quote counts only at the start of a word; inside key="a b" it is an ordinary character
		// and the space splits the word.
		if (line[i] == '"') {
			const size_t close = line.find('"', i + 1);
			if (close == std::string::npos) {
				return false;
			}
			word.value = line.substr(i + 1, close - i - 1);
			word.quoted = true;
			i = close + 1;
		} else {
			const size_t start = i;
			while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])) && line[i] != '#') {
				++i;
			}
			const std::string text = line.substr(start, i - start);
			const size_t equals = text.find('=');
			if (equals != std::string::npos) {
				word.key = text.substr(0, equals);
				word.value = text.substr(equals + 1);
			} else {
				word.value = text;
			}
		}
		words.push_back(word);
	}
	return true;
}

bool SidecarNumber(const std::string& text, double& out) {
	if (text.empty()) {
		return false;
	}
	char* end = nullptr;
	out = std::strtod(text.c_str(), &end);
	// The end check rejects "1.5x", and isfinite rejects "inf" and "1e999".
	return end == text.c_str() + text.size() && std::isfinite(out);
}

bool SidecarNumbers(const std::string& text, std::vector<double>& out) {
	out.clear();
	std::string part;
	std::istringstream stream(text);
	while (std::getline(stream, part, ',')) {
		double value;
		if (!SidecarNumber(part, value)) {
			return false;
		}
		out.push_back(value);
	}
	// getline yields no empty part after a final comma, so "1,2," has to be caught here.
	return !text.empty() && text.back() != ',';
}

bool SidecarVector(const std::string& text, std::array<double, 3>& out) {
	std::vector<double> values;
	if (!SidecarNumbers(text, values) || values.size() != 3) {
		return false;
	}
	out = {values[0], values[1], values[2]};
	return true;
}

bool SidecarName(const std::string& text) {
	if (text.empty() || !(std::isalpha(static_cast<unsigned char>(text[0])) || text[0] == '_')) {
		return false;
	}
	for (char c : text) {
		if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
			return false;
		}
	}
	return true;
}

}
