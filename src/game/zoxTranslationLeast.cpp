// Stands in for the translation tables until they are read: every key is
// shown as written, arguments still filled in.
#include "game/zoxTranslation.h"

#include "framework/zoxDict.h"

const char* zoxTranslation::TranslateString(const char* text) {
	return text ? text : "";
}

zoxStr zoxTranslation::TranslateStringFromUTF8(const char* text) {
	return zoxStr::UTF8CharToString(TranslateString(text));
}

zoxStr zoxTranslation::TranslateStringWithArgs(const char* text, const zoxDict& arguments) {
	return zoxStr(TranslateString(text)).ReplaceAll(arguments);
}
