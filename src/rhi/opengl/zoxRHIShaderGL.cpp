/*
 * Turns shader text into a linked GL program and feeds its uniforms. Compile runs each stage
 * through the lexer, rewrites it for the GLSL version in use and attaches it; Link then fixes the
 * input and output slots, assigns texture units and connects the uniform blocks. After that Bind
 * makes the program current and SetUniform writes to it. The manager's record of the current
 * program lets Bind skip needless switches, and uniform locations are cached by name until the
 * next link, borrow or delete.
 */
#include "rhi/opengl/zoxRHIShaderGL.h"
#include "rhi/opengl/zoxRHICurrentGL.h"

#include "core/zoxParser.h"
#include "core/zoxTaggedMemory.h"
#include "framework/zoxAssert.h"
#include "math/zoxMatrix.h"
#include "math/zoxVec2.h"
#include "math/zoxVec3.h"
#include "math/zoxVec4.h"
#include "platform/zoxPlatformApp.h"
#include "rhi/opengl/zoxGLFunctions.h"
#include "rhi/opengl/zoxRHIShaderManagerGL.h"
#include "rhi/opengl/zoxRHIStateGL.h"
#include "rhi/opengl/zoxRHIUniformBufferGL.h"
#include "rhi/zoxRHI.h"
#include "rhi/zoxRHIContext.h"

#include <cstdio>
#include <cstring>

using zoxGL::gl;

// Definitions indexes this by stage, so the vertex word must stay at 0 and the pixel word at 1.
const char* const zoxRHIShaderGL::szPreprocessors[2] = {"SHADER_VERTEX", "SHADER_PIXEL"};

namespace {

// The plane that keeps every point inside: distance 1e30.
const zoxVec4 g_vClipDistanceInfinite(0.0f, 0.0f, 1.0f, 1e30f);

const char* ClipPlaneName(int plane) {
	static const char* const names[zoxRHIShaderGL::MAX_CLIP_PLANES] = {
		"uClipPlane0", "uClipPlane1", "uClipPlane2", "uClipPlane3"};
	return names[plane];
}

}

zoxRHIShaderGL::zoxRHIShaderGL(zoxRHIShaderManagerGL& manager, zoxLinklist<zoxResource>& list, const char* name)
	: m_manager(manager), m_samplers(64) {
	m_node.AddToList(list);
	m_szName = name;
	CreateProgramObject();
}

zoxRHIShaderGL::~zoxRHIShaderGL() {
	Delete();
	m_node.Remove();
}

void zoxRHIShaderGL::CreateProgramObject() {
	m_dwProgram = gl.CreateProgram ? gl.CreateProgram() : 0;
	m_bBorrowed = false;
}

// ---------------------------------------------------------------------------
// Stages

zoxStr zoxRHIShaderGL::StageHeader(rShaderType_t stage) {
	// GLSL wants the version line before anything else, so the header goes ahead of the rewritten
	// body. The outputs named for the pixel stage are the ones Link ties to colour numbers.
	zoxStr header = "#version 150\n";
	header += "#extension GL_ARB_explicit_attrib_location : enable\n\n";
	header += "#extension GL_ARB_enhanced_layouts : enable\n\n";
	header += "#extension GL_ARB_separate_shader_objects : enable\n\n";
	if (stage == RST_PIXEL) {
		header += "out vec4 outFragment0;\n";
		header += "out vec4 outFragment1;\n";
		header += "out vec4 outFragment2;\n";
		header += "out vec4 outFragment3;\n";
	}
	return header;
}

// Builds the words the parser receives as defines. A pixel stage at version 150 on AMD without
// uniform buffers gives "SHADER_PIXEL GLSL_VERSION=150 EMULATE_UNIFORM_BUFFERS AMD".
zoxStr zoxRHIShaderGL::Definitions(rShaderType_t stage, int glslVersion, bool uniformBuffers, bool amd, bool nvidia) {
	zoxStr text = szPreprocessors[stage == RST_PIXEL ? 1 : 0];
	text += " GLSL_VERSION=";
	text += zoxStr::ToString(glslVersion, 10);
	if (!uniformBuffers) {
		text += " EMULATE_UNIFORM_BUFFERS";
	}
	if (amd) {
		text += " AMD";
	} else if (nvidia) {
		text += " NVIDIA";
	}
	return text;
}

