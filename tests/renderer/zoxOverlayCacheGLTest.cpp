// The overlay cache on a real device: the cached picture, put over the frame
// as one quad, looks like the same picture drawn straight; it is drawn anew
// when anything in it changes and only then; a device restart rebuilds it;
// values that change every frame are drawn over it instead of redrawing it.
#include "support/FileEnvironment.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxFont.h"
#include "renderer/zoxOverlayCache.h"
#include "renderer/zoxRenderUtils.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "zoxRendererGLFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace {

::testing::Environment* const s_overlayCacheGLEnvironment = AddFileEnvironment(__FILE__, new RendererGLEnvironment());

constexpr int OVERLAY_CACHE_GL_SIZE = 128;

// One picture as the console lays one out: a text under the panel, the
// translucent panel and its edge, texts over it.
struct overlayPicture_s {
	std::string underPanel = "fps: 60";
	zoxColor panel{4, 16, 16, 192};
	float panelHeight = 80.0f;
	std::string engineLine = "Zox Engine";
	zoxColor engineColour = zoxColor::red;
	std::string input = "> hello_";
	float inputX = 0.0f;
	std::string output = "loaded 12 defs";
};

class OverlayCacheGL : public RendererGLTest {
protected:
	void SetUp() override {
		RendererGLTest::SetUp();
		if (IsSkipped()) {
			return;
		}
		const std::filesystem::path fonts = RendererGLEnvironment::base / "fonts";
		std::filesystem::create_directories(fonts);
		std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
			fonts / "FreeUniversal-Regular.ttf", std::filesystem::copy_options::overwrite_existing);
		m_font = zoxFont::AllocTrueType("fonts/FreeUniversal-Regular.ttf", 16.0f, true, RTFM_FONT_NEAREST);
		ASSERT_NE(m_font, nullptr);
	}

	// Stripes of four opaque colours, so that blending over the frame shows.
	static void Background() {
		zoxRHIState* state = zoxRHI::cState;
		state->SetViewport(0, 0, OVERLAY_CACHE_GL_SIZE, OVERLAY_CACHE_GL_SIZE);
		state->SetClearColor(0.0f, 0.0f, 0.0f, 1.0f);
		state->ClearBuffer(zoxRHIState::BUFFER_ALL);
		zoxRenderUtils::SetOrtho();
		state->SetDepth(false);
		state->SetBlend(false);
		zoxRHI::cShaders->SetDefaultShaders();
		state->SetActiveTexture(0);
		zoxRender::g_cWhiteTexture.Get()->Bind();
		const zoxColor stripes[4] = {{200, 40, 40, 255}, {40, 200, 40, 255}, {40, 40, 200, 255}, {230, 230, 230, 255}};
		for (int i = 0; i < 4; ++i) {
			zoxRender::cVertexBatch->AddQuad(OVERLAY_CACHE_GL_SIZE / 4.0f * i, 0.0f, OVERLAY_CACHE_GL_SIZE / 4.0f, OVERLAY_CACHE_GL_SIZE, stripes[i]);
		}
		zoxRender::cVertexBatch->DrawElements();
		state->SetBlend(true);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
	}

	static void Describe(zoxOverlayCache& cache, const overlayPicture_s& picture) {
		cache.Begin();
		cache.AddText(picture.underPanel.c_str(), 70.0f, 8.0f, zoxColor::white);
		cache.AddQuad(0.0f, 0.0f, OVERLAY_CACHE_GL_SIZE, picture.panelHeight, picture.panel);
		cache.AddQuad(0.0f, picture.panelHeight, OVERLAY_CACHE_GL_SIZE, 1.0f, zoxColor(64, 255, 255, 255));
		cache.AddText(picture.engineLine.c_str(), 10.0f, 30.0f, picture.engineColour);
		cache.AddText(picture.output.c_str(), 0.0f, 46.0f, zoxColor::yellow);
		cache.AddText(picture.input.c_str(), picture.inputX, 62.0f, zoxColor::white);
	}

	static std::vector<rgba_t> Pixels() {
		std::vector<rgba_t> pixels(OVERLAY_CACHE_GL_SIZE * OVERLAY_CACHE_GL_SIZE);
		zoxGL::gl.ReadPixels(0, 0, OVERLAY_CACHE_GL_SIZE, OVERLAY_CACHE_GL_SIZE, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
		return pixels;
	}

	// The picture drawn straight over the background (with a cache of its
	// own, so that the one under test keeps its state).
	std::vector<rgba_t> Direct(const overlayPicture_s& picture) {
		zoxOverlayCache straight(0u);
		Background();
		Describe(straight, picture);
		straight.DrawDirect(m_font);
		return Pixels();
	}

	std::vector<rgba_t> Cached(zoxOverlayCache& cache, const overlayPicture_s& picture) {
		Background();
		Describe(cache, picture);
		cache.Draw(m_font);
		return Pixels();
	}

	// The largest difference of a colour channel, and how many pixels the
	// picture changed from the bare background.
	static int LargestDifference(const std::vector<rgba_t>& a, const std::vector<rgba_t>& b) {
		int largest = 0;
		for (size_t i = 0; i < a.size(); ++i) {
			for (int c = 0; c < 3; ++c) {
				largest = std::max(largest, std::abs(static_cast<int>(a[i][c]) - static_cast<int>(b[i][c])));
			}
		}
		return largest;
	}

	static int DrawCalls() { return static_cast<zoxRHIStateGL*>(zoxRHI::cState)->DrawCallsThisFrame(); }

	zoxFont* m_font = nullptr;
};

