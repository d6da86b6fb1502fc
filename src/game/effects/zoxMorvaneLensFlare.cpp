// Lens flares: the definition reader, the manager, the layout and the
// recording of one particle's flare into a sub-view (zoxMorvaneLensFlare.h).
#include "game/effects/zoxMorvaneLensFlare.h"

#include "core/zoxLexer.h"
#include "core/zoxPakFile.h"
#include "core/zoxParser.h"
#include "game/framework/zoxMorvaneWiring.h"
#include "game/level/zoxMorvaneLevel.h"
#include "game/effects/particles/zoxParticle.h"
#include "game/effects/zoxMorvaneEffectView.h"
#include "game/framework/zoxGameLocal.h"
#include "game/level/zoxMorvaneCollision.h"
#include "game/framework/zoxMorvaneGame.h"
#include "math/zoxMatrix.h"
#include "renderer/zoxBatchedVertices.h"
#include "renderer/zoxRender.h"
#include "renderer/zoxRenderCommandList.h"
#include "renderer/zoxRenderView.h"
#include "renderer/zoxShader.h"
#include "renderer/zoxSpriteManager.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIShader.h"
#include "rhi/zoxRHIState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

zoxShader g_cLensFlareShader("progs/lensFlare");

// A flare starts fading at this distance and is gone at twice it.
constexpr float FADE_DISTANCE = 1280.0f;
// Plane values below this fade the flare towards the screen edges.
constexpr float EDGE_FADE = 256.0f;
// The elements spread over this share of the way to the screen centre.
constexpr float SPREAD = 0.4f;
// The clip planes tested: the four sides and the near plane.
constexpr int TESTED_PLANES[] = {0, 1, 2, 3, zoxRenderView::NEAR_PLANE};

// Keeps the low eight bits of the number, so a value above 255 wraps instead of clamping: 300
// gives 44.
uint8_t ColourByte(zoxLexer& lexer) {
	return static_cast<uint8_t>(lexer.GetNumber());
}

// One element's keys up to its closing brace.
void ReadElement(zoxLexer& lexer, lensFlareElement_s& element) {
	// End of input also ends the loop, and keys not yet read keep their defaults.
	while (lexer.Advance() && lexer.tokenType != TK_RBRACE) {
		if (lexer.Matches("scale")) {
			element.scale = lexer.GetFloat();
		} else if (lexer.Matches("offset")) {
			element.offset = lexer.GetFloat();
		} else if (lexer.Matches("spriteindex")) {
			element.spriteindex = lexer.GetNumber();
		} else if (lexer.Matches("color")) {
			// Three statements, because C++ leaves the evaluation order of call arguments open:
			// reading inside the constructor call could swap the channels.
			const uint8_t r = ColourByte(lexer);
			const uint8_t g = ColourByte(lexer);
			const uint8_t b = ColourByte(lexer);
			element.color = zoxColor(r, g, b, 255);
		}
	}
}

void ReadElements(zoxLexer& lexer, zoxMorvaneLensFlare& flare) {
	int32_t count = lexer.GetNumber();
	// A count over the limit is refused before the brace is read, so elements already held stay as
	// they were.
	if (count > LENSFLARE_MAX_ELEMENTS) {
		if (lexer.parser != nullptr) {
			lexer.parser->Error("numlensflares %d is more than %d elements (line = %i)", count,
				LENSFLARE_MAX_ELEMENTS, lexer.line);
		}
		return;
	}
	lexer.ExpectNextToken(TK_LBRACE);
	flare.elements.Empty();
	// All elements are added before any is read, so the references taken below cannot be moved by
	// a growing array. A file that breaks off still has N elements, the unread ones with scale 0
	// and therefore no area. A zero or negative count adds none.
	for (int32_t i = 0; i < count; ++i) {
		flare.elements.Add(lensFlareElement_s{});
	}
	for (lensFlareElement_s& element : flare.elements) {
		if (!lexer.Advance()) {
			return;
		}
		lexer.MustMatchToken(TK_LBRACE);
		if (lexer.tokenType != TK_LBRACE) {
			return;
		}
		ReadElement(lexer, element);
	}
	lexer.ExpectNextToken(TK_RBRACE);
}