// True means the file was opened, not that the GLSL is valid: compile errors come to light in
// Link. Without a context the definitions fall back to emulated uniform buffers and no vendor.
bool zoxRHIShaderGL::Compile(const char* file, rShaderType_t stage, bool throwOnRefusal) {
	zoxParserAutoRelease parser;
	parser->SetExceptionMode(throwOnRefusal);
	zoxRHIContext* ctx = zoxRHI::cCtx;
	const zoxStr definitions = Definitions(stage, m_manager.GLSLVersion(), ctx && ctx->HasUniformBuffers(),
		ctx && ctx->IsAMD(), ctx && ctx->IsNVidia());
	zoxLexer* lexer = parser->Open(file, definitions.c_str());
	if (!lexer) {
		zoxPlatform::cApp->Warning("zoxRHIShaderManagerGL::Compile: %s not found\n", file);
		return false;
	}
	Compile(file, lexer, stage);
	return true;
}

bool zoxRHIShaderGL::Compile(const char* file, const zoxStr& text, rShaderType_t stage) {
	zoxParserAutoRelease parser;
	const size_t size = static_cast<size_t>(text.Length());
	// The extra byte carries the terminating zero along, while the lexer is told the length
	// without it.
	uint8_t* copy = static_cast<uint8_t*>(zoxMalloc(size + 1, hb_static));
	std::memcpy(copy, text.c_str(), size + 1);
	zoxLexer* lexer = parser->OpenBuffer(file, copy, size);
	if (!lexer) {
		zoxPlatform::cApp->Warning("zoxRHIShaderManagerGL::Compile: %s not found\n", file);
		return false;
	}
	Compile(file, lexer, stage);
	return true;
}

// Common end of both overloads: rewrites the text, compiles it and attaches the shader to the
// program. An empty body makes no shader object, but the parser is still closed.
void zoxRHIShaderGL::Compile(const char* file, zoxLexer* lexer, rShaderType_t stage) {
	zoxStr text = StageHeader(stage);
	const zoxStr body = PreProcessShader(lexer);
	if (body.IsEmpty()) {
		zoxPlatform::cApp->Warning("zoxShaderObj::Compile: %s is empty\n", file);
	} else if (stage == RST_VERTEX || stage == RST_PIXEL) {
		text += body;
		const GLuint shader = gl.CreateShader(stage == RST_VERTEX ? GL_VERTEX_SHADER : GL_FRAGMENT_SHADER);
		if (stage == RST_VERTEX) {
			m_dwVertexShader = shader;
			m_szVertexFile = file;
		} else {
			m_dwPixelShader = shader;
			m_szPixelFile = file;
		}
		// The pointer reaches into text, which must stay alive until glShaderSource has copied it.
		// The null length array tells GL the string ends at its zero.
		const char* source = text.c_str();
		gl.ShaderSource(shader, 1, &source, nullptr);
		gl.CompileShader(shader);
		gl.AttachShader(m_dwProgram, shader);
	}
	if (lexer->parser) {
		static_cast<zoxParser*>(lexer->parser)->Close();
	}
}

zoxStr zoxRHIShaderGL::PreProcessShader(zoxLexer* lexer) {
	return RewriteShaderText(lexer, m_manager.GLSLVersion(), m_samplers, m_clipPlaneUsed);
}

