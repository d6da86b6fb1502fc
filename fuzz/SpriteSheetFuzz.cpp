// Feeds arbitrary bytes to the sprite-sheet description reader as a damaged
// or hostile description from a mod would reach it. Whatever the text, the
// reader must answer: statements in file order, or a message with a
// position; it never asserts and never reads outside the text.
#include "renderer/zoxSpriteSheetText.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace SpriteSheetFuzz {

namespace {

volatile uint32_t g_sink;

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	// An exactly sized copy, so any read past the text is caught.
	std::unique_ptr<char[]> text(new char[size ? size : 1]);
	if (size) {
		std::memcpy(text.get(), data, size);
	}
	zoxArray<spriteSheetStatement_s> statements;
	spriteSheetParseError_s error;
	const bool parsed = zoxSpriteSheetText::Parse("fuzz_sprite.txt", text.get(), size, statements, error);
	if (!parsed && (error.message.IsEmpty() || error.line < 1)) {
		std::abort();
	}
	uint32_t sum = 0;
	for (const spriteSheetStatement_s& statement : statements) {
		if (statement.kind != spriteSheetStatement_s::TEXTURE && statement.kind != spriteSheetStatement_s::SPRITE) {
			std::abort();
		}
		sum += static_cast<uint32_t>(statement.texture.Length()) + static_cast<uint32_t>(statement.index) +
			static_cast<uint32_t>(statement.width);
	}
	g_sink = g_sink + sum;
	return 0;
}

} // namespace SpriteSheetFuzz
