// Tokens per second of the lexer over a large generated definitions text,
// against a plain reference tokenizer (a character-class splitter that turns
// numbers with strtod) over the same text in the same run.
#include "core/zoxLexer.h"
#include "core/zoxTaggedMemory.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace LexerBench {

namespace {

// About 4 MiB shaped like the game's definition files: comments, named and
// numbered blocks, identifiers, numbers, strings and vectors.
const std::string& DefinitionsText() {
	static const std::string text = [] {
		std::string out;
		uint32_t seed = 12345u;
		auto next = [&seed](uint32_t range) {
			seed = seed * 1664525u + 1013904223u;
			return (seed >> 8) % range;
		};
		char line[256];
		for (int block = 0; out.size() < 4u * 1024u * 1024u; ++block) {
			if (block % 8 == 0) {
				out += "// enemies of the outer ring, tuned for the fast bikes\n";
			}
			if (block % 2 == 0) {
				std::snprintf(line, sizeof(line), "Enemy %d\n{\n", block);
			} else {
				std::snprintf(line, sizeof(line), "weapon_%d\n{\n", block);
			}
			out += line;
			const int pairs = 6 + static_cast<int>(next(10));
			for (int i = 0; i < pairs; ++i) {
				switch (next(5)) {
				case 0: std::snprintf(line, sizeof(line), "    health%d %u\n", i, next(1000)); break;
				case 1: std::snprintf(line, sizeof(line), "    speed.move %d.%02u\n", static_cast<int>(next(200)) - 100, next(100)); break;
				case 2: std::snprintf(line, sizeof(line), "    model \"models/enemies/drone_%u.obj\"\n", next(50)); break;
				case 3: std::snprintf(line, sizeof(line), "    pos \"%u.5 -%u.25 %u\"\n", next(100), next(100), next(100)); break;
				default: std::snprintf(line, sizeof(line), "    /* spare */ fireDelay_level%u 0.%03u\n", next(4), next(1000)); break;
				}
				out += line;
			}
			out += "}\n\n";
		}
		return out;
	}();
	return text;
}

class BenchOwner : public zoxLexerOwner {
public:
	void Error(const char* format, ...) const override {
		std::fprintf(stderr, "lexer error in the benchmark text: %s\n", format);
		std::abort();
	}
};

// The lexer owns its text, so each benchmark hands it a tagged copy once and
// rewinds with Reset between passes.
void LexerFindDefinitions(benchmark::State& state, int32_t flags) {
	const std::string& text = DefinitionsText();
	char* buffer = static_cast<char*>(zoxMalloc(text.size() + 1, hb_static));
	std::memcpy(buffer, text.c_str(), text.size() + 1);
	BenchOwner owner;
	zoxLexer lexer("defs/bench.txt", buffer, text.size());
	lexer.parser = &owner;
	lexer.flags = flags;
	int64_t tokens = 0;
	for (auto _ : state) {
		lexer.Reset();
		int64_t count = 0;
		while (lexer.Find()) {
			++count;
		}
		benchmark::DoNotOptimize(lexer.token[0]);
		tokens += count;
	}
	state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void LexerFind(benchmark::State& state) {
	LexerFindDefinitions(state, 0);
}
BENCHMARK(LexerFind)->Unit(benchmark::kMillisecond);

// As the script and shader readers use it: spacing and line breaks come back too.
void LexerFindWithSpacing(benchmark::State& state) {
	LexerFindDefinitions(state, LEXF_UNKNOWNSYMBOLS | LEXF_WHITESPACE | LEXF_NEWLINES);
}
BENCHMARK(LexerFindWithSpacing)->Unit(benchmark::kMillisecond);

// Reference: skips white space and comments, copies each word, string or
// symbol into a token buffer and converts numbers with strtod.
void ReferenceSplitter(benchmark::State& state) {
	const std::string& text = DefinitionsText();
	int64_t tokens = 0;
	char token[512];
	for (auto _ : state) {
		const char* p = text.c_str();
		int64_t count = 0;
		double sum = 0.0;
		while (*p) {
			const unsigned char c = static_cast<unsigned char>(*p);
			if (std::isspace(c)) {
				++p;
			} else if (c == '/' && p[1] == '/') {
				while (*p && *p != '\n') ++p;
			} else if (c == '/' && p[1] == '*') {
				const char* end = std::strstr(p + 2, "*/");
				p = end ? end + 2 : p + std::strlen(p);
			} else if (c == '"') {
				const char* end = std::strchr(p + 1, '"');
				const size_t length = end ? static_cast<size_t>(end - p - 1) : std::strlen(p + 1);
				std::memcpy(token, p + 1, length < 511 ? length : 511);
				token[length < 511 ? length : 511] = 0;
				p = end ? end + 1 : p + 1 + length;
				++count;
			} else if (std::isdigit(c) || c == '-' || c == '.') {
				char* end = nullptr;
				sum += std::strtod(p, &end);
				p = end > p ? end : p + 1;
				++count;
			} else if (std::isalpha(c) || c == '_') {
				size_t length = 0;
				while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_' || *p == '.' || *p == '-') {
					if (length < 511) token[length++] = *p;
					++p;
				}
				token[length] = 0;
				++count;
			} else {
				token[0] = *p++;
				token[1] = 0;
				++count;
			}
			benchmark::DoNotOptimize(token[0]);
		}
		benchmark::DoNotOptimize(sum);
		tokens += count;
	}
	state.counters["tokens"] = benchmark::Counter(static_cast<double>(tokens), benchmark::Counter::kIsRate);
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(ReferenceSplitter)->Unit(benchmark::kMillisecond);

}

} // namespace LexerBench