// Copies the tokens through, swapping version-dependent words and noting samplers and clip planes.
// The sampler list starts afresh on each call, so it holds those of the stage rewritten last; clip
// plane marks are only set, so they add up over both stages.
zoxStr zoxRHIShaderGL::RewriteShaderText(zoxLexer* lexer, int version, zoxArray<zoxStr>& samplers,
	uint8_t (&clipPlaneUsed)[MAX_CLIP_PLANES]) {
	samplers.Empty();
	// Spacing and line ends have to arrive as tokens, because the loop adds hardly any of its own
	// and preprocessor directives end with their line.
	lexer->flags = LEXF_UNKNOWNSYMBOLS | LEXF_WHITESPACE | LEXF_NEWLINES | LEXF_DOTAFTERDIGIT;

	zoxStr out;
	while (lexer->Find()) {
		if (lexer->tokenType != TK_IDENTIFIER) {
			out += lexer->token;
			continue;
		}
		const char* token = lexer->token;
		if (std::strcmp(token, "var_out") == 0) {
			// At version 150 var_out becomes "out" and var_in "in"; at 120 both become "varying".
			out += version > 129 ? "out" : "varying";
		} else if (std::strcmp(token, "var_in") == 0) {
			out += version > 129 ? "in" : "varying";
		} else if (std::strcmp(token, "texture") == 0) {
			out += version > 149 ? "texture" : "texture2D";
		} else if (std::strcmp(token, "gl_ClipDistance") == 0) {
			// For gl_ClipDistance[2] the name, bracket, number and bracket are copied one by one
			// and plane 2 is marked as used. An index beyond the tracked planes is copied but not
			// marked.
			out += token;
			lexer->ExpectNextToken(TK_LBRACKET);
			out += lexer->token;
			const int plane = lexer->GetNumber();
			out += lexer->token;
			lexer->ExpectNextToken(TK_RBRACKET);
			out += lexer->token;
			if (plane >= 0 && plane < MAX_CLIP_PLANES) {
				clipPlaneUsed[plane] = 1;
			}
		} else if (std::strcmp(token, "uniform") == 0) {
			// "uniform sampler2D tMap;" comes out as "uniform sampler2D tMap ;" and tMap joins the
			// list. Its position there later becomes its texture unit.
			out += "uniform ";
			if (lexer->FindNextValidToken()) {
				out += lexer->token;
				if (zoxStr::Contains(lexer->token, "sampler") && lexer->FindNextValidToken()) {
					out += " ";
					out += lexer->token;
					samplers.Add(zoxStr(lexer->token));
				}
			}
			out += " ";
		} else {
			out += token;
		}
	}
	return out;
}

// Prints the log of a shader or program and returns its first line, or an empty string when there
// is nothing to report.
zoxStr zoxRHIShaderGL::PrintLog(unsigned int object, const char* label) {
	if (object == 0) {
		return zoxStr();
	}
	const bool program = gl.IsProgram(object) == GL_TRUE;
	GLint length = 0;
	if (program) {
		gl.GetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
	} else {
		gl.GetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
	}
	if (length <= 0) {
		return zoxStr();
	}
	char* log = static_cast<char*>(zoxAlloca(static_cast<size_t>(length) + 1));
	GLsizei written = 0;
	if (program) {
		gl.GetProgramInfoLog(object, length, &written, log);
	} else {
		gl.GetShaderInfoLog(object, length, &written, log);
	}
	// The terminator lands inside the buffer whatever the driver reports: a length of 20 with 19
	// written puts it at 19, and a figure out of range falls back to the last counted byte.
	log[written >= 0 && written < length ? written : length - 1] = '\0';

	zoxRHIContext* ctx = zoxRHI::cCtx;
	// A log holding one of these success phrases counts as empty on AMD and Intel, so it is not
	// shown as an error.
	if (ctx && (ctx->IsAMD() || ctx->IsIntel()) &&
		(std::strstr(log, "Vertex shader(s) linked, fragment shader(s) linked.") || std::strstr(log, "No errors."))) {
		return zoxStr();
	}
	zoxArray<zoxStr> lines;
	zoxStr::Split(log, lines, '\n');
	if (lines.IsEmpty()) {
		return zoxStr();
	}
	zoxPlatform::cApp->CPrintf(zoxColor::green, "Compile results for %s:\n", label);
	for (const zoxStr& line : lines) {
		zoxPlatform::cApp->Warning("%s\n", line.c_str());
	}
	return lines[0];
}

// ---------------------------------------------------------------------------
// Linking and binding

