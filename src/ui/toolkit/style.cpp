/*
 * Parses style sheets and works out the final look of an object. The parser turns text into rules,
 * each a selector with checked attribute values, and hands them over once the whole text has
 * parsed. Resolving goes from the root of the object tree down to the object, taking each
 * attribute from the object's own "style:" variable or else from the last matching rule. Values
 * stay as text, checked on entry by the parser and AG_SetStyle and parsed again at each resolve. A
 * null sheet means agDefaultStyleSheet when loading and resolving.
 */
#include "ui/toolkit/style.h"

#include "ui/toolkit/context.h"
#include "ui/toolkit/text.h"
#include "ui/toolkit/variable.h"

#include <cstdio>
#include <cstring>


// The position of a name is its attribute id, so the order must follow ag_style_attr_id.
const char* const agStyleAttributeNames[AG_STYLE_ATTR_COUNT] = {"font-family", "font-size", "font-weight", "color",
	"background-color", "line-color", "selection-color", "disabled-color"};

const AG_Color agTitleBarColor = {40, 40, 48, 255};
const AG_Color agTitleBarFocusedColor = {0, 72, 24, 255};

namespace {

// Goes through the ordinary parser, so it must keep to the same grammar. It sets no font
// attributes; those start from agConfig.
const char g_defaultSheet[] =
	"/* The toolkit's built-in look. */\n"
	"* {\n"
	"\tcolor: rgb(255,255,255);\n"
	"\tdisabled-color: rgb(128,128,128);\n"
	"\tbackground-color: rgba(56,56,64,255);\n"
	"\tline-color: rgb(112,112,120);\n"
	"\tselection-color: rgb(0,96,32);\n"
	"}\n"
	"AG_Window {\n"
	"\tbackground-color: rgba(16,16,20,224);\n"
	"}\n";

// The values of the default sheet, for colours no rule sets.
const AG_Color g_baseText = {255, 255, 255, 255};
const AG_Color g_baseDisabled = {128, 128, 128, 255};
const AG_Color g_baseBackground = {56, 56, 64, 255};
const AG_Color g_baseLine = {112, 112, 120, 255};
const AG_Color g_baseSelection = {0, 96, 32, 255};

bool IsSpace(char c) {
	return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}
bool IsIdentChar(char c) {
	return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

void FreeRules(ag_style_rule* rule) {
	while (rule) {
		ag_style_rule* next = rule->next;
		ag_style_entry* entry = rule->entries;
		while (entry) {
			ag_style_entry* nextEntry = entry->next;
			AG_Free(entry);
			entry = nextEntry;
		}
		AG_Free(rule);
		rule = next;
	}
}

int AttributeId(const char* name) {
	for (int i = 0; i < AG_STYLE_ATTR_COUNT; ++i) {
		if (std::strcmp(agStyleAttributeNames[i], name) == 0) {
			return i;
		}
	}
	return -1;
}

// Checks a value for its attribute; the message goes to `error`.
bool ValueIsValid(int attr, const char* value, char* error, size_t errorSize) {
	switch (attr) {
	case AG_STYLE_FONT_FAMILY:
		if (!*value) {
			std::snprintf(error, errorSize, "empty font-family");
			return false;
		}
		return true;
	case AG_STYLE_FONT_SIZE: {
		int px;
		// The parent's size is not known here, so a percentage is tried against 100 and the result
		// is dropped: "150%" is checked as 150 pixels.
		if (AG_ParseFontSize(value, 100, &px) == -1) {
			std::snprintf(error, errorSize, "bad font-size \"%s\"", value);
			return false;
		}
		return true;
	}
	case AG_STYLE_FONT_WEIGHT:
		if (std::strcmp(value, "normal") != 0 && std::strcmp(value, "bold") != 0) {
			std::snprintf(error, errorSize, "bad font-weight \"%s\" (normal or bold)", value);
			return false;
		}
		return true;
	default: {
		AG_Color c;
		if (AG_ParseColor(value, &c) == -1) {
			std::snprintf(error, errorSize, "bad colour \"%s\"", value);
			return false;
		}
		return true;
	}
	}
}

// A cursor over [at, end), which need not be null-terminated. Code that steps past a newline must
// raise line as well, or later errors name the wrong line.
struct parser_t {
	const char* at;
	const char* end;
	int line;

	void SkipSpaceAndComments(bool& unterminated) {
		unterminated = false;
		while (at < end) {
			if (IsSpace(*at)) {
				if (*at == '\n') {
					++line;
				}
				++at;
			} else if (*at == '/' && at + 1 < end && at[1] == '*') {
				// Both opening characters are passed first, so the opener's star cannot also serve
				// as the closer's.
				at += 2;
				bool closed = false;
				while (at < end) {
					if (*at == '*' && at + 1 < end && at[1] == '/') {
						at += 2;
						closed = true;
						break;
					}
					if (*at == '\n') {
						++line;
					}
					++at;
				}
				if (!closed) {
					unterminated = true;
					return;
				}
			} else {
				return;
			}
		}
	}
};

// fmt has to hold one %s. Messages without a detail start with "%s" and pass an empty string, so
// the same call serves both.
int Fail(int line, const char* fmt, const char* detail) {
	char message[256];
	std::snprintf(message, sizeof(message), fmt, detail);
	AG_SetError("line %d: %s", line, message);
	return -1;
}

// Copies [begin, end) trimmed into out; false when it does not fit.
bool CopyTrimmed(const char* begin, const char* end, char* out, size_t size) {
	while (begin < end && IsSpace(*begin)) ++begin;
	while (end > begin && IsSpace(end[-1])) --end;
	const size_t length = static_cast<size_t>(end - begin);
	// Equality fails too, because the terminator takes a byte: a 32-byte buffer holds 31
	// characters.
	if (length >= size) {
		return false;
	}
	std::memcpy(out, begin, length);
	out[length] = '\0';
	return true;
}

bool SelectorIsValid(const char* selector, ag_style_selector_kind& kind) {
	if (std::strcmp(selector, "*") == 0) {
		kind = AG_SELECTOR_ALL;
		return true;
	}
	const char* name = selector;
	if (*name == '#') {
		kind = AG_SELECTOR_NAME;
		++name;
		if (!*name) {
			return false;
		}
		for (const char* c = name; *c; ++c) {
			if (!IsIdentChar(*c)) {
				return false;
			}
		}
		return true;
	}
	kind = AG_SELECTOR_CLASS;
	if (!*name) {
		return false;
	}
	const size_t length = std::strlen(name);
	for (size_t i = 0; i < length; ++i) {
		const char c = name[i];
		// A star is accepted as the last character after a colon: in "AG_Box:*" it is at index 7
		// with the colon at 6. "AG_*" is refused.
		const bool trailingStar = c == '*' && i == length - 1 && i > 0 && name[i - 1] == ':';
		if (!IsIdentChar(c) && c != ':' && !trailingStar) {
			return false;
		}
	}
	return true;
}

// Scans the whole sheet and lets the last match win, whatever the selector kinds: a "*" rule
// placed after an AG_Window rule overrides it. The result points into the sheet, so it dies with
// the sheet's rules.
const char* FindValue(const ag_style_sheet* sheet, ag_object* obj, int attr) {
	const char* found = nullptr;
	for (const ag_style_rule* rule = sheet->rules; rule; rule = rule->next) {
		bool matches = false;
		switch (rule->kind) {
		case AG_SELECTOR_ALL: matches = true; break;
		case AG_SELECTOR_NAME: matches = std::strcmp(obj->name, rule->selector + 1) == 0; break;
		case AG_SELECTOR_CLASS:
			// Trying each superclass in turn makes a rule for "AG_Widget" apply to an AG_Box too.
			for (const ag_object_class* cls = obj->cls; cls && !matches; cls = cls->pvt.super) {
				matches = AG_ClassIsNamed(cls, rule->selector);
			}
			break;
		}
		if (!matches) {
			continue;
		}
		for (const ag_style_entry* entry = rule->entries; entry; entry = entry->next) {
			if (entry->attr == attr) {
				found = entry->value; // later rules win
			}
		}
	}
	return found;
}

const char* OwnValue(ag_object* obj, int attr) {
	char name[AG_VARIABLE_NAME_MAX];
	// AG_SetStyle builds the same variable name; the two must stay in step.
	std::snprintf(name, sizeof(name), "style:%s", agStyleAttributeNames[attr]);
	return AG_GetStringP(obj, name);
}

}

AG_Color AG_ColorShift(AG_Color color, int delta) {
	// The sum is made in int and clamped, so 250 + 40 gives 255 instead of wrapping to 34. Alpha
	// is left alone.
	auto shift = [delta](uint8_t v) {
		const int shifted = v + delta;
		return static_cast<uint8_t>(shifted < 0 ? 0 : shifted > 255 ? 255 : shifted);
	};
	return AG_Color{shift(color.r), shift(color.g), shift(color.b), color.a};
}

void AG_InitStyleSheet(ag_style_sheet* sheet, const char* name) {
	// Overwrites the rule pointer without freeing, so a sheet that already holds rules must be
	// destroyed first.
	std::memset(sheet, 0, sizeof(*sheet));
	AG_Strlcpy(sheet->name, name ? name : "", sizeof(sheet->name));
}

void AG_DestroyStyleSheet(ag_style_sheet* sheet) {
	FreeRules(sheet->rules);
	sheet->rules = nullptr;
	sheet->nRules = 0;
}

void AG_DestroyStyleSystem() {
	AG_DestroyStyleSheet(&agDefaultStyleSheet);
}

// Parses rule by rule into a local list and stops at the first error, so out is untouched on
// failure. Its old rules are freed on success, which requires an initialised out. Empty text
// succeeds with no rules.
int AG_ParseStyleSheet(const char* text, size_t size, ag_style_sheet* out) {
	parser_t p{text, text + size, 1};
	ag_style_rule* first = nullptr;
	ag_style_rule* last = nullptr;
	int count = 0;
	auto fail = [&](int line, const char* fmt, const char* detail) {
		// The detail may live in a rule: format before freeing.
		const int result = Fail(line, fmt, detail);
		FreeRules(first);
		return result;
	};
	for (;;) {
		bool unterminated;
		p.SkipSpaceAndComments(unterminated);
		if (unterminated) {
			return fail(p.line, "%sunterminated comment", "");
		}
		if (p.at >= p.end) {
			break;
		}
		// Selector, up to the brace.
		const int selectorLine = p.line;
		const char* begin = p.at;
		const char* selectorEnd = nullptr;
		// Stops at "}" and ";" as well, so a stray one is reported as a missing brace at the line
		// where the selector began.
		while (p.at < p.end && *p.at != '{' && *p.at != '}' && *p.at != ';') {
			if (*p.at == '/' && p.at + 1 < p.end && p.at[1] == '*') {
				// A comment ends the selector; only space may follow it.
				selectorEnd = p.at;
				p.SkipSpaceAndComments(unterminated);
				if (unterminated) {
					return fail(p.line, "%sunterminated comment", "");
				}
				if (p.at < p.end && *p.at != '{') {
					return fail(selectorLine, "%sexpected \"{\" after a selector", "");
				}
				continue;
			}
			if (*p.at == '\n') {
				++p.line;
			}
			++p.at;
		}
		if (p.at >= p.end || *p.at != '{') {
			return fail(selectorLine, "%sexpected \"{\" after a selector", "");
		}
		if (!selectorEnd) {
			selectorEnd = p.at;
		}
		ag_style_rule* rule = static_cast<ag_style_rule*>(AG_Malloc(sizeof(ag_style_rule)));
		std::memset(rule, 0, sizeof(*rule));
		rule->line = selectorLine;
		// Linked before it is filled and checked, so that fail can free it with the rest. Entries
		// are treated likewise below.
		if (last) {
			last->next = rule;
		} else {
			first = rule;
		}
		last = rule;
		++count;
		if (!CopyTrimmed(begin, selectorEnd, rule->selector, sizeof(rule->selector))) {
			return fail(selectorLine, "%sselector too long", "");
		}
		if (!SelectorIsValid(rule->selector, rule->kind)) {
			return fail(selectorLine, "bad selector \"%s\"", rule->selector);
		}
		++p.at; // '{'
		ag_style_entry* lastEntry = nullptr;
		for (;;) {
			p.SkipSpaceAndComments(unterminated);
			if (unterminated) {
				return fail(p.line, "%sunterminated comment", "");
			}
			if (p.at >= p.end) {
				return fail(p.line, "%smissing \"}\"", "");
			}
			if (*p.at == '}') {
				++p.at;
				break;
			}
			// Eats the semicolon that the value scan leaves behind, and extra ones.
			if (*p.at == ';') {
				++p.at;
				continue;
			}
			const int attrLine = p.line;
			const char* nameBegin = p.at;
			while (p.at < p.end && IsIdentChar(*p.at)) {
				++p.at;
			}
			char name[32];
			if (!CopyTrimmed(nameBegin, p.at, name, sizeof(name)) || !*name) {
				return fail(attrLine, "%sexpected an attribute name", "");
			}
			const int attr = AttributeId(name);
			if (attr < 0) {
				return fail(attrLine, "unknown attribute \"%s\"", name);
			}
			p.SkipSpaceAndComments(unterminated);
			if (unterminated) {
				return fail(p.line, "%sunterminated comment", "");
			}
			if (p.at >= p.end || *p.at != ':') {
				return fail(p.line, "expected \":\" after \"%s\"", name);
			}
			++p.at;
			const char* valueBegin = p.at;
			// "}" ends a value too, so the last one in a block needs no semicolon. A newline does
			// not: a forgotten semicolon is then reported instead of swallowing the next line.
			// Comments are not recognised inside a value.
			while (p.at < p.end && *p.at != ';' && *p.at != '}' && *p.at != '\n' && *p.at != '{') {
				++p.at;
			}
			if (p.at >= p.end || *p.at == '\n' || *p.at == '{') {
				return fail(p.line, "expected \";\" after the value of \"%s\"", name);
			}
			ag_style_entry* entry = static_cast<ag_style_entry*>(AG_Malloc(sizeof(ag_style_entry)));
			std::memset(entry, 0, sizeof(*entry));
			entry->attr = static_cast<ag_style_attr_id>(attr);
			if (lastEntry) {
				lastEntry->next = entry;
			} else {
				rule->entries = entry;
			}
			lastEntry = entry;
			if (!CopyTrimmed(valueBegin, p.at, entry->value, sizeof(entry->value))) {
				return fail(attrLine, "value of \"%s\" too long", name);
			}
			if (!*entry->value) {
				return fail(attrLine, "empty value for \"%s\"", name);
			}
			for (const char* c = entry->value; *c; ++c) {
				// The cast lets UTF-8 bytes from 0x80 up pass where char is signed.
				if (static_cast<unsigned char>(*c) < 0x20 && *c != '\t') {
					return fail(attrLine, "control character in the value of \"%s\"", name);
				}
			}
			char error[200];
			if (!ValueIsValid(attr, entry->value, error, sizeof(error))) {
				return fail(attrLine, "%s", error);
			}
		}
	}
	FreeRules(out->rules);
	out->rules = first;
	out->nRules = count;
	return 0;
}

int AG_LoadStyleSheetFromCore(ag_style_sheet* sheet, const void* bytes, size_t size) {
	if (!sheet) {
		sheet = &agDefaultStyleSheet;
	}
	if (!bytes && size) {
		AG_SetError("No stylesheet bytes");
		return -1;
	}
	ag_style_sheet parsed;
	// The parser frees the old rules of its output, so parsed must start empty.
	AG_InitStyleSheet(&parsed, sheet->name);
	if (AG_ParseStyleSheet(static_cast<const char*>(bytes), size, &parsed) == -1) {
		return -1;
	}
	FreeRules(sheet->rules);
	// Ownership of the rules moves to sheet; destroying parsed as well would free them twice.
	sheet->rules = parsed.rules;
	sheet->nRules = parsed.nRules;
	return 0;
}

int AG_LoadStyleSheet(ag_style_sheet* sheet, const char* name) {
	if (!name) {
		AG_SetError("No stylesheet name");
		return -1;
	}
	// A leading underscore is kept for built-in sheets, so a file whose name starts with one
	// cannot be loaded by that name.
	if (name[0] == '_') {
		if (std::strcmp(name, "_agStyleDefault") != 0) {
			AG_SetError("No built-in stylesheet \"%s\"", name);
			return -1;
		}
		return AG_LoadStyleSheetFromCore(sheet, g_defaultSheet, sizeof(g_defaultSheet) - 1);
	}
	size_t size = 0;
	void* bytes = AG_LoadFile(name, &size);
	if (!bytes) {
		return -1;
	}
	const int result = AG_LoadStyleSheetFromCore(sheet, bytes, size);
	// Entries hold copies of their text, so the file can go.
	AG_Free(bytes);
	return result;
}

// Writes out only on success, which lets AG_StyleResolve pass its fields directly. Accepts "#"
// with 6 or 8 hex digits, "rgb(" with three numbers and "rgba(" with four, each 0 to 255; without
// alpha the colour is opaque.
int AG_ParseColor(const char* text, AG_Color* out) {
	if (text[0] == '#') {
		const size_t length = std::strlen(text + 1);
		if (length != 6 && length != 8) {
			return -1;
		}
		uint8_t v[4] = {0, 0, 0, 255};
		for (size_t i = 0; i < length; ++i) {
			const char c = text[1 + i];
			int digit;
			if (c >= '0' && c <= '9') digit = c - '0';
			else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
			else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
			else return -1;
			if (i % 2 == 0) {
				// Even positions fill the high half: in "#1a2b3c" the 1 gives 0x10 and the a makes
				// it 0x1a.
				v[i / 2] = static_cast<uint8_t>(digit << 4);
			} else {
				v[i / 2] = static_cast<uint8_t>((v[i / 2] & 0xf0) | digit);
			}
		}
		*out = AG_Color{v[0], v[1], v[2], v[3]};
		return 0;
	}
	int channels;
	const char* at;
	if (std::strncmp(text, "rgba(", 5) == 0) {
		channels = 4;
		at = text + 5;
	} else if (std::strncmp(text, "rgb(", 4) == 0) {
		channels = 3;
		at = text + 4;
	} else {
		return -1;
	}
	int v[4] = {0, 0, 0, 255};
	for (int i = 0; i < channels; ++i) {
		while (*at == ' ' || *at == '\t') ++at;
		if (*at < '0' || *at > '9') {
			return -1;
		}
		int value = 0;
		int digits = 0;
		while (*at >= '0' && *at <= '9') {
			value = value * 10 + (*at - '0');
			if (++digits > 3) {
				return -1;
			}
			++at;
		}
		if (value > 255) {
			return -1;
		}
		v[i] = value;
		while (*at == ' ' || *at == '\t') ++at;
		if (*at != (i == channels - 1 ? ')' : ',')) {
			return -1;
		}
		++at;
	}
	while (*at == ' ' || *at == '\t') ++at;
	if (*at) {
		return -1;
	}
	*out = AG_Color{static_cast<uint8_t>(v[0]), static_cast<uint8_t>(v[1]), static_cast<uint8_t>(v[2]),
		static_cast<uint8_t>(v[3])};
	return 0;
}

// Takes "14", "14px" or a percentage of inherited: 150% of 12 is 12 * 150 / 100 = 18. Results
// below 1 become 1, so "0" is accepted, while those above AG_FONT_SIZE_MAX fail and leave out
// alone.
int AG_ParseFontSize(const char* text, int inherited, int* out) {
	const char* at = text;
	long value = 0;
	int digits = 0;
	while (*at >= '0' && *at <= '9') {
		value = value * 10 + (*at - '0');
		if (++digits > 5) {
			return -1;
		}
		++at;
	}
	if (!digits) {
		return -1;
	}
	long px;
	if (std::strcmp(at, "%") == 0) {
		px = static_cast<long>(inherited) * value / 100;
	} else if (*at == '\0' || std::strcmp(at, "px") == 0) {
		px = value;
	} else {
		return -1;
	}
	if (px < 1) {
		px = 1;
	}
	if (px > AG_FONT_SIZE_MAX) {
		return -1;
	}
	*out = static_cast<int>(px);
	return 0;
}

int AG_SetStyle(void* obj, const char* attribute, const char* value) {
	const int attr = AttributeId(attribute);
	if (attr < 0) {
		AG_SetError("Unknown style attribute \"%s\"", attribute);
		return -1;
	}
	char name[AG_VARIABLE_NAME_MAX];
	std::snprintf(name, sizeof(name), "style:%s", attribute);
	if (!value) {
		AG_Unset(obj, name);
		return 0;
	}
	char error[200];
	// Resolving ignores the parsers' results, so bad values have to be stopped here.
	if (std::strlen(value) >= AG_STYLE_VALUE_MAX || !ValueIsValid(attr, value, error, sizeof(error))) {
		AG_SetError("Style \"%s\": bad value \"%s\"", attribute, value);
		return -1;
	}
	AG_SetString(obj, name, value);
	return 0;
}

void AG_SetFont(void* obj, const ag_font* font) {
	if (!font) {
		AG_SetStyle(obj, "font-family", nullptr);
		AG_SetStyle(obj, "font-size", nullptr);
		AG_SetStyle(obj, "font-weight", nullptr);
		return;
	}
	char size[16];
	std::snprintf(size, sizeof(size), "%d", font->size);
	AG_SetStyle(obj, "font-family", font->face);
	AG_SetStyle(obj, "font-size", size);
	AG_SetStyle(obj, "font-weight", font->flags & AG_FONT_BOLD ? "bold" : "normal");
}

void AG_StyleResolve(void* instance, const ag_style_sheet* sheet, ag_style_values* out) {
	ag_object* obj = static_cast<ag_object*>(instance);
	if (!sheet) {
		sheet = &agDefaultStyleSheet;
	}
	if (obj->parent) {
		// The parent's result is left in out, and font family, size, flags and text colour carry
		// over from it unless set below.
		AG_StyleResolve(obj->parent, sheet, out);
	} else {
		const char* face = agConfig ? AG_GetStringP(agConfig, "font.face") : nullptr;
		AG_Strlcpy(out->fontFamily, face ? face : "", sizeof(out->fontFamily));
		out->fontSize = agConfig ? AG_GetInt(agConfig, "font.size") : 0;
		out->fontFlags = agConfig ? static_cast<unsigned>(AG_GetInt(agConfig, "font.flags")) : 0;
		out->color = g_baseText;
	}
	// Not inherited: every object starts from the default look.
	out->backgroundColor = g_baseBackground;
	out->lineColor = g_baseLine;
	out->selectionColor = g_baseSelection;
	out->disabledColor = g_baseDisabled;
	for (int attr = 0; attr < AG_STYLE_ATTR_COUNT; ++attr) {
		const char* value = OwnValue(obj, attr);
		// An own value beats the sheet regardless of rule order.
		if (!value) {
			value = FindValue(sheet, obj, attr);
		}
		if (!value) {
			continue;
		}
		switch (attr) {
		case AG_STYLE_FONT_FAMILY: AG_Strlcpy(out->fontFamily, value, sizeof(out->fontFamily)); break;
		// A percentage works on the inherited size and so compounds: with 12 at the parent, 150%
		// gives 18 and a child's 150% gives 27. If the result is over the limit the inherited size
		// stays.
		case AG_STYLE_FONT_SIZE: AG_ParseFontSize(value, out->fontSize, &out->fontSize); break;
		case AG_STYLE_FONT_WEIGHT:
			// Touches the bold bit alone; other inherited flags survive.
			out->fontFlags = std::strcmp(value, "bold") == 0 ? (out->fontFlags | AG_FONT_BOLD) : (out->fontFlags & ~AG_FONT_BOLD);
			break;
		case AG_STYLE_COLOR: AG_ParseColor(value, &out->color); break;
		case AG_STYLE_BACKGROUND_COLOR: AG_ParseColor(value, &out->backgroundColor); break;
		case AG_STYLE_LINE_COLOR: AG_ParseColor(value, &out->lineColor); break;
		case AG_STYLE_SELECTION_COLOR: AG_ParseColor(value, &out->selectionColor); break;
		case AG_STYLE_DISABLED_COLOR: AG_ParseColor(value, &out->disabledColor); break;
		default: break;
		}
	}
}
