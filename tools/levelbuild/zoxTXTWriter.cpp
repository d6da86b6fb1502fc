/*
 * Joins the messages into one buffer; an empty message becomes a lone line feed.
 */
#include "zoxTXTWriter.h"

namespace levelbuild {

std::vector<uint8_t> WriteTXT(const std::vector<std::string>& messages) {
	std::vector<uint8_t> bytes;
	for (const std::string& message : messages) {
		bytes.insert(bytes.end(), message.begin(), message.end());
		bytes.push_back('\n');
	}
	return bytes;
}

}