// Rounding of the premultiplied target may move a channel by a step or two.
constexpr int TOLERANCE = 2;

TEST_F(OverlayCacheGL, TheCachedPictureLooksLikeTheDirectOneAndIsDrawnOnce) {
	zoxOverlayCache cache(0u);
	cache.OnInit();
	const overlayPicture_s picture;
	const std::vector<rgba_t> direct = Direct(picture);
	Background();
	const std::vector<rgba_t> bare = Pixels();
	ASSERT_GT(LargestDifference(direct, bare), 100) << "the picture shows over the background";

	const std::vector<rgba_t> first = Cached(cache, picture);
	EXPECT_TRUE(cache.HasTarget());
	EXPECT_LE(LargestDifference(first, direct), TOLERANCE) << "the cached picture is the direct one";

	const int before = DrawCalls();
	const std::vector<rgba_t> again = Cached(cache, picture);
	EXPECT_EQ(DrawCalls() - before, 2) << "the background, then the one quad of the cached picture";
	EXPECT_EQ(cache.Redraws(), 1u) << "an unchanged picture is not drawn anew";
	EXPECT_EQ(LargestDifference(again, first), 0);
}

TEST_F(OverlayCacheGL, AnyChangeOfThePictureRedrawsTheCache) {
	struct change_s {
		const char* what;
		std::function<void(overlayPicture_s&)> apply;
	};
	const change_s changes[] = {
		{"a typed character", [](overlayPicture_s& p) { p.input = "> help_"; }},
		{"the blinking cursor", [](overlayPicture_s& p) { p.input = "> hello"; }},
		{"a text's place", [](overlayPicture_s& p) { p.inputX = 3.0f; }},
		{"a text's colour", [](overlayPicture_s& p) { p.engineColour = zoxColor::green; }},
		{"the text under the panel", [](overlayPicture_s& p) { p.underPanel = "fps: 59"; }},
		{"a quad's colour", [](overlayPicture_s& p) { p.panel = zoxColor(60, 16, 16, 192); }},
		{"a quad's size", [](overlayPicture_s& p) { p.panelHeight = 90.0f; }},
		{"a text gone", [](overlayPicture_s& p) { p.output.clear(); }},
	};
	for (const change_s& change : changes) {
		SCOPED_TRACE(change.what);
		zoxOverlayCache cache(0u);
		cache.OnInit();
		const overlayPicture_s before;
		Cached(cache, before);
		Cached(cache, before);
		ASSERT_EQ(cache.Redraws(), 1u);
		overlayPicture_s after = before;
		change.apply(after);
		const std::vector<rgba_t> cached = Cached(cache, after);
		EXPECT_EQ(cache.Redraws(), 2u);
		EXPECT_LE(LargestDifference(cached, Direct(after)), TOLERANCE);
	}
}

TEST_F(OverlayCacheGL, ADeviceRestartDropsTheTargetAndTheNextDrawRebuildsIt) {
	zoxOverlayCache cache(0u);
	cache.OnInit();
	const overlayPicture_s picture;
	Cached(cache, picture);
	ASSERT_TRUE(cache.HasTarget());

	VideoRestart();
	EXPECT_FALSE(cache.HasTarget()) << "the device's objects went with the device";
	m_font = zoxFont::AllocTrueType("fonts/FreeUniversal-Regular.ttf", 16.0f, true, RTFM_FONT_NEAREST);
	const std::vector<rgba_t> rebuilt = Cached(cache, picture);
	EXPECT_TRUE(cache.HasTarget());
	EXPECT_EQ(cache.Redraws(), 2u);
	EXPECT_LE(LargestDifference(rebuilt, Direct(picture)), TOLERANCE);
}