bool zoxRHIShaderGL::Link() {
	m_bLinkFailed = false;
	m_linkError.Clear();
	// Attribute and output slots take effect only at the next link, so both loops must run before
	// glLinkProgram.
	for (int i = 0; i < MAX_ATTRIBUTES; ++i) {
		char name[16];
		std::snprintf(name, sizeof(name), "attrib%i", i);
		gl.BindAttribLocation(m_dwProgram, static_cast<GLuint>(i), name);
	}
	// A link may move uniforms, so cached locations and the record of emulated values no longer
	// hold.
	m_locations.Empty();
	m_uEmulatedSerial = 0;
	m_bEmulatedSeeded = false;
	for (int i = 0; i < MAX_OUTPUTS; ++i) {
		char name[16];
		std::snprintf(name, sizeof(name), "outFragment%i", i);
		gl.BindFragDataLocation(m_dwProgram, static_cast<GLuint>(i), name);
	}
	gl.LinkProgram(m_dwProgram);
	GLint linked = GL_FALSE;
	gl.GetProgramiv(m_dwProgram, GL_LINK_STATUS, &linked);
	if (linked != GL_TRUE) {
		m_bLinkFailed = true;
		// The stages' own words say more than the linker's summary.
		const zoxStr program = PrintLog(m_dwProgram, "program");
		const zoxStr vertex = PrintLog(m_dwVertexShader, m_szVertexFile.c_str());
		const zoxStr pixel = PrintLog(m_dwPixelShader, m_szPixelFile.c_str());
		// The vertex log wins over the pixel log, and the program's own log is used only when both
		// are empty.
		m_linkError = !vertex.IsEmpty() ? vertex : !pixel.IsEmpty() ? pixel : program;
		zoxPlatform::cApp->Warning("zoxShaderObj::Link: see log for shader compiler error\n");
		gl.UseProgram(0);
		m_manager.SetCurrent(nullptr, 0);
		return false;
	}
	// glUniform calls write to the program in use, so it must be current before the samplers and
	// clip planes are set.
	gl.UseProgram(m_dwProgram);
	m_manager.SetCurrent(this, m_dwProgram);

	// The list position is the unit even when a sampler was optimised away: of three samplers with
	// the second unused, the others get units 0 and 2.
	for (uint32_t unit = 0; unit < m_samplers.Length(); ++unit) {
		const int location = LookupUniformLocation(m_samplers[unit].c_str());
		if (location != -1) {
			gl.Uniform1i(location, static_cast<GLint>(unit));
		}
	}
	for (int plane = 0; plane < MAX_CLIP_PLANES; ++plane) {
		SetNeverClipping(plane);
		// Marks the plane as already reset, so Bind does not send the same value again.
		m_clipPlaneReset[plane] = 1;
	}
	BindUniformBuffers();
	m_bLoaded = true;
	return true;
}

void zoxRHIShaderGL::SetNeverClipping(int plane) {
	const int location = LookupUniformLocation(ClipPlaneName(plane));
	if (location != -1) {
		gl.Uniform4fv(location, 1, &g_vClipDistanceInfinite.x);
	}
}

// Makes the program current and sets the clip planes to match it. Returns true when the GL program
// was in use already.
bool zoxRHIShaderGL::Bind() {
	bool already = true;
	// Compares GL names, not objects, so a shader that borrowed the current program needs no
	// switch.
	if (m_dwProgram != m_manager.CurrentProgramId()) {
		gl.UseProgram(m_dwProgram);
		m_manager.SetCurrent(this, m_dwProgram);
		BindUniformBuffers();
		already = false;
	}
	zoxRHIStateGL* state = zoxGL::State();
	for (int plane = 0; plane < MAX_CLIP_PLANES; ++plane) {
		const bool used = m_clipPlaneUsed[plane] != 0;
		if (state) {
			// Clip planes are context state that other code may have changed, so they are set even
			// when the program stays the same.
			state->ToggleClipPlane(plane, used);
		}
		if (used) {
			// Using a plane clears its reset mark; an unused plane without the mark gets the
			// infinite plane once and is then left alone.
			m_clipPlaneReset[plane] = 0;
		} else if (!m_clipPlaneReset[plane]) {
			m_clipPlaneReset[plane] = 1;
			SetNeverClipping(plane);
		}
	}
	// The vertex arrays stay as they are: each draw switches on the ones its
	// layout uses and off the others, so a program bound per model (or the
	// default program after each string) does not make every draw point its
	// arrays anew.
	m_manager.SetCurrentProgram(this);
	return already;
}