class zoxLensFlareLoadListener final : public lensFlareFileListener {
public:
	// Stores a bare pointer, so the flare relies on the sprite staying loaded. Without a sprite
	// manager it is null, and the element commands then draw nothing.
	void Sprite(const char* name, int32_t, zoxMorvaneLensFlare& flare) override {
		flare.sprite = zoxRender::cSpriteManager ? zoxRender::cSpriteManager->Get(zoxStr(name)).Get() : nullptr;
	}
};

using commandList_t = zoxMorvaneEffectView::commandList_t;

// Takes a slot in the view's list, then either stores the closure for later or runs it at once and
// leaves the slot null, so whoever walks the list must accept null entries. A stored closure runs
// after the caller has returned: capture by value only.
template <typename Closure>
void Record(commandList_t& commands, Closure&& closure) {
	zoxRenderCommandBase** node = commands.GetNewItem();
	zoxRenderCommandList* list = zoxRender::cCommands;
	if (list != nullptr && list->IsRecordingOnThisThread()) {
		*node = list->CreateCommand(std::forward<Closure>(closure));
		return;
	}
	*node = nullptr;
	// The closures use the render state and the vertex batch without testing them, so the
	// immediate path runs only when both exist.
	if (zoxRHI::cState != nullptr && zoxRender::cVertexBatch != nullptr) {
		closure();
	}
}

}

// The reader -----------------------------------------------------------------------

void ParseLensFlareFile(zoxLexer& lexer, zoxMorvaneLensFlare& flare, lensFlareFileListener& listener) {
	while (lexer.Advance()) {
		if (lexer.tokenType != TK_IDENTIFIER) {
			continue;
		}
		if (lexer.Matches("numlensflares")) {
			ReadElements(lexer, flare);
		} else if (lexer.Matches("sprite")) {
			// Taken before the name is read, so the listener gets the keyword's line even when the
			// string stands on a later one.
			const int32_t line = lexer.line;
			const char* name = lexer.GetString();
			if (lexer.tokenType == TK_STRING) {
				listener.Sprite(name, line, flare);
			}
		}
	}
}

// The manager ----------------------------------------------------------------------

zoxMorvaneLensFlareManager g_cLensFlareManager;

// Unregistering first keeps a repeated call from leaving two registrations for the same manager.
void zoxMorvane::RegisterLensFlares() {
	zoxGameLocal::Delegate().UnregisterDelegate(zoxGameEvents::OnGameStart, &g_cLensFlareManager);
	zoxGameLocal::Delegate().Register(zoxGameEvents::OnGameStart, &g_cLensFlareManager,
		&zoxMorvaneLensFlareManager::OnGameStart);
}

zoxMorvaneLensFlareManager::zoxMorvaneLensFlareManager() = default;

// The loaded flag is set even when there are no pak files or no definitions, so the search is not
// repeated until Reset clears the flag.
void zoxMorvaneLensFlareManager::OnGameStart() {
	if (m_loaded) {
		return;
	}
	zoxArray<zoxStr> files;
	if (zox::cPakFiles != nullptr) {
		zox::cPakFiles->GetFilesInDirectory(files, "lensflares/");
	}
	zoxLensFlareLoadListener listener;
	for (const zoxStr& path : files) {
		// The extension may stand anywhere in the path. The lookup keeps a path listed twice from
		// being read twice.
		if (std::strstr(path.c_str(), ".zlf") == nullptr || m_definitions.Find(path) != nullptr) {
			continue;
		}
		// Added before the file is opened: a file that cannot be opened still leaves a definition,
		// with no elements and no sprite, and GetLensFlare returns that instead of null.
		zoxMorvaneLensFlare& flare = m_definitions.Add(path, zoxMorvaneLensFlare())->m_value;
		zoxParserAutoRelease parser;
		if (zoxLexer* lexer = parser->Open(path.c_str(), nullptr)) {
			ParseLensFlareFile(*lexer, flare, listener);
			parser->Close();
		}
	}
	m_loaded = true;
}

// Loads on demand, so a caller may come before the game's start event. The result points into the
// map and must not be used after Reset; an unknown path gives null.
zoxMorvaneLensFlare* zoxMorvaneLensFlareManager::GetLensFlare(const zoxStr& name) {
	if (!m_loaded) {
		OnGameStart();
	}
	return m_definitions.Find(name);
}

