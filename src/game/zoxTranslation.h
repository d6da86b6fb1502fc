#pragma once
/*
  zoxTranslation: "$"-prefixed text keys turned into the current language.
  Until the translation tables are read every key reads as written
  (zoxTranslationLeast.cpp), which is also what the tables give for a key
  they do not hold.

  Threads: game thread and main thread, reading only.
*/
#include "framework/zoxStr.h"

class zoxDict;

class zoxTranslation {
public:
	static const char* TranslateString(const char* text);
	// TranslateString, then from UTF-8 to the engine's 8-bit text.
	static zoxStr TranslateStringFromUTF8(const char* text);
	// TranslateString, then every argument key replaced by its value.
	static zoxStr TranslateStringWithArgs(const char* text, const zoxDict& arguments);
};