// Shares the owner's GL objects instead of its own. Only the names are copied, so the owner must
// keep its program alive while this one uses it.
void zoxRHIShaderGL::Borrow(const zoxRHIShaderGL& owner) {
	if (!m_bBorrowed) {
		// The objects this program made for itself are of no further use.
		if (m_dwPixelShader != 0) {
			gl.DeleteShader(m_dwPixelShader);
		}
		if (m_dwVertexShader != 0) {
			gl.DeleteShader(m_dwVertexShader);
		}
		if (m_dwProgram != 0) {
			gl.DeleteProgram(m_dwProgram);
		}
	}
	m_dwProgram = owner.m_dwProgram;
	m_dwVertexShader = owner.m_dwVertexShader;
	m_dwPixelShader = owner.m_dwPixelShader;
	m_bBorrowed = true;
	// Locations belong to one program, so those cached for the old one cannot be kept.
	m_locations.Empty();
	m_uEmulatedSerial = 0;
	m_bEmulatedSeeded = false;
}

// Frees the GL objects unless they are borrowed, then forgets the names. A second call finds
// nothing loaded and no program, and does nothing.
void zoxRHIShaderGL::Delete() {
	if (!m_bLoaded && !m_bBorrowed && m_dwProgram != 0 && gl.DeleteProgram) {
		// Never linked (a failed link or none yet): its objects are still ours.
		if (m_dwPixelShader != 0) {
			gl.DeleteShader(m_dwPixelShader);
		}
		if (m_dwVertexShader != 0) {
			gl.DeleteShader(m_dwVertexShader);
		}
		gl.DeleteProgram(m_dwProgram);
		m_locations.Empty();
		m_dwProgram = m_dwVertexShader = m_dwPixelShader = 0;
		return;
	}
	if (!m_bLoaded) {
		return;
	}
	if (!m_bBorrowed && gl.DeleteProgram) {
		// Shaders still attached are only marked for deletion here and go away with the program,
		// so this order is valid. Names of 0 are ignored by GL.
		gl.DeleteShader(m_dwPixelShader);
		gl.DeleteShader(m_dwVertexShader);
		gl.DeleteProgram(m_dwProgram);
	}
	m_locations.Empty();
	m_bLoaded = false;
	m_bBorrowed = false;
	m_dwProgram = m_dwVertexShader = m_dwPixelShader = 0;
}

// ---------------------------------------------------------------------------
// Uniforms

int zoxRHIShaderGL::LookupUniformLocation(const char* name) {
	// Misses are cached as well: a name the program lacks costs one GL query and then answers -1
	// from the table.
	if (const int* found = m_locations.Find(name)) {
		return *found;
	}
	const int location = gl.GetUniformLocation(m_dwProgram, name);
	m_locations.Add(zoxStr(name), location);
	return location;
}

// Like the other overloads, writes to the program in use, so this shader must be bound first. A
// name the program lacks is skipped silently, which lets callers set uniforms that a variant
// leaves out.
void zoxRHIShaderGL::SetUniform(const char* name, int value) {
	const int location = LookupUniformLocation(name);
	if (location != -1) {
		gl.Uniform1i(location, value);
	}
}

void zoxRHIShaderGL::SetUniform(const char* name, const int* values, int count) {
	const int location = LookupUniformLocation(name);
	if (location != -1) {
		gl.Uniform1iv(location, count, values);
	}
}

void zoxRHIShaderGL::SetUniform(const char* name, const float* values, int count) {
	const int location = LookupUniformLocation(name);
	if (location != -1) {
		gl.Uniform1fv(location, count, values);
	}
}

void zoxRHIShaderGL::SetUniform(const char* name, float value) {
	const int location = LookupUniformLocation(name);
	if (location != -1) {
		gl.Uniform1f(location, value);
	}
}

void zoxRHIShaderGL::SetUniform(const char* name, const zoxVec2& value) {
	const int location = LookupUniformLocation(name);
	if (location != -1) {
		gl.Uniform2fv(location, 1, &value.x);
	}
}

void zoxRHIShaderGL::SetUniform(const char* name, const zoxVec3& value) {
	const int location = LookupUniformLocation(name);
	if (location != -1) {
		gl.Uniform3fv(location, 1, &value.x);
	}
}