void zoxMorvaneLensFlareManager::Reset() {
	m_definitions.Empty();
	m_loaded = false;
}

zoxMorvaneLensFlare* zoxMorvaneGame::GetLensFlare(const zoxStr& name) {
	return g_cLensFlareManager.GetLensFlare(name);
}

// Layout ---------------------------------------------------------------------------

bool LayoutLensFlare(const zoxRenderView& view, const zoxVec3& position, lensFlareLayout_s& layout) {
	float smallest = 0.0f;
	bool first = true;
	for (int plane : TESTED_PLANES) {
		const float value = view.m_planes[plane].Distance(position);
		if (value < 0.0f) {
			return false;
		}
		smallest = first ? value : std::min(smallest, value);
		first = false;
	}
	// A point 64 units inside its nearest tested plane gets 64 / 256 = 0.25; from 256 units on,
	// the edges no longer dim it.
	float a = std::clamp(smallest / EDGE_FADE, 0.0f, 1.0f);
	// The exact root: the flare must be gone at exactly twice the fade distance.
	const float distance = std::sqrt((position - view.m_vOrigin).UnitSq());
	// At 1920 units the factor is 1 - 640 / 1280 = 0.5. Past 2560 it turns negative, which the
	// test below rejects together with zero.
	if (distance >= FADE_DISTANCE) {
		a *= 1.0f - (distance - FADE_DISTANCE) / FADE_DISTANCE;
	}
	if (a <= 0.0f) {
		return false;
	}
	const zoxVec3 projected = view.ProjectPoint(position);
	const zoxVec2 p0(projected.x, projected.y);
	const zoxVec2 g(view.m_fWidth * 0.5f - p0.x, view.m_fHeight * 0.5f - p0.y);
	const float ax = std::fabs(g.x);
	const float ay = std::fabs(g.y);
	zoxVec2 d;
	// Divides the way to the centre by its larger component, so that one becomes 1 or -1. On a 640
	// x 480 view a point at (20, 240) gives g = (300, 0), d = (1, 0) and a step of 300 x 0.4 = 120
	// pixels. A point exactly at the centre has length 0, so all elements stack there. The other
	// branch needs ax > ay, so ax cannot be zero.
	if (ay >= ax) {
		d = zoxVec2(ay != 0.0f ? g.x / ay : 0.0f, g.y >= 0.0f ? 1.0f : -1.0f);
	} else {
		d = zoxVec2(g.x >= 0.0f ? 1.0f : -1.0f, g.y / ax);
	}
	const float length = std::sqrt(g.x * g.x + g.y * g.y);
	layout.alpha = a;
	layout.origin = p0;
	layout.step = zoxVec2(d.x * length * SPREAD, d.y * length * SPREAD);
	return true;
}

uint8_t LensFlareElementBrightness(const zoxRenderView& view, const lensFlareLayout_s& layout, int32_t i) {
	const float x = layout.origin.x + layout.step.x * static_cast<float>(i);
	const float y = layout.origin.y + layout.step.y * static_cast<float>(i);
	const float u = std::fabs(x / view.m_fWidth * 2.0f - 1.0f);
	const float v = std::fabs(y / view.m_fHeight * 2.0f - 1.0f);
	// At the centre this is 1, in the middle of a side edge 0.5, and 0.5 cubed x 255 leaves 31 at
	// full alpha. Corners give 0; farther out the cube stays negative and the clamp makes it 0.
	const float falloff = 1.0f - (u * u + v * v) * 0.5f;
	const float b = falloff * falloff * falloff * 255.0f * layout.alpha;
	return static_cast<uint8_t>(std::clamp(static_cast<int32_t>(b), 0, 255));
}

// Recording ------------------------------------------------------------------------

