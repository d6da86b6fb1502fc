/*
 * Joins the title and description lines into one text; with no description lines, only the title
 * line remains.
 */
#include "zoxMISWriter.h"

namespace levelbuild {

std::vector<uint8_t> WriteMIS(const std::string& title, const std::vector<std::string>& descriptionLines) {
	std::string text = title + "\r\n";
	for (size_t i = 0; i < descriptionLines.size(); ++i) {
		text += (i > 0 ? "~" : "") + descriptionLines[i];
	}
	return std::vector<uint8_t>(text.begin(), text.end());
}

}
