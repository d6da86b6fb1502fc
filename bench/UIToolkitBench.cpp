// The GUI toolkit's per-frame paths against plain references in the same run:
// measuring a menu caption with the glyph cache against asking FreeType for
// each advance, and posting an event against calling the handler directly.
#include "ui/toolkit/toolkit.h"

#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace UIToolkitBench {

namespace {

const char* const kCaption = "Press Return to continue the campaign: Level 3";

const std::string& FontBytes() {
	static const std::string bytes = [] {
		std::ifstream in("/usr/share/fonts/truetype/ttf-bitstream-vera/Vera.ttf", std::ios::binary);
		return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}();
	return bytes;
}

void* LoadFont(const char*, size_t* size) {
	const std::string& bytes = FontBytes();
	void* copy = AG_Malloc(bytes.size());
	std::memcpy(copy, bytes.data(), bytes.size());
	*size = bytes.size();
	return copy;
}

// The toolkit for one benchmark. The GUI frame benchmarks of this program
// may have started it already through the engine's UI layer: then it is used
// as they left it. Otherwise it is started here and taken down again at the
// end, so that the UI layer, which refuses a toolkit another started, can
// start its own after.
class toolkitSession_t {
public:
	toolkitSession_t() {
		if (AG_CoreInited()) {
			m_bReady = true;
			return;
		}
		m_bOwned = true;
		AG_SetLoadFileFunc(LoadFont);
		m_bReady = AG_InitCore(nullptr, AG_SOFT_TIMERS) == 0 && AG_InitGUIGlobals() == 0 && AG_InitGUI() == 0;
	}
	~toolkitSession_t() {
		if (m_bOwned) {
			AG_Destroy();
			AG_SetLoadFileFunc(nullptr);
		}
	}
	toolkitSession_t(const toolkitSession_t&) = delete;
	toolkitSession_t& operator=(const toolkitSession_t&) = delete;

	bool Ready() const { return m_bReady; }

private:
	bool m_bReady = false;
	bool m_bOwned = false;
};

void TextSizeWithGlyphCache(benchmark::State& state) {
	const toolkitSession_t toolkit;
	if (!toolkit.Ready()) {
		state.SkipWithError(AG_GetError());
		return;
	}
	for (auto _ : state) {
		int w = 0, h = 0;
		AG_TextSize(kCaption, &w, &h);
		benchmark::DoNotOptimize(w);
	}
}
BENCHMARK(TextSizeWithGlyphCache);

// Reference: the same width from FreeType's advances, glyph by glyph.
void TextSizeFromFreeTypeAdvances(benchmark::State& state) {
	FT_Library library;
	FT_Face face;
	const std::string& bytes = FontBytes();
	if (FT_Init_FreeType(&library) != 0 ||
		FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()), static_cast<FT_Long>(bytes.size()), 0,
			&face) != 0) {
		state.SkipWithError("FreeType cannot open the font");
		return;
	}
	FT_Set_Pixel_Sizes(face, 0, 14);
	for (auto _ : state) {
		FT_Pos width = 0;
		for (const char* c = kCaption; *c; ++c) {
			FT_Load_Char(face, static_cast<unsigned char>(*c), FT_LOAD_DEFAULT);
			width += face->glyph->advance.x;
		}
		benchmark::DoNotOptimize(width);
	}
	FT_Done_Face(face);
	FT_Done_FreeType(library);
}
BENCHMARK(TextSizeFromFreeTypeAdvances);

int g_pushed;
// The toolkit has no button: an event of the button's shape on a plain object.
constexpr ag_event_def<int> kPushed{"button-pushed"};

void Pushed(AG_Event* event) {
	g_pushed += AG_INT(1) + AG_INT(2);
}

void PostEventToBoundHandler(benchmark::State& state) {
	const toolkitSession_t toolkit;
	if (!toolkit.Ready()) {
		state.SkipWithError(AG_GetError());
		return;
	}
	ag_object* button = static_cast<ag_object*>(AG_ObjectNew(nullptr, "button", &agObjectClass));
	AG_SetEvent(button, agEvents::KeyDown, nullptr, nullptr);
	AG_SetEvent(button, kPushed, Pushed, "%i", 2);
	for (auto _ : state) {
		AG_PostEvent(nullptr, button, kPushed, 1);
	}
	benchmark::DoNotOptimize(g_pushed);
	AG_ObjectDestroy(button);
}
BENCHMARK(PostEventToBoundHandler);

// Reference: the handler's work called directly.
void DirectCall(benchmark::State& state) {
	void (*volatile handler)(int, int) = [](int a, int b) { g_pushed += a + b; };
	for (auto _ : state) {
		handler(1, 2);
	}
	benchmark::DoNotOptimize(g_pushed);
}
BENCHMARK(DirectCall);

}

} // namespace UIToolkitBench
