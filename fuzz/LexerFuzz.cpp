// Feeds arbitrary bytes to the lexer as the text of a definition file from a
// mod, and reads every token to the end.
//
// The first byte chooses how: its low five bits are the lexer flags; bit 5
// makes the owner's Error throw for the first 16 errors (as the parser does on
// the game thread) rather than return; bit 6 leaves the text without its
// terminating zero byte (the lexer never reads at or past bufferSize, so the
// buffer then ends exactly there and AddressSanitizer sees any read beyond);
// bit 7 mixes every reader (typed readers, vectors, UnFind, line helpers)
// instead of plain Find.
// The rest is the text.
#include "core/zoxLexer.h"
#include "core/zoxTaggedMemory.h"

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace LexerFuzz {

namespace {

struct fuzzError_s {};

class FuzzOwner : public zoxLexerOwner {
public:
	explicit FuzzOwner(bool throws) : m_bThrows(throws) {}

	void Error(const char* format, ...) const override {
		// Formatting touches every argument the message carries.
		char text[1024];
		va_list args;
		va_start(args, format);
		std::vsnprintf(text, sizeof(text), format, args);
		va_end(args);
		// Unwinding is what a run spends most on; after a few throws the
		// owner returns, which stops the lexer.
		if (m_bThrows && ++m_iThrown <= 16) {
			throw fuzzError_s{};
		}
	}

private:
	bool m_bThrows;
	mutable int m_iThrown = 0;
};

volatile uint32_t g_sink;

void Check(const zoxLexer& lexer) {
	// What every reader must leave behind, whatever the text.
	if (lexer.tokenLength >= zoxLexer::MAX_TOKEN_LENGTH || lexer.token[zoxLexer::MAX_TOKEN_LENGTH - 1] != 0 ||
		lexer.stringToken[zoxLexer::MAX_TOKEN_LENGTH - 1] != 0 || lexer.position > lexer.bufferSize) {
		__builtin_trap();
	}
	// Past the token's bytes the buffer stays zero.
	static const char zeros[zoxLexer::MAX_TOKEN_LENGTH] = {};
	if (std::memcmp(lexer.token + lexer.tokenLength, zeros, zoxLexer::MAX_TOKEN_LENGTH - lexer.tokenLength) != 0) {
		__builtin_trap();
	}
	g_sink = g_sink + static_cast<uint32_t>(std::strlen(lexer.token)) + static_cast<uint32_t>(lexer.tokenType);
}

void Touch(const zoxStr& text) {
	g_sink = g_sink + static_cast<uint32_t>(text.Length());
}

void Touch(float value) {
	uint32_t bits;
	std::memcpy(&bits, &value, sizeof(bits));
	g_sink = g_sink + bits;
}

// One step of the mixed reader; chosen from the step count and the current
// token so that inputs steer it.
void MixedStep(zoxLexer& lexer, uint32_t step) {
	switch ((step * 7u + static_cast<uint8_t>(lexer.token[0])) % 17u) {
	case 0: lexer.Find(); break;
	case 1: lexer.FindNextValidToken(); break;
	case 2:
		lexer.UnFind();
		lexer.Find();
		break;
	case 3: Touch(lexer.GetRemainingLine()); break;
	case 4: g_sink = g_sink + static_cast<uint32_t>(lexer.GetNumber()); break;
	case 5: g_sink = g_sink + lexer.GetUint(); break;
	case 6: Touch(lexer.GetFloat()); break;
	case 7: lexer.GetString(); break;
	case 8: lexer.GetIdentifier(); break;
	case 9: Touch(lexer.GetVector3().x); break;
	case 10: Touch(lexer.GetVectorString4().w); break;
	case 11: Touch(lexer.GetVector2().y); break;
	case 12:
		lexer.SkipLine();
		lexer.Find();
		break;
	case 13:
		Touch(lexer.EscapedStringToken());
		lexer.Find();
		break;
	case 14: lexer.ExpectNextToken(static_cast<int>(step % 28u)); break;
	case 15:
		lexer.MustMatchToken(static_cast<int>(step % 28u));
		lexer.Find();
		break;
	default:
		g_sink = g_sink + static_cast<uint8_t>(lexer.GetChar());
		lexer.Rewind();
		lexer.Find();
		break;
	}
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
	if (size == 0) {
		return 0;
	}
	const uint8_t control = data[0];
	const uint8_t* text = data + 1;
	const size_t length = size - 1;
	const bool throws = (control & 0x20) != 0;
	const bool terminated = (control & 0x40) == 0;
	const bool mixed = (control & 0x80) != 0;

	// The lexer takes the buffer over and frees it with the tagged heap.
	const size_t bytes = length + (terminated ? 1 : 0);
	char* buffer = static_cast<char*>(zoxMalloc(bytes > 0 ? bytes : 1, hb_static));
	std::memcpy(buffer, text, length);
	if (terminated) {
		buffer[length] = 0;
	}

	const FuzzOwner owner(throws);
	zoxLexer lexer("fuzz.txt", buffer, length);
	lexer.parser = const_cast<FuzzOwner*>(&owner);
	lexer.flags = control & 0x1f;

	// Every step moves on or ends the text; the cap only guards the harness.
	const uint32_t maxSteps = static_cast<uint32_t>(length) * 4u + 64u;
	for (uint32_t step = 0; step < maxSteps; ++step) {
		try {
			if (mixed) {
				MixedStep(lexer, step);
			} else if (!lexer.Find() && !lexer.CheckState()) {
				Check(lexer);
				break;
			}
		} catch (const fuzzError_s&) {
			// The game thread would stop here; reading on from the state the
			// error left must still stay inside the text.
		}
		Check(lexer);
		if (mixed && !lexer.CheckState()) {
			break;
		}
	}
	return 0;
}

} // namespace LexerFuzz