// Here and in the other array forms count is in elements, not floats: 3 zoxVec2 values send 6
// floats. The components must lie next to each other in memory, as GL reads on from the first x.
void zoxRHIShaderGL::SetUniform(const char* name, zoxVec2* values, int count) {
	const int location = LookupUniformLocation(name);
	if (location != -1) {
		gl.Uniform2fv(location, count, &values->x);
	}
}

void zoxRHIShaderGL::SetUniform(const char* name, zoxVec3* values, int count) {
	const int location = LookupUniformLocation(name);
	if (location != -1) {
		gl.Uniform3fv(location, count, &values->x);
	}
}

void zoxRHIShaderGL::SetUniform(const char* name, zoxVec4* values, int count) {
	const int location = LookupUniformLocation(name);
	if (location != -1) {
		gl.Uniform4fv(location, count, &values->x);
	}
}

void zoxRHIShaderGL::SetUniform(const char* name, const zoxVec4& value) {
	const int location = LookupUniformLocation(name);
	if (location != -1) {
		gl.Uniform4fv(location, 1, &value.x);
	}
}

// GL takes matrices column by column; transpose makes it read the same 16 floats row by row.
void zoxRHIShaderGL::SetUniform(const char* name, const zoxMatrix& value, bool transpose) {
	const int location = LookupUniformLocation(name);
	if (location != -1) {
		gl.UniformMatrix4fv(location, 1, transpose ? GL_TRUE : GL_FALSE, value.ToFloatPtr());
	}
}

void zoxRHIShaderGL::SetUniform(const char* name, zoxMatrix* values, bool transpose, int count) {
	const int location = LookupUniformLocation(name);
	if (location != -1) {
		gl.UniformMatrix4fv(location, count, transpose ? GL_TRUE : GL_FALSE, values->ToFloatPtr());
	}
}

// ---------------------------------------------------------------------------
// Uniform blocks

void zoxRHIShaderGL::BindUniformBuffers() {
	zoxRHIContext* ctx = zoxRHI::cCtx;
	zoxRHIStateGL* state = zoxGL::State();
	if (!ctx || !ctx->HasUniformBuffers() || !state) {
		return;
	}
	// Counts only blocks this program has: with buffers A, B and C in the list and B unused, A
	// gets point 0 and C point 1. A buffer's point can thus differ between programs, so the ranges
	// are bound anew at each switch.
	int k = 0;
	for (zoxSharedPtr<zoxRHIUniformBuffer>& entry : state->UniformBufferList()) {
		zoxAssert(entry.IsValid());
		if (!entry.IsValid()) {
			continue;
		}
		zoxRHIUniformBuffer* pUniformBuffer = entry.Get();
		zoxAssert(pUniformBuffer->Buffer().RefType());
		if (!pUniformBuffer->Buffer().RefType()) {
			continue;
		}
		// Keyed by the GL program, so shaders sharing one program share its entries.
		uniformBlockIndices_t& indices = g_cUniformBlockLocations.FindAdd(m_dwProgram);
		const char* blockName = pUniformBuffer->Name().c_str();
		int index;
		if (const int* found = indices.Find(blockName)) {
			index = *found;
		} else {
			// GL reports a missing block as the largest unsigned value, which the cast turns into
			// -1. That is cached too, and the test below skips the buffer without using up a
			// point.
			index = static_cast<int>(gl.GetUniformBlockIndex(m_dwProgram, blockName));
			indices.Add(zoxStr(blockName), index);
		}
		if (index < 0) {
			continue;
		}
		zoxRHIUniformBufferGL* block = static_cast<zoxRHIUniformBufferGL*>(pUniformBuffer);
		block->SetBindId(k);
		block->BindRange(k);
		uniformBlockBindings_t& bindings = g_cUniformBlockBindings.FindAdd(m_dwProgram);
		int* binding = bindings.Find(static_cast<uint32_t>(index));
		if (!binding) {
			// The start value of -1 matches no binding point, so the first pass always tells GL.
			binding = &bindings.Add(static_cast<uint32_t>(index), -1)->m_value;
		}
		// The link from block to point is stored in the program and lasts, so GL is called only
		// when it changes. The buffer range above belongs to the context and is bound each time.
		if (*binding != k) {
			*binding = k;
			gl.UniformBlockBinding(m_dwProgram, static_cast<GLuint>(index), static_cast<GLuint>(k));
		}
		k += 1;
	}
}