// A value that changes every frame (a timer's) is drawn over the cached
// picture: the cache is drawn anew once when it starts changing and once
// when it has stood still for the settling frames, not on every change.
TEST_F(OverlayCacheGL, ValuesThatKeepChangingAreDrawnOverTheCachedPicture) {
	constexpr uint32_t SETTLE = 3;
	zoxOverlayCache cache(SETTLE);
	cache.OnInit();
	const auto frame = [&](const char* value) {
		overlayPicture_s picture;
		picture.input = value;
		return Cached(cache, picture);
	};
	frame("1.25ms");
	ASSERT_EQ(cache.Redraws(), 1u);
	EXPECT_EQ(cache.LiveTexts(), 0u) << "a new picture starts settled";

	const char* values[] = {"1.31ms", "0.98ms", "1.07ms", "2.50ms"};
	for (const char* value : values) {
		SCOPED_TRACE(value);
		const std::vector<rgba_t> cached = frame(value);
		EXPECT_EQ(cache.LiveTexts(), 1u);
		EXPECT_EQ(cache.Redraws(), 2u) << "drawn anew once, without the changing value";
		overlayPicture_s picture;
		picture.input = value;
		EXPECT_LE(LargestDifference(cached, Direct(picture)), TOLERANCE);
	}

	// The text under the panel is never drawn live: over the cached
	// picture it would lie over the panel.
	overlayPicture_s under;
	under.input = "2.50ms";
	under.underPanel = "fps: 12";
	Cached(cache, under);
	EXPECT_EQ(cache.Redraws(), 3u);

	for (uint32_t i = 0; i < SETTLE; ++i) {
		Cached(cache, under);
	}
	EXPECT_EQ(cache.LiveTexts(), 0u) << "a value that stood still for the settling frames is cached again";
	EXPECT_EQ(cache.Redraws(), 4u);
}

// A steady text (the console's input line) is part of the picture whatever
// the settling: each change draws the picture anew, none is drawn live.
TEST_F(OverlayCacheGL, ASteadyTextRedrawsOnEveryChangeAndIsNeverLive) {
	zoxOverlayCache cache(3u);
	cache.OnInit();
	const char* lines[] = {"> h_", "> he_", "> hel_", "> hell_", "> hello_"};
	uint32_t redraws = 0;
	for (const char* line : lines) {
		SCOPED_TRACE(line);
		Background();
		cache.Begin();
		cache.AddQuad(0.0f, 0.0f, OVERLAY_CACHE_GL_SIZE, 80.0f, zoxColor(4, 16, 16, 192));
		cache.AddText(line, 0.0f, 62.0f, zoxColor::white, true);
		cache.Draw(m_font);
		EXPECT_EQ(cache.LiveTexts(), 0u);
		EXPECT_EQ(cache.Redraws(), ++redraws);
	}
}

// The console's blinking cursor comes and goes every few frames: added as a
// live text it is drawn straight over the held picture, so the picture is
// drawn anew only for what else changes, and each frame still shows what
// drawing it straight shows. The overlay's values that change every frame
// stay live through the blinking instead of settling into the picture.
TEST_F(OverlayCacheGL, ABlinkingLiveTextRedrawsNothingAndLandsAsDrawnStraight) {
	struct row_s {
		const char* name;
		bool changingValue;
		// Once with everything settled, once more when the value goes live.
		uint32_t redraws;
	};
	const row_s rows[] = {{"the console's input line", false, 1u}, {"an overlay value changing every frame", true, 2u}};
	for (const row_s& row : rows) {
		SCOPED_TRACE(row.name);
		zoxOverlayCache cache(3u);
		cache.OnInit();
		const auto describe = [&row](zoxOverlayCache& target, int frame) {
			target.Begin();
			target.AddQuad(0.0f, 0.0f, OVERLAY_CACHE_GL_SIZE, 80.0f, zoxColor(4, 16, 16, 192));
			target.AddText("> hello", 0.0f, 62.0f, zoxColor::white, true);
			if (frame % 2 == 0) {
				target.AddLiveText("_", 40.0f, 62.0f, zoxColor::white);
			}
			if (row.changingValue) {
				const std::string value = std::to_string(frame) + ".5ms";
				target.AddText(value.c_str(), 70.0f, 90.0f, zoxColor::yellow);
			}
		};
		for (int frame = 0; frame < 6; ++frame) {
			SCOPED_TRACE(frame);
			zoxOverlayCache straight(0u);
			Background();
			describe(straight, frame);
			straight.DrawDirect(m_font);
			const std::vector<rgba_t> direct = Pixels();

			Background();
			describe(cache, frame);
			cache.Draw(m_font);
			EXPECT_LE(cache.Redraws(), row.redraws) << "the cursor's blinking drew the picture anew";
			EXPECT_LE(LargestDifference(direct, Pixels()), TOLERANCE);
		}
		EXPECT_EQ(cache.Redraws(), row.redraws);
		EXPECT_EQ(cache.LiveTexts(), row.changingValue ? 1u : 0u) << "the last frame hides the cursor";
	}
}

}
