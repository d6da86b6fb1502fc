// The console's picture: the panel geometry and the layout of one frame's
// texts. The renderer owns the font, the panel buffers and the drawing calls
// (installed through zoxConsole::SetDrawHooks); everything here is plain
// arithmetic over the console's state, so it is the same with or without a
// graphics device.
#include "core/zoxConsole.h"

#include "core/zoxCvar.h"
#include "core/zoxEngine.h"
#include "platform/zoxPlatformApp.h"

#include <algorithm>

namespace {

constexpr zoxColor PANEL_COLOUR{4, 16, 16, 192};
constexpr zoxColor EDGE_COLOUR{64, 255, 255, 255};

// Rows of output text, from the row above the separator upwards.
constexpr float OUTPUT_FIRST_ROW = 37.0f;
constexpr float ROW_HEIGHT = 16.0f;
constexpr float RIGHT_MARGIN = 8.0f;
constexpr float INPUT_X = 16.0f;

// The frame's texts are filled in place: an element left from the frame
// before takes the new text into its own buffer, so a frame like the last
// one allocates nothing. used counts the texts of this frame so far.
void AddText(zoxConsole::drawFrame_s& frame, uint32_t& used, const char* text, float x, float y,
	const zoxColor& colour) {
	if (used < frame.texts.Length()) {
		zoxConsole::drawText_s& slot = frame.texts[used];
		slot.text = text;
		slot.x = x;
		slot.y = y;
		slot.colour = colour;
	} else {
		frame.texts.Add(zoxConsole::drawText_s{zoxStr(text), x, y, colour});
	}
	++used;
}

// Drops the texts of the frame before that this frame did not reuse.
void EndTexts(zoxConsole::drawFrame_s& frame, uint32_t used) {
	if (used < frame.texts.Length()) {
		frame.texts.RemoveAt(used, frame.texts.Length() - used);
	}
}

}

void zoxConsole::BuildPanel(float width, float height, panelVertex_s (&vertices)[PANEL_VERTEX_COUNT],
	uint16_t (&indices)[PANEL_INDEX_COUNT]) {
	const float panel = PanelHeight(height);
	// Three quads, each (W, top), (0, top), (W, bottom), (0, bottom): the
	// panel, the separator above the input line and the bottom edge.
	const struct {
		float top;
		float bottom;
		zoxColor colour;
	} quads[3] = {
		{0.0f, panel + 4.0f, PANEL_COLOUR},
		{panel - 17.0f, panel - 16.0f, EDGE_COLOUR},
		{panel + 4.0f, panel + 5.0f, EDGE_COLOUR},
	};
	for (int32_t q = 0; q < 3; ++q) {
		const float ys[4] = {quads[q].top, quads[q].top, quads[q].bottom, quads[q].bottom};
		for (int32_t corner = 0; corner < 4; ++corner) {
			const bool right = (corner % 2) == 0;
			vertices[q * 4 + corner] =
				panelVertex_s{right ? width : 0.0f, ys[corner], 0.0f, right ? 1.0f : 0.0f, 0.0f, quads[q].colour};
		}
		const uint16_t base = static_cast<uint16_t>(q * 4);
		const uint16_t quadIndices[6] = {base, static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 2),
			static_cast<uint16_t>(base + 2), static_cast<uint16_t>(base + 1), static_cast<uint16_t>(base + 3)};
		for (int32_t i = 0; i < 6; ++i) {
			indices[q * 6 + i] = quadIndices[i];
		}
	}
}

void zoxConsole::BuildDrawFrame(float width, float height, drawFrame_s& frame) {
	frame.width = width;
	frame.height = height;
	frame.drawPanel = false;
	frame.textsBeforePanel = 0;
	frame.cursorText = -1;
	uint32_t used = 0;

	const float panel = PanelHeight(height);
	const auto stringWidth = DrawHooks().stringWidth;
	const auto measure = [&](const char* text, int32_t count) {
		return stringWidth ? stringWidth(m_pFont, text, count) : 0.0f;
	};

	if (con_showfps.GetBool()) {
		const int32_t rate = zox::cEngine ? zox::cEngine->m_iFrameRate : 0;
		char text[32];
		zoxStr::SNPrintf(text, sizeof(text), "fps: %i", rate);
		AddText(frame, used, text, width - 72.0f, 32.0f, zoxColor::white);
	}
	frame.textsBeforePanel = used;

	// A snapshot of what other threads change meanwhile: prints add lines and
	// the game thread's tick edits the input line and the blink.
	zoxStr& input = frame.input;
	int32_t cursor = 0;
	bool cursorVisible = false;
	const bool shown = m_iState == STATE_SHOWN;
	if (!shown && !con_alwaysShowConsole.GetBool()) {
		EndTexts(frame, used);
		return;
	}
	if (shown) {
		zoxPlatformApp::printLock_t lock;
		input = m_inputLine;
		cursor = std::clamp(m_iCursor, 0, input.Length());
		cursorVisible = m_dwCursorVisible != 0;
	}

	if (shown) {
		frame.drawPanel = true;
		char line[64];
		zoxStr::SNPrintf(line, sizeof(line), "%s %i.%i (%s)", "Zox Engine", 3, 6, "Ombra");
		AddText(frame, used, line, width - measure(line, 0) - RIGHT_MARGIN, panel - 53.0f, zoxColor::red);
		zoxStr::SNPrintf(line, sizeof(line), "%s %i.%i.%i", "Morvaneth", 1, 4, 1);
		AddText(frame, used, line, width - measure(line, 0) - RIGHT_MARGIN, panel - 36.0f, zoxColor::yellow);

		AddText(frame, used, "> ", 0.0f, panel - 15.0f, zoxColor::white);
		if (cursorVisible) {
			// A count of 0 would measure the whole line.
			const float x = cursor > 0 ? INPUT_X + measure(input.c_str(), cursor) : INPUT_X;
			frame.cursorText = static_cast<int32_t>(used);
			AddText(frame, used, "_", x, panel - 15.0f, zoxColor::white);
		}
		if (!input.IsEmpty()) {
			AddText(frame, used, input.c_str(), INPUT_X, panel - 15.0f, zoxColor::white);
		}
	}

	zoxPlatformApp::printLock_t lock;
	// The scroll can exceed the lines left after ClearOutput: then nothing shows.
	const uint32_t rows = m_uLineCount > m_uScroll ? m_uLineCount - m_uScroll : 0;
	float y = panel - OUTPUT_FIRST_ROW;
	for (uint32_t row = 0; row < rows && y >= 0.0f; ++row, y -= ROW_HEIGHT) {
		const uint32_t index =
			(m_uHead + 2u * MAX_LINES - 1u - (m_uScroll % MAX_LINES) - (row % MAX_LINES)) % MAX_LINES;
		AddText(frame, used, m_outputLines[index], 0.0f, y, m_lineColours[index]);
	}
	EndTexts(frame, used);
}

void zoxConsole::Draw() {
	const auto drawFrame = DrawHooks().drawFrame;
	if (!drawFrame || !zoxPlatform::cApp) {
		return;
	}
	// Kept from frame to frame: its texts and their buffers are reused.
	BuildDrawFrame(static_cast<float>(zoxPlatform::cApp->m_iWidth), static_cast<float>(zoxPlatform::cApp->m_iHeight),
		m_drawFrame);
	drawFrame(m_pFont, m_drawFrame);
}
