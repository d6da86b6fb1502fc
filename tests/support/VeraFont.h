#pragma once
// The TrueType font the text tests draw with (the ttf-bitstream-vera package).

inline const char* const kVeraPath = "/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf";