void AddLensFlareForView(zoxMorvaneEffectView& view, zoxParticle* particle) {
	if (particle == nullptr || particle->m_pInfo == nullptr || particle->RemoveRequested()) {
		return;
	}
	const particleFx_s& entry = *particle->m_pInfo;
	const zoxMorvaneLensFlare* flare = entry.lensflare;
	if (!entry.bLensFlares || flare == nullptr || !view.SeesGroup(particle->m_group)) {
		return;
	}
	const zoxVec3 position = particle->GetDrawOrigin();
	const zoxRenderView& renderView = view.Eye();
	// LayoutLensFlare tests the same planes, but testing them here first spares a particle outside
	// the view the ray cast.
	for (int plane : TESTED_PLANES) {
		if (renderView.m_planes[plane].Distance(position) < 0.0f) {
			return;
		}
	}
	zoxMorvaneRayCast ray;
	if (ray.Trace(renderView.m_vOrigin, position, view.StartGroup(), nullptr, 0, nullptr) && ray.hitNode != nullptr) {
		return;
	}
	lensFlareLayout_s layout;
	if (!LayoutLensFlare(renderView, position, layout)) {
		return;
	}
	// Nothing returns early from here on, so the state set by the first command is always followed
	// by the command that restores it.
	commandList_t& commands = view.OverlayCommands();
	zoxMatrix transform;
	// Maps the view's pixels directly, the units in which the layout gives origin and step.
	transform.SetOrtho(0.0f, renderView.m_fWidth, renderView.m_fHeight, 0.0f, -1.0f, 1.0f);
	Record(commands, [transform] {
		zoxRHIState* state = zoxRHI::cState;
		if (zoxRHIShader* program = g_cLensFlareShader.GetProgram()) {
			program->Bind();
			program->SetUniform("uTransform", transform, false);
			program->SetUniform("uDiffuse", 0);
		}
		state->SetDepthMask(0);
		state->SetDepth(true);
		state->SetBlend(true);
		// A destination factor of one adds the source colour scaled by its alpha, so the
		// brightness kept in the alpha sets how much light an element adds.
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE, RSB_ZERO, RDB_ZERO);
		state->SetCull(false);
	});
	// The closures hold the sprite and not the flare, so a Reset between recording and drawing
	// does not reach them.
	const sprite_s* sprite = flare->sprite;
	for (uint32_t i = 0; i < flare->elements.Length(); ++i) {
		const lensFlareElement_s& element = flare->elements[i];
		const zoxVec2 at(layout.origin.x + layout.step.x * static_cast<float>(i),
			layout.origin.y + layout.step.y * static_cast<float>(i));
		// Scale 8 gives a half side of 16, a square 32 pixels wide.
		const float half = 2.0f * element.scale;
		const uint8_t brightness = LensFlareElementBrightness(renderView, layout, static_cast<int32_t>(i));
		const int32_t frame = element.spriteindex;
		const zoxColor colour(element.color.r, element.color.g, element.color.b, brightness);
		Record(commands, [at, half, sprite, frame, colour] {
			// A frame outside the sheet drops just this element; the others and the state commands
			// still run.
			if (sprite == nullptr || frame < 0 || static_cast<uint32_t>(frame) >= sprite->sprites.Length()) {
				return;
			}
			zoxRHI::cState->SetActiveTexture(0);
			if (sprite->texture.IsValid()) {
				sprite->texture->Bind();
			}
			const spriteInfo_t& cell = sprite->sprites[static_cast<uint32_t>(frame)];
			zoxBatchedVertices& batch = *zoxRender::cVertexBatch;
			batch.AddVertex(at.x - half, at.y - half, 0.0f, cell.uLeft, cell.vTop, colour);
			batch.AddVertex(at.x + half, at.y - half, 0.0f, cell.uRight, cell.vTop, colour);
			batch.AddVertex(at.x - half, at.y + half, 0.0f, cell.uLeft, cell.vBottom, colour);
			batch.AddVertex(at.x + half, at.y + half, 0.0f, cell.uRight, cell.vBottom, colour);
			// The two triangles share the edge between corners 1 and 2. Indices start at 0 for
			// each element because each one is drawn before the next is added.
			batch.AddTriangle(0, 1, 2);
			batch.AddTriangle(2, 1, 3);
			batch.DrawElements();
		});
	}
	// Puts back depth writes and the ordinary alpha formula; blending, the depth test and culling
	// stay as the first command set them.
	Record(commands, [] {
		zoxRHIState* state = zoxRHI::cState;
		state->SetDepthMask(1);
		state->SetBlendFormula(RSB_SRC_ALPHA, RDB_ONE_MINUS_SRC_ALPHA, RSB_ZERO, RDB_ZERO);
	});
}
