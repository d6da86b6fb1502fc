// Feeds arbitrary bytes to the GUI toolkit's stylesheet parser, as a damaged
// or hostile sheet from the archives would reach it. It either answers with
// rules whose selectors and values are valid, or with "line N: ..." where N
// is a line of the text; it never hangs and never reads past the text.
#include "ui/toolkit/style.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace UIStyleSheetFuzz {

namespace {

volatile uint32_t g_sink;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// An exactly sized copy, so any read past the text is caught.
	std::unique_ptr<char[]> text(new char[size ? size : 1]);
	if (size) {
		std::memcpy(text.get(), data, size);
	}
	ag_style_sheet sheet;
	AG_InitStyleSheet(&sheet, "fuzz");
	if (AG_ParseStyleSheet(text.get(), size, &sheet) == 0) {
		int count = 0;
		uint32_t sum = 0;
		for (const ag_style_rule* rule = sheet.rules; rule; rule = rule->next) {
			++count;
			for (const ag_style_entry* entry = rule->entries; entry; entry = entry->next) {
				AG_Color color;
				if (entry->attr >= AG_STYLE_COLOR && AG_ParseColor(entry->value, &color) == -1) {
					std::abort(); // accepted a colour the cascade cannot read
				}
				sum += static_cast<uint32_t>(std::strlen(entry->value));
			}
			sum += static_cast<uint32_t>(std::strlen(rule->selector));
		}
		if (count != sheet.nRules) {
			std::abort();
		}
		g_sink = g_sink + sum;
	} else {
		const char* error = AG_GetError();
		int line = 0;
		if (std::sscanf(error, "line %d: ", &line) != 1 || line < 1) {
			std::abort();
		}
		size_t lines = 1;
		for (size_t i = 0; i < size; ++i) {
			lines += text[i] == '\n';
		}
		if (static_cast<size_t>(line) > lines) {
			std::abort();
		}
		if (sheet.rules) {
			std::abort(); // a failed parse hands nothing back
		}
	}
	AG_DestroyStyleSheet(&sheet);
	return 0;
}

} // namespace UIStyleSheetFuzz
